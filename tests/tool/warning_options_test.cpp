// The warning controls -Wname, -Wno-name, -Werror, -Werror=name, -Wall and
// -w on the commands that compile.
#include <string>
#include <vector>

#include "tool_runner.h"

namespace qvtest {
namespace {

using WarningOptionsTest = ToolTest;

// A program with two warnings, [-Wcondition-operator] on line 3 and
// [-Wblank-in-number] on line 4, that compiles and runs.
constexpr const char* kTwoWarnings =
    "BEGIN\n"
    "I = 0\n"
    "IF (I != 1) THEN\n"
    "X = 1 0\n"
    "ENDIF\n"
    "END\n";

struct Case {
  std::vector<std::string> options;
  bool condition_shown;
  bool number_shown;
  int exit_code;          // of qv run
  const char* error_tag;  // a warning shown as an error, or ""
};

TEST_F(WarningOptionsTest, EachWarningIsTurnedOnOffOrIntoAnErrorByName) {
  write("two.qv", kTwoWarnings);
  const Case cases[] = {
      {{}, true, true, 0, ""},
      {{"-Wno-condition-operator"}, false, true, 0, ""},
      {{"-Wno-condition-operator", "-Wno-blank-in-number"}, false, false, 0, ""},
      {{"-Wno-condition-operator", "-Wall"}, true, true, 0, ""},
      {{"-Werror=blank-in-number"}, true, true, 1, "[-Werror=blank-in-number]"},
      {{"-Wno-blank-in-number", "-Werror=blank-in-number"}, true, true, 1, "[-Werror=blank-in-number]"},
      {{"-Werror", "-Wno-error=condition-operator"}, true, true, 1, "[-Werror=blank-in-number]"},
      {{"-Werror", "-Wno-condition-operator", "-Wno-blank-in-number"}, false, false, 0, ""},
      {{"--warnings-as-errors"}, true, true, 1, "[-Werror=condition-operator]"},
      {{"-w", "-Werror"}, false, false, 0, ""},
      {{"-Wtabs"}, true, true, 0, ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& o : c.options) shown += o + " ";
    for (const char* command : {"run", "compile", "check"}) {
      std::vector<std::string> args = {command, "two.qv"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      ToolResult r = qv(args);
      EXPECT_EQ(r.err.find("[-Wcondition-operator]") != std::string::npos ||
                    r.err.find("[-Werror=condition-operator]") != std::string::npos,
                c.condition_shown)
          << command << " " << shown << r.err;
      EXPECT_EQ(r.err.find("blank-in-number]") != std::string::npos, c.number_shown) << command << " " << shown;
      if (*c.error_tag != '\0') {
        EXPECT_NE(r.err.find(c.error_tag), std::string::npos) << command << " " << shown;
      }
      // qv check fails on any warning it shows, the others on an error.
      const int expected = std::string(command) == "check" ? (c.condition_shown || c.number_shown ? 1 : 0)
                                                           : c.exit_code;
      EXPECT_EQ(r.exit_code, expected) << command << " " << shown << r.err;
    }
  }
}

}  // namespace
}  // namespace qvtest
