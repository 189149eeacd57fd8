#include "source_names.h"

#include <cctype>
#include <fstream>
#include <string_view>

namespace qvtool {

namespace {

// Statements that run their keyword and what follows together once blanks
// are gone: DIMI4 N(1) reads DIMI4N(1), RUN X reads RUNX.
constexpr std::string_view kRunTogether[] = {"DIMI4", "DIMR4", "DIMR8", "DIMCX", "DIMCH", "RUN"};

bool is_name_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The line as the compiler reads it: folded, without blanks, with what lies
// in apostrophes dropped.
std::string folded(const std::string& line) {
  std::string out;
  bool quoted = false;
  for (char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      out += ' ';  // a quoted text separates the words around it
      continue;
    }
    if (quoted || c == ' ' || c == '\t' || c == '\r') continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

std::set<std::string> names_in_source(const std::string& path) {
  std::set<std::string> names;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    std::string text = folded(line);
    if (!text.empty() && (text[0] == '#' || text[0] == '*')) continue;
    for (std::string_view keyword : kRunTogether)
      if (text.rfind(keyword, 0) == 0) {
        text.insert(keyword.size(), 1, ' ');
        break;
      }
    std::size_t i = 0;
    while (i < text.size()) {
      if (!is_name_character(text[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < text.size() && is_name_character(text[j])) ++j;
      names.insert(text.substr(i, j - i));
      i = j;
    }
  }
  return names;
}

}  // namespace qvtool
