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

}  // namespace

// Whole words of blanks are skipped from the end, then single characters.
std::size_t trimmed_size(std::string_view text) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  constexpr std::uint64_t kBlankWord = 0x0101010101010101ULL * static_cast<unsigned char>(kBlank);
  std::size_t n = text.size();
  while (n >= kWord) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + (n - kWord), kWord);
    if (word != kBlankWord) break;
    n -= kWord;
  }
  while (n > 0 && text[n - 1] == kBlank) --n;
  return n;
}

// Looks the letter up by its place in the alphabet, so only a-z fold,
// whatever the character set around them.
char to_upper_letter(char c) { return kFold.folded[static_cast<unsigned char>(c)]; }

// One pass with an in-quote flag over the positions up to the last
// non-blank one: the blanks after it are dropped outside a quote, and
// inside one they would land on positions that are blank already.
void normalise_statement(StatementText& text) {
  StatementText out = StatementText::blank();
  bool in_quote = false;
  bool copied_something = false;
  std::size_t out_position = 1;
  auto copy = [&](char c) {
    out[out_position - 1] = c;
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
      // A comment keeps its text as written, from the mark on.
      out = StatementText::from(statement_range(text, position, kStatementLength));
      break;
    } else if (c == kBlank) {
      if (in_quote) copy(c);
    } else {
      copy(in_quote ? c : kFold.folded[static_cast<unsigned char>(c)]);
      copied_something = true;
    }
  }
  text = out;
}

}  // namespace qv::compiler
