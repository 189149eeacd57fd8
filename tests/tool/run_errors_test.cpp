// qv run's run-time errors: the line the failing record came from, the
// variable or element at fault, a reason for range and conversion failures,
// and the source line with a caret under the name where it stands.

#include <string>

#include "tool_runner.h"

namespace {

using qvtest::ToolResult;
using qvtest::ToolTest;

class RunErrorsTest : public ToolTest {};

struct Case {
  const char* source;
  const char* first_line;  // after "bad.qv"
  const char* caret;       // the caret line, or the source line when the error names no column
};

TEST_F(RunErrorsTest, NameTheVariableOrElementAndTheLine) {
  const Case cases[] = {
      {"BEGIN\nX = 1\n\nY = X + K\nEND\n", ":4:9: error: record 3: no variable of that name exists: K (status 1)",
       "   |         ^"},
      {"BEGIN\nBEGIN\nS = 1\nEND\nTOTAL := S\nEND\n",
       ":5:10: error: record 5: no variable of that name exists: S (status 1)", "   |          ^"},
      {"BEGIN\nDIMI4 A(10)\nX = a(12) + 1\nEND\n", ":3:5: error: record 3: index 12 outside A(10) (status 7)",
       "   |     ^"},
      {"BEGIN\nDIMI4 A(10)\n  A(12) = 1\nEND\n", ":3:3: error: record 3: index 12 outside A(10) (status 49)",
       "   |   ^"},
      {"BEGIN\nB(2) = 1\nEND\n", ":2:1: error: record 2: no array of that name exists: B (status 49)", "   | ^"},
      {"BEGIN\nS = 1\nX = S(2)\nEND\n",
       ":3:5: error: record 3: an index is given to a name that is not an array: S(2) (status 7)", "   |     ^"},
      {"BEGIN\nDIMI4 A(10)\nX = A(3)\nEND\n",
       ":3:5: error: record 3: the element has never been assigned: A(3) (status 9)", "   |     ^"},
      {"BEGIN\nDIMI4 A(3)\nIF (A = 1) THEN\nENDIF\nEND\n",
       ":3:5: error: record 3: the left side of the comparison is an array without an index: A (status 51)",
       "   |     ^"},
      {"BEGIN\nS = 'A'\nX = 2 * S\nEND\n",
       ":3:9: error: record 3: a character variable cannot be used in arithmetic: S (status 14)", "   |         ^"},
      {"BEGIN\nX = 1\nX = 'TEXT'\nEND\n",
       ":3:1: error: record 3: a text cannot be assigned to a numeric variable: X (status 27)", "   | ^"},
      // Range failures: the result that passed the limits, or the value
      // the variable's type cannot take.
      {"BEGIN\nI = 2000000000\nJ = I * 2 + 1\nEND\n",
       ":3: error: record 3: the integer result 4000000000 of 2000000000 * 2 lies beyond +-2,000,000,000 (status 18)",
       " 3 | J = I * 2 + 1"},
      // A range failure of the one operator of a statement points at it.
      {"BEGIN\nR = 1.0E38\nIF (R * 3.0 > 1.0) THEN\nENDIF\nEND\n",
       ":3:7: error: record 3: the real result 3e+38 of 1e+38 * 3 lies beyond +-1.7e38 (status 18)",
       "   |       ^"},
      {"BEGIN\nI = 1\nR = 3.0E9\nI = R\nEND\n",
       ":4:1: error: record 4: 3e+09 does not fit the integer variable I (+-2,000,000,000) (status 18)", "   | ^"},
  };
  for (const Case& c : cases) {
    write("bad.qv", c.source);
    ToolResult r = qv({"run", "bad.qv"});
    EXPECT_EQ(r.exit_code, 1) << c.source;
    const std::size_t first_end = r.err.find('\n');
    EXPECT_EQ(r.err.substr(0, first_end), std::string("bad.qv") + c.first_line) << c.source;
    const std::size_t last_start = r.err.rfind('\n', r.err.size() - 2);
    EXPECT_EQ(r.err.substr(last_start + 1), std::string(c.caret) + "\n") << c.source;
  }
}

// Every record of a statement continued over several lines, and the jump
// records of IF and WHILE, are reported at the statement's first line, the
// one the line table gives.
TEST_F(RunErrorsTest, ReportTheLineTheStatementBeginsOn) {
  write("loop.qv", "BEGIN\nI = 1\nWHILE (I < 2) DO\n  X = 1 / &\n  (I - 1)\nENDDO\nEND\n");
  ToolResult r = qv({"run", "loop.qv"});
  // A division by zero points at its "/".
  EXPECT_EQ(r.err, "loop.qv:4:9: error: record 5: division by zero (status 11)\n 4 |   X = 1 / &\n   |         ^\n");

  write("spin.qv", "BEGIN\nI = 0\nWHILE (I < 1) DO\n\nENDDO\nEND\n");
  // Records 1, 2, 3 (the condition holds, its jump is skipped), then the
  // jump back at record 5, the ENDDO's.
  r = qv({"run", "--max-steps", "3", "spin.qv"});
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "spin.qv:5: error: record 5: stopped after 3 records (--max-steps 3)");
  r = qv({"run", "--max-steps", "4", "spin.qv"});
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "spin.qv:3: error: record 3: stopped after 4 records (--max-steps 4)");
}

}  // namespace
