// Normalising a statement text after its lines have been joined.

#include "compiler/statement.h"

#include <array>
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

// Blanks to compare text with, a block at a time.
constexpr std::size_t kBlankBlockLength = 32;
constexpr auto kBlankBlock = [] {
  std::array<char, kBlankBlockLength> block{};
  block.fill(kBlank);
  return block;
}();

}  // namespace

// Blocks of blanks are skipped from the end with one comparison each, then
// single characters.
std::size_t trimmed_size(std::string_view text) {
  std::size_t n = text.size();
  while (n >= kBlankBlock.size() &&
         std::memcmp(text.data() + (n - kBlankBlock.size()), kBlankBlock.data(), kBlankBlock.size()) == 0) {
    n -= kBlankBlock.size();
  }
  while (n > 0 && text[n - 1] == kBlank) --n;
  return n;
}

// Looks the letter up by its place in the alphabet, so only a-z fold,
// whatever the character set around them.
char to_upper_letter(char c) { return kFold.folded[static_cast<unsigned char>(c)]; }

// One pass with an in-quote flag over the positions up to the last
// non-blank one, in place: a character is never written further right than
// where it was read, so the positions still to be read are untouched. The
// positions after the last one written become blanks.
void normalise_statement(StatementText& text) {
  bool in_quote = false;
  bool copied_something = false;
  std::size_t out_position = 1;
  auto copy = [&](char c) {
    text[out_position - 1] = c;
    ++out_position;
  };
  const std::size_t last = statement_length(text);
  for (std::size_t position = 1; position <= last; ++position) {
    const char c = statement_at(text, position);
    if (c == kApostrophe) {
      copy(c);
      in_quote = !in_quote;
      copied_something = true;
    } else if ((c == kHashComment || c == kStarComment) && !copied_something) {
      // A comment keeps its text as written, from the mark on; only blanks
      // stood before it, so nothing was written yet.
      text = StatementText::from(statement_range(text, position, kStatementLength));
      return;
    } else if (c == kBlank) {
      if (in_quote) copy(c);
    } else {
      copy(in_quote ? c : kFold.folded[static_cast<unsigned char>(c)]);
      copied_something = true;
    }
  }
  for (std::size_t position = out_position; position <= last; ++position) text[position - 1] = kBlank;
}

}  // namespace qv::compiler
