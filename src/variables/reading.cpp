// Reading scalars and array elements, and the host's read routines.
#include "variables/reading.h"

#include <algorithm>

#include "names/name_reference.h"
#include "store/entry.h"

namespace qv::variables {

// Names are taken apart by the name scanners shared with the compiler.
using namespace names;
namespace {

using values::TypedValue;

// A typed value made only of blanks, type byte included: what an element
// read starts from.
TypedValue blank_value() {
  TypedValue v;
  v.type = static_cast<std::uint8_t>(kBlank);
  v.bytes = values::ValueBytes::blank();
  return v;
}

// Reads a 4-byte element into a value of the given type code; an
// undefined element leaves the value bytes blank and gives 9.
Status read_narrow_element(store::Store& store, std::int32_t d, std::int32_t index,
                           std::uint8_t type, TypedValue& value) {
  FixedBytes<4> raw;
  if (Status s = store.read_element4(d, index, raw); s != kOk) return s;
  TypedValue read{type, values::ValueBytes::blank()};
  std::copy(raw.bytes.begin(), raw.bytes.end(), read.bytes.bytes.begin());
  value.type = type;
  if (values::is_undefined(read)) return kElementUndefined;
  value.bytes = read.bytes;
  return kOk;
}

// Reads an 8-byte element; the value keeps its bytes also when undefined.
Status read_wide_element(store::Store& store, std::int32_t d, std::int32_t index,
                         std::uint8_t type, TypedValue& value) {
  FixedBytes<8> raw;
  if (Status s = store.read_element8(d, index, raw); s != kOk) return s;
  value.type = type;
  value.bytes = raw;
  return values::is_undefined(value) ? kElementUndefined : kOk;
}

// The characters of a character scalar (index 1) or element at slot into
// text; text is all blanks again when the read fails.
Status read_characters(store::Store& store, std::int32_t slot, std::int32_t index, Text128& text) {
  Status s = store.read_text_element(slot + 1, index, text);
  if (s != kOk) text = Text128::blank();
  return s;
}

// The whole reference text as an element reference's name and index.
Status split_whole(std::string_view reference, Name& name, std::int32_t& index) {
  return split_element_reference(reference, 1, static_cast<std::int32_t>(reference.size()), name, index);
}

// The typed value of the entry whose 32 bytes are given: 0 for a numeric
// scalar (its type code and value bytes), 6 for a character scalar, 5 for
// an array.
Status scalar_value(const std::uint8_t* entry, TypedValue& value) {
  if (const std::uint8_t type = store::numeric_scalar_type(entry); type != 0) {
    values::put_value(value, type, values::load_value_word(entry + store::entry_field::kValue));
    return kOk;
  }
  if (entry[store::entry_field::kKind] == store::kCharacterScalar) {
    value.type = values::kCharacter;
    return kIsCharacter;
  }
  return kNameIsArray;
}

}  // namespace

// Typed value of a plain name.
Status read_scalar(store::Store& store, std::string_view reference, TypedValue& value,
                   std::int32_t& slot) {
  return read_scalar(store, name_of(reference), value, slot);
}

// Typed value of a name made already.
Status read_scalar(store::Store& store, const Name& name, TypedValue& value, std::int32_t& slot) {
  // An entry that find_entry found at this clock value, in a record held
  // in memory, is read there, as find_entry would read it.
  if (store::Slot held; store.remembered_entry(name, held, slot)) return scalar_value(held.data(), value);
  store::Entry entry;
  if (Status s = store.find_entry(name, entry, slot); s != kOk) return s;
  return scalar_value(entry.slot.data(), value);
}

// Typed value of one array element; the index is checked before any
// element byte is addressed.
Status read_element(store::Store& store, const Name& name, std::int32_t index, TypedValue& value,
                    std::int32_t& slot) {
  value = blank_value();
  store::Entry entry;
  if (Status s = store.find_entry(name, entry, slot); s != kOk) return s;
  if (index < 1 || store::entry_count(entry) < index) return kIndexOutside;
  const std::int32_t d = slot + 1;
  switch (entry.kind()) {
    case values::array_kind(values::kInteger):
    case values::array_kind(values::kReal):
    case values::array_kind(values::kRealE):
      return read_narrow_element(store, d, index, static_cast<std::uint8_t>(entry.type_code()), value);
    case values::array_kind(values::kDouble):
    case values::array_kind(values::kComplex):
      return read_wide_element(store, d, index, static_cast<std::uint8_t>(entry.type_code()), value);
    case store::kCharacterArray:
      value.type = values::kCharacter;
      return kIsCharacter;
    default:
      return kNameIsScalar;
  }
}

// Characters of a character variable or element (body of qvbklc).
Status get_text(store::Store& store, std::string_view reference, Text128& text,
                std::int32_t& type) {
  text = Text128::blank();
  std::int32_t kind = 0;
  if (Status s = classify_reference(reference, kind); s != kOk) return s;
  TypedValue value;
  std::int32_t slot = 0;
  std::int32_t index = 1;
  Status s = kOk;
  if (kind == kPlainName) {
    s = read_scalar(store, reference, value, slot);
  } else {
    Name name;
    if (split_whole(reference, name, index) != kOk) return kBadIndex;
    s = read_element(store, name, index, value, slot);
  }
  if (s == kIsCharacter) {
    s = read_characters(store, slot, index, text);
    if (s == kOk) type = values::kCharacter;
    return s;
  }
  if (s == kOk) {
    type = value.type;
    return kNumberAsCharacter;
  }
  return s;
}

namespace {

// fetch_value of a plain name made already.
Status fetch_scalar(store::Store& store, const Name& name, TypedValue& value) {
  std::int32_t slot = 0;
  const Status s = read_scalar(store, name, value, slot);
  return s == kIsCharacter ? kCharacterAsNumber : s;
}

}  // namespace

// Typed value of a numeric variable or element (shared by qvbkli, qvbklr).
Status fetch_value(store::Store& store, std::string_view reference, std::int32_t kind,
                   TypedValue& value) {
  if (kind == kPlainName) return fetch_scalar(store, name_of(reference), value);
  Name name;
  std::int32_t index = 0;
  if (split_whole(reference, name, index) != kOk) return kBadIndex;
  std::int32_t slot = 0;
  const Status s = read_element(store, name, index, value, slot);
  return s == kIsCharacter ? kCharacterAsNumber : s;
}

// Integer conversion for qvbkli.
Status to_integer(const TypedValue& value, std::int32_t& result) {
  if (value.type == values::kInteger) {
    result = value.as_integer();  // the conversion keeps an integer's first word
    return kOk;
  }
  TypedValue target{values::kInteger, values::ValueBytes::blank()};
  if (Status s = values::convert_value(value, target); s != kOk) return s;
  result = target.as_integer();
  return kOk;
}

// Real conversion for qvbklr.
Status to_real(const TypedValue& value, float& result) {
  TypedValue target{values::kReal, values::ValueBytes::blank()};
  if (Status s = values::convert_value(value, target); s != kOk) return s;
  result = target.as_real();
  return kOk;
}

// Double conversion for qvxldb.
Status to_double(const TypedValue& value, double& result) {
  switch (value.type) {
    case values::kInteger: result = value.as_integer(); return kOk;
    case values::kReal:
    case values::kRealE:
    case values::kComplex: result = value.as_real(); return kOk;
    case values::kDouble: result = value.as_double(); return kOk;
    default: return values::kNotNumeric;
  }
}

// Complex conversion for qvxlcx.
Status to_host_complex(const TypedValue& value, HostComplex& result) {
  HostComplex c;
  if (Status s = to_double(value, c.re); s != kOk) return s;
  if (value.type == values::kComplex) c.im = value.imaginary();
  result = c;
  return kOk;
}

// qvbklc.
Status read_as_text(store::Store& store, std::int32_t unit, std::string_view reference,
                    std::span<char> value, std::int32_t& type) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  Text128 text;
  const Status s = get_text(store, reference, text, type);
  put_blank_padded(text.view(), value);
  return s;
}

namespace {

// The common steps of qvbkli, qvbklr, qvxldb and qvxlcx; convert is one of
// to_integer, to_real, to_double and to_host_complex.
template <typename Number, typename Convert>
Status read_as_number(store::Store& store, std::int32_t unit, std::string_view reference,
                      Number& value, std::int32_t& type, Convert convert) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  value = Number{};
  TypedValue typed;
  Status fetched = kOk;
  if (Name name; take_whole_name(reference, name)) {
    // What classify_reference and fetch_value do with a plain name.
    fetched = fetch_scalar(store, name, typed);
  } else {
    std::int32_t kind = 0;
    if (Status s = classify_reference(reference, kind); s != kOk) return s;
    fetched = fetch_value(store, reference, kind, typed);
  }
  if (fetched != kOk) {
    type = 0;
    return fetched;
  }
  type = typed.type;
  Number converted{};
  const Status s = convert(typed, converted);
  if (s == kOk) value = converted;
  return s;
}

}  // namespace

// qvbkli.
Status read_as_integer(store::Store& store, std::int32_t unit, std::string_view reference,
                       std::int32_t& value, std::int32_t& type) {
  return read_as_number(store, unit, reference, value, type, to_integer);
}

// qvbklr.
Status read_as_real(store::Store& store, std::int32_t unit, std::string_view reference,
                    float& value, std::int32_t& type) {
  return read_as_number(store, unit, reference, value, type, to_real);
}

// qvxldb.
Status read_as_double(store::Store& store, std::int32_t unit, std::string_view reference,
                      double& value, std::int32_t& type) {
  return read_as_number(store, unit, reference, value, type, to_double);
}

// qvxlcx.
Status read_as_complex(store::Store& store, std::int32_t unit, std::string_view reference,
                       HostComplex& value, std::int32_t& type) {
  return read_as_number(store, unit, reference, value, type, to_host_complex);
}

}  // namespace qv::variables
