// Records run from the program cache against records read afresh each
// time: every condition and assignment form, over variables of every kind,
// gives the same statuses, the same path through the program and the same
// store file. The fresh side runs on files that cannot tell their
// identity, which the interpreter does not keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "interpreter/interpreter.h"
#include "program_fixture.h"
#include "store/store.h"
#include "support/faulty_file_system.h"

namespace qv::interpreter::testing {
namespace {

constexpr std::int32_t kProgramUnit = 10;
constexpr std::int32_t kStoreUnit = 20;

// One library's worth of state on one kind of file system.
struct Machine {
  explicit Machine(channels::FileSystem& files) : units(files) {}
  channels::UnitTable units;
  store::Store store{units};
  Interpreter interpreter{units, store};
};

// Sets up N = 2, R = 2.5, C = (3,1), S = 'ABC', T(1) = 'ABC', A(1) = 4,
// then runs the record under test twice (the second time from the cache
// with its shapes known), with RU: "F" after it and RU: "T" after that.
std::string run_case(channels::FileSystem& files, const channels::testing::ScratchDir& dir, const std::string& tag,
                     const ProgramRecord& record) {
  Machine m(files);
  const std::string program = dir.file(tag + ".qvi"), store = dir.file(tag + ".qvs");
  EXPECT_EQ(m.units.open(kProgramUnit, program, channels::kProgramRecordLength, 3, 0), kOk);
  EXPECT_EQ(m.units.open(kStoreUnit, store, channels::kStoreRecordLength, 3, 0), kOk);
  EXPECT_EQ(m.store.attach(kStoreUnit, 1), kOk);
  const std::vector<ProgramRecord> records = {
      record_with("D3:", "A(2)"),
      record_with("D8:", "T(2)"),
      assignment(compiler::kTagAssign, int_item(2), "N"),
      assignment(compiler::kTagAssign, real_item(2.5f), "R"),
      assignment(compiler::kTagAssign, constant_item(TypedValue::complex(3, 1)), "C"),
      assignment(compiler::kTagAssign, character_text("ABC"), "S"),
      assignment(compiler::kTagAssign, character_text("ABC"), "T(1)"),
      assignment(compiler::kTagAssign, int_item(4), "A(1)"),
      record,
      record_with("RU:", "F"),
      record_with("RU:", "T"),
      ProgramRecord::tagged(compiler::kTagProgramEnd),
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(m.units.write_record(kProgramUnit, static_cast<std::int32_t>(i + 1), records[i].bytes.data(),
                                   compiler::kRecordLength),
              kOk);
  }
  std::string trace;
  for (std::int32_t start : {0, 8, 8}) {
    std::int32_t counter = start;
    std::string command(kCommandLength, '?');
    const Status s = m.interpreter.qva2pk(kProgramUnit, kStoreUnit, std::span<char>(command), counter);
    trace += std::to_string(s) + "@" + std::to_string(counter) + ":" + command.substr(0, command.find_last_not_of(" ") + 1) + " ";
  }
  // The pending record goes out (a mode-1 detach would sync as well).
  EXPECT_EQ(m.store.write_slot(store::Slot::blank(), store::kBufferSlot), kOk);
  trace += channels::testing::read_file(store);
  return trace;
}

// The same record on the cached and the fresh side.
void expect_alike(const ProgramRecord& record, const std::string& what) {
  SCOPED_TRACE(what);
  channels::testing::ScratchDir dir;
  qv::testing::FaultyFileSystem fresh_files;  // no identity: nothing is kept
  const std::string cached = run_case(channels::platform_file_system(), dir, "cached", record);
  const std::string fresh = run_case(fresh_files, dir, "fresh", record);
  EXPECT_EQ(cached, fresh);
}

const std::vector<std::string>& operands() {
  static const std::vector<std::string> all = {
      variable_item("N"),
      variable_item("R"),
      variable_item("C"),
      variable_item("S"),
      variable_item("A"),
      variable_item("Q"),
      variable_item(""),
      variable_item("NAMEOFFOURTEEN"),
      element_item("A(1)"),
      element_item("A(2)"),
      element_item("A(3)"),
      element_item("T(1)"),
      element_item("N(1)"),
      int_item(2),
      real_item(2.5f),
      character_text("ABC"),
      postfix({variable_item("N"), int_item(1), "+"}),
      postfix({variable_item("N"), variable_item("R"), "*"}),
      postfix({variable_item("S"), int_item(1), "+"}),
      postfix({variable_item("Q"), int_item(1), "+"}),
      postfix({element_item("A(1)"), variable_item("C"), "-"}),
      postfix({int_item(1), "+"}),
      std::string("\x01N "),
  };
  return all;
}

TEST(CachedRecords, ConditionsGiveWhatFreshRecordsGive) {
  for (const std::string& left : operands()) {
    for (const std::string& right : operands()) {
      for (const char* op : {"= ", "< "}) {
        expect_alike(condition(compiler::kTagIf, left, right, op),
                     ::testing::PrintToString(left) + op + ::testing::PrintToString(right));
      }
    }
  }
  // An operand without its ";".
  ProgramRecord r = record_with(compiler::kTagWhile, variable_item("N"));
  expect_alike(r, "no part end");
}

TEST(CachedRecords, AssignmentsGiveWhatFreshRecordsGive) {
  for (const std::string& value : operands()) {
    for (const char* target : {"N", "R", "S", "A", "NEW", "NAMEOFFOURTEEN", "A(1)", "T(1)", "A(9)"}) {
      for (std::string_view tag : {compiler::kTagAssign, compiler::kTagAssignGlobal}) {
        expect_alike(assignment(tag, value, target),
                     std::string(tag) + ::testing::PrintToString(value) + " -> " + target);
      }
    }
  }
}

}  // namespace
}  // namespace qv::interpreter::testing
