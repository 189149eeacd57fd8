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

// A number given with a decimal point or an exponent, held as a double so
// that a double variable gets it exactly. written_double: its exponent
// letter is D (1.5D0), which makes a new name a double, as in a program.
struct HostNumber {
  double value = 0;
  bool written_double = false;
};

// A value given on the command line: an integer, a number, or a text in
// apostrophes.
using HostValue = std::variant<std::int32_t, HostNumber, std::string>;

// The value a text stands for, or nothing when it is none of the three.
std::optional<HostValue> parse_host_value(std::string_view text);

// Why a text that parse_host_value refused is no value, for people: a
// number beyond the range of its type, or a word that wants apostrophes
// (which the shell takes away unless quoted). The text is shown as given.
std::string host_value_problem(std::string_view text);

// Sets the variable or element through the library: an integer with
// qvbksi, a number with qvxsdb, converted to an existing variable's type (a
// plain name that does not exist becomes a real scalar, or a double one
// when the number was written with D), a text with qvbksc.
void set_host_value(qv::Store& store, const std::string& name, const HostValue& value);

// The shortest decimal text that reads back as the same number.
std::string format_real(float value);
std::string format_double(double value);

// text in apostrophes, trailing blanks removed.
std::string quote_text(std::string_view text);

// Bytes that would not show on a terminal (control bytes, DEL, bytes from
// 0x80), as \xNN.
std::string printable(std::string_view text);

// text as a JSON string, trailing blanks removed.
std::string json_string(std::string_view text);

// A number for JSON: non-finite values become the strings "NaN",
// "Infinity" and "-Infinity", which JSON has no numbers for.
std::string json_real(double value, bool single);

}  // namespace qvtool
