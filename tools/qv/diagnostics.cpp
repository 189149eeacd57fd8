#include "diagnostics.h"

#include <fstream>

namespace qvtool {

namespace {

std::string_view severity_word(Severity s) {
  switch (s) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: return "note";
  }
  return "error";
}

// A byte that continues a UTF-8 character: the terminal shows the whole
// character in one column, so the caret line gives it no blank of its own.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void print_diagnostic(std::ostream& out, const Diagnostic& d, std::string_view source_line) {
  std::string head = d.file;
  if (d.line > 0) {
    head.append(":").append(std::to_string(d.line));
    if (d.column > 0) head.append(":").append(std::to_string(d.column));
  }
  head += ": ";
  head += severity_word(d.severity);
  head += ": ";
  head += d.text;
  if (!d.option.empty()) head += " [-W" + d.option + "]";
  head += "\n";
  if (d.line > 0 && !source_line.empty()) {
    const std::string number = std::to_string(d.line);
    head += " " + number + " | ";
    head += source_line;
    head += "\n";
    // The caret line only where a column is told.
    if (d.column > 0) {
      head.append(" ").append(number.size(), ' ').append(" | ");
      for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(d.column); ++i) {
        const char c = i < source_line.size() ? source_line[i] : ' ';
        if (is_utf8_continuation(c) && i > 0) continue;  // one column per character
        head += c == '\t' ? '\t' : ' ';
      }
      head += "^\n";
    }
  }
  // One write: standard error is unbuffered.
  out << head;
}

std::string read_source_line(const std::string& path, int line) {
  if (line <= 0) return {};
  std::ifstream file(path, std::ios::binary);
  std::string text;
  for (int i = 1; std::getline(file, text); ++i) {
    if (i == line) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      return text;
    }
  }
  return {};
}

}  // namespace qvtool
