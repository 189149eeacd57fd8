/*
 * Declares arrays by two routes, host text with a separate type code and "D" records that carry
 * the type as a digit, then checks the outcome through describe_variable. Refused declarations
 * matter as much as accepted ones: they must give the right status and leave no entry or changed
 * type behind. Cases in a table run on one store, so later rows can depend on arrays made by
 * earlier ones.
 */
#include "variables/declaration.h"

#include <string>

#include "names/name_reference.h"
#include "variables/reading.h"
#include "store_fixture.h"

namespace qv::variables {
namespace {

using testing::StoreTest;
using namespace names;
using values::TypedValue;

class DeclarationTest : public StoreTest {
 protected:
  // Type and dimension through the describe routine; status returned.
  Status describe(std::string_view name, std::int32_t& dimension, std::int32_t& type) {
    // The -1 marks replace whatever the caller passed in, so a 0 seen afterwards was written by
    // the routine.
    dimension = type = -1;
    return describe_variable(store, kUnit, name, dimension, type);
  }
  Status declare(std::string_view text, std::int32_t type) { return declare_array(store, kUnit, text, type); }
};

TEST_F(DeclarationTest, DeclaredArrayHoldsUndefinedElementsAndIsDescribed) {
  ASSERT_EQ(declare("A(10)", values::kInteger), kOk);
  std::int32_t dimension = 0, type = 0;
  ASSERT_EQ(describe("A", dimension, type), kOk);
  EXPECT_EQ(type, values::kInteger);
  EXPECT_EQ(dimension, 10);
  // The first and last elements stand for the whole array.
  for (std::int32_t i : {1, 10}) {
    TypedValue v;
    std::int32_t slot = 0;
    EXPECT_EQ(read_element(store, Name::from("A"), i, v, slot), kElementUndefined) << i;
  }
}

TEST_F(DeclarationTest, EveryDeclarableTypeIsDescribedWithItsCode) {
  const std::pair<const char*, std::int32_t> arrays[] = {
      {"I(2)", values::kInteger}, {"R(3)", values::kReal},     {"D(4)", values::kDouble},
      {"X(5)", values::kComplex}, {"C(6)", values::kCharacter},
  };
  for (const auto& [text, code] : arrays) ASSERT_EQ(declare(text, code), kOk) << text;
  for (const auto& [text, code] : arrays) {
    std::int32_t dimension = 0, type = 0;
    // The checks rely on the layout of the texts: a one-letter name and a one-digit dimension at
    // position 2. "X(5)" is looked up as "X" and must report 5.
    ASSERT_EQ(describe(std::string_view(text, 1), dimension, type), kOk) << text;
    EXPECT_EQ(type, code) << text;
    EXPECT_EQ(dimension, text[2] - '0') << text;
  }
}

TEST_F(DeclarationTest, RefusedDeclarationsCreateNothing) {
  ASSERT_EQ(declare("A(10)", values::kInteger), kOk);
  struct Case {
    std::string text;
    std::int32_t type;
    Status status;
  };
  // An existing name is refused even with another dimension or type, as "A(3)" shows. Numbers too
  // large for a count give kBadCount, but the twelve-digit one already fails as an index. In the
  // last row "B(" and 794 zeros fill 796 characters, the "1" is the 797th and the ")" the 798th.
  const Case cases[] = {
      {"A(10)", values::kInteger, kAlreadyExists},
      {"A(3)", values::kCharacter, kAlreadyExists},
      {"B(10)", values::kRealE, kBadDeclarationType},
      {"B(10)", 2, kBadDeclarationType},
      {"B(10)", 9, kBadDeclarationType},
      {"B", values::kInteger, kNotAReference},
      {"B(1X)", values::kInteger, kNotAReference},
      {"B()", values::kInteger, kNotAReference},
      {"B(40000)", values::kInteger, store::kBadCount},
      {"B(8200)", values::kInteger, store::kBadCount},
      {"B(123456789012)", values::kInteger, kBadIndex},
      // Only the first 797 characters reach the declaration text: the ")"
      // of this reference falls outside them.
      {"B(" + std::string(794, '0') + "1)", values::kInteger, kBadIndex},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(declare(c.text, c.type), c.status) << c.text.substr(0, 20);
  }
  std::int32_t dimension = 0, type = 0;
  EXPECT_EQ(describe("B", dimension, type), store::kNotFound);
  ASSERT_EQ(describe("A", dimension, type), kOk);
  // The refused character declaration of A must not have changed its type.
  EXPECT_EQ(type, values::kInteger);
}

TEST_F(DeclarationTest, HostTextRestAfterTheReferenceIsIgnored) {
  // The text is 910 characters long, but the reference ends at the fourth, so cutting the text
  // does no harm.
  ASSERT_EQ(declare("V(4)XYZ   " + std::string(900, ' '), values::kDouble), kOk);
  std::int32_t dimension = 0, type = 0;
  ASSERT_EQ(describe("V", dimension, type), kOk);
  EXPECT_EQ(dimension, 4);
}

TEST_F(DeclarationTest, DescribeScalarsMissingNamesAndUnparsedReferences) {
  ASSERT_EQ(set_text("C", "abc"), kOk);
  ASSERT_EQ(set_integer("N", 1), kOk);
  ASSERT_EQ(declare("A(3)", values::kInteger), kOk);
  struct Case {
    const char* name;
    Status status;
    std::int32_t dimension, type;
  };
  // Scalars report dimension 0. A name that is not found sets both outputs to 0, and lookup
  // distinguishes "c" from "C".
  const Case cases[] = {
      {"C", kOk, 0, values::kCharacter},
      {"N", kOk, 0, values::kInteger},
      {"NOPE", store::kNotFound, 0, 0},
      {"A(3)", store::kNotFound, 0, 0},  // looked up as that text
      {"c", store::kNotFound, 0, 0},
  };
  for (const auto& c : cases) {
    std::int32_t dimension = 0, type = 0;
    EXPECT_EQ(describe(c.name, dimension, type), c.status) << c.name;
    EXPECT_EQ(dimension, c.dimension) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST_F(DeclarationTest, UnattachedUnitIsRefusedAndOutputsUntouched) {
  // These calls bypass the describe helper, which is tied to the attached unit. The outputs must
  // stay at -1 here, whereas a missing name would set them to 0.
  std::int32_t dimension = -1, type = -1;
  EXPECT_EQ(describe_variable(store, kOtherUnit, "A", dimension, type), kNotAttached);
  EXPECT_EQ(dimension, -1);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(declare_array(store, kOtherUnit, "A(2)", values::kInteger), kNotAttached);
}

// A dimension of 0 is accepted, but even index 1 lies outside it. Reading and assigning report
// this with different statuses.
TEST_F(DeclarationTest, ZeroDimensionArrayHasNoElement) {
  ASSERT_EQ(declare("Z(0)", values::kInteger), kOk);
  TypedValue v;
  std::int32_t slot = 0;
  EXPECT_EQ(read_element(store, Name::from("Z"), 1, v, slot), kIndexOutside);
  EXPECT_EQ(set_integer("Z(1)", 5), kNoSuchElement);
}

TEST_F(DeclarationTest, DeclarationRecords) {
  struct Case {
    std::string record;
    Status status;
  };
  // The last row depends on the first: P already exists as an integer array, so "D4:P(5)" is
  // refused. A minus sign is accepted as part of the index, which is why "D3:T(-1)" fails on its
  // count and not as a bad index.
  const Case cases[] = {
      {"D3:P(2)", kOk},
      {"D5:Q(2)", kOk},  // a compiled program may declare type 5
      {"D8:S(1)", kOk},
      {"DX:T(2)", kBadTypeDigit},
      {"D9:T(2)", kBadTypeDigit},
      {"D0:T(2)", kBadTypeDigit},
      {"D3:T(X)", kBadIndex},
      {"D3:T", kBadIndex},
      {"D3:", kBadIndex},
      {"D3:T(8200)", store::kBadCount},  // a count the entry cannot hold back
      {"D6:T(40000)", store::kBadCount},
      {"D3:T(-1)", store::kBadCount},
      {"D4:P(5)", kAlreadyExists},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(declare_from_record(store, DeclarationText::from(c.record).view()), c.status) << c.record;
  }
  std::int32_t dimension = 0, type = 0;
  ASSERT_EQ(describe("Q", dimension, type), kOk);
  EXPECT_EQ(type, values::kRealE);
  // T appears only in refused records, so this one lookup covers them all.
  EXPECT_EQ(describe("T", dimension, type), store::kNotFound);
}

TEST_F(DeclarationTest, ArrayDeclaredInsideABlockEndsWithIt) {
  ASSERT_EQ(store.enter_block(), kOk);
  // The block must be entered before the declaration; that is what ties W's life to it.
  ASSERT_EQ(declare_from_record(store, DeclarationText::from("D6:W(3)").view()), kOk);
  std::int32_t dimension = 0, type = 0;
  ASSERT_EQ(describe("W", dimension, type), kOk);
  ASSERT_EQ(store.leave_block(), kOk);
  EXPECT_EQ(describe("W", dimension, type), store::kNotFound);
}

TEST_F(DeclarationTest, FailedWriteSurfaces) {
  // Set before the declaration, so none of the array's records can reach the file: 200 elements of
  // 128 characters are 25600 characters of data.
  fs.fail_writes(28 /* no space */);
  // A character array this large spans many store records; they stay in
  // memory, and the detach that must write them reports the failure.
  EXPECT_EQ(declare("BIG(200)", values::kCharacter), kOk);
  EXPECT_EQ(store.detach(kUnit, 1), kWriteFailed);
}

}  // namespace
}  // namespace qv::variables
