// The lexical classes of a source text: for every byte, what the compiler
// takes it for. Lines are joined into statements as the compiler reads them
// (80 columns, "&" continuation, blank lines skipped), blanks and case are
// dropped outside apostrophes, and the normalised statement is cut into
// keywords, names, numbers, operators, character literals and comments by
// the rules the recognisers apply. Editors and formatters use it so that
// they never hold a second copy of those rules.
#pragma once

#include <span>
#include <string_view>

namespace qv::compiler {

// One class letter per byte of the text. An upper-case letter begins a
// token, the same letter in lower case continues it (across blanks, the
// "&" of a continued line and line ends, which have classes of their own).
namespace lexical {
inline constexpr char kBlank = ' ';        // a blank the compiler drops, a line end, a CR before LF
inline constexpr char kKeyword = 'K';      // BEGIN, END, IF, THEN, ENDIF, WHILE, DO, ENDDO, RUN, DIMI4 ...
inline constexpr char kName = 'N';         // a letter, then letters, digits or "_"
inline constexpr char kNumber = 'D';       // digits, a "." with digits, an exponent E or D with digits
inline constexpr char kOperator = 'O';     // + - * / = := <> < <= > >=
inline constexpr char kPunctuation = 'P';  // ( ) , (each a token of its own)
inline constexpr char kText = 'S';         // a character literal, apostrophes included (blanks in it too)
inline constexpr char kComment = 'C';      // a comment, from its mark to the end of its statement
inline constexpr char kCommand = 'T';      // a RUN command's text outside apostrophes
inline constexpr char kContinuation = '&'; // the "&" that continues a line
inline constexpr char kOther = 'X';        // any other byte (a tab, a byte above 127, "!"), each a token
inline constexpr char kIgnored = 'I';      // past column 80: the compiler never reads it
}  // namespace lexical

// Writes the class of text[i] to classes[i] for every i below both sizes;
// positions of classes past the text become blanks.
void classify_source(std::string_view text, std::span<char> classes);

}  // namespace qv::compiler
