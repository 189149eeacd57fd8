// Numeric literals of the command language: recognising them in statement
// text, classifying them, and converting their text into the value bytes of
// a constant item. Each conversion fills a conversion descriptor from its
// template with the literal's width and count of fraction digits; the value
// is the literal's decimal value rounded once to the nearest value of the
// target type (a 4-byte real is never produced by way of an 8-byte one), and
// no locale setting has any effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "compiler/statement.h"
#include "values/typed_value.h"

namespace qv::compiler {

// Literal classes, two characters compared as a whole.
inline constexpr std::string_view kClassInteger = "I4";  // digits
inline constexpr std::string_view kClassReal = "R4";     // digits "." digits
inline constexpr std::string_view kClassRealE = "RE";    // ... "E" [sign] digits
inline constexpr std::string_view kClassDouble = "R8";   // ... "D" [sign] digits
inline constexpr std::string_view kClassComplex = "CX";  // "(" number "," number ")"
using LiteralClass = FixedText<2>;

// What a scanner found. kNoNumber and kNoComplex only mean "no literal
// here": the caller tries its next alternative.
enum class LiteralScan : std::uint8_t { kFound, kNoNumber, kNoComplex };

// What a conversion made of a literal's text. Either failure ends the
// translation.
enum class LiteralConversion : std::uint8_t {
  kConverted,
  kTooLong,         // empty, or wider than its class allows
  kNotConvertible,  // outside the target type's range, or not a number
};

// Widest texts the conversions accept: an integer of 11 characters holds
// -2147483648 with its sign; any real or part of a complex 40 characters.
inline constexpr std::size_t kIntegerWidthMax = limits::kIntegerWidthMax;
inline constexpr std::size_t kRealWidthMax = limits::kRealWidthMax;

// Conversion descriptors: a template with "??" fields for the width and the
// decimals, each written as two characters right-aligned ("(F 4. 2)"); the
// complex descriptor joins a real part's and an imaginary part's
// ("(F 3. 1,1X,E 5. 1)"). Held blank-padded in 18 characters.
inline constexpr std::string_view kIntegerTemplate = "(I\?\?)";
inline constexpr std::string_view kRealTemplate = "(F\?\?.\?\?)";
inline constexpr std::string_view kRealETemplate = "(E\?\?.\?\?)";
inline constexpr std::string_view kDoubleTemplate = "(D\?\?.\?\?)";
inline constexpr std::size_t kDescriptorLength = 18;
using ConversionDescriptor = FixedText<kDescriptorLength>;

// Scanners. Each starts at position start (1-based; the statement's 400
// characters are never passed), leaves start unchanged and on success sets
// last to the position of the literal's last character and cls to its
// class.

// digits ["." digits] [("E"|"D") [sign] digits]. kFound or kNoNumber.
LiteralScan scan_unsigned_number(const StatementText& text, std::int32_t start, std::int32_t& last,
                            LiteralClass& cls);

// An optional "+" or "-", then an unsigned number; the sign belongs to the
// literal. kFound or kNoNumber.
LiteralScan scan_signed_number(const StatementText& text, std::int32_t start, std::int32_t& last,
                          LiteralClass& cls);

// "(" signed number "," signed number ")"; last is the ")" and the class
// "CX". kFound or kNoComplex.
LiteralScan scan_complex_literal(const StatementText& text, std::int32_t start, std::int32_t& last,
                            LiteralClass& cls);

// The descriptor a literal's text is read through: cls chooses the template
// ("CX" takes the text between the parentheses). kTooLong when the text (or
// a complex part) is empty or too wide for its class, kNotConvertible for an
// unknown class.
LiteralConversion build_descriptor(std::string_view cls, std::string_view literal, ConversionDescriptor& descriptor);

// Conversions of the text first..last (sign included) of the statement.
// Each gives kConverted, kTooLong (too wide) or kNotConvertible (outside the
// 32-bit range for an integer, beyond the finite range of the target real
// type, or not a number); on failure the value is not to be used.
LiteralConversion convert_integer_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                               FixedBytes<4>& value);
LiteralConversion convert_real_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                            FixedBytes<4>& value);
LiteralConversion convert_exponent_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                                FixedBytes<4>& value);
LiteralConversion convert_double_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                              FixedBytes<8>& value);
// first is the "(" and last the ")": the real part, then the imaginary part,
// each a 4-byte real.
LiteralConversion convert_complex_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                               FixedBytes<8>& value);

// The constant of a scanned literal: the conversion that cls names, with
// the type code that follows it ("I4" 3, "R4" 4, "RE" 5, "R8" 6, "CX" 7).
// kConverted, kTooLong or kNotConvertible.
LiteralConversion convert_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                       std::string_view cls, values::TypedValue& constant);

}  // namespace qv::compiler
