// Every program example in README.md and docs/*.md runs as shown. A block
// fenced as ```qv is a complete program; an ```output block right after it
// holds what `qv run` prints on standard output. Each runs without a
// warning and with exit status 0, so the documents cannot drift from the
// language.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tool_runner.h"

namespace qvtest {
namespace {

struct Block {
  std::string file;
  int line = 0;      // of the opening fence
  std::string info;  // the word after the fence: "qv", "output", "c", ...
  std::string text;
};

std::vector<Block> fenced_blocks(const std::string& path, const std::string& shown_name) {
  std::ifstream in(path);
  std::vector<Block> blocks;
  std::string line;
  std::optional<Block> open;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        blocks.push_back(*open);
        open.reset();
      } else {
        open = Block{shown_name, number, line.substr(3), ""};
      }
      continue;
    }
    if (open) open->text += line + "\n";
  }
  return blocks;
}

// The documents, by the names a reader knows them.
std::vector<std::pair<std::string, std::string>> documents() {
  const std::filesystem::path root = QV_SOURCE_DIR;
  std::vector<std::pair<std::string, std::string>> docs = {{(root / "README.md").string(), "README.md"}};
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root / "docs"))
    if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) docs.push_back({(root / "docs" / n).string(), "docs/" + n});
  return docs;
}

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
