/*
 * Asks the library for the reason and name behind a failed record, with the plain status message
 * as fallback, and separately searches a source line for a name.
 */
#include "run_errors.h"

#include <cctype>

#include "qv.hpp"

namespace qvtool {

RunFault describe_run_fault(qv_int program_unit, qv_int record, qv_int status, qv_int store_unit) {
  std::string reason(QV_DIAGNOSTIC_LENGTH, ' '), name(QV_DIAGNOSTIC_NAME_LENGTH, ' ');
  qv_int answer = 0;
  qvxrfr(&program_unit, &store_unit, &record, &status, reason.data(), name.data(), &answer, reason.size(),
         name.size());
  RunFault fault;
  fault.text = std::string(qv::trim_blanks(reason));
  fault.name = std::string(qv::trim_blanks(name));
  // A nonzero answer or a blank reason gives way to the general message for status; the name is
  // kept either way.
  if (answer != 0 || fault.text.empty()) fault.text = qv::status_message("qva2pk", status);
  return fault;
}

// K in "KK = 'K' + K" gives 12: the first two are part of a longer word and the third is quoted.
int column_of_name(const std::string& line, const std::string& name) {
  if (name.empty()) return 0;
  auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') quoted = !quoted;
    if (quoted || (i > 0 && word_char(line[i - 1]))) continue;
    if (i + name.size() > line.size()) return 0;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k)
      same = std::toupper(static_cast<unsigned char>(line[i + k])) == std::toupper(static_cast<unsigned char>(name[k]));
    if (same && (i + name.size() == line.size() || !word_char(line[i + name.size()])))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace qvtool
