// Intermediate files that no compiler wrote: cut short, of odd lengths,
// with jumps below record 1 or past the end, operands that run to the end
// of their half, impossible declarations, bytes of every kind. Running one
// ends with a status (or at its end record), never writes past the host's
// command buffer, and leaves a store that attaches again.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "compiler/program_record.h"
#include "interpreter/statuses.h"
#include "reliability/store_image.h"

namespace qv::reliability {
namespace {

constexpr std::int32_t kProgramUnit = 30;
constexpr std::int32_t kStoreUnit = 31;
constexpr std::size_t kRecord = compiler::kRecordLength;
// Enough for every program below; a runaway one stops here.
constexpr std::int32_t kRecordLimit = 5000;

// An 800-byte record: the tag, then body bytes from position 4.
std::string record(std::string_view tag, std::string_view body = {}) {
  std::string r(kRecord, ' ');
  r.replace(0, tag.size(), tag);
  r.replace(3, std::min(body.size(), kRecord - 3), body.substr(0, kRecord - 3));
  return r;
}

// The record with bytes put at a 1-based position.
std::string with_at(std::string r, std::size_t position, std::string_view bytes) {
  r.replace(position - 1, bytes.size(), bytes);
  return r;
}

std::string jump(std::int32_t target) { return record("SP:", le32(target)); }
const std::string kEnd = record("PE:");

struct HostileProgram {
  const char* what;
  std::string file;
  Status expected;  // the status the run ends with; -1: any but 0
};

constexpr Status kAnyFailure = -1;

std::vector<HostileProgram> hostile_programs() {
  const std::string int3 = std::string(1, '\x03');  // an integer constant item's code
  std::vector<HostileProgram> cases = {
      {"an empty file", "", compiler::kRecordReadFailed},
      {"a file shorter than a record", std::string(799, ' '), compiler::kRecordReadFailed},
      {"a file cut inside its second record", record("BE:") + std::string(200, ' '), compiler::kRecordReadFailed},
      {"a file without an end record", record("BE:") + record("EN:"), compiler::kRecordReadFailed},
      {"a jump to record 0", jump(0), compiler::kRecordReadFailed},
      {"a jump below 1", jump(-1), compiler::kRecordReadFailed},
      {"a jump to the lowest record number", jump(INT_MIN), compiler::kRecordReadFailed},
      {"a jump to the highest record number", jump(INT_MAX), compiler::kRecordReadFailed},
      {"a jump past the end", jump(99) + kEnd, compiler::kRecordReadFailed},
      {"a jump to itself", jump(1), interpreter::kRecordLimitReached},
      {"a loop of two jumps", jump(2) + jump(1), interpreter::kRecordLimitReached},
      {"a record of 0xff bytes", std::string(kRecord, '\xff'), interpreter::kUnknownTag},
      {"a record of zero bytes", std::string(kRecord, '\0'), interpreter::kUnknownTag},
      {"a comment record", record("KN:", "hello"), interpreter::kUnknownTag},
      {"a lower-case tag", record("pe:"), interpreter::kUnknownTag},
      {"a command of 397 characters", record("RU:", std::string(397, 'x')), interpreter::kCommandTooLong},
      {"a command of 129 characters", record("RU:", std::string(129, 'x')), interpreter::kCommandTooLong},
      {"a condition without any ';'", record("IF:", std::string(797, 'A')) + kEnd, kAnyFailure},
      {"a condition whose right operand has no ';'", with_at(record("IF:", "\x01" "A;"), 400, std::string(401, 'B')) + kEnd,
       kAnyFailure},
      {"a condition whose operator would lie past position 800",
       with_at(record("IF:", int3 + le32(1) + ";"), 400, std::string(400, 'x') + ";") + kEnd, kAnyFailure},
      {"a condition operand item cut by its half's end", with_at(record("WH:", std::string(393, ' ') + int3 + "ab;"), 400, int3 + le32(2) + ";= ") + kEnd,
       kAnyFailure},
      {"an assignment without ';'", record("ZU:", std::string(797, '\x01')) + kEnd, kAnyFailure},
      {"an assignment whose ';' is its last byte", with_at(record("ZU:", int3 + le32(5)), 800, ";") + kEnd, kAnyFailure},
      {"an assignment whose constant runs into its ';'", record("ZU:", int3 + "ab;\x01X") + kEnd, kAnyFailure},
      // The name is the target's first 12 characters.
      {"an assignment to a target of 790 bytes", record("ZU:", int3 + le32(5) + ";\x01" + std::string(790, 'Q')) + kEnd,
       kOk},
      {"an assignment to an element of an unknown array", record("ZU:", int3 + le32(5) + ";\x02" "NOPE(3)") + kEnd,
       kAnyFailure},
      {"a postfix text of 150 constants", record("ZU:", [&] {
         std::string t;
         for (int i = 0; i < 150; ++i) t += int3 + le32(i) + " ";
         return t + ";\x01X";
       }()) + kEnd, kAnyFailure},
      {"an operator without operands", record("ZU:", "+;\x01X") + kEnd, kAnyFailure},
      {"a declaration without ')'", record("D3:", "A(" + std::string(790, '9')) + kEnd, kAnyFailure},
      {"a declaration of a huge dimension", record("D3:", "A(99999999999)") + kEnd, kAnyFailure},
      {"a declaration of dimension 0", record("D8:", "A(0)") + kEnd, kOk},
      {"a declaration of type 9", record("D9:", "A(3)") + kEnd, interpreter::kUnknownTag},
      {"a block end at level 0", record("EN:") + record("EN:") + kEnd, kOk},
  };
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += record("BE:");
  cases.push_back({"300 nested blocks", deep + kEnd, kAnyFailure});
  return cases;
}

class CorruptProgramTest : public ::testing::TestWithParam<HostileProgram> {};

TEST_P(CorruptProgramTest, TheRunEndsWithAStatus) {
  const HostileProgram& c = GetParam();
  MemoryHost host;
  Runtime& rt = host.runtime;
  host.fs.put("hostile.qvi", c.file);
  ASSERT_EQ(rt.units.open(kProgramUnit, "hostile.qvi", channels::kProgramRecordLength, 1, 1), kOk);
  ASSERT_EQ(rt.units.open(kStoreUnit, "hostile.qvs", channels::kStoreRecordLength, 3, 0), kOk);
  ASSERT_EQ(rt.store.attach(kStoreUnit, 1), kOk);
  rt.interpreter.set_record_limit(kRecordLimit);

  constexpr std::size_t kGuard = 16;
  std::string buffer(kGuard + 128 + kGuard, '#');
  std::span<char> command(buffer.data() + kGuard, 128);
  std::int32_t counter = 0;
  const Status status = rt.interpreter.qva2pk(kProgramUnit, kStoreUnit, command, counter);
  if (c.expected == kAnyFailure) {
    EXPECT_NE(status, kOk) << c.what;
  } else {
    EXPECT_EQ(status, c.expected) << c.what;
  }
  EXPECT_EQ(buffer.substr(0, kGuard), std::string(kGuard, '#'));
  EXPECT_EQ(buffer.substr(kGuard + 128), std::string(kGuard, '#'));
  if (status != kOk) {
    EXPECT_EQ(std::string(command.data(), command.size()), std::string(128, ' ')) << "a failure left a command";
  }
  // Called again, the run goes on or fails again; it does not hang.
  rt.interpreter.qva2pk(kProgramUnit, kStoreUnit, command, counter);

  // The store is still a store, and no file but the host's two was made.
  ASSERT_EQ(rt.store.detach(kStoreUnit, 1), kOk);
  ASSERT_EQ(rt.units.open(kStoreUnit, "hostile.qvs", channels::kStoreRecordLength, 1, 0), kOk);
  EXPECT_EQ(rt.store.attach(kStoreUnit, 2), kOk);
  EXPECT_EQ(host.fs.paths(), (std::vector<std::string>{"hostile.qvi", "hostile.qvs"}));
  EXPECT_EQ(host.fs.contents("hostile.qvi"), testing::MemoryFileSystem::Bytes(c.file.begin(), c.file.end()))
      << "the program file was changed";
}

INSTANTIATE_TEST_SUITE_P(Hostile, CorruptProgramTest, ::testing::ValuesIn(hostile_programs()));

// A jump loop stopped by the record limit continues where it stopped: the
// counter names the record before the jump's target.
TEST(CorruptProgramLimitTest, AStoppedLoopResumesAtTheJumpTarget) {
  MemoryHost host;
  Runtime& rt = host.runtime;
  host.fs.put("loop.qvi", record("BE:") + jump(3) + jump(2));
  ASSERT_EQ(rt.units.open(kProgramUnit, "loop.qvi", channels::kProgramRecordLength, 1, 1), kOk);
  ASSERT_EQ(rt.units.open(kStoreUnit, "loop.qvs", channels::kStoreRecordLength, 3, 0), kOk);
  ASSERT_EQ(rt.store.attach(kStoreUnit, 1), kOk);
  char command[128];
  for (std::int32_t limit : {1, 2, 3, 7}) {
    rt.interpreter.set_record_limit(limit);
    std::int32_t counter = 0;
    for (int call = 0; call < 5; ++call) {
      ASSERT_EQ(rt.interpreter.qva2pk(kProgramUnit, kStoreUnit, command, counter), interpreter::kRecordLimitReached);
      // Records 2 and 3 jump to each other: the next record read is one
      // of them, so the counter names record 1 or 2.
      EXPECT_TRUE(counter == 1 || counter == 2) << "limit " << limit << ", counter " << counter;
    }
  }
}

}  // namespace
}  // namespace qv::reliability
