// "Did you mean" for what the user typed: the nearest of the known words
// by edit distance (a letter added, dropped, changed or two swapped), and
// the upper-case hint for names the compiler folded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvtool {

// The known word nearest to word, or "" when none is near enough to be
// what was meant.
std::string nearest_word(std::string_view word, const std::vector<std::string>& known);

template <typename Words>
std::vector<std::string> word_list(const Words& words) {
  return std::vector<std::string>(std::begin(words), std::end(words));
}

// "; did you mean 'WORD'?" for the nearest known word, or "".
std::string did_you_mean(std::string_view word, const std::vector<std::string>& known);
template <typename Words>
std::string did_you_mean(std::string_view word, const Words& known) {
  return did_you_mean(word, word_list(known));
}

// For a variable name not found among names: " (the program's names are
// upper case: I)" when its upper-case form is one of them, " (did you mean
// K?)" for a near one, else "".
std::string name_hint(std::string_view name, const std::vector<std::string>& names);

}  // namespace qvtool
