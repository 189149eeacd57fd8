/*
 * Turns command-line text into typed values, hands them to the store, and writes values back as
 * text for people and for JSON. The spelling alone decides the type in parse_host_value;
 * set_host_value then picks the library call from that type and, for numbers, from the name.
 * host_value_problem repeats the parser's tests to explain a refusal, so the two must change
 * together. Both directions rely on from_chars and to_chars, which ignore the locale.
 */
#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli.h"
#include "qv.hpp"

namespace qvtool {

namespace {

// Whether text is an optionally signed run of decimal digits.
bool is_integer_text(std::string_view text) {
  std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  // Refuses both the empty text and a lone sign.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

template <typename T>
std::string shortest(T value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Without a precision, to_chars writes the fewest digits that read back exactly in type T. The
  // type matters: 0.1 as a float gives "0.1", but the same float widened to double gives
  // "0.10000000149011612".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "?";
  return std::string(buffer, end);
}

// The largest magnitude a real variable takes.
constexpr double kLargestReal = 1.7e38;

}  // namespace

// The value a text stands for, or nothing when it is none of the three.
std::optional<HostValue> parse_host_value(std::string_view text) {
  // The length test keeps a single apostrophe from serving as both the opening and the closing
  // one. '' gives an empty text, and apostrophes further in are kept as they are.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    return HostValue(std::string(text.substr(1, text.size() - 2)));
  if (is_integer_text(text)) {
    std::int32_t value = 0;
    // from_chars takes a leading minus but not a plus.
    std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // An integer out of range, such as 2147483648, is refused here and does not fall through to
    // become a real.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return HostValue(value);
  }
  // Keeps out words such as inf and nan, which from_chars would accept as numbers. It also means
  // text is not empty when text[0] is read below.
  if (text.find_first_of(".eEdD") == std::string_view::npos) return std::nullopt;
  std::string number(text[0] == '+' ? text.substr(1) : text);
  HostNumber n;
  const std::size_t d = number.find_first_of("dD");
  if (d != std::string::npos) {
    // from_chars knows only e as the exponent letter, so 1D300 is read as 1e300. Just the first D
    // is changed: in 1D2D3 the parse stops at the second one, and the end test refuses the text.
    number[d] = 'e';
    n.written_double = true;
  }
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n.value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return HostValue(n);
}

std::string host_value_problem(std::string_view text) {
  const std::string shown(text);
  if (is_integer_text(text))
    return shown + " is beyond the range of an integer (-2147483648 to 2147483647); write it with a decimal "
                   "point for a real";
  if (text.find_first_of(".eEdD") != std::string_view::npos) {
    std::string number(text[0] == '+' ? text.substr(1) : text);
    const std::size_t d = number.find_first_of("dD");
    if (d != std::string::npos) number[d] = 'e';
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars moves end past the whole number even when it is out of range, so 1e999 gets this
    // message while 1e999x falls through to the general one.
    if (error == std::errc::result_out_of_range && end == number.data() + number.size())
      return shown + " is out of range: beyond a real (1.7E38) and a double (1.8D308) alike";
  }
  if (text.empty()) return "an empty value is no integer, real or text; give a text as '' in the shell's quotes: \"''\"";
  return shown + " is no integer, real or text; a text is written in apostrophes, which the shell keeps only "
                 "inside its quotes: \"'" + shown + "'\"";
}

void set_host_value(qv::Store& store, const std::string& name, const HostValue& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    store.set(name, *i);
  } else if (const auto* n = std::get_if<HostNumber>(&value)) {
    // In these cases the double is passed on unnarrowed, and the range check below applies only to
    // a new plain name.
    if (n->written_double || name.find('(') != std::string::npos || store.exists(name)) {
      store.set(name, n->value);
    } else {
      // A new real, within the range of reals.
      if (!(std::fabs(n->value) <= kLargestReal))
        throw UsageError(name + ": " + shortest(n->value) +
                         " is beyond the range of a real (1.7E38); write it with D, as 1D300, for a double");
      // The cast cannot overflow, as the limit of 1.7e38 lies below the largest float, about
      // 3.4e38.
      store.set(name, static_cast<float>(n->value));
    }
  } else {
    store.set(name, std::string_view(std::get<std::string>(value)));
  }
}

// The shortest decimal text that reads back as the same number.
std::string format_real(float value) { return shortest(value); }
std::string format_double(double value) { return shortest(value); }

// text in apostrophes, trailing blanks removed.
std::string quote_text(std::string_view text) {
  // Apostrophes inside are not doubled, which agrees with parse_host_value: it strips just the
  // outer pair.
  std::string quoted = "'";
  return quoted.append(qv::trim_blanks(text)).append("'");
}

namespace {

// Whether text is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0, least = 0;
    if (c < 0x80) { ++i; continue; }
    // The lead bytes 0xc0 and 0xc1 could only begin overlong forms, and those from 0xf5 would
    // exceed U+10FFFF, so they are refused along with stray continuation bytes.
    if (c >= 0xc2 && c <= 0xdf) { length = 2; code = c & 0x1f; least = 0x80; }
    else if (c >= 0xe0 && c <= 0xef) { length = 3; code = c & 0x0f; least = 0x800; }
    else if (c >= 0xf0 && c <= 0xf4) { length = 4; code = c & 0x07; least = 0x10000; }
    else return false;
    // A sequence cut off by the end of the text is refused before its bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = code << 6 | (next & 0x3f);
    }
    // The lead byte alone does not settle these: e0 80 80 decodes to 0, below the least of 0x800,
    // and ed a0 80 decodes to the surrogate 0xd800.
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

}  // namespace

// text as a JSON string, trailing blanks removed: valid UTF-8 as it stands,
// any other text byte by byte, each byte of 128 or more as the character of
// that number (U+0080 to U+00FF).
std::string printable(std::string_view text) {
  std::string out;
  // Taking the bytes as unsigned keeps c >> 4 within 0 to 15 as an index into kHex.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string json_string(std::string_view text) {
  text = qv::trim_blanks(text);
  const bool utf8 = is_utf8(text);
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8)) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A number for JSON; non-finite values as strings.
std::string json_real(double value, bool single) {
  if (std::isnan(value)) return "\"NaN\"";
  if (std::isinf(value)) return value < 0 ? "\"-Infinity\"" : "\"Infinity\"";
  // A single is narrowed back first, or its digits as a double would show.
  return single ? format_real(static_cast<float>(value)) : format_double(value);
}

}  // namespace qvtool
