// Every program example in README.md and docs/*.md runs as shown. A block
// fenced as ```qv is a complete program; an ```output block right after it
// holds what `qv run` prints on standard output. Each runs without a
// warning and with exit status 0, so the documents cannot drift from the
// language.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "doc_blocks.h"
#include "tool_runner.h"

namespace qvtest {
namespace {

bool looks_like_a_program(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  bool begin = false, end = false;
  while (std::getline(lines, line)) {
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
    begin = begin || line == "BEGIN";
    end = end || line == "END";
  }
  return begin && end;
}

using DocsTest = ToolTest;

TEST_F(DocsTest, EveryProgramExampleRunsAndPrintsItsOutput) {
  int programs = 0;
  for (const auto& [path, name] : documents()) {
    std::vector<Block> blocks = fenced_blocks(path, name);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Block& b = blocks[i];
      const std::string where = b.file + ":" + std::to_string(b.line);
      if (b.info != "qv") {
        EXPECT_FALSE(looks_like_a_program(b.text) && b.info.empty())
            << where << ": a program example not fenced as ```qv, so no test runs it";
        EXPECT_NE(b.info, "output") << where << ": an output block follows no ```qv block";
        continue;
      }
      ++programs;
      write("example.qv", b.text);
      ToolResult r = qv({"run", "--warnings-as-errors", "example.qv"});
      EXPECT_EQ(r.exit_code, 0) << where << "\n" << r.err;
      EXPECT_EQ(r.err, "") << where;
      if (i + 1 < blocks.size() && blocks[i + 1].info == "output") {
        EXPECT_EQ(r.out, blocks[i + 1].text) << where;
        ++i;
      }
    }
  }
  EXPECT_GT(programs, 0) << "no ```qv block found under " << QV_SOURCE_DIR;
}

}  // namespace
}  // namespace qvtest
