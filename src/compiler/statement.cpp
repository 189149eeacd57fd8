// Normalising a statement text after its lines have been joined.

#include "compiler/statement.h"

namespace qv::compiler {
namespace {

constexpr std::string_view kLowerLetters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpperLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

}  // namespace

// Looks the letter up by its place in the alphabet, so only a-z fold,
// whatever the character set around them.
char to_upper_letter(char c) {
  const std::size_t place = kLowerLetters.find(c);
  return place == std::string_view::npos ? c : kUpperLetters[place];
}

// One pass over the 400 positions with an in-quote flag.
void normalise_statement(StatementText& text) {
  StatementText out = StatementText::blank();
  bool in_quote = false;
  bool copied_something = false;
  std::size_t out_position = 1;
  auto copy = [&](char c) {
    out[out_position - 1] = c;
    ++out_position;
  };
  for (std::size_t position = 1; position <= kStatementLength; ++position) {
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
      copy(in_quote ? c : to_upper_letter(c));
      copied_something = true;
    }
  }
  text = out;
}

}  // namespace qv::compiler
