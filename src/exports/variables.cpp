// The variable routines: qvbkdh (describe), qvbkdm (declare an array),
// qvbklc, qvbkli, qvbklr, qvxldb, qvxlcx (read), qvbksc, qvbksi, qvbksr,
// qvxsdb, qvxscx (set) and qvxvar (list). Every
// character argument is read or written only within its passed length.

#include <span>

#include "exports/export.h"
#include "variables/assignment.h"
#include "variables/declaration.h"
#include "variables/reading.h"

using qv::exports::host_text;

// Describes a variable: dimension (0 for a scalar) and type code.
QV_EXPORT void QV_CALL qvbkdh(const qv_int* unit, const char* name, qv_int* dimension, qv_int* type,
                              qv_int* status, qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::describe_variable(rt.store, *unit, host_text(name, name_len), *dimension, *type);
  });
}
QV_FORTRAN_ALIAS(qvbkdh);

// Declares an array NAME(dimension) of the given type code.
QV_EXPORT void QV_CALL qvbkdm(const qv_int* unit, const char* text, const qv_int* type, qv_int* status,
                              qv_len text_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::declare_array(rt.store, *unit, host_text(text, text_len), *type);
  });
}
QV_FORTRAN_ALIAS(qvbkdm);

// Reads a character variable or element into exactly value_len characters.
QV_EXPORT void QV_CALL qvbklc(const qv_int* unit, const char* name, char* value, qv_int* type,
                              qv_int* status, qv_len name_len, qv_len value_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::read_as_text(rt.store, *unit, host_text(name, name_len),
                                     qv::exports::host_buffer(value, value_len), *type);
  });
}
QV_FORTRAN_ALIAS(qvbklc);

// Reads a numeric variable or element as an integer.
QV_EXPORT void QV_CALL qvbkli(const qv_int* unit, const char* name, qv_int* value, qv_int* type,
                              qv_int* status, qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::read_as_integer(rt.store, *unit, host_text(name, name_len), *value, *type);
  });
}
QV_FORTRAN_ALIAS(qvbkli);

// Reads a numeric variable or element as a 4-byte real.
QV_EXPORT void QV_CALL qvbklr(const qv_int* unit, const char* name, qv_real* value, qv_int* type,
                              qv_int* status, qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::read_as_real(rt.store, *unit, host_text(name, name_len), *value, *type);
  });
}
QV_FORTRAN_ALIAS(qvbklr);

// Sets a variable or element from characters (the first 128 count).
QV_EXPORT void QV_CALL qvbksc(const qv_int* unit, const char* name, const char* value, qv_int* status,
                              qv_len name_len, qv_len value_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::set_characters(rt.store, *unit, host_text(name, name_len), host_text(value, value_len));
  });
}
QV_FORTRAN_ALIAS(qvbksc);

// Sets a variable or element from an integer.
QV_EXPORT void QV_CALL qvbksi(const qv_int* unit, const char* name, const qv_int* value, qv_int* status,
                              qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::set_number(rt.store, *unit, host_text(name, name_len),
                                   qv::values::TypedValue::integer(*value));
  });
}
QV_FORTRAN_ALIAS(qvbksi);

// Sets a variable or element from a 4-byte real.
QV_EXPORT void QV_CALL qvbksr(const qv_int* unit, const char* name, const qv_real* value, qv_int* status,
                              qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::set_number(rt.store, *unit, host_text(name, name_len),
                                   qv::values::TypedValue::real(*value));
  });
}
QV_FORTRAN_ALIAS(qvbksr);

// ---- Doubles, complex values and listing ---------------------------------

// Reads a numeric variable or element as a double, exactly.
QV_EXPORT void QV_CALL qvxldb(const qv_int* unit, const char* name, double* value, qv_int* type, qv_int* status,
                              qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::read_as_double(rt.store, *unit, host_text(name, name_len), *value, *type);
  });
}
QV_FORTRAN_ALIAS(qvxldb);

// Sets a variable or element from a double.
QV_EXPORT void QV_CALL qvxsdb(const qv_int* unit, const char* name, const double* value, qv_int* status,
                              qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::set_number(rt.store, *unit, host_text(name, name_len), qv::values::TypedValue::dbl(*value));
  });
}
QV_FORTRAN_ALIAS(qvxsdb);

// Reads a numeric variable or element as a complex of two doubles.
QV_EXPORT void QV_CALL qvxlcx(const qv_int* unit, const char* name, double* value, qv_int* type, qv_int* status,
                              qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    qv::variables::HostComplex read{value[0], value[1]};
    const qv::Status s = qv::variables::read_as_complex(rt.store, *unit, host_text(name, name_len), read, *type);
    value[0] = read.re;
    value[1] = read.im;
    return s;
  });
}
QV_FORTRAN_ALIAS(qvxlcx);

// Sets a variable or element from a complex of two doubles.
QV_EXPORT void QV_CALL qvxscx(const qv_int* unit, const char* name, const double* value, qv_int* status,
                              qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::set_complex(rt.store, *unit, host_text(name, name_len), value[0], value[1]);
  });
}
QV_FORTRAN_ALIAS(qvxscx);

// The name, dimension and type of the variable at a position of the store.
QV_EXPORT void QV_CALL qvxvar(const qv_int* unit, const qv_int* position, char* name, qv_int* dimension,
                              qv_int* type, qv_int* status, qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::list_variable(rt.store, *unit, *position, qv::exports::host_buffer(name, name_len),
                                      *dimension, *type);
  });
}
QV_FORTRAN_ALIAS(qvxvar);
