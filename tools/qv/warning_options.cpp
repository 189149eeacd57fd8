#include "warning_options.h"

#include <iostream>
#include <optional>

#include "source_checks.h"
#include "source_text.h"

namespace qvtool {

void WarningControls::add(std::string_view spec) {
  if (spec.empty()) throw UsageError("-W needs a warning's name, as in -Wtabs or -Wno-tabs");
  if (spec == "all" || spec == "extra") {
    enabled_.clear();
    return;
  }
  if (spec == "error") {
    all_errors_ = true;
    return;
  }
  if (spec == "no-error") {
    all_errors_ = false;
    errors_.clear();
    return;
  }
  if (spec.rfind("error=", 0) == 0) {
    const std::string name(spec.substr(6));
    errors_[name] = true;
    enabled_[name] = true;
    return;
  }
  if (spec.rfind("no-error=", 0) == 0) {
    errors_[std::string(spec.substr(9))] = false;
    return;
  }
  if (spec.rfind("no-", 0) == 0) {
    enabled_[std::string(spec.substr(3))] = false;
    return;
  }
  enabled_[std::string(spec)] = true;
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
    if (error != errors_.end() ? error->second : all_errors_) {
      d.severity = Severity::kError;
      d.option = "error=" + d.option;
      any_error = true;
    }
    kept.push_back(std::move(d));
  }
  warnings = std::move(kept);
  return any_error;
}

bool WarningControls::report(const std::string& path, const std::string& shown) const {
  bool failed = false;
  print(path, shown, failed);
  return !failed;
}

std::size_t WarningControls::print(const std::string& path, const std::string& shown, bool& failed) const {
  failed = false;
  if (silent_) return 0;
  std::optional<ProgramSource> source = ProgramSource::read(path);
  if (!source) return 0;  // the compilation says why it cannot be read
  // A file with NUL bytes is no program text (a compiled program, say):
  // line by line warnings about it would say nothing useful.
  if (source->bytes().find('\0') != std::string::npos) return 0;
  std::vector<Diagnostic> warnings = check_source(*source, shown.empty() ? path : shown);
  failed = apply(warnings);
  for (const Diagnostic& d : warnings) print_source_diagnostic(std::cerr, *source, d);
  return warnings.size();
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
  if (arguments.has("--warnings-as-errors")) controls.add("error");
  for (const std::string& spec : arguments.all("-W")) controls.add(spec);
  if (arguments.has("-w")) controls.silence_all();
  return controls;
}

}  // namespace qvtool
