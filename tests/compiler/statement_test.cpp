#include "compiler/statement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace qv::compiler {
namespace {

std::string normalised(std::string_view source) {
  StatementText text = StatementText::from(source);
  normalise_statement(text);
  return std::string(text.trimmed());
}

TEST(ToUpperLetter, FoldsOnlyTheTwentySixLetters) {
  EXPECT_EQ(to_upper_letter('a'), 'A');
  EXPECT_EQ(to_upper_letter('z'), 'Z');
  EXPECT_EQ(to_upper_letter('Q'), 'Q');
  EXPECT_EQ(to_upper_letter('1'), '1');
  EXPECT_EQ(to_upper_letter('_'), '_');
  EXPECT_EQ(to_upper_letter('\xe4'), '\xe4');
}

// Every length around the eight-character and block steps of the scan,
// with blanks, other characters and a blank-only text; a single character
// at each position of a statement, also one differing from a blank in one
// bit only.
TEST(TrimmedSize, DropsExactlyTheTrailingBlanks) {
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t blanks : {0, 1, 7, 8, 9, 17, 63, 64, 65, 127, 128, 129, 300}) {
      std::string text = std::string(length, 'x') + std::string(blanks, ' ');
      if (length > 2) text[1] = ' ';
      EXPECT_EQ(trimmed_size(text), length) << length << " " << blanks;
    }
  }
  EXPECT_EQ(statement_length(StatementText::blank()), 0u);
  EXPECT_EQ(statement_length(StatementText::from(std::string(kStatementLength, 'a'))), kStatementLength);
  for (char c : {'a', '\0', '\xa0', '!'}) {
    for (std::size_t position = 1; position <= kStatementLength; ++position) {
      StatementText text = StatementText::blank();
      text[position - 1] = c;
      EXPECT_EQ(statement_length(text), position) << int(c) << " " << position;
    }
  }
}

TEST(NormaliseStatement, Table) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"  x = a + 1", "X=A+1"},
      {"END IF", "ENDIF"},
      {"while (a > b) do", "WHILE(A>B)DO"},
      {"RUN 'copy a b' now", "RUN'copy a b'NOW"},
      {"x = 'it''s'", "X='it''s'"},             // doubled apostrophe closes and reopens
      {"x = 'never closed  Ab", "X='never closed  Ab"},
      {"   # Keep  Case", "# Keep  Case"},     // comment after leading blanks
      {"* star  Comment", "* star  Comment"},
      {"a = b * c", "A=B*C"},                   // * after the first character is ordinary
      {"a = '#' # x", "A='#'#X"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalised(c.source), c.expected) << c.source;
    // Told where the text's characters end, the result is the same, and
    // its length comes back.
    StatementText whole = StatementText::from(c.source), told = whole;
    normalise_statement(whole);
    EXPECT_EQ(normalise_statement(told, std::string_view(c.source).size()), statement_length(whole))
        << c.source;
    EXPECT_EQ(told, whole) << c.source;
  }
}

// Blanks after the last character, inside a quote left open or not, leave
// the rest of the text blank.
TEST(NormaliseStatement, TrailingBlanksStayBlank) {
  for (const char* source : {"x = 'ab   ", "x = ab   "}) {
    StatementText text = StatementText::from(source);
    normalise_statement(text);
    const std::string expected = std::string_view(source)[4] == '\'' ? "X='ab" : "X=AB";
    EXPECT_EQ(text, StatementText::from(expected)) << source;
  }
}

TEST(NormaliseStatement, FullWidthTextStaysWithinTheStatement) {
  StatementText text = StatementText::blank();
  text.chars.fill('a');
  normalise_statement(text);
  EXPECT_EQ(text.view(), std::string(kStatementLength, 'A'));
}

// Texts of blanks, letters of both cases, apostrophes and comment marks,
// normalised and compared with the rule written out character by
// character: blanks outside quotes dropped, letters outside quotes folded,
// a text led by a comment mark kept from the mark on.
TEST(NormaliseStatement, RandomTextsFollowTheRuleCharacterByCharacter) {
  auto by_rule = [](const StatementText& source) {
    const std::string_view in = source.view();
    const std::size_t first = in.find_first_not_of(kBlank);
    if (first != std::string_view::npos && (in[first] == kHashComment || in[first] == kStarComment)) {
      return StatementText::from(in.substr(first));
    }
    std::string out;
    bool in_quote = false;
    for (const char c : in) {
      if (c == kApostrophe) in_quote = !in_quote;
      if (in_quote || c == kApostrophe) {
        out += c;
      } else if (c != kBlank) {
        out += to_upper_letter(c);
      }
    }
    return StatementText::from(out);
  };
  std::mt19937 random(20261222);
  const std::string alphabet = "    aZb'#*=1";
  for (int round = 0; round < 2000; ++round) {
    StatementText text = StatementText::blank();
    const std::size_t length = random() % (kStatementLength + 1);
    for (std::size_t i = 0; i < length; ++i) text[i] = alphabet[random() % alphabet.size()];
    const StatementText expected = by_rule(text);
    StatementText actual = text;
    const std::size_t normalised_length = normalise_statement(actual, length);
    ASSERT_EQ(actual, expected) << text.view();
    EXPECT_EQ(normalised_length, expected.trimmed_length());
  }
}

}  // namespace
}  // namespace qv::compiler
