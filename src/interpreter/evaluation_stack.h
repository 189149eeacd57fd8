// The evaluation stack: the numbers that a postfix text has computed and
// not yet consumed. Entries are numbered 1 (bottom) to depth (top).
#pragma once

#include <array>
#include <cstddef>

#include "common/status.h"
#include "interpreter/arithmetic_rules.h"
#include "interpreter/operators.h"

namespace qv::interpreter {

// Pending values of one expression. The compiler's expressions stay far
// below this; a text that needs more fails instead of growing the stack.
inline constexpr std::size_t kStackCapacity = limits::kEvaluationStackCapacity;

class EvaluationStack {
 public:
  // Empties the stack; every evaluation starts so.
  void clear() { depth_ = 0; }

  std::size_t depth() const { return depth_; }

  // Entry n, 1 <= n <= depth().
  const Number& entry(std::size_t n) const { return entries_[n - 1]; }

  // Pushes one value: 0, or 12 with nothing stored when the stack is full.
  Status push(const Number& value);

  // Replaces the top two values by left op right. The arithmetic's status
  // on failure, 15 for fewer than two values; the stack is unchanged then.
  Status apply_binary(Operation op);

  // Replaces the top value by op of it ("NEG", "ADD"). The arithmetic's
  // status on failure, 15 for an empty stack; the stack is unchanged then.
  Status apply_unary(Operation op);

 private:
  std::array<Number, kStackCapacity> entries_{};
  std::size_t depth_ = 0;
};

}  // namespace qv::interpreter
