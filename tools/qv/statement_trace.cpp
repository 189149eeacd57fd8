/*
 * Traces a run by comparing values on either side of a record. The constructor loads the source
 * lines; before() maps a record to its line and stores the current value of each name found there,
 * and after() reads those names again and prints the differences. The two must be called in pairs,
 * before() first, because after() relies on the line, the skip flag and the values that before()
 * left.
 */
#include "statement_trace.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>

#include "live_values.h"

namespace qvtool {

namespace {

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool name_part(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // The source is read in binary, so a CRLF line still carries its carriage return here.
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> names_on_line(const std::string& line) {
  std::vector<std::string> names;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '\'') quoted = !quoted;
    // A letter right after a digit or underscore starts no name, so the E in 1E5 is passed over.
    if (quoted || !name_start(c) || (i > 0 && name_part(line[i - 1]))) {
      ++i;
      continue;
    }
    std::string name;
    while (i < line.size() && name_part(line[i]))
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    // An element written with its index: NAME(digits).
    if (i < line.size() && line[i] == '(') {
      std::size_t close = i + 1;
      while (close < line.size() && std::isdigit(static_cast<unsigned char>(line[close]))) ++close;
      // Only a plain number in parentheses joins the name: A(3) stays one entry, while A(I) gives
      // A and then I.
      if (close > i + 1 && close < line.size() && line[close] == ')') {
        name += line.substr(i, close - i + 1);
        i = close + 1;
      }
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

StatementTrace::StatementTrace(std::string shown, const std::string& source_path, std::vector<qv_int> record_lines)
    : shown_(std::move(shown)), record_lines_(std::move(record_lines)) {
  std::ifstream source(source_path, std::ios::binary);
  for (std::string line; std::getline(source, line);) lines_.push_back(line);
}

void StatementTrace::before(const qv::Store& store, std::int32_t record) {
  const int line = record >= 1 && static_cast<std::size_t>(record) <= record_lines_.size()
                       ? record_lines_[static_cast<std::size_t>(record) - 1]
                       : 0;
  // The next record on the same line continues the statement. A jump back to the same record is
  // not last_record_ + 1, so each pass of a one-line loop is traced anew.
  skip_ = line == last_line_ && record == last_record_ + 1;
  last_record_ = record;
  if (skip_) return;
  last_line_ = line;
  before_.clear();
  if (line < 1 || static_cast<std::size_t>(line) > lines_.size()) return;
  const std::string& text = lines_[static_cast<std::size_t>(line) - 1];
  std::vector<std::string> names = names_on_line(text);
  // A declaration's first name is the array it declares, with its
  // dimension: the whole array is shown.
  const std::string head = names.empty() ? std::string() : names.front();
  // DIMI4 N(10) yields DIMI4 and N(10); dropping the keyword and the dimension leaves N, not its
  // tenth element.
  if (head.rfind("DIM", 0) == 0 && names.size() > 1) {
    names.erase(names.begin());
    names.front() = names.front().substr(0, names.front().find('('));
  }
  for (const std::string& name : names) before_.emplace_back(name, live_value(store, name));
}

void StatementTrace::after(const qv::Store& store, std::int32_t, bool executed) {
  if (skip_ || last_line_ < 1 || static_cast<std::size_t>(last_line_) > lines_.size()) return;
  std::string text = shown_ + ":" + std::to_string(last_line_) + ": " +
                     trimmed(lines_[static_cast<std::size_t>(last_line_) - 1]);
  std::string values;
  for (const auto& [name, was] : before_) {
    // A failed record reuses the old value, so no change is shown for it.
    const std::optional<std::string> now = executed ? live_value(store, name) : was;
    if (!was && !now) continue;  // a word of the statement, or a name that is not there
    if (!values.empty()) values += ", ";
    values += name + ": ";
    // Equal means both hold a value, as the case where both are empty was skipped above.
    if (was == now) values += *now;
    else values += (was ? *was : std::string("(none)")) + " -> " + (now ? *now : std::string("(released)"));
  }
  if (!values.empty()) text += "   [" + values + "]";
  // One write per line: standard error is unbuffered.
  std::cerr << text + "\n";
}

}  // namespace qvtool
