/*
 * Sorts the arguments in one pass into operands and lists of values kept under each option's name;
 * the queries then read those lists. Malformed or unknown options throw during the pass, while a
 * repeated single-value option or a wrong operand count throws only when value or expect_operands
 * is called.
 */
#include "cli.h"

#include <cctype>

#include "suggestions.h"

namespace qvtool {

// Parses args against the accepted options.
Arguments::Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& accepted) {
  bool takes_w = false;
  for (const OptionSpec& s : accepted) takes_w = takes_w || s.name == "-W";
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-5" and "-.5" are operands, not options.
    const bool negative_number = arg.size() >= 2 && arg[0] == '-' && (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
    if (options_ended || arg.size() < 2 || arg[0] != '-' || negative_number) {
      operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help_ = true;
      continue;
    }
    if (takes_w && arg.rfind("-W", 0) == 0) {
      if (arg.size() == 2) throw UsageError("-W needs a warning's name, as in -Wtabs or -Wno-tabs");
      values_["-W"].push_back(arg.substr(2));
      continue;
    }
    std::string name = arg, inline_value;
    bool has_inline = false;
    // Only the first '=' splits, so "--set=A=1" gives the value "A=1". A single-dash option is not
    // split: "-o=f" is looked up whole.
    if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
      has_inline = true;
    }
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : accepted)
      if (s.name == name) option = &s;
    if (option == nullptr) {
      std::vector<std::string> names = {"--help", "--version"};
      for (const OptionSpec& s : accepted)
        if (s.name != "-W") names.emplace_back(s.name);
      throw UsageError("unknown option '" + name + "'" + did_you_mean(name, names));
    }
    if (!option->takes_value) {
      if (has_inline) throw UsageError("option '" + name + "' takes no value");
      // The empty entry is what makes has() true for an option without a value.
      values_[name].push_back("");
      continue;
    }
    if (!has_inline) {
      if (i + 1 >= args.size()) throw UsageError("option '" + name + "' needs a value");
      // The next argument is taken whatever it looks like, even "--" or another option.
      inline_value = args[++i];
    }
    values_[name].push_back(inline_value);
  }
}

const std::vector<std::string>& Arguments::all(std::string_view name) const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::vector<std::string> kNone;
  auto it = values_.find(std::string(name));
  return it == values_.end() ? kNone : it->second;
}

std::string Arguments::value(std::string_view name) const {
  const std::vector<std::string>& v = all(name);
  if (v.size() > 1) throw UsageError("option '" + std::string(name) + "' given more than once");
  return v.empty() ? std::string() : v.front();
}

void Arguments::expect_operands(std::size_t min, std::size_t max, std::string_view what) const {
  if (operands_.size() < min) throw UsageError("missing " + std::string(what));
  // With max 1 this names the second operand, the first one too many.
  if (operands_.size() > max) throw UsageError("unexpected operand '" + operands_[max] + "'");
}

}  // namespace qvtool
