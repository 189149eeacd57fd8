// The name directory: finding a name (with the one-entry lookup cache),
// allocating entries at the end of a region and creating variables.
#include <cstring>

#include "store/store.h"
#include "store/store_header.h"
#include "values/typed_value.h"

namespace qv::store {
namespace {

// The next entry's slot along a region's chain, checked against the
// region: a link must lie above the entry it leaves and no higher than the
// region's free slot. kNextOk: link is the next entry; kRegionEnd: the
// chain ends; kBadLink: the link is impossible (a corrupt file).
enum class Link { kNextOk, kRegionEnd, kBadLink };

Link follow(std::int32_t link, std::int32_t from, std::int32_t region_free) {
  if (link == region_free || link == 0) return Link::kRegionEnd;
  if (link <= from || link > region_free) return Link::kBadLink;
  return Link::kNextOk;
}

// Walks one region's chain from first, each entry read into entry, until
// found(entry) holds: kOk with s on that entry; kNotFound when the chain
// ends at the region's end, or at once for an empty region; the statuses
// of walk_region otherwise.
template <typename Found>
Status walk_chain(Pager& cache, Entry& entry, std::int32_t first, std::int32_t free, std::int32_t& s,
                  Found found) {
  s = first;
  if (first >= free) return kNotFound;
  for (;;) {
    if (cache.read_slot(entry.slot, s) != kOk) return s < free ? kSearchIncomplete : kNotFound;
    if (found(entry)) return kOk;
    switch (follow(entry.next(), s, free)) {
      case Link::kRegionEnd: return kNotFound;
      case Link::kBadLink: return s < free ? kSearchIncomplete : kNotFound;
      case Link::kNextOk: s = entry.next(); break;
    }
  }
}

// Element widths of the data slots: 128 characters fill four whole slots;
// 4-byte numbers go eight and 8-byte numbers four to a slot.
constexpr std::int32_t kTextSlots = static_cast<std::int32_t>(Text128::size()) / kSlotSize;
constexpr std::int32_t kFourBytesPerSlot = kSlotSize / 4;
constexpr std::int32_t kEightBytesPerSlot = kSlotSize / 8;
// The entry's own slot, and the one data slot a numeric array always has
// (so that an array of count 0 still takes two slots).
constexpr std::int32_t kEntrySlot = 1;
constexpr std::int32_t kEntryAndFirstDataSlot = 2;

// Slots taken by an entry of the kind with count elements, entry included;
// divisions truncate toward zero.
std::int64_t slots_for(int kind, std::int32_t count) {
  switch (kind) {
    case kCharacterScalar:
    case kCharacterArray:
      return std::int64_t(count) * kTextSlots + kEntrySlot;
    case kFirstNumericArray:
    case kFirstNumericArray + 1:
    case kFirstNumericArray + 2:
      return (count - 1) / kFourBytesPerSlot + kEntryAndFirstDataSlot;
    default:  // the two arrays of 8-byte elements
      return (count - 1) / kEightBytesPerSlot + kEntryAndFirstDataSlot;
  }
}

// The kinds that create_data_entry makes: the character scalar and arrays.
bool is_data_kind(int kind) {
  return kind == kCharacterScalar || (kind >= kFirstNumericArray && kind <= kCharacterArray);
}

// Whether an entry of a kind with data slots, found at slot in a region
// that ends before free, spans exactly the slots its kind and count take
// up to its link, inside the region: a crafted entry claiming more
// elements than lie before the next entry (or than the region holds) is
// never handed out, so that no element write reaches another entry.
bool data_fits(const Entry& entry, std::int32_t slot, std::int32_t free) {
  const int kind = entry.kind();
  if (!is_data_kind(kind)) return true;
  const std::int32_t count = entry_count(entry);
  if (count < 0) return false;
  const std::int64_t end = std::int64_t{slot} + slots_for(kind, count);
  return end == entry.next() && end <= free;
}

// A new entry image: blanks, then kind, count, level byte and name.
Entry new_entry(const Name& name, int kind, std::int32_t count, std::int32_t level) {
  Entry entry;
  entry.slot[entry_field::kKind] = static_cast<std::uint8_t>(kind);
  put_entry_count(entry, count);
  entry.slot[entry_field::kLevel] = static_cast<std::uint8_t>(level);
  std::memcpy(entry.slot.data() + entry_field::kName, name.chars.data(), Name::size());
  return entry;
}

}  // namespace

// Walks one region's chain from first for the name. kOk with s on the
// entry; kNotFound when the chain ends at the region's end, or at once for
// an empty region (whose first slot may still hold an entry that a failed
// session wrote without ever recording it in the header); kSearchIncomplete
// when a slot inside the region cannot be read or a link does not advance
// within the region.
Status Store::walk_region(const Name& name, Entry& entry, std::int32_t first, std::int32_t free,
                          std::int32_t& s) {
  return walk_chain(cache_, entry, first, free, s, [&name](const Entry& e) { return e.has_name(name); });
}

// The link that no region can hold as a sound entry's: four blanks, which
// could make a record holding the entry read as blank.
constexpr std::int32_t kBlankLink = 0x20202020;

// The walk of walk_region over the whole chain, each entry read recorded
// in the index. Only a chain that ends at the region's end is kept; one
// that stops at a failed read or an impossible link (or a region that ends
// below its first slot) serves the one search that built it.
Status Store::build_region(RegionIndex& index, std::int32_t first, std::int32_t free) {
  index.begin(first);
  if (first >= free) {
    if (first == free) index.finish(first);
    return kNotFound;
  }
  Entry entry;
  for (std::int32_t s = first;;) {
    if (cache_.read_slot(entry.slot, s) != kOk) return s < free ? kSearchIncomplete : kNotFound;
    const std::int32_t link = entry.next();
    index.add(s, entry.name(), link);
    switch (follow(link, s, free)) {
      case Link::kRegionEnd:
        if (link == kBlankLink) return kNotFound;
        index.finish(link == free ? free : RegionIndex::kNoSlot);
        return kNotFound;
      case Link::kBadLink: return s < free ? kSearchIncomplete : kNotFound;
      case Link::kNextOk: s = link; break;
    }
  }
}

// The index's answer; each candidate entry is read as the walk would read
// it. An index that no longer holds the entry it names is dropped for the
// walk.
Status Store::search_region(RegionIndex& index, const Name& name, Entry& entry, std::int32_t first,
                            std::int32_t free, std::int32_t& s) {
  if (!use_name_index_) return walk_region(name, entry, first, free, s);
  Status end = kNotFound;
  if (!index.built()) end = build_region(index, first, free);
  const std::int32_t hit = index.find(name, [&](std::int32_t candidate) {
    return cache_.read_slot(entry.slot, candidate) == kOk && entry.has_name(name);
  });
  if (!index.built()) index.clear();  // it served this search only
  if (hit == 0) return end;
  if (hit == RegionIndex::kStale) {
    index.clear();
    cache_.count_change();
    return walk_region(name, entry, first, free, s);
  }
  s = hit;
  return kOk;
}

// Global region first, oldest entry first, then the block region when a
// block is open and its region holds entries. A search that could not
// look at every entry (a failed read, an impossible link) is not a "not
// found": it reports kSearchIncomplete, so that no caller creates a second
// entry of a name that may exist.
Status Store::search_entry(RememberedAnswers::Cell& memo, const Name& name, Entry& entry, std::int32_t& slot) {
  // An answer kept at this clock value is the answer; the entry is read as the
  // search would read it.
  if (memo_stands(memo, name) && cache_.read_slot(entry.slot, memo.slot) == kOk && entry.has_name(name)) {
    slot = memo.slot;
    return kOk;
  }
  const std::int32_t unit = cache_.unit();
  if (lookup_.found && lookup_.unit == unit && lookup_.clock == clock() &&
      same_name(lookup_.name.chars.data(), name.chars.data())) {
    // The cached slot counts only where the walk below would look: a
    // block entry is out of sight at level 0 (an assignment at level 0
    // while blocks are open), so the cache never answers other than the
    // walk. An entry rewritten since (the clock moved) may have broken the
    // chain before the slot, which the walk would report.
    const std::int32_t s = lookup_.slot;
    const bool live = s <= header_.global_last ||
                      (header_.block_level > 0 && s >= header_.block_base && s <= header_.block_last);
    if (live) {
      const Status read = cache_.read_slot(entry.slot, s);
      if (entry.has_name(name)) {
        slot = s;
        if (read == kOk && remember_answers_) memo = RememberedAnswers::Cell{name, s, clock_of(s), scope_events_};
        return read;
      }
    }
  }
  lookup_.found = false;
  std::int32_t s = kFirstGlobalSlot;
  Status status = search_region(index_.global, name, entry, kFirstGlobalSlot, header_.global_free, s);
  if (status != kOk && header_.block_level > 0 && header_.block_free != header_.block_base) {
    const Status block = search_region(index_.block, name, entry, header_.block_base, header_.block_free, s);
    if (block == kOk || status == kNotFound) status = block;
  }
  if (status == kOk && !data_fits(entry, s, s < header_.block_base ? header_.global_free : header_.block_free)) {
    status = kSearchIncomplete;
  }
  lookup_.unit = unit;
  lookup_.name = name;
  if (status == kOk) {
    slot = s;
    lookup_.slot = s;
    lookup_.found = true;
    lookup_.clock = clock();
    if (remember_answers_) memo = RememberedAnswers::Cell{name, s, clock_of(s), scope_events_};
  } else if (status == kNotFound && remember_answers_) {
    // Kept under the clock as the search leaves it (a stale index moves
    // it on).
    memo = RememberedAnswers::Cell{name, 0, miss_clock(), miss_extent()};
  }
  return status;
}

// The regions in find_entry's order.
Status Store::entry_at(std::int32_t position, Entry& entry) {
  if (position < 1) return kNotFound;
  // Counted down once per entry walked; it reaches 0 at the entry sought.
  const auto counted = [&position](const Entry&) { return --position == 0; };
  std::int32_t slot = 0;
  Status s = walk_chain(cache_, entry, kFirstGlobalSlot, header_.global_free, slot, counted);
  if (s == kNotFound && header_.block_level > 0 && header_.block_free != header_.block_base)
    s = walk_chain(cache_, entry, header_.block_base, header_.block_free, slot, counted);
  return s;
}

Status Store::level_at(std::int32_t position, std::int32_t& level) {
  if (position == 0) {
    level = header_.block_level;
    return kOk;
  }
  Entry entry;
  if (Status s = entry_at(position, entry); s != kOk) return s;
  level = entry.level();
  return kOk;
}

// Level 0 allocates in the global region, which ends below the block base;
// a block level above 0 in the block region, which ends at the last slot.
Status Store::allocate_slots(Entry& entry, std::int32_t n, std::int32_t& slot, std::int32_t& next) {
  if (Status s = place_entry(entry, n, slot, next); s != kOk) return s;
  return write_slot(entry.slot, slot);
}

Status Store::place_entry(Entry& entry, std::int32_t n, std::int32_t& slot, std::int32_t& next) const {
  std::int32_t previous = 0;
  std::int64_t end = 0;
  if (header_.block_level == 0) {
    previous = header_.global_last;
    end = std::int64_t(header_.global_free) + n;
    if (end > header_.block_base) return kGlobalRegionFull;
    slot = header_.global_free;
  } else {
    previous = header_.block_last;
    end = std::int64_t(header_.block_free) + n;
    if (end > kMaxSlot) return kBlockRegionFull;
    slot = header_.block_free;
  }
  next = static_cast<std::int32_t>(end);
  store_i32(entry.slot.data() + entry_field::kPrevious, previous);
  store_i32(entry.slot.data() + entry_field::kNext, next);
  return kOk;
}

// A numeric scalar of one slot with a blank value, at the current level.
Status Store::create_scalar_entry(const Name& name, Entry& entry, int kind, std::int32_t& slot) {
  if (kind < kFirstNumericScalar || kind > kLastNumericScalar) return kBadScalarKind;
  entry = new_entry(name, kind, 1, header_.block_level);
  std::int32_t next = 0;
  if (Status s = allocate_slots(entry, 1, slot, next); s != kOk) return s;
  add_to_region(name, slot, next);
  return kOk;
}

// The value goes into the new image before its one write; the second write
// of the two steps could only land in the record the first one buffered,
// and so could never fail.
Status Store::create_scalar_with_value(const Name& name, int kind, const values::ValueBytes& value,
                                       std::int32_t& slot) {
  if (kind < kFirstNumericScalar || kind > kLastNumericScalar) return kBadScalarKind;
  Entry entry = new_entry(name, kind, 1, header_.block_level);
  std::memcpy(entry.slot.data() + entry_field::kValue, value.data(), value.size());
  std::int32_t next = 0;
  if (Status s = allocate_slots(entry, 1, slot, next); s != kOk) return s;
  add_to_region(name, slot, next);
  return kOk;
}

// Allocates the entry with its data slots and writes every element's
// initial value (the undefined value, or 128 blanks) before the region
// takes the entry in, so a creation that fails part-way leaves the region
// as it was.
Status Store::create_data_entry(const Name& name, int kind, std::int32_t count, std::int32_t& slot) {
  if (!is_data_kind(kind)) return kBadScalarKind;
  if (!count_fits(count)) return kBadCount;
  Entry entry = new_entry(name, kind, count, header_.block_level);
  const std::int64_t n = slots_for(kind, count);
  std::int32_t next = 0;
  if (Status s = allocate_slots(entry, static_cast<std::int32_t>(n), slot, next); s != kOk) return s;
  const std::int32_t d = slot + 1;
  if (kind == kCharacterScalar || kind == kCharacterArray) {
    const Text128 blanks = Text128::blank();
    for (std::int32_t i = 1; i <= count; ++i) {
      if (Status s = write_text_element(d, i, blanks); s != kOk) return s;
    }
  } else {
    const auto type_code = static_cast<std::uint8_t>(kind - values::array_kind(0));
    const values::ValueBytes undefined = values::undefined_value(type_code).bytes;
    const bool wide = type_code == values::kDouble || type_code == values::kComplex;
    for (std::int32_t i = 1; i <= count; ++i) {
      Status s = kOk;
      if (wide) {
        s = write_element8(d, i, undefined);
      } else {
        FixedBytes<4> v;
        std::memcpy(v.data(), undefined.data(), v.size());
        s = write_element4(d, i, v);
      }
      if (s != kOk) return s;
    }
  }
  add_to_region(name, slot, next);
  return kOk;
}

// Puts the value into the entry image and writes the entry to its slot.
Status Store::store_scalar_value(Entry& entry, const values::ValueBytes& value, std::int32_t slot) {
  std::memcpy(entry.slot.data() + entry_field::kValue, value.data(), value.size());
  return write_slot(entry.slot, slot);
}

}  // namespace qv::store
