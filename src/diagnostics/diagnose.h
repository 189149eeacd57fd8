// The diagnostics of one compilation, from the bytes of the source the
// compiler read, its status and its line count.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "diagnostics/diagnostic.h"

namespace qv::diagnostics {

// Replaces the list's content by the warnings about the source and, when
// status is not 0, the error (and its notes) that explain it. source_lost:
// the bytes are only a part of the source (memory ran out reading it), so
// the error is told at the compiler's line count alone and no warning is
// given. Memory running out here leaves the list with what it could hold.
void diagnose(const std::string& source, bool source_lost, Status status, std::int32_t line_count,
              DiagnosticList& list) noexcept;

}  // namespace qv::diagnostics
