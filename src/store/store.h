// The variable store: up to four attached store files, one of them current,
// each a direct-access file of 256-byte records seen as 32-byte slots, with
// the name directory and block scopes on top. One Store object holds all of
// it; every operation works on the current store unless it names a unit.
//
// Design, as numbered invariants. Everything above the store reads and
// writes variables through this class; no pointer into a buffer of the
// store leaves it.
//  1. Layers. The pager (Pager) maps slots onto records and keeps each
//     attached store's changed records as pages; it knows nothing of names.
//     The directory, its name index and the remembered answers sit above it
//     and see every write because every write goes through write_slot here.
//  2. Pages. A changed record stays in memory as a page of its store until
//     the store's mode-1 detach commits all pages, or until the store holds
//     kPendingRecords pages and the next page first spills them all; how a
//     commit and a spill reach the file without ever leaving a mix of two
//     states is the pager's design (pager.h, P1 to P9). Switching stores,
//     blocks and runs write nothing. A mode-3 or mode-2 detach drops the
//     pages. The file after a mode-1 detach is exactly the one-record write
//     buffer's: blank gap records, no holes, the highest record in the
//     header.
//  3. The clock. One count, clock() (the pager's changes()), moves on with
//     every change that could make a slot read back other than it did but
//     for an entry's value bytes, or make a page's number name another
//     page: a slot written in other bytes, a page made, written out or
//     dropped, a failed write, another store made current, the name index
//     found stale or a cache switched. Blocks and the regions' ends do not
//     move it; what they change is stated in 5.
//  4. What stands. An answer of find_entry kept with the marks it was
//     given under (a FoundSlot: the remembered answers, the interpreter's
//     step memos; a ScalarHandle) stands while the clock shows its value
//     and, for a slot of the block region, while 5 says it does: the same
//     search would give the same slot, the entry there has the same kind,
//     name and links, and a handle's page is the same page. Only a numeric
//     scalar's value bytes may change meanwhile, and only through this
//     class (store_scalar_value, set_value_word). A kept "not found" is
//     weighed by 6 instead.
//  5. Blocks and names. The search takes the global region first, oldest
//     entry first, and the block region only at a level above 0, so:
//     a. An answer in the global region survives every block entry and
//        exit, every lowering of the level for a ":=" record, and every
//        new entry, of any name, in either region: a new entry lies past
//        the region's last, behind the one the search found.
//     b. Entering a block, and making an entry in the block region, change
//        no kept answer.
//     c. An answer in the block region does not stand while the level is
//        0 (a ":=" record inside a block looks at the global region
//        alone), and stands again when the level is restored.
//     d. Leaving a block releases the block region's entries from its new
//        end on, and writes nothing. An answer at a slot below that end
//        survives. One at or past the end does not stand while the region
//        ends at or below its slot. The region grows again only by entries
//        made at its end, each written where it lies; while the clock
//        stays, each was written in the bytes it had, and so spans the
//        slots it spanned: once the region ends past the slot again, the
//        entries before it, which the search reads first, are those it
//        read, the entry there is the one it found, and the answer stands
//        again (a block's temporary made again at each pass of a loop).
//     e. An entry made in the global region (at level 0: a ":=" record, a
//        host's call outside blocks) may bear the name of a block-region
//        answer, which the search would then find first: it ends every
//        answer in the block region.
//     So an answer in the block region stands while the clock shows its
//     value, the level is above 0, the region ends past its slot and the
//     scope count (scope_events_, moved on by each event of e) is the one
//     it was kept with.
//  6. Misses. A "not found" of find_entry, kept with the clock, the global
//     region's free slot and the end of the block region the search read
//     (none at level 0 or for an empty block region), stands while all
//     three are as they were. A miss becomes a hit only when an entry of
//     the name is made (the global free slot moves, or the block region
//     grows past the end kept), when an entry of a chain is rewritten in
//     other bytes (the clock moves), or when the level shows the search
//     another end of the block region. A block exit that moves the end
//     below the one kept ends the miss: the shorter chain might end in a
//     link past the new end, which the search reports as incomplete. The
//     end made up again by entries of the same bytes (the clock stays only
//     then) is the same chain, so the miss stands again. So a block's
//     temporary in a loop, not found, made, and released at the block's
//     end, is not found at the next pass without a search. A search that
//     could not finish is never kept, and misses are kept only while
//     answers are remembered.
//  7. Failures. A write of pages that fails marks the store: it takes no
//     more writes (150), its pages stay readable, its mode-1 detach commits
//     nothing (the pager's P7). A store on a read-only file takes no writes
//     (153), nor one inherited across a fork (163). A record of the file
//     that cannot be read is never taken as blank. No write needs more
//     than kLongestGap blank gap records (154).
//  8. Temporaries made again. A handle on a block-region entry of a name
//     as find_entry finds it (or as a creation or remake_scalar made it)
//     keeps the global region's free slot beside the clock. While both
//     are as they were, no slot has been written in other bytes and the
//     global region holds the entries it held, none of them bearing the
//     name. When the block region, at a level above 0, ends at the
//     handle's slot again, the entries before that slot are the chain the
//     search read up to it, none bearing the name either: find_entry
//     would not find it. If the entry left at the slot is then, outside
//     its value bytes, the image create_scalar_with_value would write
//     there (the new value's kind, count 1, the current level, the name,
//     the region's last entry and the next slot as links), making it
//     writes value bytes alone: the region takes it back as 5b and 5d
//     say, the clock and the scope count stay, and the handle stands on
//     it again. So a block's temporary in a loop is made again at each
//     pass without a search and without a lookup of its memo.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "channels/unit_table.h"
#include "common/cache_options.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "store/attached_stores.h"
#include "store/entry.h"
#include "store/remembered_answers.h"
#include "store/name_index.h"
#include "store/pager.h"

namespace qv::store {


// Statuses of the store.
inline constexpr Status kNotFound = statuses::kNotFound;                  // find_entry, failed slot reads
inline constexpr Status kGlobalRegionFull = statuses::kGlobalRegionFull;  // allocation at level 0
inline constexpr Status kBadScalarKind = 55;                              // create_scalar_entry
inline constexpr Status kBadCount = statuses::kBadCount;                  // a dimension the entry count cannot hold back
inline constexpr Status kBadAttachMode = statuses::kBadAttachMode;
inline constexpr Status kNoStoreHeader = statuses::kNoStoreHeader;
inline constexpr Status kBadDetachMode = statuses::kBadDetachMode;
inline constexpr Status kAlreadyAttached = statuses::kAlreadyAttached;
inline constexpr Status kNoFreePosition = statuses::kNoFreePosition;
inline constexpr Status kCloseFailed = statuses::kCloseFailed;
// An element index below 1, or one whose slot lies beyond the last slot
// number; refused before any slot is addressed. The host routines report
// it as their own index status.
inline constexpr Status kBadElementIndex = 82;
// enter_block at the deepest level an entry's level byte can hold.
inline constexpr Status kBlocksTooDeep = statuses::kBlocksTooDeep;
// find_entry could not finish its search: a slot inside a region could not
// be read, or a chain link leads nowhere it can lead in a sound file. The
// name may exist, so no caller may take this as "not found" and create it.
inline constexpr Status kSearchIncomplete = statuses::kStoreDamaged;
// The block region has no limit of its own but cannot grow past the last
// slot number; allocation there then reports the same status as a full
// global region.
inline constexpr Status kBlockRegionFull = kGlobalRegionFull;

// A slot that find_entry gave for a name, with the marks it was given
// under: the clock, and for a slot of the block region the scope count
// (invariants 4 and 5 above). Only the store tells whether it stands.
struct FoundSlot {
  // The clock then; with kBlockRegionClock added for a slot of the block
  // region, so that a global answer stands by one comparison. 0: none
  // (the clock starts above 0).
  std::uint64_t clock = 0;
  std::uint64_t scope = 0;  // the scope count then, for a slot of the block region
  std::int32_t slot = 0;
};

// Deepest block nesting: an entry keeps its level in one unsigned byte.
inline constexpr std::int32_t kMaxBlockLevel = limits::kBlockLevelMax;

// The bit a FoundSlot's or a ScalarHandle's clock carries for a slot of the
// block region; the clock itself never reaches it.
inline constexpr std::uint64_t kBlockRegionClock = std::uint64_t{1} << 63;
// The bit a kept "not found" carries in its clock (invariant 6), so that
// no test of a found answer's clock ever takes it for one.
inline constexpr std::uint64_t kMissClock = std::uint64_t{1} << 62;

// A numeric scalar entry found once: its slot, the marks it was found
// under (as a FoundSlot's), the number of the page that holds it and its
// type code. It stands while the answer would (invariants 4 and 5 above);
// only the store reads or writes through it.
struct ScalarHandle {
  std::uint64_t clock = 0;  // as a FoundSlot's; 0: no handle
  std::uint64_t scope = 0;  // as a FoundSlot's
  std::int32_t slot = 0;
  std::uint32_t page = 0;
  // The global region's free slot then: while it and the clock stay, the
  // global region holds the same entries (invariant 8).
  std::int32_t global_free = 0;
  std::uint16_t value_offset = 0;  // of the value bytes in the page
  std::uint8_t type = 0;
};
static_assert(sizeof(ScalarHandle) == 32);

// What an answer in the block region is weighed by beside the clock
// (invariant 5): the level, the region's end and the scope count. While
// they and the clock show what they showed, every answer that stood then
// stands, in either region.
struct BlockMarks {
  std::int32_t level = 0;
  std::int32_t free = 0;
  std::uint64_t scope = 0;
  friend bool operator==(const BlockMarks&, const BlockMarks&) = default;
};

// The header fields of a store, held in memory while it is current.
struct StoreHeader {
  std::int32_t block_level = 0;
  std::int32_t block_base = limits::kNewStoreBlockBase;
  std::int32_t global_free = 1;
  std::int32_t block_free = limits::kNewStoreBlockBase;
  std::int32_t global_last = 0;
  std::int32_t block_last = 0;
  std::int32_t highest_record = 0;
};

class Store {
 public:
  explicit Store(channels::UnitTable& units);

  // ---- Attached stores ----
  Status attach(std::int32_t unit, std::int32_t mode);   // qvbkis
  Status detach(std::int32_t unit, std::int32_t mode);   // qvbkss
  // Nothing to do when the unit's store is current already; else the
  // switch (84 when the unit is not attached).
  Status make_store_current(std::int32_t unit) {
    if (unit != 0 && stores_.current_unit() == unit) return kOk;
    return switch_current_store(unit);
  }
  // The first half of every switch: saves the current store's header and
  // points record I/O at the unit; nothing is written.
  Status save_current_store(std::int32_t unit);
  // The unit of the current store, 0 when no store is current.
  std::int32_t current_unit() const { return stores_.current_unit(); }
  // Whether the unit's store was attached before this process was forked
  // from the one that attached it: it takes no writes here (163).
  // The pager's current unit is told by its current pages, without a
  // search.
  bool inherited(std::int32_t unit) const {
    return unit == cache_.unit() ? cache_.forked() : cache_.forked(unit);
  }

  // ---- Slots of the current store (slot -1 forgets / flushes a buffer) ----
  Status read_slot(Slot& out, std::int32_t slot);
  Status write_slot(const Slot& in, std::int32_t slot);
  // True when the slot's record is pending or in the file (see Pager).
  bool holds(std::int32_t slot) const { return cache_.holds(slot); }

  // ---- Name directory of the current store ----
  // A name kept as not found is answered here (invariant 6).
  Status find_entry(const Name& name, Entry& entry, std::int32_t& slot) {
    RememberedAnswers::Cell& memo = memos_.cell(name);
    if (miss_stands(memo, name)) return kNotFound;
    return search_entry(memo, name, entry, slot);
  }
  // The position-th entry (from 1) that find_entry can find, in the order
  // of its search: the global region oldest first, then the block region
  // when a block is open. kNotFound when there are fewer entries (or
  // position is below 1); kSearchIncomplete when a slot cannot be read or
  // a link leads nowhere it can lead in a sound file.
  Status entry_at(std::int32_t position, Entry& entry);
  // The block level of the store (position 0) or the one at which the
  // position-th entry of entry_at was made; the statuses of entry_at.
  Status level_at(std::int32_t position, std::int32_t& level);
  Status create_scalar_entry(const Name& name, Entry& entry, int kind, std::int32_t& slot);
  // create_scalar_entry and then store_scalar_value in one write of the
  // entry: the file and the statuses are those of the two steps.
  Status create_scalar_with_value(const Name& name, int kind, const values::ValueBytes& value, std::int32_t& slot);
  Status create_data_entry(const Name& name, int kind, std::int32_t count, std::int32_t& slot);
  Status store_scalar_value(Entry& entry, const values::ValueBytes& value, std::int32_t slot);
  // Places a new entry of n slots (its image holding kind, count, level and
  // name) at the free slot of the current level's region, links it and
  // writes it. The caller updates the region once its data is written.
  Status allocate_slots(Entry& entry, std::int32_t n, std::int32_t& slot, std::int32_t& next);
  // A block's temporary made again at the next pass of a loop, in one
  // call, through the handle the store last gave on the name's entry
  // (hold_scalar on find_entry's slot, remembered_scalar, or this): where
  // invariant 8 says that find_entry would not find the name and that
  // create_scalar_with_value of a scalar of type holding word would write
  // the entry the handle lies on in its value bytes alone, makes it so,
  // as those two calls would, and the handle stands on it again. False,
  // with nothing changed, otherwise: the caller asks find_entry.
  // Inline: it is the whole cost of a temporary at each pass of a loop.
  bool remake_scalar(const Name& name, std::uint8_t type, std::uint64_t word, const ScalarHandle& handle) {
    const std::int32_t slot = handle.slot;
    if (handle.clock != (clock() | kBlockRegionClock) || slot != header_.block_free || header_.block_level <= 0 ||
        handle.global_free != header_.global_free || slot >= kMaxSlot || !remember_answers_) {
      return false;
    }
    // The entry, compared outside its value bytes with the image
    // create_scalar_with_value would write.
    const int kind = values::scalar_kind(type);
    std::uint8_t* bytes = cache_.page_of_number(handle.page).data() + (handle.value_offset - entry_field::kValue);
    if (kind < kFirstNumericScalar || kind > kLastNumericScalar ||
        !is_new_scalar_image(bytes, kind, header_.block_level, name, header_.block_last, slot + 1)) {
      return false;
    }
    values::store_value_word(bytes + entry_field::kValue, word);
    add_to_block_region(name, slot, slot + 1);
    return true;
  }

  // Element access; d is the first data slot (entry slot + 1), i >= 1.
  Status read_element4(std::int32_t d, std::int32_t i, FixedBytes<4>& value);
  Status read_element8(std::int32_t d, std::int32_t i, FixedBytes<8>& value);
  Status write_element4(std::int32_t d, std::int32_t i, const FixedBytes<4>& value);
  Status write_element8(std::int32_t d, std::int32_t i, const FixedBytes<8>& value);
  Status read_text_element(std::int32_t d, std::int32_t i, Text128& text);
  Status write_text_element(std::int32_t d, std::int32_t i, const Text128& text);

  // ---- Block scopes ----
  // Inline, as a loop's body runs them at every pass: entering refuses the
  // deepest level an entry's level byte can record and changes no kept
  // answer (invariant 5b); leaving a block whose region holds nothing
  // lowers the level alone. Leaving a block with entries releases them.
  Status enter_block() {
    if (header_.block_level >= kMaxBlockLevel) [[unlikely]] return kBlocksTooDeep;
    ++header_.block_level;
    return kOk;
  }
  Status leave_block() {
    if (header_.block_level > 1 && header_.block_free == header_.block_base) {
      --header_.block_level;
      return kOk;
    }
    return leave_block_with_entries();
  }

  const StoreHeader& header() const { return header_; }
  // Sets the block level directly; the interpreter runs a level-0
  // assignment with the level lowered for the length of one record.
  // Answers in the block region do not stand while the level is 0
  // (invariant 5c).
  void set_block_level(std::int32_t level) { header_.block_level = level; }

  // Takes the store's switches of the runtime's cache options: whether
  // find_entry answers from the name index or walks the regions every
  // time, whether answers are remembered by name, whether a host's plain
  // name is served straight from its page, and whether changed records
  // stay in memory until a mode-1 detach. Every choice gives the same
  // answers and files, some only slower (write-back aside, as
  // cache_options.h says). Switching forgets the index and moves the clock
  // on.
  void set_cache_options(const CacheOptions& options) {
    use_name_index_ = options.name_index;
    remember_answers_ = options.remembered_answers;
    host_plain_names_ = options.host_plain_names;
    cache_.set_write_back(options.write_back);
    cache_.count_change();
    index_.forget();
  }
  // Whether a caller may keep an answer of find_entry with the clock
  // value it was given at (see clock()).
  bool remembers_answers() const { return remember_answers_; }

  // ---- Remembered answers and handles (see the clock above) ----
  // The store's clock: a caller may keep what it was given together with
  // the value the clock showed, and it stands for as long as the clock
  // shows that value.
  std::uint64_t clock() const { return cache_.changes(); }
  // A copy of the entry of the name as find_entry would find it, when an
  // answer kept at this clock value names a slot whose record the pager
  // holds in memory; false otherwise (find_entry must be asked).
  bool remembered_entry(const Name& name, Slot& entry, std::int32_t& slot) {
    if (!host_plain_names_) return false;
    RememberedAnswers::Cell& memo = memos_.cell(name);
    if (!memo_stands(memo, name)) return false;
    const std::uint8_t* bytes = cache_.buffered_slot(memo.slot);
    if (bytes == nullptr || !same_name(bytes + entry_field::kName, name.chars.data())) return false;
    std::memcpy(entry.data(), bytes, kSlotSize);
    slot = memo.slot;
    return true;
  }
  // A handle on the numeric scalar of the name as find_entry would find
  // it, when an answer kept at this clock value names it in a page and the
  // store takes writes; false otherwise.
  bool remembered_scalar(const Name& name, ScalarHandle& handle) {
    if (!host_plain_names_) return false;
    RememberedAnswers::Cell& memo = memos_.cell(name);
    return memo_stands(memo, name) && hold_scalar(memo.slot, &name, handle);
  }
  // A handle on the numeric scalar at slot (bearing the name, when one is
  // given), when its record has a page and the store takes writes.
  bool hold_scalar(std::int32_t slot, const Name* name, ScalarHandle& handle) const {
    std::uint32_t page = 0;
    if (!cache_.page_number(slot, page)) return false;
    const std::uint8_t* bytes = cache_.page_of_number(page).data() + offset_of_slot(slot);
    if (name != nullptr && !same_name(bytes + entry_field::kName, name->chars.data())) return false;
    const std::uint8_t type = numeric_scalar_type(bytes);
    if (type == 0) return false;
    handle = ScalarHandle{clock_of(slot), scope_events_, slot, page, header_.global_free,
                          static_cast<std::uint16_t>(offset_of_slot(slot) + entry_field::kValue), type};
    return true;
  }
  // The marks under which an answer at slot, found just now, is kept.
  FoundSlot answer_at(std::int32_t slot) const { return FoundSlot{clock_of(slot), scope_events_, slot}; }
  BlockMarks block_marks() const { return BlockMarks{header_.block_level, header_.block_free, scope_events_}; }
  // Whether a kept answer or handle stands (invariants 4 and 5).
  bool stands(const FoundSlot& answer) const { return kept_stands(answer.clock, answer.scope, answer.slot); }
  [[gnu::always_inline]] bool stands(const ScalarHandle& handle) const {
    return kept_stands(handle.clock, handle.scope, handle.slot);
  }
  // The value word of a handle's scalar, or a new one written there as
  // store_scalar_value would write it; false, with nothing read or
  // written, when the handle no longer stands.
  bool value_word(ScalarHandle& handle, std::uint64_t& word) {
    if (!stands(handle)) return false;
    word = values::load_value_word(value_bytes(handle));
    return true;
  }
  bool set_value_word(ScalarHandle& handle, std::uint64_t word) {
    if (!stands(handle)) return false;
    values::store_value_word(cache_.page_of_number(handle.page).data() + handle.value_offset, word);
    return true;
  }
  // value_word for a handle that stands: its caller has just asked
  // stands(), and nothing changed the store since.
  std::uint64_t standing_value_word(const ScalarHandle& handle) const {
    return values::load_value_word(value_bytes(handle));
  }
  // set_value_word for a handle that stands: its caller has just asked
  // stands(), and nothing changed the store since.
  void set_standing_value_word(const ScalarHandle& handle, std::uint64_t word) {
    values::store_value_word(cache_.page_of_number(handle.page).data() + handle.value_offset, word);
  }

 private:
  // Where a standing handle's value bytes lie in its page.
  const std::uint8_t* value_bytes(const ScalarHandle& handle) const {
    return cache_.page_of_number(handle.page).data() + handle.value_offset;
  }
  // make_store_current when another store, or none, is current.
  Status switch_current_store(std::int32_t unit);
  // Whether the memo holds find_entry's answer for the name: kept under
  // marks that still stand, with answers remembered.
  bool memo_stands(RememberedAnswers::Cell& memo, const Name& name) {
    return remember_answers_ && same_name(memo.name.chars.data(), name.chars.data()) &&
           kept_stands(memo.clock, memo.scope, memo.slot);
  }
  // The marks a "not found" is kept with and weighed by (invariant 6):
  // the clock with kMissClock, and the global region's free slot beside
  // the end of the block region the search reads, 0 when it reads none.
  std::uint64_t miss_clock() const { return clock() | kMissClock; }
  std::uint64_t miss_extent() const {
    const bool block = header_.block_level > 0 && header_.block_free != header_.block_base;
    return std::uint64_t{static_cast<std::uint32_t>(header_.global_free)} << 32 |
           static_cast<std::uint32_t>(block ? header_.block_free : 0);
  }
  // Whether the memo keeps a "not found" of the name that stands.
  bool miss_stands(const RememberedAnswers::Cell& memo, const Name& name) const {
    return remember_answers_ && memo.clock == miss_clock() && memo.scope == miss_extent() &&
           same_name(memo.name.chars.data(), name.chars.data());
  }
  // The clock mark an answer at slot is kept with (see FoundSlot).
  std::uint64_t clock_of(std::int32_t slot) const {
    return slot < header_.block_base ? clock() : clock() | kBlockRegionClock;
  }
  // Whether an answer kept with these marks stands (invariants 4 and 5):
  // a global answer of this clock value by one comparison, one in the
  // block region by the clock, the level, the region's end and the scope
  // count.
  [[gnu::always_inline]] bool kept_stands(std::uint64_t kept, std::uint64_t scope, std::int32_t slot) const {
    if (kept == clock()) return true;
    return kept == (clock() | kBlockRegionClock) && header_.block_level > 0 && slot < header_.block_free &&
           scope == scope_events_;
  }
  // Makes the new entry at slot, ending before next, the newest of its
  // region and moves the free slot past its data. A new entry changes no
  // kept answer in its region; one in the global region ends the answers
  // in the block region (invariant 5e).
  void add_to_region(const Name& name, std::int32_t slot, std::int32_t next) {
    if (header_.block_level == 0) {
      ++scope_events_;
      header_.global_last = slot;
      header_.global_free = next;
      index_.global.appended(slot, name, next);
    } else {
      add_to_block_region(name, slot, next);
    }
  }
  [[gnu::always_inline]] void add_to_block_region(const Name& name, std::int32_t slot, std::int32_t next) {
    header_.block_last = slot;
    header_.block_free = next;
    index_.block.appended(slot, name, next);
  }
  // Commits the header image into slot 0 with all pending data (the
  // pager's commit); attached is the image the store's attach read.
  Status write_header_durably(const Slot& image, const Slot& attached);
  // Drops the current store's pages, forgets the read buffer and leaves no
  // store current.
  void leave_no_store_current();
  // allocate_slots without the write: the image's links, its slot and the
  // region's new end.
  Status place_entry(Entry& entry, std::int32_t n, std::int32_t& slot, std::int32_t& next) const;
  // find_entry's search, the memo the name's answer is kept in given.
  Status search_entry(RememberedAnswers::Cell& memo, const Name& name, Entry& entry, std::int32_t& slot);
  // Searches one region's chain, from its first slot up to its free slot.
  Status walk_region(const Name& name, Entry& entry, std::int32_t first, std::int32_t free,
                     std::int32_t& s);
  // The same search answered from the region's index, which a walk of the
  // whole chain builds first when needed.
  Status search_region(RegionIndex& index, const Name& name, Entry& entry, std::int32_t first,
                       std::int32_t free, std::int32_t& s);
  // Walks the whole chain into the index; kNotFound when the walk ends at
  // the region's end, else the status with which the walk stops.
  Status build_region(RegionIndex& index, std::int32_t first, std::int32_t free);
  // leave_block for a block at level 1, or with entries in its region;
  // release_block_entries is its work, and it then fits the block index
  // to it.
  Status leave_block_with_entries();
  Status release_block_entries();
  [[gnu::noinline]] Status read_level_and_link(std::int32_t slot, std::uint8_t& level, std::int32_t& previous);

  channels::UnitTable& units_;
  StoreHeader header_;
  Pager cache_{units_, header_.highest_record};
  AttachedStores stores_;
  LastSearch lookup_;
  RememberedAnswers memos_;
  NameIndex index_;
  // The scope count of invariant 5: the entries made in the global region.
  std::uint64_t scope_events_ = 1;
  bool use_name_index_ = true;
  bool remember_answers_ = true;
  bool host_plain_names_ = true;
};

// ---- Leaving a block, inline: a loop's body leaves its block at every
// pass ----

// At level 0 there is no block to leave and the store stays as it is.
// Leaving level 1 empties the block region at once; a deeper level walks
// back from the newest entry along the previous-entry links. An entry that
// cannot be read, or a link that does not go back or leaves the region,
// fails the leaving with its status and leaves the block open, its level
// and region as they were: lowering the level while keeping entries that
// the walk could not release would make the closed block's variables
// findable in the block around it.
// Nothing is written, and no kept answer needs to be told: those in the
// block region at or past its new end do not stand while it ends there
// (invariant 5d). A failed leaving changes nothing.
inline Status Store::leave_block_with_entries() {
  const std::int32_t end = header_.block_free;
  const Status s = release_block_entries();
  if (header_.block_free != end) index_.block.truncate(header_.block_base, header_.block_free);
  return s;
}

// The levels and the block region as leaving one block leaves them. The
// walk reads each entry's level byte and previous-entry link where the
// pager holds the record, and asks read_slot only otherwise; the header
// changes only once the walk has succeeded.
inline Status Store::release_block_entries() {
  if (header_.block_level <= 0) return kOk;
  if (header_.block_level == 1) {
    header_.block_free = header_.block_base;
    header_.block_last = 0;
    header_.block_level = 0;
    return kOk;
  }
  const std::int32_t level = header_.block_level - 1;
  const std::int32_t base = header_.block_base;
  std::int32_t free = header_.block_free;
  std::int32_t last = header_.block_last;
  while (free != base) {
    std::uint8_t entry_level = 0;
    std::int32_t previous = 0;
    if (const std::uint8_t* bytes = last > 0 ? cache_.buffered_slot(last) : nullptr) {
      entry_level = bytes[entry_field::kLevel];
      previous = load_i32(bytes + entry_field::kPrevious);
    } else if (Status s = read_level_and_link(last, entry_level, previous); s != kOk) {
      return s;
    }
    if (entry_level <= level) break;
    if (last == base) {
      last = 0;
      free = base;
      break;
    }
    if (previous < base || previous >= last) return kNotFound;
    free = last;
    last = previous;
  }
  header_.block_free = free;
  header_.block_last = last;
  header_.block_level = level;
  return kOk;
}

}  // namespace qv::store
