// A program rewritten so that the interpreter returns to the host before
// every record it executes: an empty command record (a step mark) is put in
// front of each record and every jump is aimed at the mark of its target.
// The host counts and traces records at the marks and simply continues, so
// the program behaves as before while the host sees each record go by. This
// gives the tool its step budget and its trace through the plain C
// interface.
//
// A condition record skips exactly the one record after it when it holds,
// so its jump record keeps its place right behind it; that jump is aimed at
// a step mark of its own past the end of the program, followed by a helper
// jump to the real target, so a jump taken after a false condition is
// still seen.
#pragma once

#include <cstdint>
#include <vector>

#include "program_listing.h"

namespace qvtool {

class SteppedProgram {
 public:
  explicit SteppedProgram(const std::vector<ProgramRecord>& original);

  const std::vector<ProgramRecord>& records() const { return records_; }

  // Whether the record (a counter value of the rewritten program) is a step
  // mark; original_of gives the original record about to be executed there.
  bool is_step_mark(std::int32_t record) const;
  // The original record number behind a counter value of the rewritten
  // program; numbers past its end map past the original end.
  std::int32_t original_of(std::int32_t record) const;

 private:
  enum class Role { step_mark, original, helper_jump };
  struct Place {
    Role role;
    std::int32_t original;
  };

  std::vector<ProgramRecord> records_;
  std::vector<Place> places_;  // places_[i] describes record i + 1
  std::int32_t original_count_;
};

}  // namespace qvtool
