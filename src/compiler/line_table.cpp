// Line tables: lines by record number, kept per program unit.

#include "compiler/line_table.h"

#include <algorithm>
#include <new>

namespace qv::compiler {

// Handles what the inline path in note leaves over: a record already in the table is overwritten
// in place, and one past its end makes the table grow.
void LineTable::note_slowly(std::int32_t record, std::int32_t line) noexcept {
  if (record < 1) return;
  const std::size_t index = static_cast<std::size_t>(record) - 1;
  if (index < lines_.size()) {  // a jump reserved earlier
    lines_[index] = line;
    return;
  }
  try {
    // Skipped records are filled with 0, meaning unknown: with 3 lines held, record 6 has index 5,
    // so the table is resized to 5 and the push makes it 6; records 4 and 5 then read as 0. Should
    // the push fail after the resize, the added zeros still read as unknown.
    if (index > lines_.size()) lines_.resize(index, 0);
    lines_.push_back(line);
  } catch (const std::bad_alloc&) {
  }
}

std::int32_t LineTable::line_of(std::int32_t record) const noexcept {
  // Record 0 would pass the size test and then wrap to a huge index, hence the separate lower
  // bound.
  if (record < 1 || static_cast<std::size_t>(record) > lines_.size()) return 0;
  return lines_[static_cast<std::size_t>(record) - 1];
}

// Tables of units whose file has gone since are dropped on the way.
LineTable* LineTables::begin(const channels::UnitTable& units, std::int32_t unit) noexcept {
  // Cleared first so that both early returns leave diagnostics_of_begun and note_source without a
  // target.
  begun_ = false;
  // Dropping the unit's own entry as well keeps at most one per unit, which find relies on.
  std::erase_if(kept_, [&](const Kept& k) { return k.unit == unit || units.opening(k.unit) != k.opening; });
  if (units.opening(unit) == 0) return nullptr;  // no file to keep a table for
  try {
    // Erasing or growing kept_ moves entries, so table and list pointers handed out before this
    // call must not be used after it.
    kept_.push_back(Kept{unit, units.opening(unit), LineTable(), {}, {}});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  begun_ = true;
  return &kept_.back().table;
}

diagnostics::DiagnosticList* LineTables::diagnostics_of_begun() noexcept {
  return begun_ ? &kept_.back().diagnostics : nullptr;
}

void LineTables::note_source(std::string name) noexcept {
  if (begun_) kept_.back().source = std::move(name);
}

Status LineTables::source_of(const channels::UnitTable& units, std::int32_t unit, std::string& name) const {
  const Kept* kept = find(units, unit);
  name = kept == nullptr ? std::string() : kept->source;
  return kept == nullptr ? kNoLineTable : kOk;
}

const LineTables::Kept* LineTables::find(const channels::UnitTable& units, std::int32_t unit) const noexcept {
  const std::uint64_t opening = units.opening(unit);
  auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.unit == unit; });
  // An entry left from an earlier opening of the unit counts as absent here; it is erased only by
  // the next begin.
  if (opening == 0 || kept == kept_.end() || kept->opening != opening) return nullptr;
  return &*kept;
}

Status LineTables::line_of(const channels::UnitTable& units, std::int32_t unit, std::int32_t record,
                           std::int32_t& line) const noexcept {
  line = 0;
  const Kept* kept = find(units, unit);
  if (kept == nullptr) return kNoLineTable;
  line = kept->table.line_of(record);
  // A gap filled with 0 and a record past the end both end up as kRecordNotCompiled.
  return line == 0 ? kRecordNotCompiled : kOk;
}

Status LineTables::diagnostics_of(const channels::UnitTable& units, std::int32_t unit,
                                  const diagnostics::DiagnosticList*& list) const noexcept {
  const Kept* kept = find(units, unit);
  list = kept == nullptr ? nullptr : &kept->diagnostics;
  return kept == nullptr ? kNoLineTable : kOk;
}

}  // namespace qv::compiler
