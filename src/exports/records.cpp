// One record of an open intermediate file, decoded for people (qvxrec),
// and the reason of a run-time failure at one (qvxrfr).

#include <new>

#include "compiler/program_record.h"
#include "compiler/record_listing.h"
#include "exports/export.h"
#include "reasons/run_reasons.h"

// Turns one record of an open intermediate file into caller-owned output, either as its decoded
// parts or as the reason a run failed at it. Both routines run on the calling thread's current
// runtime, clear their outputs, fetch the record through that runtime's units, and only then let
// the compiler or reasons module interpret it. The caller supplies the record number and, for a
// failure, the status, since neither routine remembers a run. The kind reaches the caller as a
// plain cast of the enumerator, so this check stops the build if the two numberings drift apart.
static_assert(static_cast<int>(qv::compiler::RecordKind::kUnknown) == QV_RECORD_UNKNOWN &&
              static_cast<int>(qv::compiler::RecordKind::kDeclaration) == QV_RECORD_DECLARATION &&
              static_cast<int>(qv::compiler::RecordKind::kBlockStart) == QV_RECORD_BLOCK_START &&
              static_cast<int>(qv::compiler::RecordKind::kBlockEnd) == QV_RECORD_BLOCK_END &&
              static_cast<int>(qv::compiler::RecordKind::kCommand) == QV_RECORD_COMMAND &&
              static_cast<int>(qv::compiler::RecordKind::kIf) == QV_RECORD_IF &&
              static_cast<int>(qv::compiler::RecordKind::kWhile) == QV_RECORD_WHILE &&
              static_cast<int>(qv::compiler::RecordKind::kJump) == QV_RECORD_JUMP &&
              static_cast<int>(qv::compiler::RecordKind::kAssignment) == QV_RECORD_ASSIGNMENT &&
              static_cast<int>(qv::compiler::RecordKind::kGlobalAssignment) == QV_RECORD_GLOBAL_ASSIGNMENT &&
              static_cast<int>(qv::compiler::RecordKind::kEnd) == QV_RECORD_END);
static_assert(qv::compiler::kRecordLength == QV_RECORD_LENGTH);

// Every output is set, also on failure: zeros and blanks.
QV_EXPORT void QV_CALL qvxrec(const qv_int* program_unit, const qv_int* record, qv_int* kind, qv_int* number,
                              char* tag, char* target, char* text, char* names, qv_int* status, qv_len tag_len,
                              qv_len target_len, qv_len text_len, qv_len names_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    *kind = *number = 0;
    // Clearing comes before the read, so that an early return leaves no text from a previous call
    // in the buffers.
    qv::put_blank_padded("", qv::exports::host_buffer(tag, tag_len));
    qv::put_blank_padded("", qv::exports::host_buffer(target, target_len));
    qv::put_blank_padded("", qv::exports::host_buffer(text, text_len));
    qv::put_blank_padded("", qv::exports::host_buffer(names, names_len));
    qv::compiler::ProgramRecord r;
    // The status of a failed read goes to the caller unchanged.
    if (const qv::Status s = qv::compiler::read_program_record(rt.units, *program_unit, r, *record); s != qv::kOk)
      return s;
    try {
      const qv::compiler::RecordListing listed = qv::compiler::list_record(r);
      *kind = static_cast<qv_int>(listed.kind);
      *number = listed.number;
      // The tag comes from the record itself, the other texts from the listing. Each is fitted to
      // its own buffer: 12 characters into a length of 8 keep the first 8, and 3 are followed by 5
      // blanks.
      qv::put_blank_padded(r.tag(), qv::exports::host_buffer(tag, tag_len));
      qv::put_blank_padded(listed.target, qv::exports::host_buffer(target, target_len));
      qv::put_blank_padded(listed.text, qv::exports::host_buffer(text, text_len));
      qv::put_blank_padded(listed.names, qv::exports::host_buffer(names, names_len));
    } catch (const std::bad_alloc&) {
      // A C or Fortran caller cannot handle a C++ exception, so exhausted memory becomes a status.
      // If list_record threw, the outputs still hold their zeros and blanks.
      return qv::compiler::kRecordReadFailed;
    }
    return qv::kOk;
  });
}
QV_FORTRAN_ALIAS(qvxrec);

// The reason of a failed qva2pk at its record, against the store as the
// failure left it.
QV_EXPORT void QV_CALL qvxrfr(const qv_int* program_unit, const qv_int* store_unit, const qv_int* record,
                              const qv_int* of_status, char* reason, char* name, qv_int* status, qv_len reason_len,
                              qv_len name_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    qv::put_blank_padded("", qv::exports::host_buffer(reason, reason_len));
    qv::put_blank_padded("", qv::exports::host_buffer(name, name_len));
    qv::compiler::ProgramRecord r;
    if (const qv::Status s = qv::compiler::read_program_record(rt.units, *program_unit, r, *record); s != qv::kOk)
      return s;
    try {
      // The store is consulted as it stands now, so call this before anything else changes it
      // after the failed run.
      const qv::reasons::RunReason why = qv::reasons::reason_of_run_failure(r, *of_status, rt.store, *store_unit);
      qv::put_blank_padded(why.text, qv::exports::host_buffer(reason, reason_len));
      qv::put_blank_padded(why.name, qv::exports::host_buffer(name, name_len));
    } catch (const std::bad_alloc&) {
      // Shares its status with qvxrec's out-of-memory case.
      return qv::compiler::kRecordReadFailed;
    }
    return qv::kOk;
  });
}
QV_FORTRAN_ALIAS(qvxrfr);
