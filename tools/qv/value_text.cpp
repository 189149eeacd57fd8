#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "qv.hpp"

namespace qvtool {

namespace {

// Whether text is an optionally signed run of decimal digits.
bool is_integer_text(std::string_view text) {
  std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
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
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "?";
  return std::string(buffer, end);
}

}  // namespace

// The value a text stands for, or nothing when it is none of the three.
std::optional<HostValue> parse_host_value(std::string_view text) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    return HostValue(std::string(text.substr(1, text.size() - 2)));
  if (is_integer_text(text)) {
    std::int32_t value = 0;
    std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return HostValue(value);
  }
  if (text.find_first_of(".eE") == std::string_view::npos) return std::nullopt;
  std::string_view number = text[0] == '+' ? text.substr(1) : text;
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return HostValue(value);
}

// Through the overloads of qv::Store::set for the three kinds.
void set_host_value(qv::Store& store, const std::string& name, const HostValue& value) {
  std::visit([&](const auto& v) { store.set(name, v); }, value);
}

// The shortest decimal text that reads back as the same number.
std::string format_real(float value) { return shortest(value); }
std::string format_double(double value) { return shortest(value); }

// text in apostrophes, trailing blanks removed.
std::string quote_text(std::string_view text) {
  return "'" + std::string(qv::trim_blanks(text)) + "'";
}

// text as a JSON string, trailing blanks removed.
std::string json_string(std::string_view text) {
  text = qv::trim_blanks(text);
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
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
  return single ? format_real(static_cast<float>(value)) : format_double(value);
}

}  // namespace qvtool
