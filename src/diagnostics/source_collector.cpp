// Watching a source as it is fetched, and keeping it when it is needed.

#include "diagnostics/source_collector.h"

#include <new>

#include "diagnostics/diagnose.h"

namespace qv::diagnostics {

SourceCollector::SourceCollector(channels::UnitTable& units, std::int32_t source_unit)
    : units_(units), unit_(source_unit) {
  units_.start_tap(unit_, *this);
}

SourceCollector::~SourceCollector() {
  if (tapped_) units_.end_tap(unit_);
}

void SourceCollector::read_told() noexcept {
  if (units_.read_tapped(unit_, 0, told_, bytes_) != kOk || bytes_.size() != told_) lost_ = true;
}

void SourceCollector::fetched(const char* bytes, std::size_t n) noexcept {
  if (!keeping_) {
    scan_.feed(bytes, n);
    if (scan_.flagged()) {
      keeping_ = true;
      read_told();
    }
  }
  if (keeping_ && !lost_) {
    try {
      bytes_.append(bytes, n);
    } catch (const std::bad_alloc&) {
      lost_ = true;
    }
  }
  told_ += n;
}

void SourceCollector::finish(Status status, std::int32_t line_count, DiagnosticList& list) noexcept {
  tapped_ = false;
  const std::size_t unread = units_.end_tap(unit_);
  list.clear();
  // A plain source read to its end that compiled has nothing to tell.
  if (!keeping_ && status == kOk && unread == 0 && !long_line_ && !scan_.finish()) return;
  if (!keeping_) read_told();
  if (!lost_) bytes_.resize(bytes_.size() - std::min(unread, bytes_.size()));
  diagnose(bytes_, lost_, status, line_count, list);
}

}  // namespace qv::diagnostics
