// The words for a routine's status: qvxmsg.

#include "common/status_messages.h"
#include "exports/export.h"

static_assert(qv::kUnknownRoutine == QV_STATUS_UNKNOWN_ROUTINE && qv::kUnknownStatus == QV_STATUS_UNKNOWN_STATUS &&
              qv::kNoVariableAtPosition == QV_STATUS_NO_VARIABLE);

// Writes the message for the status of the routine into exactly
// message_len characters, cut or blank-padded; all blanks on failure.
QV_EXPORT void QV_CALL qvxmsg(const char* routine, const qv_int* of_status, char* message, qv_int* status,
                              qv_len routine_len, qv_len message_len) {
  std::string_view text;
  *status = qv::find_status_message(qv::exports::host_text(routine, routine_len), *of_status, text);
  qv::put_blank_padded(text, qv::exports::host_buffer(message, message_len));
}
QV_FORTRAN_ALIAS(qvxmsg);
