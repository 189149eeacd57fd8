// Attaching and detaching stores: qvbkis and qvbkss.

#include "exports/export.h"

// Attaches through the current runtime's store object, the same one the variable routines work on.
QV_EXPORT void QV_CALL qvbkis(const qv_int* unit, const qv_int* mode, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) { return rt.store.attach(*unit, *mode); });
}
QV_FORTRAN_ALIAS(qvbkis);

// Detaches from the current runtime's store, so the runtime used for qvbkis must be current again
// here.
QV_EXPORT void QV_CALL qvbkss(const qv_int* unit, const qv_int* mode, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) { return rt.store.detach(*unit, *mode); });
}
QV_FORTRAN_ALIAS(qvbkss);
