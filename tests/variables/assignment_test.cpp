/*
 * Drives assignment by two routes and checks what the store holds afterwards. The table tests call
 * assign_to_scalar and assign_to_element with a 128-character value text and a kind, which the
 * fixture sends to the number or the character engine. Most other tests go through the host-style
 * setters and compare values, types and slots by reading them back. A test starts on a newly
 * attached store, but its steps share that store, so the order of declarations and assignments
 * inside a test matters. The later tests cover block lifetime, a full global region and write
 * failures.
 */
#include "variables/assignment.h"

#include <string>

#include "variables/declaration.h"
#include "names/name_reference.h"
#include "variables/reading.h"
#include "store_fixture.h"

namespace qv::variables {
namespace {

using namespace names;
using testing::assign_to_element;
using testing::assign_to_scalar;
using values::TypedValue;

class AssignmentTest : public testing::StoreTest {
 protected:
  // A failed ASSERT_EQ returns from this helper alone; the calling test goes on, so one bad
  // declaration can bring further failures after it.
  void declare(std::string_view text, std::int32_t type) {
    ASSERT_EQ(declare_array(store, kUnit, text, type), kOk) << text;
  }
  // Integer read-back through the host read routine.
  std::int32_t integer(std::string_view name) {
    std::int32_t value = 0, type = 0;
    EXPECT_EQ(read_as_integer(store, kUnit, name, value, type), kOk) << name;
    return value;
  }
  // The "(" decides the route: "W(2)" is split into name and index and read as an element, while
  // "DD" goes to the scalar lookup. The split takes one-based first and last positions, here 1 and
  // 4 for "W(2)".
  TypedValue typed(std::string_view name) {
    TypedValue v;
    std::int32_t slot = 0;
    const bool element = name.find('(') != std::string_view::npos;
    if (element) {
      Name n;
      std::int32_t index = 0;
      EXPECT_EQ(split_element_reference(name, 1, static_cast<std::int32_t>(name.size()), n, index), kOk);
      EXPECT_EQ(read_element(store, n, index, v, slot), kOk) << name;
    } else {
      EXPECT_EQ(read_scalar(store, name, v, slot), kOk) << name;
    }
    return v;
  }
  // The result is the full 128 characters with trailing blanks, so expected strings must carry
  // their padding.
  std::string text(std::string_view name) {
    Text128 t;
    std::int32_t type = 0;
    EXPECT_EQ(get_text(store, name, t, type), kOk) << name;
    return std::string(t.view());
  }
};

// Every value kind against every target shape. The value carried by the
// numeric kinds is an integer, and the "other" kind is one no engine knows.
TEST_F(AssignmentTest, ValueKindByTargetShape) {
  declare("NA(10)", values::kInteger);
  declare("CA(3)", values::kCharacter);
  ASSERT_EQ(set_integer("NS", 1), kOk);
  ASSERT_EQ(set_text("CS", "x"), kOk);
  constexpr std::int32_t kOther = 99;
  // The order of this array fixes the columns of the status table below; reordering it means
  // reordering every row's statuses.
  const std::int32_t kinds[] = {kCharacterConstant, kCharacterVariable, kCharacterElement,
                                values::kInteger, kOther};
  struct Case {
    const char* target;
    Status status[5];  // by kinds[] above
  };
  // The statuses also pin the order of the checks. Characters into "NA(50)" give 29, the same as
  // for "NA(3)", because a wrong shape is reported first. The unknown kind gives kNoSuchElement
  // for "CA(9)" but kNotNumeric for "CA(2)", so the index is checked before that kind is refused.
  // "NEW(X)" gives 13 whatever the kind, where the well-formed "NEW(1)" gives 49.
  const Case cases[] = {
      {"NA", {26, 30, 34, 42, 46}},
      {"NS", {27, 31, 35, kOk, values::kNotNumeric}},
      {"CS", {kOk, kOk, kOk, 43, values::kNotNumeric}},
      {"NS(1)", {28, 32, 36, 44, 47}},
      {"NA(3)", {29, 33, 37, kOk, values::kNotNumeric}},
      {"CA(2)", {kOk, kOk, kOk, 45, values::kNotNumeric}},
      // The shape is tested before the index.
      {"NA(50)", {29, 33, 37, kNoSuchElement, kNoSuchElement}},
      {"CA(9)", {kNoSuchElement, kNoSuchElement, kNoSuchElement, 45, kNoSuchElement}},
      {"NA(0)", {29, 33, 37, kNoSuchElement, kNoSuchElement}},
      {"NEW(1)", {49, 49, 49, 49, 49}},
      {"NEW(X)", {13, 13, 13, 13, 13}},
  };
  for (const auto& c : cases) {
    const bool element = std::string_view(c.target).find('(') != std::string_view::npos;
    for (int k = 0; k < 5; ++k) {
      // An integer must be laid out as a type code followed by value bytes, because the fixture
      // rebuilds the number from characters 1 onward. The other kinds, 99 included, carry plain
      // characters.
      Text128 value = kinds[k] == values::kInteger ? typed_text(TypedValue::integer(4)) : Text128::from("chars");
      std::int32_t slot = 0;
      const Status s = element ? assign_to_element(store, c.target, value, kinds[k], slot)
                               : assign_to_scalar(store, c.target, value, kinds[k], slot);
      EXPECT_EQ(s, c.status[k]) << c.target << " kind " << kinds[k];
    }
  }
  std::int32_t dimension = 0, type = 0;
  // Ten failed element assignments to NEW must not have created it as a side effect.
  EXPECT_EQ(describe_variable(store, kUnit, "NEW", dimension, type), store::kNotFound);
}

// A name that does not exist yet takes its type from the value's kind, so each case needs a fresh
// name. The three character kinds all end as kCharacter, while kRealE keeps its own code.
TEST_F(AssignmentTest, NewScalarsTakeTheValueKind) {
  struct Case {
    const char* name;
    std::int32_t kind;
    Status status;
    std::int32_t type;  // described type when created
  };
  const Case cases[] = {
      {"K3", values::kInteger, kOk, values::kInteger},
      {"K5", values::kRealE, kOk, values::kRealE},
      {"K7", values::kComplex, kOk, values::kComplex},
      {"K8", kCharacterConstant, kOk, values::kCharacter},
      {"K18", kCharacterVariable, kOk, values::kCharacter},
      {"K28", kCharacterElement, kOk, values::kCharacter},
      {"K99", 99, kNoScalarForKind, 0},
  };
  for (const auto& c : cases) {
    // Blank value bytes are enough here, since the test looks at the created type and not at the
    // number.
    const Text128 value = values::is_numeric_type(c.kind)
                              ? typed_text(TypedValue{static_cast<std::uint8_t>(c.kind), values::ValueBytes::blank()})
                              : Text128::from("v");
    std::int32_t slot = 0;
    EXPECT_EQ(assign_to_scalar(store, c.name, value, c.kind, slot), c.status) << c.name;
    // Starting from -1 tells a type of 0, written for the refused K99, from an output that was
    // never written.
    std::int32_t dimension = -1, type = -1;
    describe_variable(store, kUnit, c.name, dimension, type);
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST_F(AssignmentTest, NumbersConvertToTheExistingType) {
  ASSERT_EQ(set_integer("X", 5), kOk);
  EXPECT_EQ(integer("X"), 5);
  ASSERT_EQ(set_real("X", 2.7f), kOk);  // truncated, X stays an integer
  EXPECT_EQ(typed("X").type, values::kInteger);
  EXPECT_EQ(integer("X"), 2);
  ASSERT_EQ(set_real("R", 1.5f), kOk);
  // The variable's type wins over the value's: integer 3 is stored in R as the real 3.0.
  ASSERT_EQ(set_integer("R", 3), kOk);
  EXPECT_EQ(typed("R").type, values::kReal);
  EXPECT_EQ(typed("R").as_real(), 3.0f);
  // Out of range: refused, the variable as it was.
  EXPECT_EQ(set_real("X", 3e9f), values::kOutOfRange);
  EXPECT_EQ(integer("X"), 2);
  // Double and complex do not convert into each other.
  ASSERT_EQ(set_typed("DD", TypedValue::dbl(1.0)), kOk);
  // Refused even though the imaginary part is zero and 1.0 would fit a double; the next line
  // checks that DD was left alone.
  EXPECT_EQ(set_typed("DD", TypedValue::complex(1.0f, 0.0f)), values::kDoubleComplex);
  EXPECT_EQ(typed("DD").as_double(), 1.0);
}

TEST_F(AssignmentTest, CharacterValuesAreCutOrPaddedTo128) {
  ASSERT_EQ(set_text("C", "hello"), kOk);
  EXPECT_EQ(text("C"), "hello" + std::string(123, ' '));
  const std::string long_value(128, 'a');
  // 132 characters are offered, so the four "b" fall off the end.
  ASSERT_EQ(set_text("C", long_value + "bbbb"), kOk);
  EXPECT_EQ(text("C"), long_value);
  // A character scalar takes its entry and four data slots: the next
  // variable follows them.
  std::int32_t c_slot = 0, n_slot = 0;
  TypedValue v;
  // N must be created directly after C for the slot distance to mean anything. The distance of 5
  // also shows that the second assignment to C reused its slots.
  ASSERT_EQ(set_integer("N", 1), kOk);
  // kIsCharacter is the expected answer for a character scalar, and the slot is filled in all the
  // same.
  EXPECT_EQ(read_scalar(store, "C", v, c_slot), kIsCharacter);
  ASSERT_EQ(read_scalar(store, "N", v, n_slot), kOk);
  EXPECT_EQ(n_slot, c_slot + 5);
}

TEST_F(AssignmentTest, ElementWritesTouchOnlyTheirElement) {
  declare("W(3)", values::kDouble);
  ASSERT_EQ(set_typed("W(1)", TypedValue::dbl(-1.25)), kOk);
  ASSERT_EQ(set_integer("W(2)", 7), kOk);
  EXPECT_EQ(typed("W(2)").as_double(), 7.0);
  EXPECT_EQ(typed("W(1)").as_double(), -1.25);
  TypedValue v;
  std::int32_t slot = 0;
  // W(3) was never assigned, so writing its two neighbours must leave it undefined.
  EXPECT_EQ(read_element(store, Name::from("W"), 3, v, slot), kElementUndefined);

  declare("A(10)", values::kInteger);
  ASSERT_EQ(set_integer("A(3)", 3), kOk);
  ASSERT_EQ(set_integer("A(9)", 9), kOk);  // second data slot
  ASSERT_EQ(set_integer("A(10)", 10), kOk);
  EXPECT_EQ(integer("A(3)"), 3);
  EXPECT_EQ(integer("A(9)"), 9);
  EXPECT_EQ(integer("A(10)"), 10);
  // Element 8 is the last in the first data slot, next to A(9) in the second; a write landing one
  // place early would define it.
  EXPECT_EQ(read_element(store, Name::from("A"), 8, v, slot), kElementUndefined);

  declare("S(3)", values::kCharacter);
  ASSERT_EQ(set_text("S(2)", "two"), kOk);
  EXPECT_EQ(text("S(2)"), "two" + std::string(125, ' '));
  // An unassigned character element reads as 128 blanks with kOk, unlike a numeric one, which
  // reports kElementUndefined.
  EXPECT_EQ(text("S(1)"), std::string(128, ' '));
}

TEST_F(AssignmentTest, ElementTargetsOfTheInterpreterRunToTheirLastNonBlank) {
  declare("A(10)", values::kInteger);
  std::int32_t slot = 0;
  // The target is 784 characters long, of which only the first four count.
  EXPECT_EQ(assign_to_element(store, "A(4)" + std::string(780, ' '), typed_text(TypedValue::integer(4)),
                              values::kInteger, slot),
            kOk);
  EXPECT_EQ(integer("A(4)"), 4);
}

TEST_F(AssignmentTest, PlainNameIsTheFirstTwelveCharacters) {
  ASSERT_EQ(set_integer("A  XYZ", 1), kOk);
  std::int32_t dimension = 0, type = 0;
  EXPECT_EQ(describe_variable(store, kUnit, "A", dimension, type), store::kNotFound);
  EXPECT_EQ(describe_variable(store, kUnit, "A  XYZ", dimension, type), kOk);
  // Thirteen letters ending the text: the name keeps twelve.
  ASSERT_EQ(set_integer("ABCDEFGHIJKLM", 2), kOk);
  EXPECT_EQ(integer("ABCDEFGHIJKL"), 2);
  // With a blank after the thirteenth letter the text is refused, where the same letters ending
  // the text were accepted.
  EXPECT_EQ(set_integer("ABCDEFGHIJKLM ", 3), kNotAReference);
}

TEST_F(AssignmentTest, HostRoutinesRefuseBadReferencesAndUnattachedUnits) {
  EXPECT_EQ(set_integer("A-B", 1), kNotAReference);
  EXPECT_EQ(set_integer("", 1), kNotAReference);
  // The name "A" is valid, so the status can come only from the unit.
  EXPECT_EQ(set_number(store, kOtherUnit, "A", values::TypedValue::integer(1)), kNotAttached);
}

TEST_F(AssignmentTest, CreatedInsideABlockEndsWithIt) {
  ASSERT_EQ(store.enter_block(), kOk);
  ASSERT_EQ(set_integer("LOCAL", 1), kOk);
  ASSERT_EQ(store.leave_block(), kOk);
  std::int32_t dimension = 0, type = 0;
  EXPECT_EQ(describe_variable(store, kUnit, "LOCAL", dimension, type), store::kNotFound);
}

// The order of steps is the test: with two slots left, C needs five and fails, N takes one, P(1)
// needs an entry and a data slot and fails, M takes the last and L finds none. N and M fit only if
// the refused C and P used up nothing.
TEST_F(AssignmentTest, FullGlobalRegionRefusesNewVariables) {
  // The largest character array leaves two slots of the global region.
  declare("BIG(32767)", values::kCharacter);
  EXPECT_EQ(set_text("C", "x"), store::kGlobalRegionFull);           // five slots
  ASSERT_EQ(set_integer("N", 1), kOk);                                  // one
  EXPECT_EQ(declare_array(store, kUnit, "P(1)", values::kInteger),   // two
            store::kGlobalRegionFull);
  ASSERT_EQ(set_integer("M", 1), kOk);                                  // the last one
  EXPECT_EQ(set_integer("L", 1), store::kGlobalRegionFull);
  std::int32_t dimension = 0, type = 0;
  for (const char* name : {"C", "P", "L"}) {
    EXPECT_EQ(describe_variable(store, kUnit, name, dimension, type), store::kNotFound) << name;
  }
  // Inside a block the block region takes them.
  ASSERT_EQ(store.enter_block(), kOk);
  EXPECT_EQ(set_text("C", "x"), kOk);
}

TEST_F(AssignmentTest, FailedWriteSurfaces) {
  declare("BIG(2000)", values::kInteger);
  // Failures start after SetUp and the declaration, so opening and attaching the file still work.
  // At eight integers a slot, elements 1 and 2000 sit in data slots 1 and 250.
  fs.fail_writes(28 /* no space */);
  // Elements far apart lie in different store records; both stay in
  // memory, and the detach that must write them reports the failure.
  EXPECT_EQ(set_integer("BIG(1)", 1), kOk);
  EXPECT_EQ(set_integer("BIG(2000)", 2), kOk);
  EXPECT_EQ(store.detach(kUnit, 1), kWriteFailed);
}

}  // namespace
}  // namespace qv::variables
