// The statement text: one statement of the command language, its source
// lines joined, then normalised so that keywords and names can be recognised
// by plain comparison. Positions are 1-based, as everywhere in the compiler.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"

namespace qv::compiler {

// A statement spans at most five lines of 80 columns, at most 396
// characters once joined; 400 leaves room and is the width every recogniser
// works over.
inline constexpr std::size_t kStatementLength = limits::kStatementLength;
using StatementText = FixedText<kStatementLength>;

inline constexpr char kApostrophe = '\'';
inline constexpr char kHashComment = '#';
inline constexpr char kStarComment = '*';

// The character at 1-based position (1 to 400).
inline char statement_at(const StatementText& text, std::size_t position) {
  return text[position - 1];
}

// Positions first..last (1-based, inclusive) as characters, clipped to the
// statement; empty when last < first.
inline std::string_view statement_range(const StatementText& text, std::size_t first,
                                        std::size_t last) {
  if (first < 1) first = 1;
  if (last > kStatementLength) last = kStatementLength;
  if (last < first) return {};
  return text.view().substr(first - 1, last - first + 1);
}

// The length of text without its trailing blanks, found a block of
// characters at a time (a statement is mostly trailing blanks).
std::size_t trimmed_size(std::string_view text);

// The last position of the statement that is not blank, 0 when it is all
// blanks.
inline std::size_t statement_length(const StatementText& text) { return trimmed_size(text.view()); }

// True when positions first..last hold only blanks (also when the range is
// empty).
inline bool statement_blank(const StatementText& text, std::size_t first, std::size_t last) {
  return trimmed_size(statement_range(text, first, last)) == 0;
}

// The upper-case letter of a lower-case letter a-z; any other character
// unchanged.
char to_upper_letter(char c);

// Rewrites the text left-aligned: blanks outside apostrophes dropped,
// letters outside apostrophes folded to upper case, apostrophes kept; a text
// whose first copied character would be "#" or "*" becomes the rest of the
// text from there, unchanged (a comment).
void normalise_statement(StatementText& text);

// normalise_statement for a text known to hold only blanks after its first
// filled positions; returns the normalised statement's length (its
// statement_length).
std::size_t normalise_statement(StatementText& text, std::size_t filled);

}  // namespace qv::compiler
