// Running a compiled program: qva2pk.

#include <span>

#include "exports/export.h"

// Runs the program on program_unit from the record after *record_counter
// until a command record, the end record or a failing record.
QV_EXPORT void QV_CALL qva2pk(const qv_int* program_unit, const qv_int* store_unit, char* command,
                              qv_int* record_counter, qv_int* status, qv_len command_len) {
  std::span<char> buffer = command == nullptr ? std::span<char>() : std::span<char>(command, command_len);
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    // A run writes: a store inherited across a fork takes none.
    if (rt.store.inherited(*store_unit)) return qv::statuses::kForkedStore;
    return rt.interpreter.qva2pk(*program_unit, *store_unit, buffer, *record_counter);
  });
}
QV_FORTRAN_ALIAS(qva2pk);

// Sets how many records one call of qva2pk may execute (0: no limit).
QV_EXPORT void QV_CALL qvxstp(const qv_int* max_records, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) { return rt.interpreter.set_record_limit(*max_records); });
}
QV_FORTRAN_ALIAS(qvxstp);
