// The count-to-three program compiled and run, with the order in which the
// step loop reads its records.

#include <vector>

#include "compiler/compiler.h"
#include "program_fixture.h"

namespace qv::interpreter::testing {
namespace {

// SetUp writes a small source text, compiles it from kSourceUnit into the program unit, and leaves
// the test to run the result. The file system fixture logs the reads, and records_read turns their
// offsets into record numbers, which exposes the jumps the step loop takes.
class CountToThreeTest : public ProgramTest {
 protected:
  static constexpr std::int32_t kSourceUnit = 30;

  void SetUp() override {
    ProgramTest::SetUp();
    channels::testing::write_file(dir.file("source"),
                                  "# count to three\n"
                                  "DIMI4 N(1)\n"
                                  "BEGIN\n"
                                  "I = 0\n"
                                  "WHILE (I < 3) DO\n"
                                  "I = I + 1\n"
                                  "IF (I = 2) THEN\n"
                                  "RUN 'say two'\n"
                                  "ENDIF\n"
                                  "ENDDO\n"
                                  "END\n");
    ASSERT_EQ(units.open(kSourceUnit, dir.file("source"), channels::kSequential, 1, 1), kOk);
    std::int32_t lines = 0;
    ASSERT_EQ(compiler::Compiler(units).compile(kSourceUnit, kProgramUnit, lines), kOk);
    // Narrows fs to the program file, so that the logged offsets can be read as program record
    // positions.
    fs.only_for(dir.file("program"));
  }

  // The record numbers the last call read, in order.
  std::vector<std::int32_t> records_read() const {
    std::vector<std::int32_t> numbers;
    for (const auto& e : fs.events()) {
      if (e.call == qv::testing::FaultyFileSystem::Call::kRead) {
        // Record numbers start at 1: offset 0 is record 1, and offset 3 * kRecordLength is record
        // 4.
        numbers.push_back(static_cast<std::int32_t>(e.offset / compiler::kRecordLength) + 1);
      }
    }
    return numbers;
  }
};

TEST_F(CountToThreeTest, RunsInTheCompiledRecordOrder) {
  std::int32_t counter = 0;
  fs.clear_events();
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 9);
  EXPECT_EQ(command, "'say two'" + std::string(kCommandLength - 9, ' '));
  // With I = 1 the IF in record 7 fails and goes through 8 to the loop end in 10; with I = 2 it
  // skips to 9, where RUN hands out its command and stops the run.
  EXPECT_EQ(records_read(), (std::vector<std::int32_t>{1, 2, 3, 4, 6, 7, 8, 10, 4, 6, 7, 9}));

  fs.clear_events();
  ASSERT_EQ(run(counter), kOk);
  EXPECT_EQ(counter, 12);
  EXPECT_EQ(command, std::string(kCommandLength, ' '));
  EXPECT_EQ(records_read(), (std::vector<std::int32_t>{10, 4, 6, 7, 8, 10, 4, 5, 11, 12}));

  // I was created inside the block and went with it.
  std::int32_t i = 0;
  EXPECT_EQ(read_integer("I", i), 1);
}

}  // namespace
}  // namespace qv::interpreter::testing
