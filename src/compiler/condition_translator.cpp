// Condition translation: finding the comparison, translating or copying each
// operand, classifying both, and laying them out in the two halves.

#include "compiler/condition_translator.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "common/operators.h"
#include "compiler/block_fill.h"
#include "compiler/expression_translator.h"
#include "compiler/postfix.h"

namespace qv::compiler {
namespace {

// One operand, translated or copied, with its class.
struct Operand {
  PostfixText text;  // only its first length bytes are ever read
  std::size_t length = 0;
  std::string_view cls;
};

// A character constant that fills first..last exactly: an apostrophe at
// first, the next apostrophe at last. Its text is byte 8 and the characters
// between them.
bool take_character_constant(const StatementText& statement, std::size_t first, std::size_t last,
                             Operand& operand) {
  std::int32_t closing = 0;
  FixedText<2> cls = FixedText<2>::blank();
  if (!scan_quoted_string(statement, static_cast<std::int32_t>(first), closing, cls)) {
    return false;
  }
  if (static_cast<std::size_t>(closing) != last) return false;
  const std::string_view characters = statement_range(statement, first + 1, last - 1);
  operand.text[0] = kCharacterMarker;
  std::copy(characters.begin(), characters.end(), operand.text.data() + 1);
  operand.length = characters.size() + 1;
  operand.cls = kClassCharacterConstant;
  return true;
}

// Any other operand: postfix text, "CH" when it is one reference item.
bool take_expression(const StatementText& statement, std::size_t first, std::size_t last,
                     Operand& operand) {
  std::int32_t length = 0;
  if (translate_expression_unpadded(statement, operand.text, static_cast<std::int32_t>(first),
                                    static_cast<std::int32_t>(last), length) != Translation::kTranslated) {
    return false;
  }
  if (length < 1 || static_cast<std::size_t>(length) > kPostfixLength) return false;
  operand.length = static_cast<std::size_t>(length);
  const std::span<const std::uint8_t> text(operand.text.data(), operand.length);
  operand.cls = is_single_reference(text) ? kClassReference : kClassNumeric;
  return true;
}

// The operand in first..last: a character constant when it opens with an
// apostrophe, else an expression.
bool take_operand(const StatementText& statement, std::size_t first, std::size_t last,
                  Operand& operand) {
  if (statement_at(statement, first) == kApostrophe) {
    return take_character_constant(statement, first, last, operand);
  }
  return take_expression(statement, first, last, operand);
}

// A character constant compared with a numeric expression can never hold.
bool classes_comparable(std::string_view left, std::string_view right) {
  if (left == kClassCharacterConstant && right == kClassNumeric) return false;
  if (left == kClassNumeric && right == kClassCharacterConstant) return false;
  return true;
}

}  // namespace

// Operator search, left operand, operator width, right operand, class check,
// then the right half placed behind the fixed boundary.
ConditionTranslation translate_condition(const StatementText& statement, ConditionBuffer& buffer,
                           std::size_t first, std::size_t last) {
  fill_blanks(buffer.data(), buffer.size());
  if (first < 1 || last > kStatementLength || last < first) return ConditionTranslation::kFaulty;

  std::size_t op = first;
  while (op <= last && !operators::is_comparison_character(statement_at(statement, op))) ++op;
  if (op > last || op == first) return ConditionTranslation::kFaulty;

  Operand left;
  if (!take_operand(statement, first, op - 1, left)) return ConditionTranslation::kFaulty;
  if (left.length > kLeftOperandMax) return ConditionTranslation::kFaulty;
  if (op == last) return ConditionTranslation::kFaulty;
  std::copy_n(left.text.data(), left.length, &buffer[kConditionLeftFirst - 1]);
  buffer[kConditionLeftFirst - 1 + left.length] = kPartEnd;

  // The longest comparison at op: "<=" rather than "<". op < last here.
  const std::optional<operators::Comparison> found =
      operators::comparison_at(statement_range(statement, op, op + 1));
  if (!found) return ConditionTranslation::kFaulty;
  const std::string_view comparison = operators::text(*found);
  const std::size_t right_first = op + operators::spelling(*found).size();
  if (right_first > last) return ConditionTranslation::kFaulty;

  Operand right;
  if (!take_operand(statement, right_first, last, right)) return ConditionTranslation::kFaulty;
  if (right.length > kRightOperandMax) return ConditionTranslation::kFaulty;
  if (!classes_comparable(left.cls, right.cls)) return ConditionTranslation::kFaulty;

  std::uint8_t* out = &buffer[kConditionRightFirst - 1];
  out = std::copy_n(right.text.data(), right.length, out);
  *out++ = kPartEnd;
  std::copy(comparison.begin(), comparison.end(), out);
  return ConditionTranslation::kTranslated;
}

}  // namespace qv::compiler
