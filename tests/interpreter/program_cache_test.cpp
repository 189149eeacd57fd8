// The program cache: records are run from memory once read, and a record
// written to the program file afterwards, through the program's unit or
// another unit on the same file, is run as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"
#include "program_fixture.h"
#include "store/store.h"
#include "variables/assignment.h"
#include "variables/store_fixture.h"

namespace qv::interpreter::testing {
namespace {

using variables::kCharacterConstant;

// The scalar assignment engine; the target's slot is not needed here.
Status assign_scalar(store::Store& store, std::string_view target, const Text128& value, std::int32_t kind) {
  std::int32_t slot = 0;
  return variables::testing::assign_to_scalar(store, target, value, kind, slot);
}

// The platform's files, whose identity lets the units and the interpreter
// keep what they read.
class ProgramCacheTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kProgramUnit = 10;
  static constexpr std::int32_t kOtherUnit = 11;
  static constexpr std::int32_t kStoreUnit = 20;

  void SetUp() override {
    ASSERT_EQ(units.open(kProgramUnit, dir.file("program"), channels::kProgramRecordLength, 3, 0), kOk);
    ASSERT_EQ(units.open(kStoreUnit, dir.file("store"), channels::kStoreRecordLength, 3, 0), kOk);
    ASSERT_EQ(store.attach(kStoreUnit, 1), kOk);
  }
  void put(std::int32_t unit, std::int32_t n, const ProgramRecord& r) {
    ASSERT_EQ(units.write_record(unit, n, r.bytes.data(), compiler::kRecordLength), kOk);
  }
  Status run(std::int32_t& counter) {
    command.assign(kCommandLength, '?');
    return interpreter.qva2pk(kProgramUnit, kStoreUnit, std::span<char>(command), counter);
  }
  std::int32_t x() {
    TypedValue v;
    std::size_t p = 1;
    ProgramRecord r = ProgramRecord::blank();
    EXPECT_TRUE(r.put(1, variable_item("X") + ";"));
    EXPECT_EQ(interpreter.evaluate_expression(r, p, v, compiler::kRecordLength), kOk);
    return v.as_integer();
  }
  static ProgramRecord set_x(std::int32_t v) { return assignment("ZU:", int_item(v), "X"); }
  static ProgramRecord add_to_x(std::int32_t v) {
    return assignment("ZU:", postfix({variable_item("X"), int_item(v), "+"}), "X");
  }

  channels::testing::ScratchDir dir;
  channels::UnitTable units;
  store::Store store{units};
  Interpreter interpreter{units, store};
  std::string command;
};

TEST_F(ProgramCacheTest, RecordsWrittenAfterTheyWereRunAreRunAsWritten) {
  put(kProgramUnit, 1, set_x(1));
  put(kProgramUnit, 2, record_with("RU:", "NEXT"));
  put(kProgramUnit, 3, ProgramRecord::tagged("PE:"));
  std::int32_t counter = 0;
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(x(), 1);

  // Records after the command and before it change between the calls.
  put(kProgramUnit, 3, add_to_x(100));
  put(kProgramUnit, 4, ProgramRecord::tagged("PE:"));
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(x(), 101);

  put(kProgramUnit, 1, set_x(7));
  counter = 0;
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(x(), 7);

  // Through another unit on the same file.
  ASSERT_EQ(units.open(kOtherUnit, dir.file("program"), channels::kProgramRecordLength, 0, 0), kOk);
  put(kOtherUnit, 1, set_x(9));
  counter = 0;
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(x(), 9);
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(x(), 109);
}

// The step loop goes from record to record by links it learnt on the
// first pass (the record after, a jump's target, a jump taken with the
// record before it, the record after a command); a record written between
// two calls is run as written all the same, wherever a link led to it.
TEST_F(ProgramCacheTest, ALoopRewrittenBetweenCallsRunsAsWritten) {
  // 1: X = 0; 2: X = X + 1; 3: RU: TICK; 4: jump to 2.
  put(kProgramUnit, 1, set_x(0));
  put(kProgramUnit, 2, add_to_x(1));
  put(kProgramUnit, 3, record_with("RU:", "TICK"));
  put(kProgramUnit, 4, ProgramRecord::jump(2));
  std::int32_t counter = 0;
  for (int pass = 1; pass <= 3; ++pass) {
    ASSERT_EQ(run(counter), kOk);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(x(), pass);
  }
  // The jump now leads to 5, which adds 10 and jumps back to 2.
  put(kProgramUnit, 4, ProgramRecord::jump(5));
  put(kProgramUnit, 5, add_to_x(10));
  put(kProgramUnit, 6, ProgramRecord::jump(2));
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(x(), 3 + 10 + 1);
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(x(), 14 + 10 + 1);
  // The record after the command ends the program now.
  put(kProgramUnit, 4, ProgramRecord::tagged("PE:"));
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(x(), 25);
}

TEST_F(ProgramCacheTest, AProgramClosedAndOpenedAgainIsReadAgain) {
  put(kProgramUnit, 1, set_x(1));
  put(kProgramUnit, 2, ProgramRecord::tagged("PE:"));
  std::int32_t counter = 0;
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(x(), 1);
  ASSERT_EQ(units.close(kProgramUnit, true), kOk);
  // A record that is gone now fails to read, as it did before any cache.
  counter = 0;
  EXPECT_EQ(run(counter), compiler::kRecordReadFailed);
  ASSERT_EQ(units.open(kProgramUnit, dir.file("program"), channels::kProgramRecordLength, 3, 0), kOk);
  put(kProgramUnit, 1, set_x(3));
  put(kProgramUnit, 2, ProgramRecord::tagged("PE:"));
  counter = 0;
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(x(), 3);
}

// Opening the program's file again on another unit with truncation, as a
// program or as a source, empties it: the program that was read is gone.
TEST_F(ProgramCacheTest, AProgramEmptiedByAnotherOpenIsGone) {
  for (std::int32_t length : {channels::kProgramRecordLength, channels::kSequential}) {
    SCOPED_TRACE(length);
    put(kProgramUnit, 1, set_x(1));
    put(kProgramUnit, 2, ProgramRecord::tagged("PE:"));
    std::int32_t counter = 0;
    ASSERT_EQ(run(counter), kOk);
    ASSERT_EQ(units.open(kOtherUnit, dir.file("program"), length, 3, 0), kOk);
    counter = 0;
    EXPECT_EQ(run(counter), compiler::kRecordReadFailed);
    EXPECT_EQ(counter, 1);
    ASSERT_EQ(units.close(kOtherUnit, false), kOk);
  }
}

// Another runtime (its own unit table, on the same files) writes the
// program file, opening it anew or over what it holds: the next call of
// this one runs the program as written, from the first record on.
TEST_F(ProgramCacheTest, AProgramWrittenThroughAnotherRuntimeIsRunAsWritten) {
  for (std::int32_t option : {3, 0}) {
    SCOPED_TRACE(option);
    put(kProgramUnit, 1, set_x(1));
    put(kProgramUnit, 2, record_with("RU:", "OLD"));
    put(kProgramUnit, 3, ProgramRecord::tagged("PE:"));
    std::int32_t counter = 0;
    ASSERT_EQ(run(counter), kOk);
    ASSERT_EQ(command.substr(0, 3), "OLD");

    channels::UnitTable other_units;
    ASSERT_EQ(other_units.open(kOtherUnit, dir.file("program"), channels::kProgramRecordLength, option, 0), kOk);
    for (const auto& [n, r] : {std::pair{1, set_x(5)}, {2, record_with("RU:", "NEW")}, {3, ProgramRecord::tagged("PE:")}}) {
      ASSERT_EQ(other_units.write_record(kOtherUnit, n, r.bytes.data(), compiler::kRecordLength), kOk);
    }
    ASSERT_EQ(other_units.close(kOtherUnit, false), kOk);

    counter = 0;
    ASSERT_EQ(run(counter), kOk);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(command.substr(0, 3), "NEW");
    EXPECT_EQ(x(), 5);
  }
}

// Records run again from memory still look at what their lone variables
// hold at each pass: a block's W is a character value on the first pass
// and a number on the second.
TEST_F(ProgramCacheTest, ARecordRunAgainSeesWhatItsVariableHoldsNow) {
  const ProgramRecord records[] = {ProgramRecord::tagged("BE:"),
                                   record_with("RU:", "SET"),
                                   assignment("ZU:", variable_item("W"), "Y"),
                                   condition("IF:", variable_item("W"), character_text("abc"), "= "),
                                   ProgramRecord::jump(7),
                                   record_with("RU:", "EQUAL"),
                                   ProgramRecord::tagged("EN:"),
                                   ProgramRecord::jump(1)};
  std::int32_t n = 1;
  for (const ProgramRecord& r : records) put(kProgramUnit, n++, r);
  std::int32_t counter = 0;
  ASSERT_EQ(run(counter), kOk);
  ASSERT_EQ(counter, 2);
  ASSERT_EQ(assign_scalar(store, "W", Text128::from("abc"), kCharacterConstant), kOk);
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 6);
  bool same = false;
  ASSERT_EQ(interpreter.evaluate_condition(condition("IF:", variable_item("Y"), character_text("abc"), "= "), same),
            kOk);
  EXPECT_TRUE(same);

  ASSERT_EQ(run(counter), kOk);  // the block ends, W and Y with it; round again
  ASSERT_EQ(counter, 2);
  Text128 five = Text128::blank();
  const TypedValue value = TypedValue::integer(5);
  five[0] = static_cast<char>(value.type);
  std::memcpy(five.chars.data() + 1, value.bytes.data(), value.bytes.size());
  ASSERT_EQ(assign_scalar(store, "W", five, values::kInteger), kOk);
  EXPECT_EQ(run(counter), kCharacterMeetsNumber);
  EXPECT_EQ(counter, 4);
  TypedValue y;
  std::size_t p = 1;
  ProgramRecord r = ProgramRecord::blank();
  ASSERT_TRUE(r.put(1, variable_item("Y") + ";"));
  ASSERT_EQ(interpreter.evaluate_expression(r, p, y, compiler::kRecordLength), kOk);
  EXPECT_EQ(y.type, values::kInteger);
  EXPECT_EQ(y.as_integer(), 5);
}

}  // namespace
}  // namespace qv::interpreter::testing
