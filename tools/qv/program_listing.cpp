/*
 * Decodes the records of an intermediate file through qvxrec, one by number or all in order, and
 * renders a record as one printable line.
 */
#include "program_listing.h"

#include <sstream>

#include "program_files.h"
#include "qv.hpp"
#include "value_text.h"

namespace qvtool {

std::optional<ProgramRecord> decode_record(qv_int unit, qv_int number) {
  std::string tag(3, ' '), target(QV_RECORD_LENGTH, ' '), text(QV_RECORD_TEXT_LENGTH, ' '),
      names(QV_RECORD_LENGTH, ' ');
  ProgramRecord r;
  qv_int status = 0;
  // The library fills fixed, blank-padded buffers, whose lengths follow the other arguments in the
  // same order as the buffers.
  qvxrec(&unit, &number, &r.kind, &r.number, tag.data(), target.data(), text.data(), names.data(), &status,
         tag.size(), target.size(), text.size(), names.size());
  if (status != 0) return std::nullopt;
  // The tag keeps its blanks and so stays three characters long; the other texts lose their
  // padding.
  r.tag = tag;
  r.target = std::string(qv::trim_blanks(target));
  r.text = std::string(qv::trim_blanks(text));
  std::istringstream words{std::string(qv::trim_blanks(names))};
  // The names arrive in one buffer, separated by blanks.
  for (std::string name; words >> name;) r.names.push_back(name);
  return r;
}

// Every record through a unit of its own, up to the first the library
// cannot read: past the last whole one.
std::optional<std::vector<ProgramRecord>> read_program_file(const std::string& path) {
  std::vector<ProgramRecord> records;
  try {
    qv::ProgramFile program(kListingUnit, path, qv::Open::existing, true);
    for (qv_int number = 1;; ++number) {
      std::optional<ProgramRecord> r = decode_record(program.unit(), number);
      // An unreadable first record therefore gives an empty list, not nothing.
      if (!r) break;
      records.push_back(std::move(*r));
    }
  } catch (const qv::Error&) {
    return std::nullopt;
  }
  return records;
}

std::string describe_record(const ProgramRecord& r) { return printable(r.tag) + " " + printable(r.text); }

}  // namespace qvtool
