/*
 * Numbers the records of the rewritten program first and builds them second, because a forward
 * jump needs the place of a record not yet written. The numbering passes fill places_ and the
 * building passes fill records_, which must keep the same order, since the two lookups turn a
 * counter value back into an original record through places_ alone.
 */
#include "stepping.h"

#include <cstdint>

namespace qvtool {

namespace f = format;

SteppedProgram::SteppedProgram(const std::vector<ProgramRecord>& original)
    : original_count_(static_cast<std::int32_t>(original.size())) {
  const std::int32_t n = original_count_;
  auto tag = [&](std::int32_t r) { return record_tag(original[r - 1]); };
  // A jump record right behind a condition record keeps its place.
  auto guarded = [&](std::int32_t r) {
    return r >= 2 && tag(r) == f::kJump && (tag(r - 1) == f::kIf || tag(r - 1) == f::kWhile);
  };

  std::vector<std::int32_t> mark_at(n + 1, 0), original_at(n + 1, 0), false_mark_at(n + 1, 0);
  std::int32_t next = 1;
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!guarded(r)) {
      mark_at[r] = next++;
      places_.push_back({Role::step_mark, r});
    }
    original_at[r] = next++;
    places_.push_back({Role::original, r});
  }
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!guarded(r)) continue;
    // With a condition, its jump to 4 and one more record, the copies stand at 2, 3 and 5, the
    // jump's own mark at 6 and its helper at 7.
    false_mark_at[r] = next++;
    places_.push_back({Role::step_mark, r});
    next++;
    places_.push_back({Role::helper_jump, r});
  }
  const std::int32_t total = next - 1;
  // Where a jump to original record t must lead in the rewritten program.
  auto entry = [&](std::int32_t t) -> std::int32_t {
    if (t < 1) return t;
    // A target past the original end stays as far past the new one, held at INT32_MAX instead of
    // overflowing: with n = 3 and total = 7, 4 becomes 8.
    if (t > n) return t - n > INT32_MAX - total ? INT32_MAX : total + (t - n);
    return guarded(t) ? original_at[t] : mark_at[t];
  };

  records_.reserve(total);
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!guarded(r)) records_.push_back(blank_command_record());
    ProgramRecord copy = original[r - 1];
    if (tag(r) == f::kJump) set_jump_target(copy, guarded(r) ? false_mark_at[r] : entry(jump_target(copy)));
    records_.push_back(copy);
  }
  for (std::int32_t r = 1; r <= n; ++r) {
    if (!guarded(r)) continue;
    records_.push_back(blank_command_record());
    ProgramRecord helper = original[r - 1];
    set_jump_target(helper, entry(jump_target(helper)));
    records_.push_back(helper);
  }
}

bool SteppedProgram::is_step_mark(std::int32_t record) const {
  return record >= 1 && record <= static_cast<std::int32_t>(places_.size()) &&
         places_[record - 1].role == Role::step_mark;
}

std::int32_t SteppedProgram::original_of(std::int32_t record) const {
  const std::int32_t total = static_cast<std::int32_t>(places_.size());
  if (record < 1) return record;
  if (record > total) return original_count_ + (record - total);
  return places_[record - 1].original;
}

}  // namespace qvtool
