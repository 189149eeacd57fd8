// What `qv check` prints about a program against what the C interface
// gives for it (qvxdgn, qvxdgi): the sample programs, the documents'
// programs, the compiler's fuzz corpus and regressions, and a few thousand
// random programs made of sound and faulty statements. The tool prints the
// library's diagnostics, so the two cannot differ.
#include <filesystem>
#include <random>
#include <sstream>

#include "doc_blocks.h"
#include "support/random_programs.h"
#include "qv.h"
#include "tool_runner.h"

namespace qvtest {
namespace {

namespace fs = std::filesystem;

// The first line of each diagnostic, as the tool prints it.
std::string head_of(const std::string& file, qv_int line, qv_int column, qv_int severity, const std::string& name,
                    const std::string& message) {
  std::string head = file;
  if (line > 0) {
    head += ":" + std::to_string(line);
    if (column > 0) head += ":" + std::to_string(column);
  }
  head += severity == QV_SEVERITY_WARNING ? ": warning: " : severity == QV_SEVERITY_NOTE ? ": note: " : ": error: ";
  head += message;
  if (!name.empty()) head += " [-W" + name + "]";
  return head;
}

std::string trimmed(const char* text, std::size_t n) {
  std::string s(text, n);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The diagnostics of compiling path through the C interface, each line as
// the tool's first line of it.
std::vector<std::string> library_heads(const std::string& path, const std::string& program_path) {
  const qv_int source = 8101, program = 8102, must_exist = 1, replace = 3, read_write = 0, keep = 1;
  qv_int status = -1, lines = 0, closed = 0, count = 0;
  qvboqu(&source, path.data(), &must_exist, &read_write, &status, path.size());
  EXPECT_EQ(status, 0) << path;
  qvboex(&program, program_path.data(), &replace, &read_write, &status, program_path.size());
  EXPECT_EQ(status, 0) << program_path;
  qvs1p1(&source, &program, &lines, &status);
  qvxdgn(&program, &count, &status);
  std::vector<std::string> heads;
  for (qv_int i = 1; i <= count; ++i) {
    qv_int line = 0, first = 0, last = 0, severity = 0;
    char name[QV_DIAGNOSTIC_NAME_LENGTH], message[QV_DIAGNOSTIC_LENGTH];
    qvxdgi(&program, &i, &line, &first, &last, &severity, name, message, &status, sizeof name, sizeof message);
    EXPECT_EQ(status, 0);
    EXPECT_LE(first, last);
    heads.push_back(head_of(path, line, first, severity, trimmed(name, sizeof name), trimmed(message, sizeof message)));
  }
  qvbsqu(&source, &keep, &closed);
  qvbsex(&program, &keep, &closed);
  return heads;
}

using DiagnosticsAgreeTest = ToolTest;

TEST_F(DiagnosticsAgreeTest, TheToolPrintsWhatTheCInterfaceGives) {
  std::vector<std::string> files;
  auto add = [&](const std::string& text) { files.push_back(write("p" + std::to_string(files.size()) + ".qv", text)); };
  const fs::path root = QV_SOURCE_DIR;
  for (const fs::path& dir : {root / "examples" / "programs", root / "fuzz" / "corpus" / "compiler",
                             root / "fuzz" / "regressions" / "compiler"})
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file() && entry.path().extension() != ".md") add(read(entry.path().string()));
  for (const auto& [path, name] : documents())
    for (const Block& b : fenced_blocks(path, name))
      if (b.info == "qv") add(b.text);
  qv::testing::RandomPrograms random(20270105);
  for (int i = 0; i < 3000; ++i) add(random.next());

  // One run of the tool over every file, in chunks that any command line holds.
  const std::size_t kChunk = 500;
  for (std::size_t from = 0; from < files.size(); from += kChunk) {
    std::vector<std::string> args = {"check"};
    std::vector<std::string> expected;
    for (std::size_t i = from; i < std::min(files.size(), from + kChunk); ++i) {
      args.push_back(files[i]);
      for (std::string& head : library_heads(files[i], path("library.qvi"))) expected.push_back(std::move(head));
    }
    const ToolResult r = qv(args);
    std::vector<std::string> printed;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);)
      if (!line.empty() && line[0] != ' ') printed.push_back(line);
    ASSERT_EQ(printed.size(), expected.size()) << "files " << from << " on";
    for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i], expected[i]);
  }
}

}  // namespace
}  // namespace qvtest
