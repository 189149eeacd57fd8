// The diagnostics of the last compilation onto a program unit: qvxdgn (how
// many) and qvxdgi (one by position).

#include "diagnostics/diagnostic.h"
#include "exports/export.h"

// Hands a host the diagnostics kept in the runtime's line tables, by count and then by positions 1
// to that count. Each entry looks the list up afresh and copies plain values out, so the host gets
// no pointer into it. The assertions tie the internal constants to those of the public header.
static_assert(qv::kNoDiagnostic == QV_STATUS_NO_DIAGNOSTIC &&
              qv::diagnostics::kMessageLength == QV_DIAGNOSTIC_LENGTH &&
              qv::diagnostics::kNameLength == QV_DIAGNOSTIC_NAME_LENGTH);
// qvxdgi casts the enum straight to its output, so the numbers must agree.
static_assert(static_cast<int>(qv::diagnostics::Severity::kError) == QV_SEVERITY_ERROR &&
              static_cast<int>(qv::diagnostics::Severity::kWarning) == QV_SEVERITY_WARNING &&
              static_cast<int>(qv::diagnostics::Severity::kNote) == QV_SEVERITY_NOTE);

QV_EXPORT void QV_CALL qvxdgn(const qv_int* program_unit, qv_int* count, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    // Stays null when the lookup sets no list, which then counts as 0.
    const qv::diagnostics::DiagnosticList* list = nullptr;
    const qv::Status s = rt.line_tables.diagnostics_of(rt.units, *program_unit, list);
    *count = list == nullptr ? 0 : static_cast<qv_int>(list->size());
    return s;
  });
}
QV_FORTRAN_ALIAS(qvxdgn);

// Every output is set, also on failure: zeros and blanks.
QV_EXPORT void QV_CALL qvxdgi(const qv_int* program_unit, const qv_int* position, qv_int* line,
                              qv_int* first_column, qv_int* last_column, qv_int* severity, char* name,
                              char* message, qv_int* status, qv_len name_len, qv_len message_len) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    const qv::diagnostics::DiagnosticList* list = nullptr;
    qv::Status s = rt.line_tables.diagnostics_of(rt.units, *program_unit, list);
    // Stands in for a missing entry, so one copying path serves success and failure.
    const qv::diagnostics::Diagnostic none;
    const qv::diagnostics::Diagnostic* d = &none;
    if (s == qv::kOk) {
      // Positions are 1-based: with 3 entries, 3 reads index 2, while 0 and 4 give kNoDiagnostic.
      // Testing for at least 1 first keeps a negative position from becoming a huge size_t.
      if (*position >= 1 && static_cast<std::size_t>(*position) <= list->size())
        d = &(*list)[static_cast<std::size_t>(*position) - 1];
      else
        s = qv::kNoDiagnostic;
    }
    *line = d->line;
    *first_column = d->first_column;
    *last_column = d->last_column;
    *severity = s == qv::kOk ? static_cast<qv_int>(d->severity) : 0;
    // A null or zero-length buffer becomes an empty span.
    qv::put_blank_padded(d->name, qv::exports::host_buffer(name, name_len));
    qv::put_blank_padded(d->message, qv::exports::host_buffer(message, message_len));
    return s;
  });
}
QV_FORTRAN_ALIAS(qvxdgi);
