// The line table of a compilation: for every record it wrote, the source
// line of the statement the record came from. The intermediate file does
// not hold it; the runtime keeps the table of the last compilation onto each
// program unit for as long as the file stays open there, so that a host can
// map a record it runs, or one that failed, back to its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channels/unit_table.h"
#include "common/status.h"
#include "diagnostics/diagnostic.h"

namespace qv::compiler {

// Lines by record number. A condition's jump record belongs to its IF or
// WHILE statement, the backward jump of a loop to its ENDDO and the end
// record to the last statement.
class LineTable {
 public:
  // Forgets every record.
  void clear() noexcept { lines_.clear(); }
  // Notes the line (1-based) of a record (1 or above) written. A table that
  // cannot grow keeps what it has: the records it could not note are
  // unknown.
  void note(std::int32_t record, std::int32_t line) noexcept {
    // Records mostly come in order, one past the last noted.
    if (record >= 1 && static_cast<std::size_t>(record) == lines_.size() + 1 && lines_.size() < lines_.capacity()) {
      lines_.push_back(line);
      return;
    }
    note_slowly(record, line);
  }
  // The line of the record, 0 when no record of that number was noted.
  std::int32_t line_of(std::int32_t record) const noexcept;

 private:
  // note for a record out of order, or when the table must grow.
  void note_slowly(std::int32_t record, std::int32_t line) noexcept;

  std::vector<std::int32_t> lines_;  // lines_[n - 1] for record n; 0 unknown
};

// The line tables of the last compilation onto each program unit, each with
// that compilation's diagnostics. Each is kept as long as the file it was
// compiled into stays open on its unit; closing the unit (or compiling onto
// it again) ends it.
class LineTables {
 public:
  // An empty table for a compilation onto the unit, in place of the one
  // kept for it; nullptr when no file is open on the unit or there is no
  // room for one (the compilation then keeps no table).
  LineTable* begin(const channels::UnitTable& units, std::int32_t unit) noexcept;
  // The diagnostics list kept with the table that begin gave last;
  // nullptr when it gave none.
  diagnostics::DiagnosticList* diagnostics_of_begun() noexcept;
  // Keeps, with the table that begin gave last, the name of the source
  // file compiled (to find a run-time failure's place in it later).
  void note_source(std::string name) noexcept;
  // The source's name kept for the last compilation onto the unit: 0, or
  // kNoLineTable as line_of.
  Status source_of(const channels::UnitTable& units, std::int32_t unit, std::string& name) const;

  // The diagnostics of the last compilation onto the unit: 0, or
  // kNoLineTable as line_of (list is then nullptr).
  Status diagnostics_of(const channels::UnitTable& units, std::int32_t unit,
                        const diagnostics::DiagnosticList*& list) const noexcept;

  // The line of a record of the last compilation onto the unit: 0, or
  // kNoLineTable (no compilation onto the file open on the unit, or no file
  // open there), or kRecordNotCompiled (that compilation wrote no record
  // of that number; line is then 0).
  Status line_of(const channels::UnitTable& units, std::int32_t unit, std::int32_t record,
                 std::int32_t& line) const noexcept;

 private:
  struct Kept {
    std::int32_t unit = 0;
    std::uint64_t opening = 0;  // the unit table's opening of the file compiled into
    LineTable table;
    diagnostics::DiagnosticList diagnostics;
    std::string source;
  };
  // The kept entry of the unit's file now open there; nullptr when none.
  const Kept* find(const channels::UnitTable& units, std::int32_t unit) const noexcept;

  std::vector<Kept> kept_;
  bool begun_ = false;  // the last begin gave the table of kept_.back()
};

}  // namespace qv::compiler
