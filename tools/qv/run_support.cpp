/*
 * Helpers for running a program: they parse settings, pass commands to the shell, read back the
 * attached store, suggest names and advance the record counter. Bad option text throws UsageError,
 * while a store that cannot be read back is reported through an error string and an empty result.
 */
#include "suggestions.h"
#include "run_support.h"

#include <iostream>
#include <limits>
#include <optional>

#include "cli.h"
#include "shell_command.h"

namespace qvtool {

// Splits at the first equals sign, so A=B=C names A and hands B=C to the value parser.
Assignment parse_assignment(const std::string& set, const std::string& option) {
  std::size_t eq = set.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError(option + " needs NAME=VALUE, not '" + set + "'");
  std::optional<HostValue> value = parse_host_value(set.substr(eq + 1));
  if (!value)
    throw UsageError(option + " " + set.substr(0, eq) + ": " + host_value_problem(set.substr(eq + 1)));
  return {set.substr(0, eq), *value};
}

std::string shell_text(std::string_view command) {
  std::string out;
  for (char c : command)
    if (c != '\'') out += c;
  return out;
}

qv_int run_shell(std::string_view command, bool input) {
  // Output still buffered here would otherwise appear after the command's own.
  std::cout.flush();
  std::string text = shell_text(command);
  if (qv::trim_blanks(text).empty()) return 0;
  return run_shell_command(text, input).status;
}

std::optional<StoreImage> store_image_now(qv::Store& store, const std::string& path, std::string& error) {
  qv_int unit = store.unit(), status = 0;
  const qv_int keep = 1, existing = 1, read_write = 0, attach_existing = 2;
  // Detach, open and attach must run in this order. Each step needs status 0 from the one before,
  // so the error reports the first failure.
  qvbkss(&unit, &keep, &status);
  if (status == 0) qvbkos(&unit, path.data(), &existing, &read_write, &status, path.size());
  if (status == 0) qvbkis(&unit, &attach_existing, &status);
  if (status != 0) {
    error = "the store could not be written out and attached again (status " + std::to_string(status) + ")";
    return std::nullopt;
  }
  // The store is attached again by now, so the reader is told that the caller holds the lock.
  StoreReadResult read = read_store_file(path, StoreLock::kHeldByCaller);
  if (!read.image) error = read.error;
  return read.image;
}

std::string missing_variable_hint(qv_int status, const std::string& name, const StoreImage* image) {
  if (status != 1 || name.empty() || image == nullptr) return "";
  std::vector<std::string> names;
  for (const StoredVariable& v : image->variables) names.push_back(v.name);
  return name_hint(name, names);
}

std::string missing_variable_hint(qv_int status, const std::string& name, const qv::Store& store) {
  if (status != 1 || name.empty()) return "";
  std::vector<std::string> names;
  try {
    for (const qv::Variable& v : store.variables()) names.push_back(v.name);
  } catch (const qv::Error&) {
    // A failed listing only costs the hint; the caller still has its original failure to report.
    return "";
  }
  return name_hint(name, names);
}

std::int32_t record_after(std::int32_t counter) {
  // Stays at 2147483647, since adding one there would overflow a signed integer.
  return counter == std::numeric_limits<std::int32_t>::max() ? counter : counter + 1;
}

}  // namespace qvtool
