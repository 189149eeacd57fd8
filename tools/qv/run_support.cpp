#include "run_support.h"

#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>

#include "cli.h"

namespace qvtool {

namespace {

// Exit status reported for a command ended by a signal: 128 plus the signal,
// as shells do.
constexpr int kSignalStatusBase = 128;

// The command text as the shell gets it: the language's apostrophes removed.
std::string shell_text(std::string_view command) {
  std::string out;
  for (char c : command)
    if (c != '\'') out += c;
  return out;
}

}  // namespace

Assignment parse_assignment(const std::string& set) {
  std::size_t eq = set.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError("--set needs NAME=VALUE, not '" + set + "'");
  std::optional<HostValue> value = parse_host_value(set.substr(eq + 1));
  if (!value)
    throw UsageError("--set " + set.substr(0, eq) + ": '" + set.substr(eq + 1) +
                     "' is no integer, real or text in apostrophes");
  return {set.substr(0, eq), *value};
}

void set_host_value(qv::Store& store, const std::string& name, const HostValue& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) store.set(name, *i);
  else if (const auto* r = std::get_if<float>(&value)) store.set(name, *r);
  else store.set(name, std::string_view(std::get<std::string>(value)));
}

qv_int run_shell(std::string_view command, bool input) {
  std::cout.flush();
  std::string text = shell_text(command);
  if (qv::trim_blanks(text).empty()) return 0;
  if (!input) text = "exec </dev/null\n" + text;
  int status = std::system(text.c_str());
  if (status == -1) return kSignalStatusBase - 1;  // the shell could not be started
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return status;
}

std::optional<StoreImage> store_image_now(qv::Store& store, const std::string& path, std::string& error) {
  qv_int unit = store.unit(), status = 0;
  const qv_int keep = 1, existing = 1, read_write = 0, attach_existing = 2;
  qvbkss(&unit, &keep, &status);
  if (status == 0) qvbkos(&unit, path.data(), &existing, &read_write, &status, path.size());
  if (status == 0) qvbkis(&unit, &attach_existing, &status);
  if (status != 0) {
    error = "the store could not be written out and attached again (status " + std::to_string(status) + ")";
    return std::nullopt;
  }
  StoreReadResult read = read_store_file(path);
  if (!read.image) error = read.error;
  return read.image;
}

std::int32_t record_after(std::int32_t counter) {
  return counter == std::numeric_limits<std::int32_t>::max() ? counter : counter + 1;
}

}  // namespace qvtool
