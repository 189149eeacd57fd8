#include "compiler/numeric_literal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "names/name_reference.h"

namespace qv::compiler {

namespace {

constexpr std::int32_t kLast = static_cast<std::int32_t>(kStatementLength);

// The character at 1-based position p (1..400).
char at(const StatementText& text, std::int32_t p) { return text[static_cast<std::size_t>(p - 1)]; }

bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Positions first..last of the statement, or an empty view for a range that
// does not lie within it.
std::string_view literal_text(const StatementText& text, std::int32_t first, std::int32_t last) {
  if (first < 1 || last > kLast || last < first) return {};
  return text.view().substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

// Writes value as two characters, right-aligned and blank-padded, at
// offset at of the descriptor. False when it needs more than two.
bool write_field(ConversionDescriptor& d, std::size_t at, std::size_t value) {
  if (value > 99) return false;
  d[at] = value >= 10 ? static_cast<char>('0' + value / 10) : kBlank;
  d[at + 1] = static_cast<char>('0' + value % 10);
  return true;
}

// Characters between the "." and the exponent letter (or the end when there
// is none); 0 without ".".
std::size_t fraction_digits(std::string_view literal, char exponent_letter) {
  const std::size_t dot = literal.find('.');
  if (dot == std::string_view::npos) return 0;
  std::size_t end = exponent_letter == kBlank ? std::string_view::npos : literal.find(exponent_letter, dot);
  if (end == std::string_view::npos) end = literal.size();
  return end - dot - 1;
}

// Fills a real template ("(F??.??)" and its kin) with w and d; starts at
// offset 0 of descriptor. False when a field cannot be written.
bool fill_real_template(std::string_view tmpl, std::size_t width, std::size_t decimals,
                        ConversionDescriptor& descriptor) {
  descriptor = ConversionDescriptor::from(tmpl);
  return write_field(descriptor, 2, width) && write_field(descriptor, 5, decimals);
}

// The descriptor of one complex part: "E" when the part holds an "E", "F"
// otherwise (a part with "D" is read through "F" as well).
LiteralConversion part_descriptor(std::string_view part, ConversionDescriptor& descriptor) {
  if (part.empty() || part.size() > kRealWidthMax) return LiteralConversion::kTooLong;
  const bool has_e = part.find('E') != std::string_view::npos;
  const std::size_t d = has_e ? fraction_digits(part, 'E') : fraction_digits(part, kBlank);
  if (!fill_real_template(has_e ? kRealETemplate : kRealTemplate, part.size(), d, descriptor))
    return LiteralConversion::kNotConvertible;
  return LiteralConversion::kConverted;
}

// Decimal exponent of the leading nonzero digit of a well-formed real text
// ([sign] digits ["." digits] [letter [sign] digits]), saturated; a value
// below 1 in magnitude has a negative one. Used only to tell an overflow
// from an underflow.
long long leading_exponent(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && is_sign(s[i])) ++i;
  long long integer_digits = 0, leading_zeros = 0, position = 0;
  bool seen_nonzero = false, after_dot = false;
  for (; i < s.size() && (is_digit(s[i]) || s[i] == '.'); ++i) {
    if (s[i] == '.') {
      after_dot = true;
      continue;
    }
    if (!after_dot) ++integer_digits;
    if (!seen_nonzero && s[i] == '0') ++leading_zeros;
    if (s[i] != '0') seen_nonzero = true;
    ++position;
  }
  long long exponent = 0;
  if (i < s.size()) {
    ++i;  // the exponent letter
    bool negative = false;
    if (i < s.size() && is_sign(s[i])) negative = s[i++] == '-';
    constexpr long long kCap = 1'000'000'000;
    for (; i < s.size(); ++i) exponent = std::min(kCap, exponent * 10 + (s[i] - '0'));
    if (negative) exponent = -exponent;
  }
  return integer_digits - leading_zeros - 1 + exponent;
}

// Reads a real field as a formatted read does: an optional sign, digits
// with at most one ".", at least one digit, then optionally an exponent
// letter "E" or "D", an optional sign and digits. The value is the text's
// decimal value rounded once to the nearest T; a value too large for a
// finite T cannot be converted, one too small for T's smallest becomes a
// zero of its sign.
template <typename T>
LiteralConversion read_real(std::string_view s, T& value) {
  std::array<char, kRealWidthMax> buffer{};
  if (s.empty() || s.size() > buffer.size()) return LiteralConversion::kNotConvertible;
  std::size_t n = 0, i = 0;
  bool negative = false;
  if (is_sign(s[i])) negative = s[i++] == '-';
  std::size_t digits = 0;
  bool dot = false;
  for (; i < s.size() && (is_digit(s[i]) || (s[i] == '.' && !dot)); ++i) {
    if (s[i] == '.') dot = true; else ++digits;
    buffer[n++] = s[i];
  }
  if (digits == 0) return LiteralConversion::kNotConvertible;
  if (i < s.size()) {
    if (s[i] != 'E' && s[i] != 'D') return LiteralConversion::kNotConvertible;
    buffer[n++] = 'e';
    ++i;
    if (i < s.size() && is_sign(s[i])) buffer[n++] = s[i++];
    std::size_t exponent_digits = 0;
    for (; i < s.size() && is_digit(s[i]); ++i, ++exponent_digits) buffer[n++] = s[i];
    if (exponent_digits == 0 || i != s.size()) return LiteralConversion::kNotConvertible;
  }
  T result{};
  const auto r = std::from_chars(buffer.data(), buffer.data() + n, result, std::chars_format::general);
  if (r.ptr != buffer.data() + n) return LiteralConversion::kNotConvertible;
  if (r.ec == std::errc::result_out_of_range) {
    if (leading_exponent(s) >= 0) return LiteralConversion::kNotConvertible;  // too large
    result = T(0);
  } else if (r.ec != std::errc() || !std::isfinite(result)) {
    return LiteralConversion::kNotConvertible;
  }
  value = negative ? -result : result;
  return LiteralConversion::kConverted;
}

void put_float(float f, std::uint8_t* out) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  store_i32(out, static_cast<std::int32_t>(bits));
}

void put_double(double d, std::uint8_t* out) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int k = 0; k < 8; ++k) out[k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

// Shared body of the three single-real conversions.
LiteralConversion convert_single(const StatementText& text, std::int32_t first, std::int32_t last,
                      std::string_view cls, FixedBytes<4>& value) {
  const std::string_view literal = literal_text(text, first, last);
  ConversionDescriptor descriptor;
  if (literal.empty()) return last < first ? LiteralConversion::kTooLong : LiteralConversion::kNotConvertible;
  if (LiteralConversion s = build_descriptor(cls, literal, descriptor); s != LiteralConversion::kConverted) return s;
  float f = 0;
  if (LiteralConversion s = read_real(literal, f); s != LiteralConversion::kConverted) return s;
  put_float(f, value.data());
  return LiteralConversion::kConverted;
}

}  // namespace

// digits ["." digits] [("E"|"D") [sign] digits], never past position 400.
LiteralScan scan_unsigned_number(const StatementText& text, std::int32_t start, std::int32_t& last,
                            LiteralClass& cls) {
  const std::string_view view = text.view();
  std::int32_t end = 0;
  if (start < 1 || start > kLast || !names::scan_digits(view, start, end)) return LiteralScan::kNoNumber;
  LiteralClass found = LiteralClass::from(kClassInteger);
  std::int32_t p = end + 1;
  if (p <= kLast && at(text, p) == '.') {
    if (p + 1 > kLast || !names::scan_digits(view, p + 1, end)) return LiteralScan::kNoNumber;
    found = LiteralClass::from(kClassReal);
    p = end + 1;
  }
  if (p <= kLast && (at(text, p) == 'E' || at(text, p) == 'D')) {
    found = LiteralClass::from(at(text, p) == 'E' ? kClassRealE : kClassDouble);
    ++p;
    if (p > kLast) return LiteralScan::kNoNumber;
    if (is_sign(at(text, p))) {
      ++p;
      if (p > kLast) return LiteralScan::kNoNumber;
    }
    if (!names::scan_digits(view, p, end)) return LiteralScan::kNoNumber;
  }
  last = end;
  cls = found;
  return LiteralScan::kFound;
}

// An optional sign, then an unsigned number.
LiteralScan scan_signed_number(const StatementText& text, std::int32_t start, std::int32_t& last,
                          LiteralClass& cls) {
  if (start < 1 || start > kLast) return LiteralScan::kNoNumber;
  std::int32_t from = start;
  if (is_sign(at(text, start))) {
    from = start + 1;
    if (from > kLast) return LiteralScan::kNoNumber;
  }
  return scan_unsigned_number(text, from, last, cls) == LiteralScan::kFound ? LiteralScan::kFound : LiteralScan::kNoNumber;
}

// "(" signed "," signed ")".
LiteralScan scan_complex_literal(const StatementText& text, std::int32_t start, std::int32_t& last,
                            LiteralClass& cls) {
  if (start < 1 || start > kLast || at(text, start) != '(') return LiteralScan::kNoComplex;
  LiteralClass part;
  std::int32_t end = 0;
  if (start + 1 > kLast || scan_signed_number(text, start + 1, end, part) != LiteralScan::kFound) return LiteralScan::kNoComplex;
  if (end + 1 > kLast || at(text, end + 1) != ',') return LiteralScan::kNoComplex;
  if (end + 2 > kLast || scan_signed_number(text, end + 2, end, part) != LiteralScan::kFound) return LiteralScan::kNoComplex;
  if (end + 1 > kLast || at(text, end + 1) != ')') return LiteralScan::kNoComplex;
  last = end + 1;
  cls = LiteralClass::from(kClassComplex);
  return LiteralScan::kFound;
}

// Template by class, width and decimals filled in.
LiteralConversion build_descriptor(std::string_view cls, std::string_view literal, ConversionDescriptor& descriptor) {
  if (cls == kClassInteger) {
    if (literal.empty() || literal.size() > kIntegerWidthMax) return LiteralConversion::kTooLong;
    descriptor = ConversionDescriptor::from(kIntegerTemplate);
    return write_field(descriptor, 2, literal.size()) ? LiteralConversion::kConverted : LiteralConversion::kNotConvertible;
  }
  if (cls == kClassReal || cls == kClassRealE || cls == kClassDouble) {
    if (literal.empty() || literal.size() > kRealWidthMax) return LiteralConversion::kTooLong;
    const char letter = cls == kClassReal ? kBlank : cls == kClassRealE ? 'E' : 'D';
    const std::string_view tmpl = cls == kClassReal ? kRealTemplate : cls == kClassRealE ? kRealETemplate
                                                                                        : kDoubleTemplate;
    return fill_real_template(tmpl, literal.size(), fraction_digits(literal, letter), descriptor)
               ? LiteralConversion::kConverted
               : LiteralConversion::kNotConvertible;
  }
  if (cls == kClassComplex) {
    // literal is the text between the parentheses: real part "," imaginary part.
    const std::size_t comma = literal.find(',');
    if (comma == std::string_view::npos) return LiteralConversion::kNotConvertible;
    ConversionDescriptor re, im;
    if (LiteralConversion s = part_descriptor(literal.substr(0, comma), re); s != LiteralConversion::kConverted) return s;
    if (LiteralConversion s = part_descriptor(literal.substr(comma + 1), im); s != LiteralConversion::kConverted) return s;
    constexpr std::size_t kPartLength = 7;  // a real template without one parenthesis
    descriptor = ConversionDescriptor::from(std::string_view(re.chars.data(), kPartLength));
    std::memcpy(descriptor.chars.data() + kPartLength, ",1X,", 4);
    std::memcpy(descriptor.chars.data() + kPartLength + 4, im.chars.data() + 1, kPartLength);
    return LiteralConversion::kConverted;
  }
  return LiteralConversion::kNotConvertible;
}

// The integer descriptor's read is the index reader's.
LiteralConversion convert_integer_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                               FixedBytes<4>& value) {
  std::int32_t v = 0;
  switch (names::read_index(text.view(), first, last, v)) {
    case names::IndexRead::kRead: break;
    case names::IndexRead::kBadWidth: return LiteralConversion::kTooLong;
    case names::IndexRead::kNotAnInteger: return LiteralConversion::kNotConvertible;
  }
  store_i32(value.data(), v);
  return LiteralConversion::kConverted;
}

LiteralConversion convert_real_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                            FixedBytes<4>& value) {
  return convert_single(text, first, last, kClassReal, value);
}

LiteralConversion convert_exponent_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                                FixedBytes<4>& value) {
  return convert_single(text, first, last, kClassRealE, value);
}

// Read straight into an 8-byte real.
LiteralConversion convert_double_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                              FixedBytes<8>& value) {
  const std::string_view literal = literal_text(text, first, last);
  if (literal.empty()) return last < first ? LiteralConversion::kTooLong : LiteralConversion::kNotConvertible;
  ConversionDescriptor descriptor;
  if (LiteralConversion s = build_descriptor(kClassDouble, literal, descriptor); s != LiteralConversion::kConverted) return s;
  double d = 0;
  if (LiteralConversion s = read_real(literal, d); s != LiteralConversion::kConverted) return s;
  put_double(d, value.data());
  return LiteralConversion::kConverted;
}

// Real part and imaginary part, each straight into a 4-byte real.
LiteralConversion convert_complex_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                               FixedBytes<8>& value) {
  if (first < 1 || last > kLast || last <= first || at(text, first) != '(' || at(text, last) != ')')
    return LiteralConversion::kNotConvertible;
  const std::string_view inner = literal_text(text, first + 1, last - 1);
  ConversionDescriptor descriptor;
  if (LiteralConversion s = build_descriptor(kClassComplex, inner, descriptor); s != LiteralConversion::kConverted) return s;
  const std::size_t comma = inner.find(',');
  float re = 0, im = 0;
  if (LiteralConversion s = read_real(inner.substr(0, comma), re); s != LiteralConversion::kConverted) return s;
  if (LiteralConversion s = read_real(inner.substr(comma + 1), im); s != LiteralConversion::kConverted) return s;
  put_float(re, value.data());
  put_float(im, value.data() + 4);
  return LiteralConversion::kConverted;
}

// Dispatch by class; the typed value's unused bytes stay blank.
LiteralConversion convert_literal(const StatementText& text, std::int32_t first, std::int32_t last,
                       std::string_view cls, values::TypedValue& constant) {
  constant.bytes = values::ValueBytes::blank();
  FixedBytes<4> short_value{};
  FixedBytes<8> long_value{};
  LiteralConversion s = LiteralConversion::kNotConvertible;
  if (cls == kClassInteger) {
    constant.type = values::kInteger;
    s = convert_integer_literal(text, first, last, short_value);
  } else if (cls == kClassReal) {
    constant.type = values::kReal;
    s = convert_real_literal(text, first, last, short_value);
  } else if (cls == kClassRealE) {
    constant.type = values::kRealE;
    s = convert_exponent_literal(text, first, last, short_value);
  } else if (cls == kClassDouble) {
    constant.type = values::kDouble;
    s = convert_double_literal(text, first, last, long_value);
  } else if (cls == kClassComplex) {
    constant.type = values::kComplex;
    s = convert_complex_literal(text, first, last, long_value);
  }
  if (s != LiteralConversion::kConverted) return s;
  if (constant.type == values::kDouble || constant.type == values::kComplex)
    std::memcpy(constant.bytes.data(), long_value.data(), 8);
  else
    std::memcpy(constant.bytes.data(), short_value.data(), 4);
  return LiteralConversion::kConverted;
}

}  // namespace qv::compiler
