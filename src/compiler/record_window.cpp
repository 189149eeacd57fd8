// Gathering records by number and writing them out run by run.
#include "compiler/record_window.h"

#include <new>

#include "compiler/block_fill.h"

namespace qv::compiler {

// Allocates the slots once; a compilation that cannot have them writes
// record by record as before.
bool RecordWindow::begin(channels::UnitTable& units, std::int32_t unit, LineTable* table) {
  units_ = &units;
  unit_ = unit;
  table_ = table;
  try {
    if (!slots_) slots_.reset(new ProgramRecord[kRecords]);
    filled_.assign(kRecords, false);
    order_.clear();
    order_.reserve(kRecords);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A record outside base_ .. base_ + kRecords - 1 empties the window and
// starts a new one at its number; so does a window whose order list is
// full (a record put twice).
Status RecordWindow::put(const ProgramRecord& record, std::int32_t number, std::int32_t lines,
                         std::int32_t source_line, std::int32_t& failed_lines) {
  const bool outside = number < base_ || static_cast<std::size_t>(number - base_) >= kRecords;
  if (!order_.empty() && (outside || order_.size() == kRecords)) {
    if (Status s = flush(failed_lines); s != kOk) return s;
  }
  if (order_.empty()) base_ = number;
  const auto slot = static_cast<std::size_t>(number - base_);
  copy_bytes(slots_[slot].bytes.data(), record.bytes.data(), kRecordLength);
  make_file_form(slots_[slot]);
  filled_[slot] = true;
  order_.push_back({number, lines, source_line});
  return kOk;
}

// Runs of filled slots, one transfer each; the window is empty afterwards
// whatever happened.
Status RecordWindow::flush(std::int32_t& failed_lines) {
  if (order_.empty()) return kOk;
  bool failed = false;
  for (std::size_t first = 0; first < kRecords;) {
    if (!filled_[first]) {
      ++first;
      continue;
    }
    std::size_t end = first;
    while (end < kRecords && filled_[end]) ++end;
    const auto number = static_cast<std::int32_t>(base_ + static_cast<std::int32_t>(first));
    if (units_->write_records(unit_, number, slots_[first].bytes.data(), end - first) != kOk) {
      failed = true;
      break;
    }
    first = end;
  }
  const Status s = failed ? retrace(failed_lines) : kOk;
  if (!failed && table_ != nullptr)
    for (const Put& p : order_) table_->note(p.number, p.source_line);
  filled_.assign(kRecords, false);
  order_.clear();
  return s;
}

Status RecordWindow::retrace(std::int32_t& failed_lines) {
  for (const Put& p : order_) {
    const ProgramRecord& record = slots_[static_cast<std::size_t>(p.number - base_)];
    if (write_record(*units_, unit_, record, p.number) != kOk) {
      failed_lines = p.lines;
      return kRecordWriteFailed;
    }
    if (table_ != nullptr) table_->note(p.number, p.source_line);
  }
  return kOk;
}

}  // namespace qv::compiler
