// The evaluation stack: the typed values that a postfix text has computed
// and not yet consumed. Entries are numbered 1 (bottom) to depth (top).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/status.h"
#include "values/typed_value.h"

namespace qv::interpreter {

// Pending values of one expression. The compiler's expressions stay far
// below this; a text that needs more fails instead of growing the stack.
inline constexpr std::size_t kStackCapacity = limits::kEvaluationStackCapacity;

// The unary operator items.
inline constexpr std::string_view kNegate = "NEG";
inline constexpr std::string_view kUnaryPlus = "ADD";

class EvaluationStack {
 public:
  // Empties the stack; every evaluation starts so.
  void clear() { depth_ = 0; }

  std::size_t depth() const { return depth_; }

  // Entry n, 1 <= n <= depth().
  const values::TypedValue& entry(std::size_t n) const { return entries_[n - 1]; }

  // Pushes one value: 0, or 12 with nothing stored when the stack is full.
  Status push_value(const values::TypedValue& value);

  // Replaces the top two values by left op right ("+", "-", "*", "/").
  // The arithmetic's status on failure, 15 for another character or fewer
  // than two values; the stack is unchanged then.
  Status apply_binary_operator(char op);

  // Replaces the top value by "NEG" or "ADD" of it. The arithmetic's
  // status on failure, 15 for another operator or an empty stack; the
  // stack is unchanged then.
  Status apply_unary_operator(std::string_view op);

 private:
  std::array<values::TypedValue, kStackCapacity> entries_{};
  std::size_t depth_ = 0;
};

}  // namespace qv::interpreter
