// Fixed-width, blank-padded texts and byte blocks: the library's character
// arguments, names, slots and records are all of this shape. Positions in the
// file formats are 1-based; the accessors here take 0-based offsets, and each
// format names its own 1-based positions as constants beside its layout.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "common/limits.h"

namespace qv {

inline constexpr char kBlank = ' ';

// N characters padded with blanks, never zero-terminated.
template <std::size_t N>
struct FixedText {
  std::array<char, N> chars;

  static constexpr std::size_t size() { return N; }

  // All blanks.
  static FixedText blank() {
    FixedText t;
    t.chars.fill(kBlank);
    return t;
  }

  // The first N characters of text, blank-padded when it is shorter.
  static FixedText from(std::string_view text) {
    FixedText t = blank();
    // An empty view may point nowhere; memcpy must not see it.
    if (!text.empty()) std::memcpy(t.chars.data(), text.data(), std::min(N, text.size()));
    return t;
  }

  // Number of characters up to the last non-blank one (0 when all blank).
  std::size_t trimmed_length() const {
    std::size_t n = N;
    while (n > 0 && chars[n - 1] == kBlank) --n;
    return n;
  }

  std::string_view view() const { return {chars.data(), N}; }
  std::string_view trimmed() const { return {chars.data(), trimmed_length()}; }

  char& operator[](std::size_t i) { return chars[i]; }
  char operator[](std::size_t i) const { return chars[i]; }

  friend bool operator==(const FixedText&, const FixedText&) = default;
};

// N raw bytes: a slot, a record, the value bytes of a typed value.
template <std::size_t N>
struct FixedBytes {
  std::array<std::uint8_t, N> bytes;

  static constexpr std::size_t size() { return N; }

  static FixedBytes blank() {
    FixedBytes b;
    b.bytes.fill(static_cast<std::uint8_t>(kBlank));
    return b;
  }

  bool is_blank() const {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](std::uint8_t c) { return c == static_cast<std::uint8_t>(kBlank); });
  }

  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }

  std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }

  friend bool operator==(const FixedBytes&, const FixedBytes&) = default;
};

// Little-endian 32-bit fields inside byte blocks (store header, entries);
// on a little-endian machine one 4-byte access, as the bytes already lie
// in the field's order.
inline std::int32_t load_i32(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                      (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    return static_cast<std::int32_t>(v);
  }
}

inline void store_i32(std::uint8_t* p, std::int32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &value, sizeof value);
  } else {
    auto v = static_cast<std::uint32_t>(value);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
  }
}

// text into exactly out.size() characters: cut when longer, blank-padded
// when shorter (a host's character buffer is filled this way).
inline void put_blank_padded(std::string_view text, std::span<char> out) {
  const std::size_t copied = std::min(out.size(), text.size());
  std::copy_n(text.begin(), copied, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(copied), out.end(), kBlank);
}

// A name of the store and of the language: 12 blank-padded characters.
using Name = FixedText<limits::kNameLength>;

// The 128-character value of a character variable, constant or command.
using Text128 = FixedText<limits::kCharacterValueLength>;

}  // namespace qv
