// qv run --trace: each statement as it executes, as
//
//   count.qv:6: I = I + 1   [I: 1 -> 2]
//
// the file and line, the statement's source text, and the variables its
// line names with the values they had and, where the statement changed
// them, the values it left. The records of one statement (a condition and
// its jump) give one line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qv.hpp"

namespace qvtool {

class StatementTrace {
 public:
  // shown: the program's name in the lines; record_lines: the source line
  // of each record, record 1 first.
  StatementTrace(std::string shown, const std::string& source_path, std::vector<qv_int> record_lines);

  // Before the record executes: takes the values of the names on its line.
  void before(const qv::Store& store, std::int32_t record);
  // After it executed (or failed, with executed false): writes the line to
  // standard error, once per statement.
  void after(const qv::Store& store, std::int32_t record, bool executed = true);

 private:
  std::string shown_;
  std::vector<std::string> lines_;
  std::vector<qv_int> record_lines_;
  std::int32_t last_record_ = 0;  // the record traced last
  int last_line_ = 0;
  bool skip_ = false;             // the record continues the statement traced last
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

// The variables (NAME, or NAME(index) for an element) a source line
// names outside apostrophes, in the order they stand, each once, upper
// case as the compiler folds them.
std::vector<std::string> names_on_line(const std::string& line);

}  // namespace qvtool
