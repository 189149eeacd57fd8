// Splitting a source into lines and statements the way the compiler reads
// it.

#include "diagnostics/source_text.h"

#include <algorithm>

namespace qv::diagnostics {

namespace {

// Cuts the bytes into lines, joins continued lines into a statement and normalises it, all in the
// ProgramSource constructor. Beside each kept character goes its place in the file, so a position
// in the normalised text leads back to a line and column. Reading stops for good at a statement
// with too many lines; those before it stay usable.
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kHashComment = '#';
constexpr char kStarComment = '*';

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Columns up to the last non-blank one among the first 80.
std::size_t last_column(std::string_view line) {
  std::size_t n = std::min(line.size(), kSourceColumns);
  while (n > 0 && line[n - 1] == kBlank) --n;
  return n;
}

// Normalises the joined text of s into s.text, as the compiler does.
void normalise(Statement& s) {
  const std::string& in = s.joined;
  s.roles.assign(in.size(), CharRole::kCode);
  std::size_t from = 0;
  while (from < in.size() && in[from] == kBlank) ++from;
  // A comment keeps its blanks and case, and its apostrophes open no quote.
  if (from < in.size() && (in[from] == kHashComment || in[from] == kStarComment)) {
    s.comment = true;
    for (std::size_t i = from; i < in.size(); ++i) {
      s.roles[i] = CharRole::kComment;
      s.text += in[i];
      s.places.push_back(s.joined_places[i]);
    }
    return;
  }
  bool in_quote = false;
  for (std::size_t i = from; i < in.size(); ++i) {
    const char c = in[i];
    if (c == kApostrophe) {
      in_quote = !in_quote;
      // Each opening apostrophe overwrites the place, so at the end it names the last one opened;
      // the reset below clears it if that one was closed.
      if (in_quote) s.open_quote = s.joined_places[i];
    } else if (in_quote) {
      s.roles[i] = CharRole::kQuoted;
    } else if (c == kBlank) {
      continue;
    }
    s.text += c == kApostrophe || in_quote ? c : fold(c);
    s.places.push_back(s.joined_places[i]);
  }
  if (!in_quote) s.open_quote.reset();
  while (!s.text.empty() && s.text.back() == kBlank) {
    s.text.pop_back();
    s.places.pop_back();
  }
}

}  // namespace

SourcePlace Statement::place(std::size_t position) const {
  // Position 0 is treated like one past the end.
  if (position >= 1 && position <= places.size()) return places[position - 1];
  if (places.empty()) return {first_line, 1};
  SourcePlace after = places.back();
  ++after.column;
  return after;
}

std::string Statement::range(std::size_t first, std::size_t last) const {
  if (first < 1 || first > text.size() || last < first) return {};
  return text.substr(first - 1, std::min(last, text.size()) - first + 1);
}

ProgramSource::ProgramSource(std::string bytes) : bytes_(std::move(bytes)) {
  for (std::size_t start = 0; start < bytes_.size();) {
    std::size_t lf = bytes_.find(kLineFeed, start);
    std::size_t end = lf == std::string::npos ? bytes_.size() : lf;
    std::string line = bytes_.substr(start, end - start);
    // A CR that ends the file without an LF stays in the line.
    if (lf != std::string::npos && !line.empty() && line.back() == kCarriageReturn) line.pop_back();
    lines_.push_back(std::move(line));
    start = lf == std::string::npos ? bytes_.size() : lf + 1;
  }

  Statement s;
  int taken = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    const int number = static_cast<int>(i) + 1;
    const std::size_t last = last_column(line);
    if (last == 0) continue;
    // Tested only when one more non-blank line turns up; blank lines never count towards the
    // limit.
    if (taken == kStatementLinesMax) {
      end_ = ReadEnd::kTooManyLines;
      end_place_ = {s.first_line, 1};
      return;
    }
    if (taken++ == 0) s.first_line = number;
    s.last_line = number;
    const bool continued = line[last - 1] == kContinuationMark;
    const std::size_t columns = continued ? last - 1 : last;
    for (std::size_t c = 0; c < columns; ++c) {
      s.joined += line[c];
      s.joined_places.push_back({number, static_cast<int>(c) + 1});
    }
    if (continued) {
      s.continuations.push_back({number, static_cast<int>(last)});
      continue;
    }
    normalise(s);
    statements_.push_back(std::move(s));
    // The move leaves s in an unspecified state, so it needs a fresh value before the next
    // statement.
    s = Statement();
    taken = 0;
  }
  if (taken > 0) {
    // A file that ends right after the last permitted line, itself continued, counts as too many
    // lines, not as unfinished.
    end_ = taken == kStatementLinesMax ? ReadEnd::kTooManyLines : ReadEnd::kUnfinished;
    end_place_ = taken == kStatementLinesMax ? SourcePlace{s.first_line, 1} : s.continuations.back();
  }
}

std::string_view ProgramSource::line(int n) const {
  if (n < 1 || n > static_cast<int>(lines_.size())) return {};
  return lines_[static_cast<std::size_t>(n) - 1];
}

}  // namespace qv::diagnostics
