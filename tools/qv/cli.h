// The command line of the qv tool: a subcommand, its options and its
// operands, and the usage errors that end the tool with exit code 2.
#pragma once

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvtool {

// Exit codes of the tool.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitProgramError = 1;  // a compile or run-time error, a failing routine
inline constexpr int kExitUsage = 2;         // the command line is wrong

// A wrong command line; main prints it with a hint and exits with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option a subcommand accepts.
struct OptionSpec {
  std::string_view name;  // "--store", "-o"
  bool takes_value;
};

// A subcommand's options and operands once parsed.
class Arguments {
 public:
  // Parses args against the accepted options; "--name=value" and
  // "--name value" are both accepted; "--" ends the options.
  Arguments(const std::vector<std::string>& args, std::initializer_list<OptionSpec> accepted)
      : Arguments(args, std::vector<OptionSpec>(accepted)) {}
  // The same; an accepted "-W" takes every option that begins with -W, the
  // rest of the option as its value ("-Wno-tabs" gives "no-tabs").
  Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& accepted);

  bool has(std::string_view name) const { return values_.count(std::string(name)) != 0; }
  // Every value of a repeatable option, in order.
  const std::vector<std::string>& all(std::string_view name) const;
  // The value of an option given at most once ("" when absent).
  std::string value(std::string_view name) const;
  const std::vector<std::string>& operands() const { return operands_; }
  bool help() const { return help_; }

  // Throws UsageError unless there are between min and max operands.
  void expect_operands(std::size_t min, std::size_t max, std::string_view what) const;

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> operands_;
  bool help_ = false;
};

}  // namespace qvtool
