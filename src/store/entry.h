// Entries: the 32-byte slots that describe one variable each, followed for
// arrays and character values by their data slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "values/typed_value.h"

namespace qv::store {

inline constexpr std::int32_t kSlotSize = limits::kSlotSize;
using Slot = FixedBytes<kSlotSize>;

// Byte offsets of the entry fields.
namespace entry_field {
inline constexpr int kKind = 0;       // 1 byte
inline constexpr int kCount = 1;      // 2 bytes, see entry_count
inline constexpr int kCountHigh = 2;  // the count's second byte
inline constexpr int kLevel = 3;      // 1 byte, unsigned
inline constexpr int kName = 4;       // 12 bytes
inline constexpr int kValue = 16;     // 8 bytes, numeric scalars only
inline constexpr int kPrevious = 24;  // 4 bytes LE: previous entry of the region
inline constexpr int kNext = 28;      // 4 bytes LE: slot after the entry's data
}  // namespace entry_field

// Entry kinds: 10 + type code for scalars, 20 + type code for arrays.
inline constexpr int kFirstNumericScalar = 13;
inline constexpr int kLastNumericScalar = 17;
inline constexpr int kCharacterScalar = 18;
inline constexpr int kFirstNumericArray = 23;
inline constexpr int kCharacterArray = 28;

// Largest dimension whose count reads back as written: counts 8192 to 8447
// put 0x20 in the second byte, which the reader takes as 0, and anything
// above 32767 does not fit the signed 16 bits.
inline constexpr std::int32_t kMaxCount = limits::kDimensionMax;
bool count_fits(std::int32_t count);

// Whether the 12 name characters at a and b are the same: compared as one
// 8-byte and one 4-byte word, as the name search does it on every entry.
inline bool same_name(const void* a, const void* b) {
  std::uint64_t a_head, b_head;
  std::uint32_t a_tail, b_tail;
  std::memcpy(&a_head, a, sizeof a_head);
  std::memcpy(&b_head, b, sizeof b_head);
  std::memcpy(&a_tail, static_cast<const char*>(a) + sizeof a_head, sizeof a_tail);
  std::memcpy(&b_tail, static_cast<const char*>(b) + sizeof b_head, sizeof b_tail);
  return a_head == b_head && a_tail == b_tail;
}
static_assert(Name::size() == sizeof(std::uint64_t) + sizeof(std::uint32_t));

// Whether the 32 bytes at b differ from those at a outside the value bytes,
// compared as the three 8-byte words that hold the other fields: a write
// of b over a that does not change what any search or link reads.
inline bool changes_more_than_value(const std::uint8_t* a, const std::uint8_t* b) {
  constexpr std::size_t kValueEnd = entry_field::kValue + values::ValueBytes::size();
  static_assert(entry_field::kValue == 2 * sizeof(std::uint64_t) && kSlotSize - kValueEnd == sizeof(std::uint64_t));
  std::uint64_t x[3], y[3];
  std::memcpy(&x[0], a, 2 * sizeof(std::uint64_t));
  std::memcpy(&x[2], a + kValueEnd, sizeof(std::uint64_t));
  std::memcpy(&y[0], b, 2 * sizeof(std::uint64_t));
  std::memcpy(&y[2], b + kValueEnd, sizeof(std::uint64_t));
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) != 0;
}

// The type code of the entry whose 32 bytes are given when it is a numeric
// scalar (its kind less 10, 3 to 7); 0 for any other kind.
inline std::uint8_t numeric_scalar_type(const std::uint8_t* entry) {
  const int kind = entry[entry_field::kKind];
  return kind >= kFirstNumericScalar && kind <= kLastNumericScalar ? static_cast<std::uint8_t>(kind - values::scalar_kind(0)) : 0;
}

struct Entry {
  Slot slot = Slot::blank();

  int kind() const { return slot[entry_field::kKind]; }
  int level() const { return slot[entry_field::kLevel]; }
  Name name() const;
  // Whether the entry bears the name, without copying it out.
  bool has_name(const Name& name) const { return same_name(slot.data() + entry_field::kName, name.chars.data()); }
  values::ValueBytes value() const;
  std::int32_t previous() const { return load_i32(slot.data() + entry_field::kPrevious); }
  std::int32_t next() const { return load_i32(slot.data() + entry_field::kNext); }
  // The type code of the entry's values (kind mod 10).
  int type_code() const { return kind() % 10; }
  bool is_array() const { return kind() >= kFirstNumericArray; }
};

// The two bytes a count is written as: count mod 256, then count / 256
// (of its low 16 bits).
inline constexpr std::uint32_t kCountByteValues = 256;
inline constexpr std::uint8_t count_low_byte(std::int32_t count) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) % kCountByteValues);
}
inline constexpr std::uint8_t count_high_byte(std::int32_t count) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) / kCountByteValues % kCountByteValues);
}

// Whether the 32 bytes at bytes are, outside the value bytes, what a new
// numeric scalar entry (count 1) of the kind, level, name and links is
// written as.
inline bool is_new_scalar_image(const std::uint8_t* bytes, int kind, int level, const Name& name,
                                std::int32_t previous, std::int32_t next) {
  return bytes[entry_field::kKind] == kind && bytes[entry_field::kCount] == count_low_byte(1) &&
         bytes[entry_field::kCountHigh] == count_high_byte(1) &&
         bytes[entry_field::kLevel] == level && same_name(bytes + entry_field::kName, name.chars.data()) &&
         load_i32(bytes + entry_field::kPrevious) == previous && load_i32(bytes + entry_field::kNext) == next;
}

// The count as a 16-bit signed number; a blank second byte counts as 0.
std::int16_t entry_count(const Entry& entry);
void put_entry_count(Entry& entry, std::int32_t count);

}  // namespace qv::store
