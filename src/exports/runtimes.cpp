// Runtimes besides the process-wide one: qvxrtn makes one, qvxrtu makes one
// current in the calling thread, qvxrtd deletes one.

#include "exports/export.h"

QV_EXPORT void QV_CALL qvxrtn(qv_int* handle, qv_int* status) { *status = qv::create_runtime(*handle); }
QV_FORTRAN_ALIAS(qvxrtn);

QV_EXPORT void QV_CALL qvxrtu(const qv_int* handle, qv_int* status) { *status = qv::use_runtime(*handle); }
QV_FORTRAN_ALIAS(qvxrtu);

QV_EXPORT void QV_CALL qvxrtd(const qv_int* handle, qv_int* status) { *status = qv::delete_runtime(*handle); }
QV_FORTRAN_ALIAS(qvxrtd);
