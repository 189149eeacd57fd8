// The variable store: up to four attached store files, one of them current,
// each a direct-access file of 256-byte records seen as 32-byte slots, with
// the name directory and block scopes on top. One Store object holds all of
// it; every operation works on the current store unless it names a unit.
#pragma once

#include <array>
#include <cstdint>

#include "channels/unit_table.h"
#include "common/fixed_text.h"
#include "common/status.h"
#include "store/entry.h"

namespace qv::store {

inline constexpr int kMaxAttachedStores = 4;

// Statuses of the store.
inline constexpr Status kNotFound = 1;          // find_entry, failed slot reads
inline constexpr Status kGlobalRegionFull = 3;  // allocation at level 0
inline constexpr Status kBadScalarKind = 55;    // create_scalar_entry
inline constexpr Status kBadCount = 57;         // a dimension the entry count cannot hold back
inline constexpr Status kBadAttachMode = 75;
inline constexpr Status kNoStoreHeader = 76;
inline constexpr Status kBadDetachMode = 77;
inline constexpr Status kAlreadyAttached = 79;
inline constexpr Status kNoFreePosition = 80;
inline constexpr Status kCloseFailed = 81;

// The header fields of a store, held in memory while it is current.
struct StoreHeader {
  std::int32_t block_level = 0;
  std::int32_t block_base = 131072;
  std::int32_t global_free = 1;
  std::int32_t block_free = 131072;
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
  Status make_store_current(std::int32_t unit);

  // ---- Slots of the current store (slot -1 forgets / flushes a buffer) ----
  Status read_slot(Slot& out, std::int32_t slot);
  Status write_slot(const Slot& in, std::int32_t slot);

  // ---- Name directory of the current store ----
  Status find_entry(const Name& name, Entry& entry, std::int32_t& slot);
  Status create_scalar_entry(const Name& name, Entry& entry, int kind, std::int32_t& slot);
  Status create_data_entry(const Name& name, int kind, std::int32_t count, std::int32_t& slot);
  Status store_scalar_value(Entry& entry, const values::ValueBytes& value, std::int32_t slot);

  // Element access; d is the first data slot (entry slot + 1), i >= 1.
  Status read_element4(std::int32_t d, std::int32_t i, FixedBytes<4>& value);
  Status read_element8(std::int32_t d, std::int32_t i, FixedBytes<8>& value);
  Status write_element4(std::int32_t d, std::int32_t i, const FixedBytes<4>& value);
  Status write_element8(std::int32_t d, std::int32_t i, const FixedBytes<8>& value);
  Status read_text_element(std::int32_t d, std::int32_t i, Text128& text);
  Status write_text_element(std::int32_t d, std::int32_t i, const Text128& text);

  // ---- Block scopes ----
  Status enter_block();
  Status leave_block();

  const StoreHeader& header() const { return header_; }
  // Sets the block level directly; the interpreter runs a level-0
  // assignment with the level lowered for the length of one record.
  void set_block_level(std::int32_t level) { header_.block_level = level; }

 private:
  channels::UnitTable& units_;
  StoreHeader header_;
  // The implementation adds its slot cache, attached-store table and lookup
  // cache here.
};

}  // namespace qv::store
