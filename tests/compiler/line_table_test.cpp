// The line table of a compilation: the source line of every record, checked
// against hand-worked tables (blank lines, comments, continued statements,
// failing compilations) and, on the sample programs, against the records
// that compilations of ever longer beginnings of the source leave.

#include "compiler/line_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "compile_fixture.h"

namespace qv::compiler {
namespace {

using testing::CompileFixture;
using testing::kProgramUnit;
using testing::kSourceUnit;

class LineTableTest : public CompileFixture {
 protected:
  // Compiles the source with a line table; gives the status.
  Status compile_with_table(const std::string& source) {
    open_files(source);
    std::int32_t line_count = 0;
    return compile_program(units_, kSourceUnit, kProgramUnit, line_count, &table_);
  }

  // The table's lines of records 1 to n.
  std::vector<std::int32_t> lines_of(std::int32_t n) const {
    std::vector<std::int32_t> lines;
    for (std::int32_t r = 1; r <= n; ++r) lines.push_back(table_.line_of(r));
    return lines;
  }

  // The number of records a compilation of the first k lines of source
  // leaves in the intermediate file, compiled or not.
  std::int32_t records_after_prefix(const std::vector<std::string>& lines, std::size_t k) {
    std::string prefix;
    for (std::size_t i = 0; i < k; ++i) prefix += lines[i] + "\n";
    compile(prefix);
    return record_count();
  }

  LineTable table_;
};

struct Case {
  const char* name;
  const char* source;
  Status status;
  std::vector<std::int32_t> lines;  // of records 1, 2, ...; 0 for a record never written
};

TEST_F(LineTableTest, EachRecordHasTheLineItsStatementBeginsOn) {
  const Case cases[] = {
      {"blank lines and comments",
       "# count to three\n"   // 1
       "DIMI4 N(1)\n"         // 2: D3
       "\n"                   // 3
       "BEGIN\n"              // 4: BE
       "* a star comment\n"   // 5
       "I = 0\n"              // 6: ZU
       "WHILE (I < 3) DO\n"   // 7: WH and the jump out
       "   I = I + 1\n"       // 8: ZU
       "   IF (I = 2) THEN\n" // 9: IF and its jump
       "      RUN 'two'\n"    // 10: RU
       "   ENDIF\n"           // 11: no record
       "ENDDO\n"              // 12: the jump back
       "END\n",               // 13: EN, and the end record
       0,
       {2, 4, 6, 7, 7, 8, 9, 9, 10, 12, 13, 13}},
      {"continued statements",
       "BEGIN\n"
       "X = 1 &\n"     // 2: ZU
       "\n"            // a blank line inside the statement
       "  + 2\n"
       "Y = X &\n"     // 5: ZU
       "  * 3\n"
       "END\n",        // 7
       0,
       {1, 2, 5, 7, 7}},
      {"a comment continued by & takes the next line",
       "BEGIN\n"
       "# note &\n"
       "X = 1\n"
       "Y = 2\n"  // 4
       "END\n",
       0,
       {1, 4, 5, 5}},
      {"blank lines before the first statement and CR LF ends",
       "\r\n\r\nBEGIN\r\nX = 1\r\nEND\r\n", 0, {3, 4, 5, 5}},
      {"global assignments and nested blocks",
       "BEGIN\nBEGIN\nT := 1\nEND\nEND\n", 0, {1, 2, 3, 4, 5, 5}},
      {"an IF left open: the records written, its jump never",
       "BEGIN\nX = 1\nIF (X = 1) THEN\nY = 2\n", kBlockStillOpen, {1, 2, 3, 0, 4}},
      {"a statement of no known kind ends the table before it",
       "BEGIN\nX = 1\nGO\nEND\n", kUnknownStatement, {1, 2, 0}},
      {"END outside a BEGIN is written before it fails",
       "BEGIN\nEND\nEND\n", kEndOutsideBegin, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compile_with_table(c.source), c.status);
    EXPECT_EQ(lines_of(static_cast<std::int32_t>(c.lines.size())), c.lines);
    EXPECT_EQ(table_.line_of(static_cast<std::int32_t>(c.lines.size()) + 1), 0);
    EXPECT_EQ(table_.line_of(0), 0);
    EXPECT_EQ(table_.line_of(-1), 0);
  }
}

// The sample programs of the project's examples and fuzzing corpus.
std::vector<std::filesystem::path> sample_programs() {
  const char* root = std::getenv("QV_TEST_SOURCE_DIR");
  std::vector<std::filesystem::path> found;
  if (root == nullptr) return found;
  for (const char* folder : {"examples/programs", "fuzz/corpus/compiler"})
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / folder))
      found.push_back(entry.path());
  return found;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool continues(const std::string& line) {
  const std::size_t last = line.find_last_not_of(" \r");
  return last == std::string::npos || line[last] == '&';
}

// For every record of a sample, the table's line is where the statement
// begins whose last line is the first after which a compilation of the
// beginning of the source holds the record (a condition's jump, written when
// its block closes, belongs to the condition); and the intermediate file is
// the same byte for byte with the table as without.
TEST_F(LineTableTest, SamplesAgreeWithCompilationsOfTheirBeginnings) {
  const std::vector<std::filesystem::path> samples = sample_programs();
  ASSERT_FALSE(samples.empty()) << "QV_TEST_SOURCE_DIR names no source tree";
  int compiled = 0;
  for (const std::filesystem::path& path : samples) {
    SCOPED_TRACE(path.string());
    const std::string source = channels::testing::read_file(path.string());
    if (compile(source).status != kOk) continue;  // the corpus holds faulty programs too
    ++compiled;
    const std::string plain = channels::testing::read_file(program_path());
    ASSERT_EQ(compile_with_table(source), kOk);
    units_.close(kProgramUnit, false);
    EXPECT_EQ(channels::testing::read_file(program_path()), plain);
    const std::int32_t records = static_cast<std::int32_t>(plain.size() / kRecordLength);
    const std::vector<std::int32_t> table = lines_of(records);
    EXPECT_EQ(table_.line_of(records + 1), 0);

    const std::vector<std::string> lines = split_lines(source);
    for (std::int32_t r = 1; r <= records; ++r) {
      SCOPED_TRACE("record " + std::to_string(r));
      const std::string tag = plain.substr(static_cast<std::size_t>(r - 1) * kRecordLength, 3);
      const std::string before = r >= 2 ? plain.substr(static_cast<std::size_t>(r - 2) * kRecordLength, 3) : "";
      if (tag == "SP:" && (before == "IF:" || before == "WH:")) {
        EXPECT_EQ(table[r - 1], table[r - 2]);
        continue;
      }
      std::size_t k = 1;
      while (k < lines.size() && records_after_prefix(lines, k) < r) ++k;
      if (tag == "PE:") k = lines.size();  // written once the source has ended
      const std::int32_t line = table[r - 1];
      ASSERT_GE(line, 1);
      ASSERT_LE(static_cast<std::size_t>(line), k);
      // The lines from the statement's first to the one before its last
      // are continued (or blank); the end record belongs to the last
      // statement, after which only blank lines follow.
      for (std::size_t i = static_cast<std::size_t>(line); i < k; ++i)
        EXPECT_TRUE(continues(lines[i - 1]) || tag == "PE:") << "line " << i << ": " << lines[i - 1];
      EXPECT_NE(lines[static_cast<std::size_t>(line) - 1].find_first_not_of(" \r"), std::string::npos);
    }
  }
  EXPECT_GE(compiled, 5);
}

}  // namespace
}  // namespace qv::compiler

namespace qv::compiler {
namespace {

// The table holds only the records that reached the file: after a write
// fails, none at or after the failing one, gathered or written one by one.
TEST_F(LineTableTest, HoldsOnlyTheRecordsThatReachedTheFile) {
  const std::string source = "BEGIN\nX = 1\nY = 2\nZ = 3\nEND\n";
  struct Fault {
    const char* name;
    int succeed_first;  // writes that pass before the first that fails
    std::vector<std::int32_t> lines;
  };
  const Fault faults[] = {
      {"every write fails (a read-only file)", 0, {0, 0, 0, 0, 0, 0}},
      {"the third record's write fails", 2, {1, 2, 0, 0, 0, 0}},
  };
  for (const Fault& f : faults) {
    fs_.clear_faults();
    fs_.only_for(program_path());
    fs_.fail_writes(EFBIG, f.succeed_first);
    EXPECT_EQ(compile_with_table(source), kRecordWriteFailed) << f.name;
    EXPECT_EQ(lines_of(6), f.lines) << f.name;
  }
  fs_.clear_faults();
  EXPECT_EQ(compile_with_table(source), kOk);
  EXPECT_EQ(lines_of(6), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 5}));
}

}  // namespace
}  // namespace qv::compiler
