/*
 * Checks find_character against a table: positions count from 1, 0 stands for no match or an empty
 * text, and backwards picks the last match, so "A;B;C" gives 2 forwards and 4 backwards.
 */
#include <gtest/gtest.h>

#include "channels/unit_table.h"

namespace qv::channels {
namespace {

TEST(FindCharacter, FindsFirstOrLastOneBasedAndZeroWhenAbsent) {
  struct Case {
    std::string_view text;
    char c;
    bool backwards;
    std::int32_t position;
  };
  const Case cases[] = {
      {"A;B;C", ';', false, 2}, {"A;B;C", ';', true, 4}, {";", ';', false, 1},
      {";", ';', true, 1},      {"ABC", ';', false, 0},  {"ABC", ';', true, 0},
      {"", ';', false, 0},      {"", ';', true, 0},      {"AB;", ';', true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_character(c.text, c.c, c.backwards), c.position);
  }
}

}  // namespace
}  // namespace qv::channels
