// qvxlvl: the block level of a store, or the one a variable was made at.

#include "exports/export.h"
#include "variables/declaration.h"

// The store's block level (position 0) or a variable's (position from 1).
QV_EXPORT void QV_CALL qvxlvl(const qv_int* unit, const qv_int* position, qv_int* level, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    return qv::variables::block_level_at(rt.store, *unit, *position, *level);
  });
}
QV_FORTRAN_ALIAS(qvxlvl);
