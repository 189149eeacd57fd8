// Name references: plain names such as TOTAL and element references such as
// TABLE(12), and the small operations that recognise and take them apart.
//
// Position convention: a text is a std::string_view whose size is the text's
// length; positions are 1-based, so position p is text[p - 1]. A position
// "beyond the length" is one greater than text.size(). No operation here
// reads a character outside the view, whatever positions it is given.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"

namespace qv::names {

// The longest name kept; a name is compared over this many blank-padded
// characters.
inline constexpr std::int32_t kNameLength = limits::kNameLength;

// The widest index or integer text read through the integer descriptor: ten
// digits and a sign cover the whole 32-bit signed range.
inline constexpr std::int32_t kMaxIndexWidth = limits::kIntegerWidthMax;

// Statuses of the name reference operations that a host meets.
inline constexpr Status kBadIndex = statuses::kBadIndex;            // split_element_reference
inline constexpr Status kNotAReference = statuses::kNotAReference;  // classify_reference

// What scan_name found: outcomes of its own, no status.
enum class NameScan {
  kName,     // a name of at most 12 characters
  kTooLong,  // more than 12 name characters
  kNoLetter  // the first character is not a letter
};

// What read_index found: outcomes of its own, no status.
enum class IndexRead {
  kRead,
  kBadWidth,     // empty or wider than 11 characters
  kNotAnInteger  // not a 32-bit integer, or a field reaching outside the text
};

// The first k characters at p (k at most 8) as the low bytes of a word in
// memory order, blanks above them; read in at most three loads that never
// pass p + k, so that a name given with its exact length is read as safely
// as a padded one.
inline std::uint64_t blank_padded_word(const char* p, std::size_t k) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t word = 0;
  if (k >= 8) {
    std::memcpy(&word, p, sizeof word);
    return word;
  }
  if (k >= 4) {
    // Two 4-byte loads that overlap in the characters both hold.
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + k - 4, sizeof high);
    word = low | std::uint64_t{high} << (8 * (k - 4));
  } else if (k > 0) {
    const auto at = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
    word = at(0) | at(k / 2) | at(k - 1);
  } else {
    return kBlanks;
  }
  return word | kBlanks << (8 * k);
}

// The name of the first n characters at p (n at most 12), blank-padded;
// made as one 8-byte and one 4-byte word, the pieces in which the name
// search reads a name.
inline Name name_of_characters(const char* p, std::size_t n) {
  static_assert(Name::size() == sizeof(std::uint64_t) + sizeof(std::uint32_t));
  if constexpr (std::endian::native != std::endian::little) {
    return Name::from(std::string_view(p, n));
  } else {
    const std::uint64_t head = blank_padded_word(p, n < 8 ? n : 8);
    const auto tail = static_cast<std::uint32_t>(n > 8 ? blank_padded_word(p + 8, n - 8) : 0x20202020u);
    Name name;
    std::memcpy(name.chars.data(), &head, sizeof head);
    std::memcpy(name.chars.data() + sizeof head, &tail, sizeof tail);
    return name;
  }
}

// Name::from(text): its first 12 characters, blank-padded.
inline Name name_of(std::string_view text) {
  return name_of_characters(text.data(), text.size() < Name::size() ? text.size() : Name::size());
}

// Reference kinds.
inline constexpr std::int32_t kPlainName = 1;
inline constexpr std::int32_t kElementReference = 2;

// The characters of names.
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_name_character(char c) {
  // One load per character: a host's names are read a character at a time.
  static constexpr auto kNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = is_letter(static_cast<char>(c)) || is_digit(static_cast<char>(c)) || c == '_';
    return table;
  }();
  return kNameCharacters[static_cast<unsigned char>(c)];
}

// Whether the text holds nothing but blanks; 8 of them compared at a time,
// as a host's name argument is often a long blank-padded buffer.
inline bool only_blanks(std::string_view text) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t i = 0;
  for (; i + sizeof kBlanks <= text.size(); i += sizeof kBlanks) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word != kBlanks) return false;
  }
  for (; i < text.size(); ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

// Whether the text is a name and nothing more but blanks: a letter, then at
// most 11 letters, digits or "_", then blanks to its end (the blank-padded
// name argument of a host written in the fixed calling style, or a name
// given with its exact length). classify_reference takes such a text as a
// plain name, and name gets what name_of(text) gives; a host's usual
// reference, told apart and taken without the general scan.
inline bool take_whole_name(std::string_view text, Name& name) {
  if (text.empty() || !is_letter(text[0])) return false;
  const std::size_t n = text.size() < static_cast<std::size_t>(kNameLength) ? text.size() : kNameLength;
  std::size_t i = 1;
  while (i < n && is_name_character(text[i])) ++i;
  // A 13th name character, or anything but a blank after the name, is left
  // to the general scan.
  if (i != text.size() && !only_blanks(text.substr(i))) return false;
  name = name_of_characters(text.data(), i);
  return true;
}

// Recognises a name starting at position start; last receives the position
// of its last character. kTooLong: a 14th position was reached (more than
// 12 name characters, unless the text ends right after the 13th).
NameScan scan_name(std::string_view text, std::int32_t start, std::int32_t& last);

// Recognises a run of digits starting at position start; last receives the
// position of its last digit. False when no digit stands there.
bool scan_digits(std::string_view text, std::int32_t start, std::int32_t& last);

// Decides whether the text is a plain name (kind 1; anything after a blank
// that follows the name is ignored) or an element reference NAME(digits)
// (kind 2; anything after the ")" is ignored). 0 or 65; kind is set only
// on 0.
Status classify_reference(std::string_view text, std::int32_t& kind);

// Takes NAME(digits) within positions start to stop apart: name receives
// the characters before the first "(", cut or blank-padded to 12, index the
// number up to the first ")" after it. 0, or 13 when the index cannot be
// read or the range holds no "(" followed by a ")". The range is clipped
// to the text.
Status split_element_reference(std::string_view text, std::int32_t start, std::int32_t stop,
                               Name& name, std::int32_t& index);

// Reads positions from to to as an optionally signed decimal integer of
// 1 to 11 characters, nothing else (no blanks) in the field. kBadWidth:
// width outside 1..11; kNotAnInteger: not an integer, outside the 32-bit
// signed range, or a field reaching outside the text. value is set only on
// kRead.
IndexRead read_index(std::string_view text, std::int32_t from, std::int32_t to, std::int32_t& value);

}  // namespace qv::names
