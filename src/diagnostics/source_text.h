// A source program as the compiler read it, with the place in the file of
// every character it ends up looking at: lines end at LF (a CR right before
// it is dropped), only columns 1 to 80 count, a line whose last non-blank
// character is "&" continues on the next one (at most five non-blank lines a
// statement, blank lines skipped), and each statement is normalised (blanks
// outside apostrophes dropped, a-z folded). The warnings and the placing of
// a compile error both work on this, built from the very bytes the
// compiler's reading of the source unit consumed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "diagnostics/diagnostic.h"

namespace qv::diagnostics {

inline constexpr std::size_t kSourceColumns = limits::kSourceColumns;
inline constexpr int kStatementLinesMax = limits::kStatementLinesMax;

inline constexpr char kBlank = ' ';
inline constexpr char kApostrophe = '\'';
inline constexpr char kContinuationMark = '&';
// How a file saved as UTF-8 with a byte-order mark begins.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How one character of a joined statement is read.
enum class CharRole { kCode, kQuoted, kComment };

struct Statement {
  int first_line = 0;  // its first non-blank line
  int last_line = 0;   // its last non-blank line
  // The statement's columns as the compiler joins them (a continued line
  // without its "&"), each with its place and its role.
  std::string joined;
  std::vector<SourcePlace> joined_places;
  std::vector<CharRole> roles;
  // The normalised text up to its last non-blank character, and where each
  // of its characters came from. Positions past its end are blanks.
  std::string text;
  std::vector<SourcePlace> places;
  bool comment = false;
  // The place of the apostrophe left open at the statement's end, if any.
  std::optional<SourcePlace> open_quote;
  // The places of the "&" marks that continued it.
  std::vector<SourcePlace> continuations;

  // The character at a 1-based position of the normalised text; a blank
  // past its end.
  char at(std::size_t position) const {
    return position >= 1 && position <= text.size() ? text[position - 1] : kBlank;
  }
  // The place of a 1-based position; past the end, the place after the
  // last character.
  SourcePlace place(std::size_t position) const;
  // The text of positions first to last (1-based, clipped to the text).
  std::string range(std::size_t first, std::size_t last) const;
};

// How reading the statements ended.
enum class ReadEnd {
  kComplete,        // at the end of the file, between statements
  kTooManyLines,    // a statement spans more than five non-blank lines
  kUnfinished,      // the file ends inside a continued statement
};

class ProgramSource {
 public:
  explicit ProgramSource(std::string bytes);

  const std::string& bytes() const { return bytes_; }
  // The file's lines as the compiler splits them: at LF, a CR right before
  // it dropped, every column kept (also past 80).
  const std::vector<std::string>& lines() const { return lines_; }
  // Line n (1-based) as the compiler saw it, without its line end; empty
  // when there is no such line.
  std::string_view line(int n) const;
  // Every statement read whole, in order.
  const std::vector<Statement>& statements() const { return statements_; }
  ReadEnd end() const { return end_; }
  // The place where reading stopped for kTooManyLines (the first line of
  // the statement) and kUnfinished (the last "&").
  SourcePlace end_place() const { return end_place_; }

 private:
  std::string bytes_;
  std::vector<std::string> lines_;
  std::vector<Statement> statements_;
  ReadEnd end_ = ReadEnd::kComplete;
  SourcePlace end_place_;
};

}  // namespace qv::diagnostics
