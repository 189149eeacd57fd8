// Normalising a statement text after its lines have been joined.

#include "compiler/statement.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qv::compiler {
namespace {

constexpr std::string_view kLowerLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpperLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Every character's folded form, built from the two alphabets above so that
// only a-z fold, whatever the character set around them.
struct FoldTable {
  std::array<char, 256> folded{};
  constexpr FoldTable() {
    for (std::size_t c = 0; c < folded.size(); ++c) folded[c] = static_cast<char>(c);
    for (std::size_t place = 0; place < kLowerLetters.size(); ++place) {
      folded[static_cast<unsigned char>(kLowerLetters[place])] = kUpperLetters[place];
    }
  }
};
constexpr FoldTable kFold;

// Trailing blanks are looked at a block of this many characters at a time.
constexpr std::size_t kBlankBlockLength = 128;

// Whether the block of kBlankBlockLength characters at p is all blanks: the
// differences from a blank are gathered with no branch, which the compiler
// can do many characters a step.
bool blank_block(const char* p) {
  unsigned char differs = 0;
  for (std::size_t i = 0; i < kBlankBlockLength; ++i) {
    differs |= static_cast<unsigned char>(p[i] ^ kBlank);
  }
  return differs == 0;
}

// Eight blanks, to compare 8-byte words with.
constexpr char kBlankWord[] = "        ";

}  // namespace

// Blocks of blanks are skipped from the end with one test each, then
// 8-byte words, then at most seven single characters.
std::size_t trimmed_size(std::string_view text) {
  std::size_t n = text.size();
  while (n >= kBlankBlockLength && blank_block(text.data() + (n - kBlankBlockLength))) {
    n -= kBlankBlockLength;
  }
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  static_assert(sizeof(kBlankWord) == kWord + 1);
  while (n >= kWord && std::memcmp(text.data() + (n - kWord), kBlankWord, kWord) == 0) n -= kWord;
  while (n > 0 && text[n - 1] == kBlank) --n;
  return n;
}

// Looks the letter up by its place in the alphabet, so only a-z fold,
// whatever the character set around them.
char to_upper_letter(char c) { return kFold.folded[static_cast<unsigned char>(c)]; }

// The text is a comment when its first non-blank character is a comment
// mark (nothing was copied before it, and a blank is copied only inside a
// quote, which an apostrophe would have opened). Otherwise one pass with an
// in-quote flag over the positions up to the last non-blank one, in place:
// a character is never written further right than where it was read, so
// the positions still to be read are untouched. The positions after the
// last one written become blanks.
void normalise_statement(StatementText& text) { normalise_statement(text, kStatementLength); }

// As above, looking for the last non-blank position only up to filled.
std::size_t normalise_statement(StatementText& text, std::size_t filled) {
  const std::size_t last = trimmed_size(text.view().substr(0, std::min(filled, kStatementLength)));
  std::size_t from = 0;  // 0-based offsets into the text from here on
  while (from < last && text[from] == kBlank) ++from;
  if (from < last && (text[from] == kHashComment || text[from] == kStarComment)) {
    // A comment keeps its text as written, from the mark on.
    text = StatementText::from(statement_range(text, from + 1, kStatementLength));
    return last - from;
  }
  bool in_quote = false;
  std::size_t to = 0;
  for (; from < last; ++from) {
    const char c = text[from];
    if (c == kApostrophe) {
      in_quote = !in_quote;
      text[to++] = c;
    } else if (in_quote) {
      text[to++] = c;
    } else if (c != kBlank) {
      text[to++] = kFold.folded[static_cast<unsigned char>(c)];
    }
  }
  std::fill(text.chars.begin() + static_cast<std::ptrdiff_t>(to),
            text.chars.begin() + static_cast<std::ptrdiff_t>(last), kBlank);
  // Every character written is the fold of one read before last, and the
  // one at last - 1 is not a blank, so the last one written is not either.
  return to;
}

}  // namespace qv::compiler
