/*
 * Finds the closest entry of a word list for something mistyped and wraps it in a phrase for the
 * end of a message. Both phrase makers rely on nearest_word, which scores candidates by a
 * case-blind edit distance; name_hint tries an exact upper-case match first. With nothing near,
 * the result is empty, so it can be appended untested.
 */
#include "suggestions.h"

#include <algorithm>
#include <cctype>

namespace qvtool {

namespace {

// The cast comes first because toupper is undefined for the negative values a signed char of 0x80
// or more would pass.
char folded(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The edit distance of a and b, letters compared without case; a swap of
// two neighbours counts as one edit.
std::size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; row and column
  // 0 stand for the empty prefix.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // "pritn" against "print" costs 1 here; as two substitutions it would cost 2.
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string upper(std::string_view text) {
  std::string out;
  for (char c : text) out += folded(c);
  return out;
}

}  // namespace

std::string nearest_word(std::string_view word, const std::vector<std::string>& known) {
  // Near enough: one edit in a short word, two in a longer one, and never
  // most of the word.
  const std::size_t allowed = word.size() <= 4 ? 1 : 2;
  std::string best;
  std::size_t best_distance = allowed + 1;
  for (const std::string& candidate : known) {
    const std::size_t d = distance(word, candidate);
    // The strict comparison keeps the earliest of equally near candidates. The second test refuses
    // "k" for "x": one edit, but it replaces the whole candidate.
    if (d < best_distance && d < candidate.size()) {
      best = candidate;
      best_distance = d;
    }
  }
  return best;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string>& known) {
  const std::string nearest = nearest_word(word, known);
  return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

std::string name_hint(std::string_view name, const std::vector<std::string>& names) {
  const std::string folded_name = upper(name);
  if (folded_name != name && std::find(names.begin(), names.end(), folded_name) != names.end())
    return " (the program's names are upper case: " + folded_name + ")";
  const std::string nearest = nearest_word(name, names);
  return nearest.empty() ? std::string() : " (did you mean " + nearest + "?)";
}

}  // namespace qvtool
