// Element access in the data slots that follow an entry: 4-byte elements
// eight to a slot, 8-byte elements four to a slot, 128-character elements
// in four whole slots each.
#include <cstring>

#include "store/store.h"

namespace qv::store {
namespace {

constexpr std::int32_t kTextSlots = static_cast<std::int32_t>(Text128::size()) / kSlotSize;
static_assert(kTextSlots * kSlotSize == static_cast<std::int32_t>(Text128::size()));

// Where a fixed-width element lies: its slot and byte offset.
struct Place {
  std::int32_t slot;
  std::int32_t offset;
};

// The place of element i (from 1) of width bytes after first data slot d;
// false for an index below 1 or a place beyond the last slot.
template <std::int32_t width>
bool place_of(std::int32_t d, std::int32_t i, Place& place) {
  constexpr std::int32_t per_slot = kSlotSize / width;
  if (i < 1 || d < 0) return false;
  const std::int64_t slot = std::int64_t(d) + (i - 1) / per_slot;
  if (slot > kMaxSlot) return false;
  place = {static_cast<std::int32_t>(slot), ((i - 1) % per_slot) * width};
  return true;
}

// The first of the four slots of text element i; false as for place_of.
bool text_slot_of(std::int32_t d, std::int32_t i, std::int32_t& slot) {
  if (i < 1 || d < 0) return false;
  const std::int64_t first = std::int64_t(d) + std::int64_t(i - 1) * kTextSlots;
  if (first + kTextSlots - 1 > kMaxSlot) return false;
  slot = static_cast<std::int32_t>(first);
  return true;
}

// Reads an N-byte element; the status is the slot read's.
template <std::size_t N>
Status read_fixed(Store& cache, std::int32_t d, std::int32_t i, FixedBytes<N>& value) {
  Place place;
  if (!place_of<static_cast<std::int32_t>(N)>(d, i, place)) return kBadElementIndex;
  Slot slot;
  const Status s = cache.read_slot(slot, place.slot);
  std::memcpy(value.data(), slot.data() + place.offset, N);
  return s;
}

// Reads the slot (a slot not yet in the file reads as blanks), puts the
// bytes at their offset and writes the slot back. A slot of the file that
// cannot be read gives kWriteFailed: writing it back blank but for this
// element would lose its neighbours.
template <std::size_t N>
Status write_fixed(Store& cache, std::int32_t d, std::int32_t i, const FixedBytes<N>& value) {
  Place place;
  if (!place_of<static_cast<std::int32_t>(N)>(d, i, place)) return kBadElementIndex;
  Slot slot;
  if (cache.read_slot(slot, place.slot) != kOk && cache.holds(place.slot)) return kWriteFailed;
  std::memcpy(slot.data() + place.offset, value.data(), N);
  return cache.write_slot(slot, place.slot);
}

}  // namespace

Status Store::read_element4(std::int32_t d, std::int32_t i, FixedBytes<4>& value) {
  return read_fixed(*this, d, i, value);
}

Status Store::read_element8(std::int32_t d, std::int32_t i, FixedBytes<8>& value) {
  return read_fixed(*this, d, i, value);
}

Status Store::write_element4(std::int32_t d, std::int32_t i, const FixedBytes<4>& value) {
  return write_fixed(*this, d, i, value);
}

Status Store::write_element8(std::int32_t d, std::int32_t i, const FixedBytes<8>& value) {
  return write_fixed(*this, d, i, value);
}

// The four slots in order; the status is the last read's.
Status Store::read_text_element(std::int32_t d, std::int32_t i, Text128& text) {
  std::int32_t first = 0;
  if (!text_slot_of(d, i, first)) return kBadElementIndex;
  Status s = kOk;
  for (std::int32_t k = 0; k < kTextSlots; ++k) {
    Slot slot;
    s = cache_.read_slot(slot, first + k);
    std::memcpy(text.chars.data() + k * kSlotSize, slot.data(), kSlotSize);
  }
  return s;
}

// The four slots in order; stops at the first write that fails.
Status Store::write_text_element(std::int32_t d, std::int32_t i, const Text128& text) {
  std::int32_t first = 0;
  if (!text_slot_of(d, i, first)) return kBadElementIndex;
  for (std::int32_t k = 0; k < kTextSlots; ++k) {
    Slot slot;
    std::memcpy(slot.data(), text.chars.data() + k * kSlotSize, kSlotSize);
    if (Status s = write_slot(slot, first + k); s != kOk) return s;
  }
  return kOk;
}

}  // namespace qv::store
