// The operations and comparisons the interpreter runs, as small codes made
// from the language's one table of them (common/operators.h), and the one
// place where the operator characters of a record become them: the decoder
// maps every operator item and comparison text through here, and everything
// after it works on the codes.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/operators.h"
#include "compiler/postfix.h"

namespace qv::interpreter {

// The arithmetic of postfix items: the binary operators, then the prefix
// operators, each list in the table's order.
enum class Operation : std::uint8_t {
#define QV_OPERATION_CODE(name, ...) k##name,
  QV_BINARY_OPERATORS(QV_OPERATION_CODE) QV_UNARY_OPERATORS(QV_OPERATION_CODE)
#undef QV_OPERATION_CODE
};

// The comparison operator of a condition, in the table's order; kNone for
// two characters that are no comparison.
enum class Comparison : std::uint8_t {
#define QV_COMPARISON_CODE(name, ...) k##name,
  QV_COMPARISONS(QV_COMPARISON_CODE)
#undef QV_COMPARISON_CODE
  kNone
};

// The codes stand where the table's own codes do, so that one becomes the
// other by its number.
#define QV_SAME_CODE(name, ...) \
  static_assert(static_cast<int>(Operation::k##name) == static_cast<int>(operators::BinaryOperator::k##name));
QV_BINARY_OPERATORS(QV_SAME_CODE)
#undef QV_SAME_CODE
#define QV_SAME_CODE(name, ...) \
  static_assert(static_cast<int>(Comparison::k##name) == static_cast<int>(operators::Comparison::k##name));
QV_COMPARISONS(QV_SAME_CODE)
#undef QV_SAME_CODE

// Comparison operators as they stand after a condition's right operand.
#define QV_COMPARISON_TEXT(name, text, relation) inline constexpr std::string_view k##name = text;
QV_COMPARISONS(QV_COMPARISON_TEXT)
#undef QV_COMPARISON_TEXT

// The operation of a binary operator item's character; false for another.
inline bool binary_operation_of(char op, Operation& operation) {
  const auto binary = operators::binary_operator(op);
  if (!binary) return false;
  operation = static_cast<Operation>(*binary);
  return true;
}

// The operation of a unary operator item, which the postfix reader has
// told apart by its mark.
inline Operation unary_operation_of(compiler::ItemKind kind) {
  return kind == compiler::ItemKind::kNegate ? Operation::kNegate : Operation::kPlus;
}

// The comparison of a condition's two operator characters.
inline Comparison comparison_of(std::string_view op) {
  const auto comparison = operators::comparison_of_text(op);
  return comparison ? static_cast<Comparison>(*comparison) : Comparison::kNone;
}

}  // namespace qv::interpreter
