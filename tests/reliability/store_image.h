// Builders for store files made by hand, sound or corrupt: a header slot,
// entry slots and data slots laid end to end into 256-byte records. A
// fresh library state over a file system in memory to attach them to.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"
#include "store/entry.h"
#include "store/store.h"
#include "store/store_header.h"
#include "support/memory_file_system.h"

namespace qv::reliability {

inline constexpr std::size_t kSlotBytes = 32;
inline constexpr std::size_t kRecordBytes = 256;
inline constexpr std::int32_t kNewBlockBase = 131072;

// A 32-bit little-endian integer as 4 bytes.
inline std::string le32(std::int32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
  return out;
}

// Slot 0: the seven header fields and four blanks.
inline std::string header_slot(const store::StoreHeader& h) {
  return le32(h.block_level) + le32(h.block_base) + le32(h.global_free) + le32(h.block_free) +
         le32(h.global_last) + le32(h.block_last) + le32(h.highest_record) + "    ";
}

// An entry slot; count goes in as its two raw bytes.
struct EntrySpec {
  int kind = 13;
  std::uint8_t count_low = 1, count_high = 0;
  std::uint8_t level = 0;
  std::string name;
  std::string value = std::string(8, ' ');
  std::int32_t previous = 0;
  std::int32_t next = 0;
};

inline std::string entry_slot(const EntrySpec& e) {
  std::string s;
  s += static_cast<char>(e.kind);
  s += static_cast<char>(e.count_low);
  s += static_cast<char>(e.count_high);
  s += static_cast<char>(e.level);
  std::string name = e.name;
  name.resize(12, ' ');
  s += name;
  std::string value = e.value;
  value.resize(8, ' ');
  s += value;
  s += le32(e.previous) + le32(e.next);
  return s;
}

// A data slot: the given bytes, blank-padded to 32.
inline std::string data_slot(std::string_view bytes) {
  std::string s(bytes.substr(0, kSlotBytes));
  s.resize(kSlotBytes, ' ');
  return s;
}

// Slots laid out from slot `first` on into whole records: slots before it,
// and the rest of the last record, are blank. `first` = 0 for a file that
// starts with its header.
inline std::string records_from(std::int32_t first, const std::vector<std::string>& slots) {
  std::string image(static_cast<std::size_t>(first) * kSlotBytes, ' ');
  for (const std::string& s : slots) image += data_slot(s);
  image.resize((image.size() + kRecordBytes - 1) / kRecordBytes * kRecordBytes, ' ');
  return image;
}

// The library's state over a file system in memory.
struct MemoryHost {
  testing::MemoryFileSystem fs;
  Runtime runtime{fs};
};

}  // namespace qv::reliability
