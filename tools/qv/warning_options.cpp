/*
 * Records the -W options in the order given, then filters a list of diagnostics by them.
 * warning_controls fills the object from the parsed command line, and apply drops, keeps or raises
 * each diagnostic by its option name. A name without an entry in the maps follows the defaults.
 */
#include "warning_options.h"


namespace qvtool {

void WarningControls::add(std::string_view option) {
  if (option.empty()) throw UsageError("-W needs a warning's name, as in -Wtabs or -Wno-tabs");
  if (option == "all" || option == "extra") {
    // Returns every name to its default of on; the error settings stay.
    enabled_.clear();
    return;
  }
  if (option == "error") {
    all_errors_ = true;
    return;
  }
  if (option == "no-error") {
    all_errors_ = false;
    // Drops the settings made by name too, so an earlier error=tabs no longer counts.
    errors_.clear();
    return;
  }
  if (option.rfind("error=", 0) == 0) {
    const std::string name(option.substr(6));
    errors_[name] = true;
    enabled_[name] = true;
    return;
  }
  // Must be tested before the plain "no-" prefix, which would take no-error=tabs as switching off
  // a warning called "error=tabs".
  if (option.rfind("no-error=", 0) == 0) {
    errors_[std::string(option.substr(9))] = false;
    return;
  }
  if (option.rfind("no-", 0) == 0) {
    enabled_[std::string(option.substr(3))] = false;
    return;
  }
  enabled_[std::string(option)] = true;
}

bool WarningControls::apply(std::vector<Diagnostic>& warnings) const {
  if (silent_) {
    warnings.clear();
    return false;
  }
  bool any_error = false;
  std::vector<Diagnostic> kept;
  for (Diagnostic& d : warnings) {
    if (auto on = enabled_.find(d.option); on != enabled_.end() && !on->second) continue;
    auto error = errors_.find(d.option);
    // An entry for the name wins over all_errors_, whichever was given first.
    if (error != errors_.end() ? error->second : all_errors_) {
      d.severity = Severity::kError;
      // Changes the name the lookups use, so it follows them.
      d.option = "error=" + d.option;
      any_error = true;
    }
    kept.push_back(std::move(d));
  }
  warnings = std::move(kept);
  return any_error;
}

bool WarningControls::may_fail() const {
  if (silent_) return false;
  if (all_errors_) return true;
  for (const auto& [name, error] : errors_)
    if (error) return true;
  return false;
}

std::vector<OptionSpec> with_warning_options(std::initializer_list<OptionSpec> options) {
  std::vector<OptionSpec> all(options);
  all.push_back({"-w", false});
  all.push_back({"-W", true});
  all.push_back({"--warnings-as-errors", false});
  return all;
}

WarningControls warning_controls(const Arguments& arguments) {
  WarningControls controls;
  // Added first, so that a -Wno-error anywhere on the line overrides it.
  if (arguments.has("--warnings-as-errors")) controls.add("error");
  for (const std::string& option : arguments.all("-W")) controls.add(option);
  if (arguments.has("-w")) controls.silence_all();
  return controls;
}

}  // namespace qvtool
