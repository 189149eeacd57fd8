/*
 * Table-driven checks of the functions that read names, element references and index fields out of
 * a text. name_of and take_whole_name are held against Name::from, and take_whole_name also
 * against classify_reference and name_of, so the quick path and the general one cannot drift
 * apart. The scan, index and split functions take 1-based positions with inclusive ends and hand
 * back results through reference parameters. Which of those results are compared depends on the
 * outcome: some tables check them on success alone, others also after a refusal.
 */
#include "names/name_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace qv::names {
namespace {

// Rows that expect a refusal carry kind 0 as a filler, which is not compared.
struct ClassifyCase {
  std::string text;
  Status status;
  std::int32_t kind;  // meaningful on status 0
};

TEST(NameOf, IsTheBlankPaddedFirstTwelveCharacters) {
  // The row with a zero byte passes its length, 5, because a plain literal would end at that byte
  // and test an empty text instead.
  const std::string texts[] = {"",           "A",           "TOTAL",         "ABCDEFGH",      "ABCDEFGHI",
                               "ABCDEFGHIJKL", "ABCDEFGHIJKLMN", std::string("\0\xff\x80 z", 5), "  LEAD",
                               "A(12)"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(name_of(text), Name::from(text));
  }
}

// A name given with its exact length is read within it: each length in a
// heap block of its own size, so that the sanitizers see any read past it.
TEST(NameOf, ReadsNoCharacterPastTheText) {
  const std::string letters = "ABCDEFGHIJKLMN";
  for (std::size_t n = 0; n <= letters.size(); ++n) {
    SCOPED_TRACE(n);
    const auto exact = std::make_unique<char[]>(n == 0 ? 1 : n);
    std::copy_n(letters.data(), n, exact.get());
    const std::string_view text(exact.get(), n);
    EXPECT_EQ(name_of(text), Name::from(text));
    Name name;
    // Lengths 0, 13 and 14 must be refused: an empty text is no name, and a longer one would lose
    // letters if cut to twelve.
    EXPECT_EQ(take_whole_name(text, name), n >= 1 && n <= 12);
    if (n >= 1 && n <= 12) {
      EXPECT_EQ(name, Name::from(text));
    }
  }
}

TEST(ClassifyReference, PlainNamesElementReferencesAndRefusals) {
  // What follows the first blank or the closing parenthesis does not count, so "TOTAL  XYZ" and
  // "A(12)XYZ" pass. The thirteenth letter is tolerated only as the very end of the text: one more
  // character, even a blank, turns the same letters into a refusal. An index needs at least one
  // digit and nothing but digits, so a sign or a blank inside the parentheses refuses it.
  const ClassifyCase cases[] = {
      {"TOTAL       ", kOk, kPlainName},
      {"TOTAL", kOk, kPlainName},
      {"TOTAL  XYZ", kOk, kPlainName},
      {"total", kOk, kPlainName},
      {"A_1b2", kOk, kPlainName},
      {"A(12)", kOk, kElementReference},
      {"A(12)XYZ", kOk, kElementReference},
      {"A(0)   ", kOk, kElementReference},
      {"ABCDEFGHIJKL(3)", kOk, kElementReference},
      {"ABCDEFGHIJKLM", kOk, kPlainName},  // 13 letters ending the text
      {"ABCDEFGHIJKLM ", kNotAReference, 0},
      {"ABCDEFGHIJKLM(1)", kNotAReference, 0},
      {"A(", kNotAReference, 0},
      {"A()", kNotAReference, 0},
      {"A(1", kNotAReference, 0},
      {"A(12", kNotAReference, 0},
      {"A(X)", kNotAReference, 0},
      {"A(1 )", kNotAReference, 0},
      {"A(-1)", kNotAReference, 0},
      {"1A", kNotAReference, 0},
      {"_A", kNotAReference, 0},
      {"A-B", kNotAReference, 0},
      {"A+1", kNotAReference, 0},
      {"            ", kNotAReference, 0},
      {"", kNotAReference, 0},
      {" A", kNotAReference, 0},
  };
  for (const auto& c : cases) {
    std::int32_t kind = 0;
    EXPECT_EQ(classify_reference(c.text, kind), c.status) << '"' << c.text << '"';
    if (c.status == kOk) {
      EXPECT_EQ(kind, c.kind) << '"' << c.text << '"';
    }
  }
}

TEST(ClassifyReference, NeverLooksPastTheTextLength) {
  // The view ends inside a longer buffer; what follows must not count.
  const std::string buffer = "A(1)";
  std::int32_t kind = 0;
  // The view holds "A(1" while the ")" lies in the next byte of the buffer; reading one too far
  // would accept it. The one-character view below is the reverse: seeing the "(" would spoil a
  // plain name.
  EXPECT_EQ(classify_reference(std::string_view(buffer).substr(0, 3), kind), kNotAReference);
  EXPECT_EQ(classify_reference(std::string_view(buffer).substr(0, 1), kind), kOk);
  EXPECT_EQ(kind, kPlainName);
}

// The hosts' usual references are told apart by take_whole_name without the
// general scan: whatever it takes must be a plain name to classify_reference,
// taken as name_of takes it, and the padded name arguments of the fixed
// calling style must be taken.
TEST(TakeWholeName, TakesOnlyPlainNamesAndTheirBlankPaddedArguments) {
  // 123 blanks after the five letters of TOTAL make an argument of 128 characters.
  const std::string padded(128 - 5, ' ');
  const struct {
    std::string text;
    bool whole;
  } cases[] = {
      {"TOTAL", true},          {"TOTAL" + padded, true},  {"total_1 ", true},
      {"ABCDEFGHIJKL", true},   {"ABCDEFGHIJKL   ", true}, {"A" + std::string(20, ' '), true},
      {"ABCDEFGHIJKLM", false}, {"ABCDEFGHIJKLM ", false}, {"A  XYZ", false},
      {"A(3)", false},          {"A" + padded + "X", false}, {"TOTAL\t", false},
      {" A", false},            {"", false},               {"1A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    Name name;
    EXPECT_EQ(take_whole_name(c.text, name), c.whole);
    std::int32_t kind = 0;
    // The agreement runs one way only. "A  XYZ" is refused here although classify_reference calls
    // it a plain name, so a refusal says nothing about the kind.
    if (c.whole) {
      EXPECT_EQ(classify_reference(c.text, kind), kOk);
      EXPECT_EQ(kind, kPlainName);
      EXPECT_EQ(name, name_of(c.text));
    }
  }
}

// A last of 0 means the position is not compared. In "Q=ABC+1" a scan from 3 ends at 5, the
// position of the C itself and not the one after it.
struct ScanCase {
  std::string text;
  std::int32_t start;
  NameScan outcome;
  std::int32_t last;
};

struct DigitsCase {
  std::string text;
  std::int32_t start;
  bool found;
  std::int32_t last;
};

TEST(ScanName, LastPositionAndStatus) {
  // A name that is too long reports 13 however many letters follow, as the 14-letter row shows.
  // Starts of 0 and past the end give kNoLetter.
  const ScanCase cases[] = {
      {"X", 1, NameScan::kName, 1},
      {"AB1_ =", 1, NameScan::kName, 4},
      {"Q=ABC+1", 3, NameScan::kName, 5},
      {"ABCDEFGHIJKL", 1, NameScan::kName, 12},
      {"ABCDEFGHIJKL+", 1, NameScan::kName, 12},
      {"ABCDEFGHIJKLM", 1, NameScan::kName, 13},
      {"ABCDEFGHIJKLM+", 1, NameScan::kTooLong, 13},
      {"ABCDEFGHIJKLMN", 1, NameScan::kTooLong, 13},
      {"9A", 1, NameScan::kNoLetter, 0},
      {"A", 2, NameScan::kNoLetter, 0},
      {"A", 0, NameScan::kNoLetter, 0},
  };
  for (const auto& c : cases) {
    std::int32_t last = 0;
    EXPECT_EQ(scan_name(c.text, c.start, last), c.outcome) << c.text;
    if (c.last != 0) {
      EXPECT_EQ(last, c.last) << c.text;
    }
  }
}

TEST(ScanDigits, LastPositionAndStatus) {
  const DigitsCase cases[] = {
      {"123", 1, true, 3},
      {"A(12)", 3, true, 4},
      {"7", 1, true, 1},
      {"X1", 1, false, 0},
      {"12", 3, false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t last = 0;
    EXPECT_EQ(scan_digits(c.text, c.start, last), c.found) << c.text;
    if (c.last != 0) {
      EXPECT_EQ(last, c.last) << c.text;
    }
  }
}

struct IndexCase {
  std::string text;
  IndexRead outcome;
  std::int32_t value;
};

TEST(ReadIndex, IntegerFieldOfOneToElevenCharacters) {
  // Width is judged apart from value: "12345678901" has an allowed eleven characters but exceeds
  // 32 bits, so it is kNotAnInteger, while twelve digits are kBadWidth. Signs and leading zeros
  // count towards the width.
  const IndexCase cases[] = {
      {"7", IndexRead::kRead, 7},
      {"00000000007", IndexRead::kRead, 7},
      {"0012", IndexRead::kRead, 12},
      {"+15", IndexRead::kRead, 15},
      {"-15", IndexRead::kRead, -15},
      {"2147483647", IndexRead::kRead, 2147483647},
      {"-2147483648", IndexRead::kRead, -2147483647 - 1},
      {"2147483648", IndexRead::kNotAnInteger, 0},
      {"12345678901", IndexRead::kNotAnInteger, 0},
      {"123456789012", IndexRead::kBadWidth, 0},
      {"", IndexRead::kBadWidth, 0},
      {"-", IndexRead::kNotAnInteger, 0},
      {"+", IndexRead::kNotAnInteger, 0},
      {"1 2", IndexRead::kNotAnInteger, 0},
      {" 12", IndexRead::kNotAnInteger, 0},
      {"12 ", IndexRead::kNotAnInteger, 0},
      {"1X", IndexRead::kNotAnInteger, 0},
      {"--1", IndexRead::kNotAnInteger, 0},
      {"1-", IndexRead::kNotAnInteger, 0},
  };
  for (const auto& c : cases) {
    // The odd starting value shows that a refused read leaves the caller's variable untouched.
    std::int32_t value = -99;
    const auto to = static_cast<std::int32_t>(c.text.size());
    EXPECT_EQ(read_index(c.text, 1, to, value), c.outcome) << '"' << c.text << '"';
    EXPECT_EQ(value, c.outcome == IndexRead::kRead ? c.value : -99) << '"' << c.text << '"';
  }
}

TEST(ReadIndex, FieldOutsideTheTextIsRefused) {
  std::int32_t value = 0;
  // Both fields are two characters wide, so the refusal comes from their position, not their
  // width.
  EXPECT_EQ(read_index("12", 2, 3, value), IndexRead::kNotAnInteger);
  EXPECT_EQ(read_index("12", 0, 1, value), IndexRead::kNotAnInteger);
}

struct SplitCase {
  std::string text;
  std::int32_t start;
  std::int32_t stop;  // 0: the whole text
  Status status;
  std::string name;
  std::int32_t index;
};

TEST(SplitElementReference, NameAndIndex) {
  // Unlike classify_reference, the split accepts a name of more than twelve letters before "(" and
  // keeps the first twelve. With a bad index the name is still delivered; without any "(", as in
  // "A12)", it comes back empty.
  const SplitCase cases[] = {
      {"TABLE(0012)", 1, 0, kOk, "TABLE", 12},
      {"A(3)   ", 1, 0, kOk, "A", 3},
      {"D3:VEC(10)", 4, 0, kOk, "VEC", 10},
      {"ABCDEFGHIJKLMN(2)", 1, 0, kOk, "ABCDEFGHIJKL", 2},
      {"A(0)", 1, 0, kOk, "A", 0},
      {"A(X)", 1, 0, kBadIndex, "A", 0},
      {"A()", 1, 0, kBadIndex, "A", 0},
      {"A(123456789012)", 1, 0, kBadIndex, "A", 0},
      {"A(99999999999)", 1, 0, kBadIndex, "A", 0},
      {"A(12", 1, 0, kBadIndex, "A", 0},
      {"A12)", 1, 0, kBadIndex, "", 0},
      {"A(12)", 1, 4, kBadIndex, "A", 0},  // ")" outside the range
  };
  for (const auto& c : cases) {
    // Starting from junk proves that the name is overwritten on failure too. The index is compared
    // only on success.
    Name name = Name::from("junk");
    std::int32_t index = -1;
    const std::int32_t stop = c.stop ? c.stop : static_cast<std::int32_t>(c.text.size());
    EXPECT_EQ(split_element_reference(c.text, c.start, stop, name, index), c.status) << c.text;
    EXPECT_EQ(name, Name::from(c.name)) << c.text;
    if (c.status == kOk) {
      EXPECT_EQ(index, c.index) << c.text;
    }
  }
}

TEST(SplitElementReference, StopBeyondTheTextIsClipped) {
  Name name;
  std::int32_t index = 0;
  // A stop of 800 lets a caller pass a whole record's length for a shorter text.
  EXPECT_EQ(split_element_reference("B(4)", 1, 800, name, index), kOk);
  EXPECT_EQ(name, Name::from("B"));
  EXPECT_EQ(index, 4);
}

}  // namespace
}  // namespace qv::names
