// Assignment, block and command records executed through the step loop.

#include <cerrno>
#include <string>

#include "interpreter/statuses.h"
#include "program_fixture.h"

namespace qv::interpreter::testing {
namespace {

using namespace compiler;

// The store belongs to the fixture, so what one run_program call creates, open blocks included, is
// still there for the next call in the same test. Several tests build on this, setting up entries
// in one run and examining or closing them in a later one.
class RecordTest : public ProgramTest {
 protected:
  // Runs the records followed by an end record; returns the status.
  Status run_program(std::initializer_list<ProgramRecord> records, std::int32_t* stopped_at = nullptr) {
    // Writing begins at record 1 again on every call, over the program of the call before.
    // Rewritten records must run as rewritten, even though the interpreter keeps records it has
    // read.
    std::int32_t n = 1;
    for (const ProgramRecord& r : records) put_record(n++, r);
    // The end record gives the run a place to stop. Without it a shorter program would run on into
    // records left over from a longer one.
    put_record(n, ProgramRecord::tagged(kTagProgramEnd));
    std::int32_t counter = 0;
    Status s = run(counter);
    // On success this is the number of the end record; on failure it is the record that failed.
    // One failing record therefore gives 1.
    if (stopped_at != nullptr) *stopped_at = counter;
    return s;
  }

  // The 128 characters of a character scalar, by a condition against a
  // constant of exactly those characters.
  bool holds_text(std::string_view name, const std::string& chars) {
    // The condition is evaluated directly, without a program record or the step loop, so the
    // program file and its counter stay as they are. A failed evaluation is reported and leaves
    // the answer false.
    bool result = false;
    EXPECT_EQ(interpreter.evaluate_condition(condition(kTagIf, variable_item(name), character_text(chars), "= "),
                                             result),
              kOk);
    return result;
  }

  // Any status other than kOk counts as absent, so a lookup that fails for another reason also
  // gives false.
  bool exists(std::string_view name) {
    store::Entry entry;
    std::int32_t slot = 0;
    return store.find_entry(Name::from(name), entry, slot) == kOk;
  }
};

// The first value holds a ";" of its own: after the code byte the record reads a;b, then ";", the
// marker and S. The first ";" therefore does not end a character value. Numbers pass from N
// through D(1) to X, so 7 is converted on the way into the array and arrives in X with the array's
// type.
TEST_F(RecordTest, AssignmentValueForms) {
  ASSERT_EQ(run_program({record_with("D8:", "T(2)"), record_with("D6:", "D(2)"),
                         assignment(kTagAssign, character_text("a;b"), "S"),
                         assignment(kTagAssign, variable_item("S"), "S2"),
                         assignment(kTagAssign, character_text("elem"), "T(2)"),
                         assignment(kTagAssign, element_item("T(2)"), "S3"),
                         assignment(kTagAssign, int_item(7), "N"),
                         assignment(kTagAssign, variable_item("N"), "D(1)"),
                         assignment(kTagAssign, postfix({variable_item("N"), int_item(2), "*"}), "M"),
                         assignment(kTagAssign, element_item("D(1)"), "X")}),
            kOk);
  EXPECT_TRUE(holds_text("S", "a;b"));
  EXPECT_TRUE(holds_text("S2", "a;b"));
  EXPECT_TRUE(holds_text("S3", "elem"));
  std::int32_t v = 0;
  // N is 7, so the postfix text N 2 * leaves 14 in M.
  ASSERT_EQ(read_integer("M", v), kOk);
  EXPECT_EQ(v, 14);
  // read_integer would give only a number. The typed value is fetched here because the type of X
  // is what the test is about.
  TypedValue x;
  std::size_t p = 1;
  ProgramRecord r = ProgramRecord::blank();
  ASSERT_TRUE(r.put(1, variable_item("X") + ";"));
  ASSERT_EQ(interpreter.evaluate_expression(r, p, x, kRecordLength), kOk);
  EXPECT_EQ(x.type, values::kDouble);  // a new scalar takes the value's type
  EXPECT_EQ(x.as_double(), 7.0);
}

// U is given the undefined marker as an ordinary constant. Copying a lone variable must neither
// refuse the marker nor convert it, so V ends up with the same value.
TEST_F(RecordTest, NumericVariableValueIsAssignedAsStoredUndefinedMarkerIncluded) {
  ASSERT_EQ(run_program({assignment(kTagAssign, int_item(values::kUndefinedInteger), "U"),
                         assignment(kTagAssign, variable_item("U"), "V")}),
            kOk);
  std::int32_t v = 0;
  ASSERT_EQ(read_integer("V", v), kOk);
  EXPECT_EQ(v, values::kUndefinedInteger);
}

TEST_F(RecordTest, LongCharacterConstantKeepsItsFirst128) {
  // 200 characters in all. The value is cut after the 128th without an error, so none of the 72
  // z's reaches S. A command text over 128 characters is refused instead.
  const std::string chars = std::string(128, 'k') + std::string(72, 'z');
  ASSERT_EQ(run_program({assignment(kTagAssign, character_text(chars), "S")}), kOk);
  EXPECT_TRUE(holds_text("S", std::string(128, 'k')));
}

// The table covers, in turn, values of the wrong shape, values that cannot be fetched, texts that
// are no item or have no ";", and targets that refuse the value. Plain numbers are statuses passed
// on from deeper layers; a name that is not in the store gives 1, for example.
TEST_F(RecordTest, AssignmentFailures) {
  struct Case {
    ProgramRecord record;
    Status status;
  };
  const Case cases[] = {
      {assignment(kTagAssign, variable_item("A"), "X"), kValueNotScalar},
      {assignment(kTagAssign, element_item("N(1)"), "X"), kValueNotArray},
      {assignment(kTagAssign, variable_item("NONE"), "X"), 1},
      {assignment(kTagAssign, element_item("A(5)"), "X"), 7},
      {assignment(kTagAssign, element_item("A(1)"), "X"), 9},
      {assignment(kTagAssign, element_item("A(Q)"), "X"), kBadIndex},
      {assignment(kTagAssign, "%", "X"), kNotPostfixItem},
      {record_with(kTagAssign, character_text("abc")), kNoPartEnd},
      {record_with(kTagAssign, int_item(1)), kNoPartEnd},
      {assignment(kTagAssign, character_text("abc"), "N"), 27},  // the engine's own status
      {assignment(kTagAssign, int_item(1), "A"), 42},
      {assignment(kTagAssign, int_item(1), "A(9)"), 49},
  };
  // A is declared with two elements but none is assigned, so A(1) is in range and still has no
  // value, while A(5) and A(9) are out of range. Both entries stay in the store for the whole
  // loop.
  ASSERT_EQ(run_program({record_with("D3:", "A(2)"), assignment(kTagAssign, int_item(1), "N")}), kOk);
  for (const Case& c : cases) {
    // Labels the case with the record's characters from position 4 on, just behind the
    // three-character tag.
    SCOPED_TRACE(::testing::PrintToString(c.record.range(4, 20)));
    std::int32_t at = 0;
    EXPECT_EQ(run_program({c.record}, &at), c.status);
    EXPECT_EQ(at, 1);
  }
  // Checked once after the loop: none of the failing records that name X as target may have
  // created it.
  EXPECT_FALSE(exists("X"));
}

TEST_F(RecordTest, TargetMarkerOtherThanOneOrTwoAssignsNothing) {
  // The marker byte 3 is written by hand, since assignment() can produce only 1 or 2. The run
  // still succeeds; the record just has no effect.
  ASSERT_EQ(run_program({record_with(kTagAssign, int_item(1) + ";\x03X")}), kOk);
  EXPECT_FALSE(exists("X"));
  // A ";" in the last position leaves no target at all.
  ProgramRecord r = ProgramRecord::tagged(kTagAssign);
  ASSERT_TRUE(r.put(kValueFirst, character_text("abc")));
  // The ";" takes the last position of the record, so neither marker nor target can follow.
  // Looking for them must not go past the record's end, and the status is still kOk.
  r.at(kRecordLength) = kPartEnd;
  ASSERT_EQ(run_program({r}), kOk);
}

TEST_F(RecordTest, BlocksReleaseWhatZuCreatedButNotWhatZgCreated) {
  // The program ends while its block is still open. The level is kept in the store's header, so it
  // stays 1 between the runs and the entries can be examined before the block is closed.
  ASSERT_EQ(run_program({ProgramRecord::tagged(kTagBlockStart), assignment(kTagAssign, int_item(1), "LOCAL"),
                         assignment(kTagAssignGlobal, int_item(2), "GLOBAL"),
                         record_with("D3:", "ARR(2)")}),
            kOk);
  EXPECT_EQ(store.header().block_level, 1);
  EXPECT_TRUE(exists("LOCAL"));
  EXPECT_TRUE(exists("GLOBAL"));
  EXPECT_TRUE(exists("ARR"));
  // A separate program closes the block. LOCAL and ARR were created at level 1 and go with it;
  // GLOBAL was created at level 0 and stays.
  ASSERT_EQ(run_program({ProgramRecord::tagged(kTagBlockEnd)}), kOk);
  EXPECT_EQ(store.header().block_level, 0);
  EXPECT_FALSE(exists("LOCAL"));
  EXPECT_FALSE(exists("ARR"));
  std::int32_t v = 0;
  ASSERT_EQ(read_integer("GLOBAL", v), kOk);
  EXPECT_EQ(v, 2);
}

TEST_F(RecordTest, ZgPutsTheBlockLevelBackAlsoWhenItFails) {
  ASSERT_EQ(run_program({ProgramRecord::tagged(kTagBlockStart), ProgramRecord::tagged(kTagBlockStart)}), kOk);
  ASSERT_EQ(store.header().block_level, 2);
  // The three records leave at different points: "%" fails in the value, A(1) fails at the target
  // because there is no array A, and the last one succeeds. Level 2 must be back after each of
  // them, or later block ends would release the wrong entries.
  for (const ProgramRecord& r : {assignment(kTagAssignGlobal, "%", "G"),
                                 assignment(kTagAssignGlobal, int_item(1), "A(1)"),
                                 assignment(kTagAssignGlobal, int_item(3), "G")}) {
    // The status is left unchecked because it differs between the records; only the level matters
    // here.
    run_program({r});
    EXPECT_EQ(store.header().block_level, 2);
  }
  EXPECT_TRUE(exists("G"));
}

// Inside a block, L was the last name looked up (its target lookup of
// record 3). A "ZG:" record still works at level 0: its target L is a new
// global, and its value part does not see the block's L.
TEST_F(RecordTest, ZgWorksAtLevelZeroAlsoRightAfterABlockNameWasFound) {
  // The first assignment creates L in the block and the second finds it again. If the "ZG:" record
  // reused that lookup, it would write 2 into the block's L, which goes at the block end, and the
  // read below would find nothing.
  ASSERT_EQ(run_program({ProgramRecord::tagged(kTagBlockStart), assignment(kTagAssign, int_item(1), "L"),
                         assignment(kTagAssign, int_item(3), "L"), assignment(kTagAssignGlobal, int_item(2), "L"),
                         ProgramRecord::tagged(kTagBlockEnd)}),
            kOk);
  std::int32_t v = 0;
  ASSERT_EQ(read_integer("L", v), kOk);
  EXPECT_EQ(v, 2);

  std::int32_t at = 0;
  // K exists only at level 1, so at level 0 its lookup gives 1, the status of a missing name. The
  // failing record is the fourth, after the block start and two assignments, and G is not created.
  EXPECT_EQ(run_program({ProgramRecord::tagged(kTagBlockStart), assignment(kTagAssign, int_item(1), "K"), assignment(kTagAssign, int_item(3), "K"),
                         assignment(kTagAssignGlobal, postfix({variable_item("K"), int_item(1), "+"}), "G")},
                        &at),
            1);
  EXPECT_EQ(at, 4);
  EXPECT_FALSE(exists("G"));
}

TEST_F(RecordTest, FailedStoreWriteSurfaces) {
  ASSERT_EQ(run_program({assignment(kTagAssign, int_item(1), "N")}), kOk);
  // Only the store's file may fail. The loop below still writes its program records through the
  // same file system, and those writes must succeed.
  fs.only_for(dir.file("store"));
  fs.fail_writes(ENOSPC);
  // The new entries stay in memory; the mode-1 detach that must write
  // them reports the failure.
  for (int i = 0; i < 200; ++i) {
    // Every pass uses a new name, C0 to C199, so the store gains 200 entries while its file cannot
    // be written.
    ASSERT_EQ(run_program({assignment(kTagAssign, character_text("x"), "C" + std::to_string(i))}), kOk);
  }
  EXPECT_EQ(store.detach(kStoreUnit, 1), kWriteFailed);
}

}  // namespace
}  // namespace qv::interpreter::testing
