#include "repl_entries.h"

#include <algorithm>
#include <cctype>

namespace qvtool {

namespace {

// The line as the compiler recognises statements: upper case, blanks gone.
std::string folded(const std::string& line) {
  std::string word;
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r') word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Whether the folded line is a statement other than an assignment.
bool other_statement(const std::string& word) {
  return word.empty() || word[0] == '#' || word[0] == '*' || starts_with(word, "IF") || starts_with(word, "WHILE") ||
         starts_with(word, "RUN") || starts_with(word, "DIM") || word == "BEGIN" || word == "END" ||
         word == "ENDIF" || word == "ENDDO";
}

// The 0-based place of the assignment's '=' (outside apostrophes), or npos
// when the line has none or has := already.
std::size_t assignment_place(const std::string& line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') quoted = !quoted;
    if (quoted || line[i] != '=') continue;
    std::size_t before = i;
    while (before > 0 && (line[before - 1] == ' ' || line[before - 1] == '\t')) --before;
    if (before > 0 && line[before - 1] == ':') return std::string::npos;
    return i;
  }
  return std::string::npos;
}

}  // namespace

EntryProgram entry_program(const std::vector<std::string>& lines) {
  EntryProgram program;
  program.inserted.assign(lines.size(), 0);
  const std::string first = lines.empty() ? std::string() : folded(lines.front());
  // A declaration alone: before an empty block, where it lives on.
  if (lines.size() == 1 && starts_with(first, "DIM")) {
    program.text = lines.front() + "\nBEGIN\nEND\n";
    return program;
  }
  program.text = "BEGIN\n";
  program.first_line = 2;
  int blocks = 0;  // the BEGIN blocks of the entry open at this line
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    const std::string word = folded(line);
    if (word == "END" && blocks > 0) --blocks;
    if (blocks == 0 && !other_statement(word)) {
      const std::size_t at = assignment_place(line);
      if (at != std::string::npos) {
        line.insert(at, 1, ':');
        program.inserted[i] = static_cast<int>(at) + 1;
      }
    }
    if (word == "BEGIN") ++blocks;
    program.text += line + "\n";
  }
  program.text += "END\n";
  return program;
}

int entry_line_of(const EntryProgram& program, std::size_t entry_lines, int program_line) {
  if (entry_lines == 0) return 0;
  const int line = program_line - program.first_line;
  return std::clamp(line, 0, static_cast<int>(entry_lines) - 1);
}

int typed_column(const EntryProgram& program, int entry_line, int column) {
  if (entry_line < 0 || static_cast<std::size_t>(entry_line) >= program.inserted.size()) return column;
  const int inserted = program.inserted[static_cast<std::size_t>(entry_line)];
  return inserted > 0 && column > inserted ? column - 1 : column;
}

}  // namespace qvtool
