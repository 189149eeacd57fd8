// What qv run and qv debug share in running a program: the variables set
// from the command line, the commands carried out through the shell, and
// the record a run goes on with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qv.hpp"
#include "store_reading.h"
#include "value_text.h"

namespace qvtool {

// Name of the variable that receives a command's exit status under --exec.
inline constexpr std::string_view kExitStatusVariable = "RC";

// One --set NAME=VALUE.
struct Assignment {
  std::string name;
  HostValue value;
};

// The assignment of an option's text NAME=VALUE (option names it in the
// message); throws UsageError when it is none.
Assignment parse_assignment(const std::string& text, const std::string& option = "--set");

// The command text as the shell gets it: the language's apostrophes removed.
std::string shell_text(std::string_view command);

// Runs a command through the system's shell (shell_command.h), the
// language's apostrophes removed first, and gives its exit status. Without
// input the command reads an empty input instead of the tool's standard
// input.
qv_int run_shell(std::string_view command, bool input = true);

// The store attached on the store's unit as it stands now, read from its
// file at path: the store is detached with everything written and attached
// again at once. Nothing, with the reason in error, when that fails (the
// store may then be detached: the run cannot go on).
std::optional<StoreImage> store_image_now(qv::Store& store, const std::string& path, std::string& error);

// For a run that failed because the variable name does not exist (status
// 1), a hint at the name meant, from the store's names as image holds
// them (" (did you mean COUNT?)"); "" otherwise.
std::string missing_variable_hint(qv_int status, const std::string& name, const StoreImage* image);
// The same from the names of the attached store, listed through the
// library (nothing is written out).
std::string missing_variable_hint(qv_int status, const std::string& name, const qv::Store& store);

// A record number as the counter gives it, or one past it, within the
// range of record numbers: the record a run executes next.
std::int32_t record_after(std::int32_t counter);

}  // namespace qvtool
