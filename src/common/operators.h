// The operators and comparisons of the command language, one line each.
// Every place that reads, writes or shows one (the expression and condition
// translators, the postfix reader, the tool's listing and checks) takes it
// from these lists; the interpreter expands them with its own routines, as
//   #define CASE(name, character, precedence, routine) case k##name: return routine(l, r, out);
//   switch (op) { QV_BINARY_OPERATORS(CASE) }
// Nothing here depends on any other part of the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Binary operators, arity 2: X(name, character, precedence, routine)
//   character   the one character that spells it in a statement and that is
//               its postfix item
//   precedence  the translator's order, higher binds tighter (0 is left to
//               "(" and to anything that is no operator)
//   routine     the interpreter's evaluation routine,
//               Status routine(const TypedValue& left, const TypedValue& right,
//                              TypedValue& result)
#define QV_BINARY_OPERATORS(X)         \
  X(Add, '+', 1, add_values)           \
  X(Subtract, '-', 1, subtract_values) \
  X(Multiply, '*', 2, multiply_values) \
  X(Divide, '/', 2, divide_values)

// Prefix operators, arity 1: X(name, character, mark, precedence, routine)
//   character   the character that spells it where an operand may begin
//   mark        the three letters of its postfix item
//   precedence  as above; above every binary operator
//   routine     Status routine(const TypedValue& operand, TypedValue& result)
#define QV_UNARY_OPERATORS(X)           \
  X(Negate, '-', "NEG", 3, negate_value) \
  X(Plus, '+', "ADD", 3, copy_value)

// Comparisons of IF and WHILE conditions: X(name, text, relation)
//   text      the two characters a condition record holds after its right
//             operand's ";"; a statement spells it without the trailing blank
//   relation  the standard function object (std::relation<>) whose outcome
//             on the two widened operands, or on the three-way order of two
//             texts and 0, is the comparison's outcome; with a NaN only
//             not_equal_to holds. Only equal_to and not_equal_to take a
//             complex operand (as a pair of parts); the others order theirs
#define QV_COMPARISONS(X)                     \
  X(Equal, "= ", equal_to)                    \
  X(NotEqual, "<>", not_equal_to)             \
  X(Less, "< ", less)                         \
  X(LessOrEqual, "<=", less_equal)            \
  X(Greater, "> ", greater)                   \
  X(GreaterOrEqual, ">=", greater_equal)

namespace qv::operators {

enum class BinaryOperator : std::uint8_t {
#define QV_OPERATOR_NAME(name, ...) k##name,
  QV_BINARY_OPERATORS(QV_OPERATOR_NAME)
};
enum class UnaryOperator : std::uint8_t { QV_UNARY_OPERATORS(QV_OPERATOR_NAME) };
enum class Comparison : std::uint8_t { QV_COMPARISONS(QV_OPERATOR_NAME) };
#undef QV_OPERATOR_NAME

struct BinaryOperatorRow {
  BinaryOperator op;
  char character;
  int precedence;
};
struct UnaryOperatorRow {
  UnaryOperator op;
  char character;
  std::string_view mark;
  int precedence;
};
struct ComparisonRow {
  Comparison comparison;
  std::string_view text;
};

// The lists as tables, in their order.
inline constexpr BinaryOperatorRow kBinaryOperators[] = {
#define QV_OPERATOR_ROW(name, character, precedence, routine) {BinaryOperator::k##name, character, precedence},
    QV_BINARY_OPERATORS(QV_OPERATOR_ROW)
#undef QV_OPERATOR_ROW
};
inline constexpr UnaryOperatorRow kUnaryOperators[] = {
#define QV_OPERATOR_ROW(name, character, mark, precedence, routine) \
  {UnaryOperator::k##name, character, mark, precedence},
    QV_UNARY_OPERATORS(QV_OPERATOR_ROW)
#undef QV_OPERATOR_ROW
};
inline constexpr ComparisonRow kComparisons[] = {
#define QV_OPERATOR_ROW(name, text, relation) {Comparison::k##name, text},
    QV_COMPARISONS(QV_OPERATOR_ROW)
#undef QV_OPERATOR_ROW
};

// Every mark is this long: a prefix operator's postfix item is its mark.
inline constexpr std::size_t kMarkLength = 3;
// Every comparison text is this long, as its place in the record is.
inline constexpr std::size_t kComparisonTextLength = 2;

// The lookups by character are switches generated from the lists: the
// translator asks them of every character, and a switch costs what the
// comparisons written out would.
#define QV_BINARY_CASE(name, character, precedence, routine) case character: return BinaryOperator::k##name;
#define QV_UNARY_CASE(name, character, mark, precedence, routine) case character: return UnaryOperator::k##name;

// ---- Binary operators ------------------------------------------------------

// The binary operator that c spells, if any.
constexpr std::optional<BinaryOperator> binary_operator(char c) {
  switch (c) { QV_BINARY_OPERATORS(QV_BINARY_CASE) default: return std::nullopt; }
}

constexpr bool is_binary_operator(char c) { return binary_operator(c).has_value(); }

// The precedence of the binary operator each character spells, by its
// code, 0 for any other character: the translator asks it at every step.
inline constexpr std::array<std::uint8_t, 256> kBinaryPrecedence = [] {
  std::array<std::uint8_t, 256> precedence{};
  for (const BinaryOperatorRow& r : kBinaryOperators)
    precedence[static_cast<unsigned char>(r.character)] = static_cast<std::uint8_t>(r.precedence);
  return precedence;
}();

constexpr int binary_precedence(char c) { return kBinaryPrecedence[static_cast<unsigned char>(c)]; }

constexpr const BinaryOperatorRow& row(BinaryOperator op) { return kBinaryOperators[static_cast<std::size_t>(op)]; }

constexpr char character(BinaryOperator op) { return row(op).character; }

// ---- Prefix operators ------------------------------------------------------

// The prefix operator that c spells where an operand may begin, if any.
constexpr std::optional<UnaryOperator> unary_operator(char c) {
  switch (c) { QV_UNARY_OPERATORS(QV_UNARY_CASE) default: return std::nullopt; }
}

constexpr bool is_unary_operator(char c) { return unary_operator(c).has_value(); }

#undef QV_BINARY_CASE
#undef QV_UNARY_CASE

// The prefix operator whose mark is text (all of it), if any.
constexpr std::optional<UnaryOperator> unary_operator_marked(std::string_view text) {
  for (const UnaryOperatorRow& r : kUnaryOperators)
    if (text == r.mark) return r.op;
  return std::nullopt;
}

constexpr const UnaryOperatorRow& row(UnaryOperator op) { return kUnaryOperators[static_cast<std::size_t>(op)]; }

constexpr char character(UnaryOperator op) { return row(op).character; }
constexpr std::string_view mark(UnaryOperator op) { return row(op).mark; }

// The precedence of the prefix operator marked text, 0 for any other text.
constexpr int unary_precedence(std::string_view text) {
  const std::optional<UnaryOperator> op = unary_operator_marked(text);
  return op ? row(*op).precedence : 0;
}

// ---- Comparisons -----------------------------------------------------------

constexpr const ComparisonRow& row(Comparison c) { return kComparisons[static_cast<std::size_t>(c)]; }

// The two characters of the comparison as a condition record holds them.
constexpr std::string_view text(Comparison c) { return row(c).text; }

// The comparison as a statement spells it: its text without the blank
// that pads a one-character comparison.
constexpr std::string_view spelling(Comparison c) {
  const std::string_view t = text(c);
  return t.substr(0, t[1] == ' ' ? 1 : 2);
}

// The comparison whose record text is text (both characters), if any.
constexpr std::optional<Comparison> comparison_of_text(std::string_view text) {
  for (const ComparisonRow& r : kComparisons)
    if (text == r.text) return r.comparison;
  return std::nullopt;
}

// Which characters begin a comparison in a statement, by their codes: the
// condition translator asks it of every character up to the comparison.
inline constexpr std::array<bool, 256> kBeginsComparison = [] {
  std::array<bool, 256> begins{};
  for (const ComparisonRow& r : kComparisons) begins[static_cast<unsigned char>(r.text[0])] = true;
  return begins;
}();

constexpr bool is_comparison_character(char c) { return kBeginsComparison[static_cast<unsigned char>(c)]; }

// The comparison spelled at the start of rest, the longest that matches, if
// any: "<=" before "<".
constexpr std::optional<Comparison> comparison_at(std::string_view rest) {
  std::optional<Comparison> one;
  for (const ComparisonRow& r : kComparisons) {
    if (rest.empty() || rest[0] != r.text[0]) continue;
    if (r.text[1] == ' ') {
      one = r.comparison;
    } else if (rest.size() > 1 && rest[1] == r.text[1]) {
      return r.comparison;  // two characters, the longest there is
    }
  }
  return one;
}

}  // namespace qv::operators
