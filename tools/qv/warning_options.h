// The warning controls of the tool's commands, as compilers spell them:
// -Wname and -Wno-name turn one warning on and off, -Werror=name makes it
// an error (-Wno-error=name back to a warning), -Werror (or
// --warnings-as-errors) makes every warning one, -Wall turns every warning
// on again, -w prints none. Later options override earlier ones. The names
// are those shown in brackets after each warning ("tabs" for [-Wtabs]).
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "diagnostics.h"

namespace qvtool {

class WarningControls {
 public:
  // What follows one -W: "name", "no-name", "error", "error=name",
  // "no-error=name", "all". Throws UsageError for an empty one.
  void add(std::string_view option);
  void silence_all() { silent_ = true; }

  // Drops the warnings that are off and makes errors of those that are
  // errors (shown as [-Werror=name]); true when there is such an error.
  bool apply(std::vector<Diagnostic>& warnings) const;

  bool silent() const { return silent_; }
  // Whether some warning would be taken as an error.
  bool may_fail() const;

 private:
  bool silent_ = false;
  bool all_errors_ = false;
  std::map<std::string, bool, std::less<>> enabled_;  // by name; absent: on
  std::map<std::string, bool, std::less<>> errors_;   // by name; absent: as all_errors_
};

// The command's options with the warning controls added: -w, -W... and
// --warnings-as-errors.
std::vector<OptionSpec> with_warning_options(std::initializer_list<OptionSpec> options);

// The controls the command line gave.
WarningControls warning_controls(const Arguments& arguments);

}  // namespace qvtool
