// qvxvar while a program runs: the store's global variables, then those of
// the blocks open at the moment, each gone when its block ends.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host_session.h"

namespace qv::exports::testing {
namespace {

// The names qvxvar lists on the unit, in order, up to its 172.
std::vector<std::string> listed_names(qv_int unit) {
  std::vector<std::string> names;
  for (qv_int position = 1;; ++position) {
    char name[12];
    qv_int dimension = -1, type = -1, status = -1;
    qvxvar(&unit, &position, name, &dimension, &type, &status, sizeof name);
    if (status == QV_STATUS_NO_VARIABLE) return names;
    EXPECT_EQ(status, 0);
    if (status != 0) return names;
    std::string text(name, sizeof name);
    names.push_back(text.substr(0, text.find(' ')));
  }
}

TEST(ListVariables, GivesTheGlobalsThenTheOpenBlocksVariables) {
  HostSession session(930, "DIMI4 G(2)\nBEGIN\nA = 1\nBEGIN\nB = 2\nRUN INNER\nEND\nRUN OUTER\nEND\n");
  const qv_int store_unit = 932;
  qv_int counter = 0;
  std::string command;
  ASSERT_EQ(session.step(counter, command), 0);
  ASSERT_EQ(command, "INNER");
  EXPECT_EQ(listed_names(store_unit), (std::vector<std::string>{"G", "A", "B"}));
  ASSERT_EQ(session.set("H", 5), 0);  // the host's variable joins the inner block
  EXPECT_EQ(listed_names(store_unit), (std::vector<std::string>{"G", "A", "B", "H"}));
  ASSERT_EQ(session.step(counter, command), 0);
  ASSERT_EQ(command, "OUTER");
  EXPECT_EQ(listed_names(store_unit), (std::vector<std::string>{"G", "A"}));
  ASSERT_EQ(session.step(counter, command), 0);
  ASSERT_EQ(command, "");
  EXPECT_EQ(listed_names(store_unit), (std::vector<std::string>{"G"}));
}

// qvxlvl at a position: the level and the status.
std::pair<qv_int, qv_int> level_at(qv_int unit, qv_int position) {
  qv_int level = -1, status = -1;
  qvxlvl(&unit, &position, &level, &status);
  return {level, status};
}

TEST(ListVariables, GivesTheStoresAndEachVariablesBlockLevel) {
  HostSession session(940, "DIMI4 G(2)\nBEGIN\nA = 1\nBEGIN\nB = 2\nRUN INNER\nEND\nEND\n");
  const qv_int store_unit = 942;
  qv_int counter = 0;
  std::string command;
  ASSERT_EQ(session.step(counter, command), 0);
  ASSERT_EQ(command, "INNER");
  const struct {
    qv_int position, level, status;
  } cases[] = {
      {0, 2, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, QV_STATUS_NO_VARIABLE}, {-1, 0, QV_STATUS_NO_VARIABLE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(level_at(store_unit, c.position), std::make_pair(c.level, c.status)) << "position " << c.position;
  }
  qv_int level = -1, status = -1, unattached = 949, zero = 0;
  qvxlvl(&unattached, &zero, &level, &status);
  EXPECT_EQ(status, QV_STATUS_NOT_ATTACHED);
  EXPECT_EQ(level, -1);
}

}  // namespace
}  // namespace qv::exports::testing
