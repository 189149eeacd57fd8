// The records of one compilation on their way to the intermediate file.
// Records with neighbouring numbers are gathered in memory and go out as
// one transfer per run of consecutive records instead of one per record;
// the file ends up holding exactly what one write per record would have
// left, and a failed transfer is retraced record by record so that the
// compilation stops where a write of its own would have failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "channels/unit_table.h"
#include "common/limits.h"
#include "common/status.h"
#include "compiler/line_table.h"
#include "compiler/program_record.h"

namespace qv::compiler {

class RecordWindow {
 public:
  // Records gathered at most before they go out: 800 KiB, past which
  // longer transfers no longer make writing faster, and enough to close
  // most IF and WHILE blocks (whose reserved record is written last)
  // before the run leaves the window.
  static constexpr std::size_t kRecords = limits::kRecordWindowRecords;

  // Prepares the window for a compilation on the unit. False when the
  // memory for it cannot be had; the caller then writes each record itself.
  // table, when given, is told the source line of each record once it has
  // reached the file, and of no other.
  bool begin(channels::UnitTable& units, std::int32_t unit, LineTable* table = nullptr);

  // Takes the record (in its file form) for record number; lines is the
  // compilation's line count at this write, source_line the line the
  // record comes from. When the record falls outside the window, what it
  // holds goes out first. Returns 0, or 30 with failed_lines set as flush
  // sets it.
  Status put(const ProgramRecord& record, std::int32_t number, std::int32_t lines, std::int32_t source_line,
             std::int32_t& failed_lines);

  // Writes every gathered record and empties the window. When a transfer
  // fails, the gathered records are written again one by one in the order
  // they were put; the first of these writes that fails ends it, and
  // failed_lines receives the line count put with that record. Returns 0,
  // or 30 when a record could not be written.
  Status flush(std::int32_t& failed_lines);

 private:
  struct Put {
    std::int32_t number;
    std::int32_t lines;
    std::int32_t source_line;
  };

  // Writes the records put, one by one and in their order.
  Status retrace(std::int32_t& failed_lines);

  channels::UnitTable* units_ = nullptr;
  std::int32_t unit_ = 0;
  LineTable* table_ = nullptr;
  std::int32_t base_ = 0;                 // record number of slot 0
  // kRecords records, slot i is record base_ + i; left uninitialised, so
  // that a short program touches only the memory of its few records.
  std::unique_ptr<ProgramRecord[]> slots_;
  std::vector<bool> filled_;              // which slots hold a record put since the last flush
  std::vector<Put> order_;                // the records put since the last flush, in order
};

}  // namespace qv::compiler
