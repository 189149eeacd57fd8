// qv vars reads a store file itself to show levels and values; what it
// lists must be what the library lists (qvxvar): the same variables in the
// same order, with the same types and dimensions.
#include <regex>

#include "qv.h"
#include "tool_runner.h"

namespace qvtest {
namespace {

struct Listed {
  std::string name;
  qv_int type = 0;
  qv_int dimension = 0;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& v) {
  return out << v.name << ":" << v.type << "(" << v.dimension << ")";
}

// The variables of qv vars --json.
std::vector<Listed> tool_listing(const std::string& json) {
  std::vector<Listed> all;
  const std::regex variable(R"re(\{"name":"([^"]*)","type":"[a-z]+","type_code":([0-9]+),"array":(true|false)(,"dimension":([0-9]+))?)re");
  for (std::sregex_iterator it(json.begin(), json.end(), variable), end; it != end; ++it)
    all.push_back({(*it)[1], std::stoi((*it)[2]), (*it)[5].matched ? std::stoi((*it)[5]) : 0});
  return all;
}

// The variables qvxvar gives for the store file, attached as an existing
// store and left unwritten.
std::vector<Listed> library_listing(const std::string& path) {
  const qv_int unit = 8201, must_exist = 1, read_only = 1, existing = 2, unwritten = 3;
  qv_int status = -1;
  qvbkos(&unit, path.data(), &must_exist, &read_only, &status, path.size());
  EXPECT_EQ(status, 0);
  qvbkis(&unit, &existing, &status);
  EXPECT_EQ(status, 0);
  std::vector<Listed> all;
  for (qv_int position = 1;; ++position) {
    char name[12];
    qv_int dimension = 0, type = 0;
    qvxvar(&unit, &position, name, &dimension, &type, &status, sizeof name);
    if (status != 0) break;
    std::string n(name, sizeof name);
    n.erase(n.find_last_not_of(' ') + 1);
    all.push_back({n, type, dimension});
  }
  EXPECT_EQ(status, QV_STATUS_NO_VARIABLE);
  qvbkss(&unit, &unwritten, &status);
  return all;
}

using VarsAgreeTest = ToolTest;

TEST_F(VarsAgreeTest, QvVarsListsWhatQvxvarLists) {
  const char* const programs[] = {
      "BEGIN\nI = 1\nR = 2.5\nD = 1D0\nC = (1,2)\nS = 'text'\nEND\n",
      "DIMI4 A(3)\nDIMR8 B(2)\nDIMCH T(4)\nBEGIN\nA(2) = 7\nX := 1\nBEGIN\nY = 2\nZ := 3\nEND\nEND\n",
      "BEGIN\nN := 0\nWHILE (N < 3) DO\nN := N + 1\nENDDO\nEND\n",
  };
  int store = 0;
  for (const char* program : programs) {
    const std::string name = "s" + std::to_string(store++) + ".qvs";
    write("p.qv", program);
    ASSERT_EQ(qv({"run", "p.qv", "--store", name}).exit_code, 0) << program;
    ASSERT_EQ(qv({"set", name, "H", "5"}).exit_code, 0);  // a variable a host adds
    const ToolResult listed = qv({"vars", "--json", name});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const std::vector<Listed> by_tool = tool_listing(listed.out);
    EXPECT_FALSE(by_tool.empty()) << listed.out;
    EXPECT_EQ(by_tool, library_listing(path(name))) << program;
  }
}

}  // namespace
}  // namespace qvtest
