/*
 * Reads one prepared set of variables through the host routines for integers, reals and text, and
 * through the lower lookups read_scalar and read_element. The tests pin both the status and what
 * happens to the outputs, which differs by failure: value and type may be zeroed, blanked, filled
 * in or left alone. Outputs are therefore preset to marks such as -1 or "#" before most calls. The
 * last test checks the conversions to integer and real on their own, without the store.
 */
#include "variables/reading.h"

#include <string>

#include "variables/declaration.h"
#include "names/name_reference.h"
#include "store_fixture.h"

namespace qv::variables {
namespace {

using namespace names;
using values::TypedValue;

// The tests below rely on exactly these variables, including the elements left unassigned; giving
// A(3) or X(1) a value here would break the undefined cases.
class ReadingTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    // The base SetUp opens and attaches the store file, so it must run before the first
    // assignment.
    StoreTest::SetUp();
    ASSERT_EQ(set_integer("I", 42), kOk);
    ASSERT_EQ(set_real("R", 2.7f), kOk);
    // 3e9 is beyond a 32-bit integer but fine for a double, which the out-of-range test needs.
    ASSERT_EQ(set_typed("D", TypedValue::dbl(3e9)), kOk);
    ASSERT_EQ(set_typed("Z", TypedValue::complex(1.5f, 2.5f)), kOk);
    ASSERT_EQ(set_text("C", "abc"), kOk);
    // Stores the undefined marker as an ordinary assigned value, to show that a scalar holding it
    // still reads with kOk.
    ASSERT_EQ(set_integer("M", values::kUndefinedInteger), kOk);
    ASSERT_EQ(declare_array(store, kUnit, "A(10)", values::kInteger), kOk);
    ASSERT_EQ(declare_array(store, kUnit, "X(3)", values::kComplex), kOk);
    ASSERT_EQ(declare_array(store, kUnit, "T(2)", values::kCharacter), kOk);
    ASSERT_EQ(set_integer("A(2)", -7), kOk);
    ASSERT_EQ(set_typed("X(2)", TypedValue::complex(1.5f, 2.5f)), kOk);
    ASSERT_EQ(set_text("T(2)", "second"), kOk);
  }
};

TEST_F(ReadingTest, NumbersAsIntegerAndReal) {
  struct Case {
    const char* name;
    Status status;
    std::int32_t integer;  // qvbkli's value
    float real;            // qvbklr's value
    std::int32_t type;
  };
  const Case cases[] = {
      {"I", kOk, 42, 42.0f, values::kInteger},
      {"I    ", kOk, 42, 42.0f, values::kInteger},
      {"R", kOk, 2, 2.7f, values::kReal},
      {"Z", kOk, 1, 1.5f, values::kComplex},
      {"M", kOk, values::kUndefinedInteger, -2e6f, values::kInteger},  // a scalar's marker is a number
      {"A(2)", kOk, -7, -7.0f, values::kInteger},
      {"X(2)", kOk, 1, 1.5f, values::kComplex},
      {"A(3)", kElementUndefined, 0, 0.0f, 0},
      {"X(1)", kElementUndefined, 0, 0.0f, 0},
      {"A(11)", kIndexOutside, 0, 0.0f, 0},
      {"A(0)", kIndexOutside, 0, 0.0f, 0},
      {"A", kNameIsArray, 0, 0.0f, 0},
      {"I(1)", kNameIsScalar, 0, 0.0f, 0},
      {"I(2)", kIndexOutside, 0, 0.0f, 0},
      {"I(0)", kIndexOutside, 0, 0.0f, 0},
      {"C", kCharacterAsNumber, 0, 0.0f, 0},
      {"T(2)", kCharacterAsNumber, 0, 0.0f, 0},
      {"NOPE", store::kNotFound, 0, 0.0f, 0},
      {"NOPE(1)", store::kNotFound, 0, 0.0f, 0},
      {"A(99999999999)", kBadIndex, 0, 0.0f, 0},
  };
  for (const auto& c : cases) {
    // With -1 as the start, the zeros expected in the failing rows prove that value and type were
    // overwritten.
    std::int32_t integer = -1, type = -1;
    EXPECT_EQ(read_as_integer(store, kUnit, c.name, integer, type), c.status) << c.name;
    EXPECT_EQ(integer, c.integer) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    float real = -1.0f;
    // Reset so that the type left by the integer read cannot pass for the result of the real read.
    type = -1;
    EXPECT_EQ(read_as_real(store, kUnit, c.name, real, type), c.status) << c.name;
    EXPECT_FLOAT_EQ(real, c.real) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST_F(ReadingTest, OutOfRangeKeepsZeroAndGivesTheType) {
  std::int32_t value = -1, type = -1;
  // The variable was found, so its type is reported although its value cannot be.
  EXPECT_EQ(read_as_integer(store, kUnit, "D", value, type), values::kOutOfRange);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(type, values::kDouble);
}

TEST_F(ReadingTest, NotAReferenceSetsOnlyTheValue) {
  std::int32_t value = -1, type = -1;
  // The closing parenthesis is missing, so parsing fails before any lookup. The value is zeroed
  // but the type stays at -1, while a well-formed name that is not found sets the type to 0.
  EXPECT_EQ(read_as_integer(store, kUnit, "A(1", value, type), kNotAReference);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(type, -1);
}

TEST_F(ReadingTest, CharactersCutOrPaddedToTheHostBuffer) {
  struct Case {
    const char* name;
    std::size_t length;
    Status status;
    std::string value;
    std::int32_t type;  // -1: left as it was
  };
  // A number read as characters still reports its type, but the other failures leave the type
  // alone. The buffer is blanked in both cases. T(1) was never assigned and reads as blanks with
  // kOk.
  const Case cases[] = {
      {"C", 5, kOk, "abc  ", values::kCharacter},
      {"C", 2, kOk, "ab", values::kCharacter},
      {"T(2)", 8, kOk, "second  ", values::kCharacter},
      {"T(1)", 3, kOk, "   ", values::kCharacter},
      {"I", 4, kNumberAsCharacter, "    ", values::kInteger},
      {"A(2)", 4, kNumberAsCharacter, "    ", values::kInteger},
      {"NOPE", 4, store::kNotFound, "    ", -1},
      {"T(3)", 4, kIndexOutside, "    ", -1},
      {"T(0)", 4, kIndexOutside, "    ", -1},
      {"T", 4, kNameIsArray, "    ", -1},
      {"C(1)", 4, kNameIsScalar, "    ", -1},
      {"1X", 4, kNotAReference, "    ", -1},
      {"A(3)", 4, kElementUndefined, "    ", -1},
  };
  for (const auto& c : cases) {
    // The two extra "#" lie beyond the span passed in, so a write past its end shows up in the
    // comparison.
    std::string buffer(c.length + 2, '#');
    std::int32_t type = -1;
    EXPECT_EQ(read_as_text(store, kUnit, c.name, std::span<char>(buffer.data(), c.length), type), c.status)
        << c.name;
    EXPECT_EQ(buffer, c.value + "##") << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  // Longer than the 128 characters stored: the padding must go on to the end of the buffer, 3
  // characters and 197 blanks.
  std::string long_buffer(200, '#');
  std::int32_t type = 0;
  ASSERT_EQ(read_as_text(store, kUnit, "C", long_buffer, type), kOk);
  EXPECT_EQ(long_buffer, "abc" + std::string(197, ' '));
}

// The unit is checked before any output is touched; the buffer is not even blanked, unlike in the
// other failures.
TEST_F(ReadingTest, UnattachedUnitLeavesEverythingAsItWas) {
  std::string buffer = "####";
  std::int32_t type = -1, integer = -1;
  float real = -1.0f;
  EXPECT_EQ(read_as_text(store, kOtherUnit, "C", buffer, type), kNotAttached);
  EXPECT_EQ(read_as_integer(store, kOtherUnit, "I", integer, type), kNotAttached);
  EXPECT_EQ(read_as_real(store, kOtherUnit, "I", real, type), kNotAttached);
  EXPECT_EQ(buffer, "####");
  EXPECT_EQ(type, -1);
  EXPECT_EQ(integer, -1);
  EXPECT_EQ(real, -1.0f);
}

TEST_F(ReadingTest, LookupsForTheInterpreter) {
  TypedValue v;
  std::int32_t slot = 0;
  EXPECT_EQ(read_scalar(store, "C", v, slot), kIsCharacter);
  Text128 text;
  // The slot returned is that of the entry, and the characters begin in the slot after it.
  ASSERT_EQ(store.read_text_element(slot + 1, 1, text), kOk);
  EXPECT_EQ(text, Text128::from("abc"));
  // The plain name is the first 12 characters, blanks inside included.
  EXPECT_EQ(read_scalar(store, "I  XYZ", v, slot), store::kNotFound);
  ASSERT_EQ(read_scalar(store, "D", v, slot), kOk);
  EXPECT_EQ(v.type, values::kDouble);
  EXPECT_EQ(v.as_double(), 3e9);
  // An undefined 4-byte element keeps blank value bytes.
  EXPECT_EQ(read_element(store, Name::from("A"), 5, v, slot), kElementUndefined);
  EXPECT_EQ(v.type, values::kInteger);
  EXPECT_TRUE(v.bytes.is_blank());
  EXPECT_EQ(read_element(store, Name::from("T"), 2, v, slot), kIsCharacter);
  // For an array the slot is again that of the entry, so the element number 2 is passed on to pick
  // the text.
  ASSERT_EQ(store.read_text_element(slot + 1, 2, text), kOk);
  EXPECT_EQ(text, Text128::from("second"));
}

TEST_F(ReadingTest, ConversionsTruncateAndRespectLimits) {
  struct Case {
    TypedValue value;
    Status integer_status;
    std::int32_t integer;
    Status real_status;
    float real;
  };
  // Truncation goes toward zero: -2.9 gives -2, not -3. The integer limit is tighter than 32 bits,
  // since 2.1e9 is refused though it is below 2147483647. 1e39 is too large for a float as well,
  // so both conversions refuse it.
  const Case cases[] = {
      {TypedValue::real(-2.9f), kOk, -2, kOk, -2.9f},
      {TypedValue::dbl(2e9), kOk, 2000000000, kOk, 2e9f},
      {TypedValue::dbl(2.1e9), values::kOutOfRange, 0, kOk, 2.1e9f},
      {TypedValue::dbl(1e39), values::kOutOfRange, 0, values::kOutOfRange, 0.0f},
      {TypedValue::complex(3.5f, 1.0f), kOk, 3, kOk, 3.5f},
  };
  for (const auto& c : cases) {
    std::int32_t integer = 0;
    float real = 0.0f;
    EXPECT_EQ(to_integer(c.value, integer), c.integer_status);
    EXPECT_EQ(integer, c.integer);
    EXPECT_EQ(to_real(c.value, real), c.real_status);
    EXPECT_FLOAT_EQ(real, c.real);
  }
}

}  // namespace
}  // namespace qv::variables
