// Opening the three kinds of file on the host's units and closing the
// source and intermediate files, keeping or deleting them. The store file
// is closed by the store's detach.
#pragma once

#include <cstdint>
#include <string_view>

#include "channels/unit_table.h"
#include "common/status.h"

namespace qv::channels {

// The kinds of file a host opens, each with its record length.
enum class FileKind : std::int32_t {
  kStore,    // variable store, 256-byte records
  kProgram,  // intermediate program file, 800-byte records
  kSource,   // source program, text lines
};

// The close modes of the intermediate and source files.
inline constexpr std::int32_t kCloseKeep = 1;
inline constexpr std::int32_t kCloseDelete = 2;

// Statuses of closing.
inline constexpr Status kCloseUnitFailed = statuses::kCloseUnitFailed;  // no file open on the unit, or close/delete failed
inline constexpr Status kBadCloseMode = statuses::kBadCloseMode;        // mode not 1 or 2; nothing closed

// The record length a file of the kind is opened with.
std::int32_t record_length_of(FileKind kind);

// Opens name on the unit for the kind: kUnitRejected when the unit check
// refuses the unit, otherwise the open's status.
Status open_file(UnitTable& units, FileKind kind, std::int32_t unit, std::string_view name,
                 std::int32_t opt1, std::int32_t opt2);

// Closes the unit, keeping the file (mode 1) or deleting it (mode 2).
Status close_file(UnitTable& units, std::int32_t unit, std::int32_t mode);

}  // namespace qv::channels
