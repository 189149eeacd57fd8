// Recognising and taking apart name references.
#include "names/name_reference.h"

#include <limits>

namespace qv::names {
namespace {

// The character at 1-based position p; only called for 1 <= p <= size.
char at(std::string_view text, std::int32_t p) { return text[static_cast<std::size_t>(p - 1)]; }

// Length of a text as a position.
std::int32_t length_of(std::string_view text) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(text.size() < kMax ? text.size() : kMax);
}

bool within(std::string_view text, std::int32_t p) { return p >= 1 && p <= length_of(text); }

// The most characters scan_name takes before it refuses: one more than a
// name may keep, accepted only when the text ends right after them.
constexpr std::int32_t kScanLimit = kNameLength + 1;

}  // namespace

// Recognises a name at start; see the header for the 13-character case.
NameScan scan_name(std::string_view text, std::int32_t start, std::int32_t& last) {
  if (!within(text, start) || !is_letter(at(text, start))) return NameScan::kNoLetter;
  const std::int32_t length = length_of(text);
  for (std::int32_t p = start + 1;; ++p) {
    if (p > length) {
      last = length;
      return NameScan::kName;
    }
    // Tested before the character at p is looked at.
    if (p - start + 1 > kScanLimit) {
      last = p - 1;
      return NameScan::kTooLong;
    }
    if (!is_name_character(at(text, p))) {
      last = p - 1;
      return NameScan::kName;
    }
  }
}

// Recognises a run of digits at start.
bool scan_digits(std::string_view text, std::int32_t start, std::int32_t& last) {
  if (!within(text, start) || !is_digit(at(text, start))) return false;
  std::int32_t p = start;
  while (p + 1 <= length_of(text) && is_digit(at(text, p + 1))) ++p;
  last = p;
  return true;
}

// Plain name, element reference, or neither.
Status classify_reference(std::string_view text, std::int32_t& kind) {
  std::int32_t last = 0;
  if (scan_name(text, 1, last) != NameScan::kName) return kNotAReference;
  std::int32_t p = last + 1;
  const std::int32_t length = length_of(text);
  if (p > length) {
    kind = kPlainName;
    return kOk;
  }
  const char c = at(text, p);
  if (c == '(') {
    ++p;
    if (p > length) return kNotAReference;
    std::int32_t q = 0;
    if (!scan_digits(text, p, q)) return kNotAReference;
    if (q + 1 <= length && at(text, q + 1) == ')') {
      kind = kElementReference;
      return kOk;
    }
    return kNotAReference;
  }
  if (c == kBlank) {
    kind = kPlainName;
    return kOk;
  }
  return kNotAReference;
}

// NAME(digits) within start..stop into name and index.
Status split_element_reference(std::string_view text, std::int32_t start, std::int32_t stop,
                               Name& name, std::int32_t& index) {
  name = Name::blank();
  if (start < 1) start = 1;
  if (stop > length_of(text)) stop = length_of(text);
  std::int32_t open = start;
  while (open <= stop && at(text, open) != '(') ++open;
  if (open > stop) return kBadIndex;
  name = Name::from(text.substr(static_cast<std::size_t>(start - 1),
                                static_cast<std::size_t>(open - start)));
  std::int32_t close = open;
  while (close <= stop && at(text, close) != ')') ++close;
  if (close > stop) return kBadIndex;
  std::int32_t value = 0;
  if (read_index(text, open + 1, close - 1, value) != IndexRead::kRead) return kBadIndex;
  index = value;
  return kOk;
}

// Reads an integer field the way the "(Iw)" descriptor reads it, w being
// the field's width: an optional sign, then one or more digits, and the
// value within the 32-bit signed range.
IndexRead read_index(std::string_view text, std::int32_t from, std::int32_t to, std::int32_t& value) {
  const std::int64_t width = std::int64_t(to) - from + 1;
  if (width < 1 || width > kMaxIndexWidth) return IndexRead::kBadWidth;
  if (!within(text, from) || !within(text, to)) return IndexRead::kNotAnInteger;
  std::int32_t p = from;
  bool negative = false;
  if (at(text, p) == '+' || at(text, p) == '-') {
    negative = at(text, p) == '-';
    ++p;
  }
  if (p > to) return IndexRead::kNotAnInteger;
  std::int64_t magnitude = 0;  // 11 characters hold at most 11 digits: no overflow
  for (; p <= to; ++p) {
    const char c = at(text, p);
    if (!is_digit(c)) return IndexRead::kNotAnInteger;
    magnitude = magnitude * 10 + (c - '0');
  }
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result < std::numeric_limits<std::int32_t>::min() ||
      result > std::numeric_limits<std::int32_t>::max())
    return IndexRead::kNotAnInteger;
  value = static_cast<std::int32_t>(result);
  return IndexRead::kRead;
}

}  // namespace qv::names
