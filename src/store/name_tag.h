// A name's tag in the name index: 32 bits drawn from the name, from which
// the name's home cell follows in a table of any size. The name's last
// character is kept apart: the names of one family, that differ only in
// their last character (V0000001, V0000002, ...), share the rest of the
// tag and have homes side by side, so a host that goes through such a
// family in order reads the table in order, several names to a cache line,
// rather than a line (most often one far from any cache) per name. Names
// of different families still have homes from every bit of their other
// characters.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/fixed_text.h"

namespace qv::store::name_tag {

// A tag: the top kHashBits bits of the hash, then the last character's code.
inline constexpr unsigned kCodeBits = 8;
inline constexpr std::uint32_t kCodeMask = (1u << kCodeBits) - 1;
inline constexpr unsigned kHashBits = 32 - kCodeBits;
inline constexpr unsigned kHashShift = 64 - kHashBits;

// The 12 bytes folded into one word and multiplied: the product's top
// bits depend on every bit of the bytes hashed.
inline std::uint64_t hash_of(std::uint64_t head, std::uint32_t tail) {
  return (head ^ (std::uint64_t{tail} << 32 | tail)) * 0x9E3779B97F4A7C15ull;
}

// Blanks the last character other than a blank of a name held as its
// first 8 bytes (head) and last 4 (tail), as they lie in memory, and gives
// that character's code (a blank for an all-blank name).
inline std::uint8_t take_last_character(std::uint64_t& head, std::uint32_t& tail) {
  constexpr std::uint32_t kBlankTail = 0x20202020u;
  constexpr std::uint64_t kBlankHead = 0x2020202020202020ull;
  if constexpr (std::endian::native == std::endian::little) {
    // The byte at the highest address is the most significant one.
    if (const std::uint32_t x = tail ^ kBlankTail; x != 0) {
      const int shift = (31 - std::countl_zero(x)) & ~7;
      const auto code = static_cast<std::uint8_t>(tail >> shift);
      tail ^= static_cast<std::uint32_t>(code ^ ' ') << shift;
      return code;
    }
    if (const std::uint64_t x = head ^ kBlankHead; x != 0) {
      const int shift = (63 - std::countl_zero(x)) & ~7;
      const auto code = static_cast<std::uint8_t>(head >> shift);
      head ^= static_cast<std::uint64_t>(code ^ ' ') << shift;
      return code;
    }
    return ' ';
  } else {
    // Elsewhere the last byte of the tail stands for the last character:
    // a family of names shorter than 12 characters then shares no home
    // run, which costs only what an ordinary hash costs.
    const auto code = static_cast<std::uint8_t>(tail);
    tail = (tail & ~0xFFu) | ' ';
    return code;
  }
}

// The top kHashBits bits of the hash of the name with its last character
// blanked, then that character's code.
inline std::uint32_t tag_of(const Name& name) {
  std::uint64_t head = 0;
  std::uint32_t tail = 0;
  static_assert(sizeof head + sizeof tail == Name::size());
  std::memcpy(&head, name.chars.data(), sizeof head);
  std::memcpy(&tail, name.chars.data() + sizeof head, sizeof tail);
  const std::uint8_t code = take_last_character(head, tail);
  return static_cast<std::uint32_t>(hash_of(head, tail) >> kHashShift) << kCodeBits | code;
}

// The home cell of a tag in a table of 2^bits cells (bits at least 1): the
// hash part, put at the top of a word, numbers the cells from its top
// bits, moved on by the code; a table of more than 2^24 cells spreads the
// homes over it.
inline std::size_t home_of(std::uint32_t tag, unsigned bits) {
  const std::uint64_t hashed = std::uint64_t{tag >> kCodeBits} << (64 - kHashBits);
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  return (static_cast<std::size_t>(hashed >> (64 - bits)) + (tag & kCodeMask)) & mask;
}

}  // namespace qv::store::name_tag
