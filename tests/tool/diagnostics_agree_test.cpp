// What `qv check` prints about a program against what the C interface
// gives for it (qvxdgn, qvxdgi): the sample programs, the documents'
// programs, the compiler's fuzz corpus and regressions, and a few thousand
// random programs made of sound and faulty statements. The tool prints the
// library's diagnostics, so the two cannot differ.
#include <filesystem>
#include <cstring>
#include <random>
#include <sstream>

#include "doc_blocks.h"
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

// Random programs: statements sound and faulty, in blocks that mostly
// close, with the blanks, tabs, cases, continuations and odd bytes that
// the warnings are about.
class Programs {
 public:
  explicit Programs(unsigned seed) : rng_(seed) {}

  std::string next() {
    std::string text;
    const int statements = 1 + below(12);
    int open = 0;
    if (chance(90)) text += "BEGIN\n", ++open;
    for (int i = 0; i < statements; ++i) {
      const int r = below(100);
      if (r < 10 && open < 5) {
        text += pick({"IF (", "if (", "WHILE (", "IF(", "WHILE  ("}) + condition() +
                pick({") THEN", ")THEN", ") DO", ") then", ")", ") THEN X"}) + "\n";
        ++open;
      } else if (r < 18 && open > 0) {
        text += pick({"ENDIF", "ENDDO", "END", "endif", "ELSE"}) + "\n";
        --open;
      } else if (r < 24) {
        text += pick({"DIMI4 A(3)", "DIMR8 B(0)", "DIMCH C(-3)", "DIMI4 VERYLONGNAME12(2)", "DIMR4 D(2) X",
                      "dimcx e(4)"}) + "\n";
      } else if (r < 30) {
        text += pick({"RUN 'ls -l'", "RUN ls -l", "RUNX = 1", "RUN", "RUN 'open"}) + "\n";
      } else if (r < 36) {
        text += pick({"# a comment", "* a star comment &", "  # indented", "#\ttab"}) + "\n";
      } else if (r < 40) {
        text += pick({"X = 1 &", "Y = A + &", "&"}) + "\n" + pick({"  + 2", "B", "", "& &"}) + "\n";
      } else {
        text += target() + pick({" = ", " := ", "=", " =", " : = "}) + expression(2) + "\n";
      }
      if (chance(3)) text += std::string(1 + below(3), '\n');
    }
    while (open > 0 && chance(90)) text += "END\n", --open;
    if (chance(5)) text += std::string(90, 'Y') + "\n";
    if (chance(3)) text.insert(0, "\xEF\xBB\xBF");
    if (chance(3)) text += "\r";
    if (chance(5)) text[below(static_cast<int>(text.size()))] = pick_char("\t\r\x1a\xc2\xa0'&(");
    return text;
  }

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  std::string pick(std::initializer_list<const char*> options) {
    return *(options.begin() + below(static_cast<int>(options.size())));
  }
  char pick_char(const char* options) { return options[below(static_cast<int>(std::strlen(options)))]; }

  std::string target() {
    return pick({"X", "Y", "COUNT", "A(1)", "a(2)", "VERYLONGNAME123", "X Y", "3", "A(I)", "AND", "B_2"});
  }
  std::string operand() {
    return pick({"X", "1", "2.5", "1E-50", "1D-400", "1 000", "(1,2)", "'text'", "A(2)", "-3", "Q", "1.",
                 ".5", "99999999999", "3.5E40", "NOT", "X Y", "2*(-5)", "1\t"});
  }
  std::string expression(int depth) {
    if (depth == 0 || chance(40)) return operand();
    return expression(depth - 1) + pick({" + ", "-", " * ", "/", " ** ", " & "}) + expression(depth - 1) +
           (chance(5) ? pick({")", "Z", "!"}) : "");
  }
  std::string condition() {
    return expression(1) + pick({" = ", " <> ", " != ", " < ", " >= ", " == ", " AND ", " OR "}) + expression(1) +
           (chance(10) ? pick({" AND B = 1", " OR X < 2", "THEN"}) : "");
  }

  std::mt19937 rng_;
};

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
  Programs random(20270105);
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
