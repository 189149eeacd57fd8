// The source a compilation reads, watched as the unit table fetches it:
// the plain-source scan runs over each buffer, and the bytes are kept (read
// again from the start once) only when they are needed, for a source that
// may draw a warning or a compilation that failed. A plain source that
// compiles costs the scan alone.
#pragma once

#include <cstdint>
#include <string>

#include "channels/unit_table.h"
#include "common/status.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/plain_source.h"

namespace qv::diagnostics {

class SourceCollector final : public channels::FetchObserver {
 public:
  // Taps the source unit until finish.
  SourceCollector(channels::UnitTable& units, std::int32_t source_unit);
  SourceCollector(const SourceCollector&) = delete;
  SourceCollector& operator=(const SourceCollector&) = delete;
  ~SourceCollector();

  void fetched(const char* bytes, std::size_t n) noexcept override;
  void long_line() noexcept override { long_line_ = true; }

  // Ends the tap and replaces the list's content by the compilation's
  // diagnostics (diagnose.h), from its status and line count.
  void finish(Status status, std::int32_t line_count, DiagnosticList& list) noexcept;

 private:
  // Reads what was told so far again into bytes_; lost_ when it cannot be.
  void read_told() noexcept;

  channels::UnitTable& units_;
  std::int32_t unit_;
  bool tapped_ = true;
  PlainScan scan_;
  bool long_line_ = false;   // a line longer than 80 columns was read
  bool keeping_ = false;     // bytes_ holds every byte told
  bool lost_ = false;        // bytes_ cannot hold the whole source
  std::uint64_t told_ = 0;   // bytes told so far
  std::string bytes_;
};

}  // namespace qv::diagnostics
