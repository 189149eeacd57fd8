// The operations and comparisons the interpreter runs, as small codes, and
// the one place where the operator characters of a record become them:
// the decoder maps every operator item and comparison text through here,
// and everything after it works on the codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/postfix.h"

namespace qv::interpreter {

// The arithmetic of postfix items: four binary operators and two unary.
enum class Operation : std::uint8_t { kAdd, kSubtract, kMultiply, kDivide, kNegate, kPlus };

// The comparison operator of a condition; kNone for two characters that
// are no comparison.
enum class Comparison : std::uint8_t { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kNone };

// Comparison operators as they stand after a condition's right operand.
inline constexpr std::string_view kEqual = "= ";
inline constexpr std::string_view kNotEqual = "<>";
inline constexpr std::string_view kLess = "< ";
inline constexpr std::string_view kLessOrEqual = "<=";
inline constexpr std::string_view kGreater = "> ";
inline constexpr std::string_view kGreaterOrEqual = ">=";

// The operation of a binary operator item's character; false for another.
inline bool binary_operation_of(char op, Operation& operation) {
  switch (op) {
    case '+': operation = Operation::kAdd; return true;
    case '-': operation = Operation::kSubtract; return true;
    case '*': operation = Operation::kMultiply; return true;
    case '/': operation = Operation::kDivide; return true;
    default: return false;
  }
}

// The operation of a unary operator item.
inline Operation unary_operation_of(compiler::ItemKind kind) {
  return kind == compiler::ItemKind::kNegate ? Operation::kNegate : Operation::kPlus;
}

// The comparison of a condition's two operator characters.
inline Comparison comparison_of(std::string_view op) {
  if (op == kEqual) return Comparison::kEqual;
  if (op == kNotEqual) return Comparison::kNotEqual;
  if (op == kLess) return Comparison::kLess;
  if (op == kLessOrEqual) return Comparison::kLessOrEqual;
  if (op == kGreater) return Comparison::kGreater;
  if (op == kGreaterOrEqual) return Comparison::kGreaterOrEqual;
  return Comparison::kNone;
}

}  // namespace qv::interpreter
