// The store header in slot 0: seven 32-bit little-endian fields followed by
// four blanks, and the consistency test that an existing store's header
// must pass before the store is attached.
#pragma once

#include <cstdint>

#include "common/limits.h"
#include "store/entry.h"
#include "store/store.h"

namespace qv::store {

// Byte offsets of the header fields in slot 0 (and so in record 1).
namespace header_field {
inline constexpr int kBlockLevel = 0;
inline constexpr int kBlockBase = 4;
inline constexpr int kGlobalFree = 8;
inline constexpr int kBlockFree = 12;
inline constexpr int kGlobalLast = 16;
inline constexpr int kBlockLast = 20;
inline constexpr int kHighestRecord = 24;
inline constexpr int kUnused = 28;  // 4 bytes, always blank
}  // namespace header_field

// The header slot and the first slot of the global region.
inline constexpr std::int32_t kHeaderSlot = 0;
inline constexpr std::int32_t kFirstGlobalSlot = 1;

// The 32-byte image of a header: blanks, then the seven fields.
Slot header_image(const StoreHeader& header);

// The seven fields of a header image.
StoreHeader parse_header(const Slot& image);

// True when the fields describe regions that the directory can walk: a
// block level 0 to 255, a block base of at least 1, each free slot inside
// its region, each last entry 0 exactly when its region is empty and else
// below the region's free slot, and a highest record not negative.
bool header_is_consistent(const StoreHeader& header);

// True when a consistent header fits a file of that many whole records:
// the highest record no more than the file holds, every slot in use in
// either region (below its free slot) inside the highest record, and the
// block base no further than a new store's or than the end of that
// record. So a header read from a file never sends a write far past the
// file's end: the furthest record a new entry may start in is the one at
// a new store's block base.
bool header_fits_file(const StoreHeader& header, std::uint64_t records_in_file);

}  // namespace qv::store
