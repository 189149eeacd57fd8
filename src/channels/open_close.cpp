// Opening and closing files on the host's units.

#include "channels/open_close.h"

namespace qv::channels {

// 256 for a store, 800 for a program, kSequential for a source.
std::int32_t record_length_of(FileKind kind) {
  switch (kind) {
    case FileKind::kStore: return kStoreRecordLength;
    case FileKind::kProgram: return kProgramRecordLength;
    case FileKind::kSource: return kSequential;
  }
  return kSequential;
}

// The unit check comes first: a refused unit is 59 whatever the check
// found, and nothing else is looked at.
Status open_file(UnitTable& units, FileKind kind, std::int32_t unit, std::string_view name,
                 std::int32_t opt1, std::int32_t opt2) {
  if (units.check_unit(unit) != kOk) return kUnitRejected;
  return units.open(unit, name, record_length_of(kind), opt1, opt2);
}

// Any failure of the close itself (no file open, the system's close or
// the removal failing) is kCloseUnitFailed.
Status close_file(UnitTable& units, std::int32_t unit, std::int32_t mode) {
  if (mode != kCloseKeep && mode != kCloseDelete) return kBadCloseMode;
  if (units.close(unit, mode == kCloseDelete) != kOk) return kCloseUnitFailed;
  return kOk;
}

}  // namespace qv::channels
