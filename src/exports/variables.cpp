// The variable routines: qvbkdh (describe), qvbkdm (declare an array),
// qvbklc, qvbkli, qvbklr (read) and qvbksc, qvbksi, qvbksr (set). Every
// character argument is read or written only within its passed length.

#include <span>

#include "exports/export.h"
#include "hostapi/assignment.h"
#include "hostapi/declaration.h"
#include "hostapi/reading.h"

using qv::exports::host_text;

// Describes a variable: dimension (0 for a scalar) and type code.
QV_EXPORT void qvbkdh(const qv_int* unit, const char* name, qv_int* dimension, qv_int* type,
                      qv_int* status, qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::describe_variable(rt.store, *unit, host_text(name, name_len), *dimension, *type);
  });
}
QV_FORTRAN_ALIAS(qvbkdh);

// Declares an array NAME(dimension) of the given type code.
QV_EXPORT void qvbkdm(const qv_int* unit, const char* text, const qv_int* type, qv_int* status,
                      qv_len text_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::declare_array(rt.store, *unit, host_text(text, text_len), *type);
  });
}
QV_FORTRAN_ALIAS(qvbkdm);

// Reads a character variable or element into exactly value_len characters.
QV_EXPORT void qvbklc(const qv_int* unit, const char* name, char* value, qv_int* type,
                      qv_int* status, qv_len name_len, qv_len value_len) {
  std::span<char> out = value_len == 0 || value == nullptr ? std::span<char>() : std::span<char>(value, value_len);
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::read_as_text(rt.store, *unit, host_text(name, name_len), out, *type);
  });
}
QV_FORTRAN_ALIAS(qvbklc);

// Reads a numeric variable or element as an integer.
QV_EXPORT void qvbkli(const qv_int* unit, const char* name, qv_int* value, qv_int* type,
                      qv_int* status, qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::read_as_integer(rt.store, *unit, host_text(name, name_len), *value, *type);
  });
}
QV_FORTRAN_ALIAS(qvbkli);

// Reads a numeric variable or element as a 4-byte real.
QV_EXPORT void qvbklr(const qv_int* unit, const char* name, qv_real* value, qv_int* type,
                      qv_int* status, qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::read_as_real(rt.store, *unit, host_text(name, name_len), *value, *type);
  });
}
QV_FORTRAN_ALIAS(qvbklr);

// Sets a variable or element from characters (the first 128 count).
QV_EXPORT void qvbksc(const qv_int* unit, const char* name, const char* value, qv_int* status,
                      qv_len name_len, qv_len value_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::set_variable(rt.store, *unit, host_text(name, name_len),
                                     qv::hostapi::tag_characters(host_text(value, value_len)));
  });
}
QV_FORTRAN_ALIAS(qvbksc);

// Sets a variable or element from an integer.
QV_EXPORT void qvbksi(const qv_int* unit, const char* name, const qv_int* value, qv_int* status,
                      qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::set_number(rt.store, *unit, host_text(name, name_len),
                                   qv::values::TypedValue::integer(*value));
  });
}
QV_FORTRAN_ALIAS(qvbksi);

// Sets a variable or element from a 4-byte real.
QV_EXPORT void qvbksr(const qv_int* unit, const char* name, const qv_real* value, qv_int* status,
                      qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::hostapi::set_number(rt.store, *unit, host_text(name, name_len),
                                   qv::values::TypedValue::real(*value));
  });
}
QV_FORTRAN_ALIAS(qvbksr);
