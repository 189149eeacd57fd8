// Opening and closing the program's files: qvbkos (store file), qvboex
// (intermediate file), qvboqu (source file), qvbsex and qvbsqu (closing
// the intermediate and source files).

#include "channels/open_close.h"
#include "exports/export.h"

namespace {

using qv::channels::FileKind;

// The common body of the three open entries.
void open_entry(FileKind kind, const qv_int* unit, const char* file, const qv_int* opt1,
                const qv_int* opt2, qv_int* status, qv_len file_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::channels::open_file(rt.units, kind, *unit, qv::exports::host_text(file, file_len), *opt1, *opt2);
  });
}

}  // namespace

// Opens a store file (256-byte records) on the unit.
QV_EXPORT void QV_CALL qvbkos(const qv_int* unit, const char* file, const qv_int* opt1, const qv_int* opt2,
                              qv_int* status, qv_len file_len) {
  open_entry(FileKind::kStore, unit, file, opt1, opt2, status, file_len);
}
QV_FORTRAN_ALIAS(qvbkos);

// Opens an intermediate program file (800-byte records) on the unit.
QV_EXPORT void QV_CALL qvboex(const qv_int* unit, const char* file, const qv_int* opt1, const qv_int* opt2,
                              qv_int* status, qv_len file_len) {
  open_entry(FileKind::kProgram, unit, file, opt1, opt2, status, file_len);
}
QV_FORTRAN_ALIAS(qvboex);

// Opens a source program (text lines, always read-only) on the unit.
QV_EXPORT void QV_CALL qvboqu(const qv_int* unit, const char* file, const qv_int* opt1, const qv_int* opt2,
                              qv_int* status, qv_len file_len) {
  open_entry(FileKind::kSource, unit, file, opt1, opt2, status, file_len);
}
QV_FORTRAN_ALIAS(qvboqu);

// Closes the intermediate file: mode 1 keeps it, mode 2 deletes it.
QV_EXPORT void QV_CALL qvbsex(const qv_int* unit, const qv_int* mode, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) { return qv::channels::close_file(rt.units, *unit, *mode); });
}
QV_FORTRAN_ALIAS(qvbsex);

// Closes the source file: mode 1 keeps it, mode 2 deletes it.
QV_EXPORT void QV_CALL qvbsqu(const qv_int* unit, const qv_int* mode, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) { return qv::channels::close_file(rt.units, *unit, *mode); });
}
QV_FORTRAN_ALIAS(qvbsqu);
