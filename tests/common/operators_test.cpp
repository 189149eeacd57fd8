// The operator table's own consistency: what the translators and the
// postfix reader rely on when they tell operators apart, and the helpers
// made from the lists against the lists themselves.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "common/operators.h"

namespace qv::operators {
namespace {

std::string shown(char c) { return std::string("character ") + std::to_string(static_cast<unsigned char>(c)); }

// Each row sits at its enumerator's index, which the row() helpers assume.
TEST(OperatorTableTest, RowsStandAtTheirEnumerators) {
  for (std::size_t i = 0; i < std::size(kBinaryOperators); ++i)
    EXPECT_EQ(static_cast<std::size_t>(kBinaryOperators[i].op), i);
  for (std::size_t i = 0; i < std::size(kUnaryOperators); ++i)
    EXPECT_EQ(static_cast<std::size_t>(kUnaryOperators[i].op), i);
  for (std::size_t i = 0; i < std::size(kComparisons); ++i)
    EXPECT_EQ(static_cast<std::size_t>(kComparisons[i].comparison), i);
}

// The postfix reader tells an item by its first byte: every binary
// operator's character differs, and every mark is three capital letters,
// which no other item begins with.
TEST(OperatorTableTest, OperatorTextsAreUniqueAndTellApart) {
  std::set<char> binary;
  for (const BinaryOperatorRow& r : kBinaryOperators) {
    EXPECT_TRUE(binary.insert(r.character).second) << shown(r.character);
    EXPECT_TRUE(std::ispunct(static_cast<unsigned char>(r.character))) << shown(r.character);
  }
  std::set<char> prefix;
  std::set<std::string_view> marks;
  for (const UnaryOperatorRow& r : kUnaryOperators) {
    EXPECT_TRUE(prefix.insert(r.character).second) << shown(r.character);
    EXPECT_TRUE(marks.insert(r.mark).second) << r.mark;
    ASSERT_EQ(r.mark.size(), kMarkLength) << r.mark;
    for (char c : r.mark) EXPECT_TRUE(c >= 'A' && c <= 'Z') << r.mark;
  }
}

// The translator orders by precedence, with 0 left to "(": every operator
// is above it, every prefix operator above every binary one, and "*" and
// "/" bind tighter than "+" and "-".
TEST(OperatorTableTest, PrecedenceIsInTheTranslatorsOrder) {
  for (const BinaryOperatorRow& b : kBinaryOperators) {
    EXPECT_GT(b.precedence, 0) << shown(b.character);
    for (const UnaryOperatorRow& u : kUnaryOperators) EXPECT_GT(u.precedence, b.precedence) << u.mark;
  }
  EXPECT_EQ(row(BinaryOperator::kAdd).precedence, row(BinaryOperator::kSubtract).precedence);
  EXPECT_EQ(row(BinaryOperator::kMultiply).precedence, row(BinaryOperator::kDivide).precedence);
  EXPECT_GT(row(BinaryOperator::kMultiply).precedence, row(BinaryOperator::kAdd).precedence);
}

// The condition translator finds the first comparison character and takes
// the longest comparison there: so each text is two characters, a
// one-character one padded with a blank, all differ, every character that
// begins one is a comparison on its own, and no operator character begins
// one (it would cut an operand short).
TEST(OperatorTableTest, ComparisonTextsAreUniqueAndFindable) {
  std::set<std::string_view> texts;
  for (const ComparisonRow& r : kComparisons) {
    ASSERT_EQ(r.text.size(), kComparisonTextLength) << r.text;
    EXPECT_TRUE(texts.insert(r.text).second) << r.text;
    EXPECT_NE(r.text[0], ' ') << r.text;
    EXPECT_EQ(spelling(r.comparison), r.text.substr(0, r.text[1] == ' ' ? 1 : 2)) << r.text;
    const std::optional<Comparison> alone = comparison_at(std::string_view(&r.text[0], 1));
    ASSERT_TRUE(alone.has_value()) << r.text;
    EXPECT_EQ(spelling(*alone).size(), 1u) << r.text;
    EXPECT_FALSE(is_binary_operator(r.text[0])) << r.text;
    EXPECT_FALSE(is_unary_operator(r.text[0])) << r.text;
  }
}

// Each helper gives what the table says, for every character or text.
TEST(OperatorTableTest, HelpersAgreeWithTheTable) {
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    std::optional<BinaryOperator> binary;
    for (const BinaryOperatorRow& r : kBinaryOperators)
      if (r.character == c) binary = r.op;
    EXPECT_EQ(binary_operator(c), binary) << shown(c);
    EXPECT_EQ(is_binary_operator(c), binary.has_value()) << shown(c);
    EXPECT_EQ(binary_precedence(c), binary ? row(*binary).precedence : 0) << shown(c);

    std::optional<UnaryOperator> prefix;
    for (const UnaryOperatorRow& r : kUnaryOperators)
      if (r.character == c) prefix = r.op;
    EXPECT_EQ(unary_operator(c), prefix) << shown(c);
    EXPECT_EQ(is_unary_operator(c), prefix.has_value()) << shown(c);

    bool begins = false;
    for (const ComparisonRow& r : kComparisons) begins = begins || r.text[0] == c;
    EXPECT_EQ(is_comparison_character(c), begins) << shown(c);
  }
  for (const BinaryOperatorRow& r : kBinaryOperators) EXPECT_EQ(character(r.op), r.character);
  for (const UnaryOperatorRow& r : kUnaryOperators) {
    EXPECT_EQ(unary_operator_marked(r.mark), r.op) << r.mark;
    EXPECT_EQ(unary_precedence(r.mark), r.precedence) << r.mark;
    EXPECT_EQ(mark(r.op), r.mark);
    EXPECT_EQ(character(r.op), r.character);
  }
  EXPECT_EQ(unary_operator_marked("NE"), std::nullopt);
  EXPECT_EQ(unary_precedence("(  "), 0);
  for (const ComparisonRow& r : kComparisons) {
    EXPECT_EQ(comparison_of_text(r.text), r.comparison) << r.text;
    EXPECT_EQ(text(r.comparison), r.text);
    // Found by its spelling, also with an operand behind it.
    const std::string spelled(spelling(r.comparison));
    EXPECT_EQ(comparison_at(spelled), r.comparison) << r.text;
    EXPECT_EQ(comparison_at(spelled + "1"), r.comparison) << r.text;
  }
  EXPECT_EQ(comparison_of_text("="), std::nullopt);
  EXPECT_EQ(comparison_at("A=B"), std::nullopt);
}

// Each comparison's relation holds for "less", "equal" and "greater"
// exactly where its text holds "<", "=" and ">" ("<>" both outer ones).
TEST(OperatorTableTest, RelationsAgreeWithTheTexts) {
  struct Relation {
    std::string_view text;
    std::function<bool(int, int)> holds;
  };
#define QV_RELATION_ROW(name, text, relation) {text, std::relation<int>{}},
  const Relation relations[] = {QV_COMPARISONS(QV_RELATION_ROW)};
#undef QV_RELATION_ROW
  for (const Relation& r : relations) {
    EXPECT_EQ(r.holds(1, 2), r.text.find('<') != std::string_view::npos) << r.text;
    EXPECT_EQ(r.holds(2, 2), r.text.find('=') != std::string_view::npos) << r.text;
    EXPECT_EQ(r.holds(3, 2), r.text.find('>') != std::string_view::npos) << r.text;
  }
}

}  // namespace
}  // namespace qv::operators
