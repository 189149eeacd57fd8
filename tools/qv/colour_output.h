// Colours in the tool's messages on standard error, as compilers show
// them: the "error:", "warning:" and "note:" words in red, magenta and
// cyan, the FILE:LINE:COL place in bold, the caret in green. The colours
// are put in as the text goes out, line by line, so that every message of
// the tool gets them without knowing of them.
#pragma once

#include <string>
#include <vector>

namespace qvtool {

enum class ColourChoice { kAuto, kAlways, kNever };

// Takes the --color=WHEN (or --colour) options out of args, up to a "--";
// throws UsageError for a WHEN other than auto, always or never. The last
// one counts; kAuto when there is none.
ColourChoice take_colour_option(std::vector<std::string>& args);

// Whether messages get colours: always, never, or (auto) when standard
// error is a terminal, TERM is not "dumb" and NO_COLOR is unset or empty.
bool colours_wanted(ColourChoice choice);

// The line with its colours, or as it is when it is no message line.
std::string coloured_line(const std::string& line);

// From now on, standard error's lines get their colours.
void colour_standard_error();

}  // namespace qvtool
