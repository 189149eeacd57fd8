// A compilation's diagnostics: the warnings, then the error.

#include "diagnostics/diagnose.h"

#include <new>

#include "diagnostics/compile_errors.h"
#include "diagnostics/source_text.h"
#include "diagnostics/source_warnings.h"

namespace qv::diagnostics {

void diagnose(const std::string& source, bool source_lost, Status status, std::int32_t line_count,
              DiagnosticList& list) noexcept {
  // Cleared before anything can fail, so no entries of an earlier compilation remain.
  list.clear();
  // An exception leaving a noexcept function would end the process. If memory runs out during the
  // warnings, the error is not added either.
  try {
    const ProgramSource program(source_lost ? std::string() : source);
    if (!source_lost) check_source(program, list);
    if (status != kOk) explain_compile_error(program, status, line_count, list);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace qv::diagnostics
