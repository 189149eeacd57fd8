// The canonical layout of a source program (qv fmt, and the language
// server's formatting): keywords in upper case, the bodies of IF, WHILE and
// nested BEGIN blocks indented by two blanks, one blank around binary
// operators, comments, character literals and commands as written, every
// line kept where it is. Only what the compiler drops is changed (blanks
// and the case of keywords outside apostrophes), which the library's
// lexical classes (qvxlex) tell, so the compiled program stays the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvtool {

// The layout of one source text. A line past column 80 and a line whose
// layout would pass it stay as they are; each line keeps its line end.
std::string format_source(std::string_view text);

// The lexical class of every byte of text (qvxlex).
std::string lexical_classes(std::string_view text);

// The lines of a text without their line ends (LF, or CR LF).
std::vector<std::string_view> source_lines(std::string_view text);

}  // namespace qvtool
