// Finding a character in a text, forwards or backwards.

#include "channels/unit_table.h"

namespace qv::channels {

// 1-based position of the first (or last) c in text; 0 when there is none
// or the text is too long for a 32-bit position to name the match.
std::int32_t find_character(std::string_view text, char c, bool backwards) {
  const std::size_t at = backwards ? text.rfind(c) : text.find(c);
  if (at == std::string_view::npos || at >= std::size_t{INT32_MAX}) return 0;
  return static_cast<std::int32_t>(at + 1);
}

}  // namespace qv::channels
