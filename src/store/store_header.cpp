// Building, reading and checking the store header image.
#include "store/store_header.h"

#include "store/pager.h"

namespace qv::store {
namespace {

// The data slot of a numeric array of count 0, which nothing writes: the
// slots in use may end this far past the file.
constexpr std::int64_t kUnwrittenTailSlots = 1;

// True when last is a possible newest entry of a region that runs from
// first to free (exclusive): 0 for an empty region, else inside it.
bool last_entry_fits(std::int32_t last, std::int32_t first, std::int32_t free) {
  if (free == first) return last == 0;
  return last >= first && last < free;
}

}  // namespace

// Blanks, then the seven fields at offsets 0 to 24.
Slot header_image(const StoreHeader& header) {
  Slot image = Slot::blank();
  store_i32(image.data() + header_field::kBlockLevel, header.block_level);
  store_i32(image.data() + header_field::kBlockBase, header.block_base);
  store_i32(image.data() + header_field::kGlobalFree, header.global_free);
  store_i32(image.data() + header_field::kBlockFree, header.block_free);
  store_i32(image.data() + header_field::kGlobalLast, header.global_last);
  store_i32(image.data() + header_field::kBlockLast, header.block_last);
  store_i32(image.data() + header_field::kHighestRecord, header.highest_record);
  return image;
}

// The fields at offsets 0 to 24; the four bytes after them are not read.
StoreHeader parse_header(const Slot& image) {
  StoreHeader header;
  header.block_level = load_i32(image.data() + header_field::kBlockLevel);
  header.block_base = load_i32(image.data() + header_field::kBlockBase);
  header.global_free = load_i32(image.data() + header_field::kGlobalFree);
  header.block_free = load_i32(image.data() + header_field::kBlockFree);
  header.global_last = load_i32(image.data() + header_field::kGlobalLast);
  header.block_last = load_i32(image.data() + header_field::kBlockLast);
  header.highest_record = load_i32(image.data() + header_field::kHighestRecord);
  return header;
}

// The free slots are region ends. The newest entry of a region may be a
// numeric array of count 0, whose one data slot is never written: so a
// free slot may lie up to two slots past the highest record's last one,
// none further, unless its region is empty. The block base may lie as far
// as a new store's, or anywhere inside the file.
bool header_fits_file(const StoreHeader& h, std::uint64_t records_in_file) {
  if (h.highest_record < 0 || static_cast<std::uint64_t>(h.highest_record) > records_in_file) return false;
  const std::int64_t slots = std::int64_t{h.highest_record} * kSlotsPerRecord;
  const auto ends_inside = [slots](std::int32_t end) { return end <= slots + kUnwrittenTailSlots; };
  if (h.global_free != kFirstGlobalSlot && !ends_inside(h.global_free)) return false;
  if (h.block_free != h.block_base && !ends_inside(h.block_free)) return false;
  return h.block_base <= StoreHeader{}.block_base || ends_inside(h.block_base);
}

// Checks each field against the regions the others define.
bool header_is_consistent(const StoreHeader& h) {
  if (h.block_level < 0 || h.block_level > kMaxBlockLevel) return false;
  if (h.block_base < kFirstGlobalSlot) return false;
  if (h.global_free < kFirstGlobalSlot || h.global_free > h.block_base) return false;
  if (h.block_free < h.block_base) return false;
  if (!last_entry_fits(h.global_last, kFirstGlobalSlot, h.global_free)) return false;
  if (!last_entry_fits(h.block_last, h.block_base, h.block_free)) return false;
  return h.highest_record >= 0;
}

}  // namespace qv::store
