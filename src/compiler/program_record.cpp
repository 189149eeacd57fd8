#include "compiler/program_record.h"

#include <cstring>

namespace qv::compiler {

// 800 blanks.
ProgramRecord ProgramRecord::blank() {
  ProgramRecord r;
  r.clear();
  return r;
}

// Blanks with the tag in positions 1-3.
ProgramRecord ProgramRecord::tagged(std::string_view t) {
  ProgramRecord r = blank();
  r.set_tag(t);
  return r;
}

// "SP:" and the target, blanks elsewhere.
ProgramRecord ProgramRecord::jump(std::int32_t target) {
  ProgramRecord r = tagged(kTagJump);
  r.set_jump_target(target);
  return r;
}

// Positions 1-3 as characters.
std::string_view ProgramRecord::tag() const { return range(kTagFirst, kTagFirst + kTagLength - 1); }

// Writes the first three characters of t (blank-padded) over positions 1-3.
void ProgramRecord::set_tag(std::string_view t) {
  for (std::size_t i = 0; i < kTagLength; ++i)
    at(kTagFirst + i) = static_cast<std::uint8_t>(i < t.size() ? t[i] : kBlank);
}

// A view of first..last, clipped to the record.
std::string_view ProgramRecord::range(std::size_t first, std::size_t last) const {
  if (first < 1) first = 1;
  if (last > kRecordLength) last = kRecordLength;
  if (last < first) return {};
  return {reinterpret_cast<const char*>(bytes.data()) + (first - 1), last - first + 1};
}

// Copies text from position first when it fits within the record.
bool ProgramRecord::put(std::size_t first, std::string_view text) {
  if (first < 1 || first > kRecordLength + 1 || text.size() > kRecordLength - (first - 1)) return false;
  if (!text.empty()) std::memcpy(bytes.data() + (first - 1), text.data(), text.size());
  return true;
}

// Scans back from position 800 over blanks.
std::size_t ProgramRecord::last_nonblank() const {
  std::size_t n = kRecordLength;
  while (n > 0 && bytes[n - 1] == static_cast<std::uint8_t>(kBlank)) --n;
  return n;
}

// Scans back from last to first for ";".
std::size_t ProgramRecord::last_part_end(std::size_t first, std::size_t last) const {
  if (first < 1) first = 1;
  if (last > kRecordLength) last = kRecordLength;
  for (std::size_t p = last; p >= first && p > 0; --p)
    if (at(p) == kPartEnd) return p;
  return 0;
}

// Positions 4-7, least significant byte first.
std::int32_t ProgramRecord::jump_target() const { return load_i32(bytes.data() + (kJumpTargetFirst - 1)); }

void ProgramRecord::set_jump_target(std::int32_t target) {
  store_i32(bytes.data() + (kJumpTargetFirst - 1), target);
}

void make_file_form(ProgramRecord& record) {
  if (record.at(kTagFirst) == static_cast<std::uint8_t>(kBlank)) record.set_tag(kTagProgramEnd);
}

// Turns a blank-led record into the end record, then writes all 800 bytes.
Status write_record(channels::UnitTable& units, std::int32_t unit, const ProgramRecord& record,
                    std::int32_t record_number) {
  const ProgramRecord* out = &record;
  ProgramRecord end_record;
  if (record.at(kTagFirst) == static_cast<std::uint8_t>(kBlank)) {
    end_record = record;
    make_file_form(end_record);
    out = &end_record;
  }
  if (record_number < 1) return kRecordWriteFailed;
  Status s = units.write_record(unit, record_number, out->bytes.data(), kRecordLength);
  return s == kOk ? kOk : kRecordWriteFailed;
}

// Blank-fills, then reads whole record record_number.
Status read_program_record(channels::UnitTable& units, std::int32_t unit, ProgramRecord& record,
                           std::int32_t record_number) {
  record = ProgramRecord::blank();
  if (record_number < 1) return kRecordReadFailed;
  Status s = units.read_record(unit, record_number, record.bytes.data(), kRecordLength);
  if (s != kOk) {
    record = ProgramRecord::blank();
    return kRecordReadFailed;
  }
  return kOk;
}

}  // namespace qv::compiler
