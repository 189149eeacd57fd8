// Values as people and scripts write and read them: numbers in their
// shortest exact form, texts in apostrophes, JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "qv.hpp"

namespace qvtool {

// A value given on the command line: an integer, a number with a decimal
// point or an exponent (taken as a double, so that a double variable gets
// it exactly) or a text in apostrophes.
using HostValue = std::variant<std::int32_t, double, std::string>;

// The value a text stands for, or nothing when it is none of the three.
std::optional<HostValue> parse_host_value(std::string_view text);

// Sets the variable or element through the library: an integer with
// qvbksi, a number with qvxsdb (a plain name that does not exist becomes a
// double scalar), a text with qvbksc.
void set_host_value(qv::Store& store, const std::string& name, const HostValue& value);

// The shortest decimal text that reads back as the same number.
std::string format_real(float value);
std::string format_double(double value);

// text in apostrophes, trailing blanks removed.
std::string quote_text(std::string_view text);

// text as a JSON string, trailing blanks removed.
std::string json_string(std::string_view text);

// A number for JSON: non-finite values become the strings "NaN",
// "Infinity" and "-Infinity", which JSON has no numbers for.
std::string json_real(double value, bool single);

}  // namespace qvtool
