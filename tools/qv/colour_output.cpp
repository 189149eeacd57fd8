/*
 * Puts a stream buffer in front of standard error's own, which gathers characters up to a newline,
 * has coloured_line add the escape sequences and passes the result on. The choice comes from the
 * arguments first and, when left at auto, from the environment and the terminal. Nothing is
 * coloured until colour_standard_error has swapped the buffers.
 */
#include "colour_output.h"

#include <cstdlib>
#include <iostream>
#include <streambuf>

#include "cli.h"
#include "terminal.h"

namespace qvtool {

namespace {

constexpr const char* kBold = "\x1b[1m";
constexpr const char* kReset = "\x1b[0m";
constexpr const char* kGreen = "\x1b[1;32m";

struct Word {
  const char* text;   // ": error: "
  const char* colour;
};
// Tried in this order, and the first match decides the colour. coloured_line counts on each text
// beginning with ": " and ending with one space.
constexpr Word kWords[] = {
    {": error: ", "\x1b[1;31m"}, {": warning: ", "\x1b[1;35m"}, {": note: ", "\x1b[1;36m"}};

// A stream buffer that passes lines on to another with their colours.
class ColouringBuffer : public std::streambuf {
 public:
  explicit ColouringBuffer(std::streambuf* out) : out_(out) {}

 protected:
  // No put area is set up, so each character written singly arrives here; eof asks only for a
  // flush.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    line_ += traits_type::to_char_type(c);
    if (line_.back() == '\n') flush_line();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) {
      line_ += s[i];
      if (s[i] == '\n') flush_line();
    }
    return n;
  }
  int sync() override {
    // A part without its newline goes out as a line of its own, matched only by what it holds so
    // far.
    if (!line_.empty()) flush_line();
    return out_->pubsync();
  }

 private:
  void flush_line() {
    const std::string text = coloured_line(line_);
    out_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    line_.clear();
  }
  std::streambuf* out_;
  std::string line_;
};

}  // namespace

ColourChoice take_colour_option(std::vector<std::string>& args) {
  ColourChoice choice = ColourChoice::kAuto;
  std::vector<std::string> rest;
  bool ended = false;
  for (const std::string& arg : args) {
    // Set before the test below, so "--" itself stays in args with all that follows it.
    ended = ended || arg == "--";
    const bool colour = !ended && (arg.rfind("--color", 0) == 0 || arg.rfind("--colour", 0) == 0);
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    // The prefix test also lets through names such as "--colorful"; they stay in args for the
    // later parsing.
    if (!colour || (name != "--color" && name != "--colour")) {
      rest.push_back(arg);
      continue;
    }
    // A bare "--color" means always and does not take the next argument as its value.
    const std::string when = eq == std::string::npos ? "always" : arg.substr(eq + 1);
    if (when == "auto") choice = ColourChoice::kAuto;
    else if (when == "always") choice = ColourChoice::kAlways;
    else if (when == "never") choice = ColourChoice::kNever;
    else throw UsageError(name + " takes auto, always or never, not '" + when + "'");
  }
  args = rest;
  return choice;
}

bool colours_wanted(ColourChoice choice) {
  if (choice != ColourChoice::kAuto) return choice == ColourChoice::kAlways;
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string(term) == "dumb") return false;
  return error_is_terminal();
}

std::string coloured_line(const std::string& line) {
  // A caret line: " NN | ....^"
  if (const std::size_t bar = line.find(" | "); bar != std::string::npos && line.find_first_not_of(' ') == bar + 1) {
    // Only blanks stand before the bar here. In "   |   ^" bar is 2 and the caret, at 7, is the
    // first thing after it, so it turns green.
    const std::size_t caret = line.find('^', bar);
    if (caret != std::string::npos && line.find_first_not_of(" \t\n", bar + 3) == caret)
      return line.substr(0, caret) + kGreen + "^" + kReset + line.substr(caret + 1);
    return line;
  }
  for (const Word& w : kWords) {
    const std::size_t at = line.find(w.text);
    // A message needs a place before the word, and an indented line is not taken for one.
    if (at == std::string::npos || at == 0 || line[0] == ' ') continue;
    const std::size_t word_end = at + std::char_traits<char>::length(w.text);
    // For "f:3:1: error: bad", at is 5 and word_end 14: "f:3:1:" goes bold and the 6 characters
    // "error:" get the colour.
    std::string out = std::string(kBold) + line.substr(0, at + 1) + kReset + " " + w.colour +
                      line.substr(at + 2, word_end - at - 3) + kReset + " ";
    std::string rest = line.substr(word_end);
    // The warning's name in brackets at the end.
    if (const std::size_t open = rest.rfind(" [-W"); open != std::string::npos && rest.find(']', open) != std::string::npos) {
      // In " [-Wtabs]" close is open + 8, so the 6 characters "-Wtabs" are coloured and the
      // brackets stay plain.
      const std::size_t close = rest.find(']', open);
      rest = rest.substr(0, open + 1) + "[" + w.colour + rest.substr(open + 2, close - open - 2) + kReset + "]" +
             rest.substr(close + 1);
    }
    return out + rest;
  }
  return line;
}

void colour_standard_error() {
  // Static, as std::cerr goes on using it after the return. A second call reuses it, so the buffer
  // never comes to write into itself.
  static ColouringBuffer buffer(std::cerr.rdbuf());
  std::cerr.rdbuf(&buffer);
}

}  // namespace qvtool
