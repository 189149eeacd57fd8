// The assignment engines and the host's set routines.
#include "variables/assignment.h"

#include <algorithm>

#include "names/name_reference.h"
#include "values/typed_value.h"

namespace qv::variables {

// Names are taken apart by the name scanners shared with the compiler.
using namespace names;
namespace {

using values::TypedValue;

// Position of a character value kind among 8, 18, 28 (0, 1, 2); -1 for
// every other kind.
int character_kind_position(std::int32_t value_kind) {
  switch (value_kind) {
    case kCharacterConstant: return 0;
    case kCharacterVariable: return 1;
    case kCharacterElement: return 2;
    default: return -1;
  }
}

bool is_character_kind(std::int32_t value_kind) { return character_kind_position(value_kind) >= 0; }

// Number of characters up to the last non-blank one.
std::int32_t trimmed_length(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == kBlank) --n;
  return static_cast<std::int32_t>(n);
}

bool is_array_kind(int kind) { return kind >= values::array_kind(0); }

// The value's word converted to the type code of a numeric scalar, as its
// entry holds it; 10, 17 or 18 when it cannot be.
Status word_for_type(const TypedValue& value, std::uint8_t type, std::uint64_t& word) {
  return values::convert_word(value.type, values::load_value_word(value.bytes.data()), type, word);
}

}  // namespace

// Mismatch status of one target shape for a value kind.
Status mismatch_status(std::int32_t value_kind, Status shape_first, Status numeric, Status other) {
  const int position = character_kind_position(value_kind);
  if (position >= 0) return shape_first + position * kCharacterKindStep;
  if (values::is_numeric_type(value_kind)) return numeric;
  return other;
}

// Entry of a plain name target, if any.
Status locate_scalar_target(store::Store& store, std::string_view target_text, ScalarTarget& target) {
  return locate_scalar_target(store, name_of(target_text), target);
}

// Entry of a plain name target made already, if any.
Status locate_scalar_target(store::Store& store, const Name& name, ScalarTarget& target) {
  target = ScalarTarget{};
  target.name = name;
  const Status s = store.find_entry(target.name, target.entry, target.slot);
  if (s == store::kNotFound) return kOk;
  if (s != kOk) return s;
  target.exists = true;
  const int kind = target.entry.kind();
  target.is_array = is_array_kind(kind);
  target.type = kind - (target.is_array ? values::array_kind(0) : values::scalar_kind(0));
  return kOk;
}

// Entry, index and dimension of an element target.
Status locate_element_target(store::Store& store, std::string_view target_text,
                             ElementTarget& target) {
  target = ElementTarget{};
  if (split_element_reference(target_text, 1, trimmed_length(target_text), target.name,
                              target.index) != kOk)
    return kBadIndex;
  const Status s = store.find_entry(target.name, target.entry, target.slot);
  if (s == store::kNotFound) return kNoSuchElement;
  if (s != kOk) return s;
  const int kind = target.entry.kind();
  target.is_array = is_array_kind(kind);
  if (target.is_array) {
    target.type = kind - values::array_kind(0);
    target.dimension = store::entry_count(target.entry);
  }
  return kOk;
}

// Assignment of a number to a plain name.
Status assign_number_to_scalar(store::Store& store, std::string_view target_text, const TypedValue& value,
                               std::int32_t& slot) {
  return assign_number_to_scalar(store, name_of(target_text), value, slot);
}

// Assignment of a number to a plain name made already.
Status assign_number_to_scalar(store::Store& store, const Name& name, const TypedValue& value,
                               std::int32_t& slot) {
  // A numeric scalar found before, whose record is a page of the store,
  // takes its new value there, as store_scalar_value would write it.
  if (store::ScalarHandle held; store.remembered_scalar(name, held)) {
    slot = held.slot;
    std::uint64_t word = 0;
    if (Status s = word_for_type(value, held.type, word); s != kOk) return s;
    if (store.set_value_word(held, word)) return kOk;
  }
  ScalarTarget target;
  if (Status s = locate_scalar_target(store, name, target); s != kOk) return s;
  if (!target.exists) return store.create_scalar_with_value(target.name, values::scalar_kind(value.type), value.bytes, slot);
  slot = target.slot;
  if (target.is_array) return kNumberToArrayName;
  if (target.type == values::kCharacter) return kNumberToCharacterScalar;
  if (!values::is_numeric_type(target.type)) return values::kNotNumeric;
  std::uint64_t word = 0;
  if (Status s = word_for_type(value, static_cast<std::uint8_t>(target.type), word); s != kOk) return s;
  values::ValueBytes bytes;
  values::store_value_word(bytes.data(), word);
  return store.store_scalar_value(target.entry, bytes, target.slot);
}

// Assignment of a number to an array element.
Status assign_number_to_element(store::Store& store, std::string_view target_text, const TypedValue& value,
                                std::int32_t& slot) {
  ElementTarget target;
  if (Status s = locate_element_target(store, target_text, target); s != kOk) return s;
  slot = target.slot;
  if (!target.is_array) return kNumberToScalarElement;
  if (target.type == values::kCharacter) return kNumberToCharacterElement;
  // Below 1 as well as above the dimension: the element writers address
  // bytes from index - 1 and must never reach before the element area.
  if (target.index < 1 || target.index > target.dimension) return kNoSuchElement;
  std::uint64_t word = 0;
  if (Status s = word_for_type(value, static_cast<std::uint8_t>(target.type), word); s != kOk) return s;
  values::ValueBytes bytes;
  values::store_value_word(bytes.data(), word);
  const std::int32_t d = target.slot + 1;
  if (target.type == values::kDouble || target.type == values::kComplex) return store.write_element8(d, target.index, bytes);
  FixedBytes<4> narrow;
  std::copy_n(bytes.bytes.begin(), narrow.size(), narrow.bytes.begin());
  return store.write_element4(d, target.index, narrow);
}

namespace {

// Assignment of characters (or of a kind that is neither) to a plain name
// made already.
Status assign_characters_to_name(store::Store& store, const Name& name, const Text128& characters,
                                 std::int32_t value_kind, std::int32_t& slot) {
  ScalarTarget target;
  if (Status s = locate_scalar_target(store, name, target); s != kOk) return s;
  if (!target.exists) {
    if (!is_character_kind(value_kind)) return kNoScalarForKind;
    if (Status s = store.create_data_entry(target.name, store::kCharacterScalar, 1, slot); s != kOk) return s;
    return store.write_text_element(slot + 1, 1, characters);
  }
  slot = target.slot;
  if (target.is_array) return mismatch_status(value_kind, kCharacterToArrayName, kNumberToArrayName, kOtherToArrayName);
  if (!is_character_kind(value_kind)) return values::kNotNumeric;
  if (target.type == values::kCharacter) return store.write_text_element(target.slot + 1, 1, characters);
  return mismatch_status(value_kind, kCharacterToNumericScalar, kOk, kOk);
}

}  // namespace

// Assignment of characters (or of a kind that is neither) to a plain name.
Status assign_characters_to_scalar(store::Store& store, std::string_view target_text, const Text128& characters,
                                   std::int32_t value_kind, std::int32_t& slot) {
  return assign_characters_to_name(store, name_of(target_text), characters, value_kind, slot);
}

// Assignment of characters (or of a kind that is neither) to an array element.
Status assign_characters_to_element(store::Store& store, std::string_view target_text, const Text128& characters,
                                    std::int32_t value_kind, std::int32_t& slot) {
  ElementTarget target;
  if (Status s = locate_element_target(store, target_text, target); s != kOk) return s;
  slot = target.slot;
  if (!target.is_array)
    return mismatch_status(value_kind, kCharacterToScalarElement, kNumberToScalarElement, kOtherToScalarElement);
  const bool character_array = target.type == values::kCharacter;
  if (!character_array && is_character_kind(value_kind))
    return mismatch_status(value_kind, kCharacterToNumericElement, kOk, kOk);
  // Checked as for a number, before any element byte is addressed.
  if (target.index < 1 || target.index > target.dimension) return kNoSuchElement;
  if (character_array && is_character_kind(value_kind))
    return store.write_text_element(target.slot + 1, target.index, characters);
  return values::kNotNumeric;
}

namespace {

// The store made current and the reference classified, the body of every
// set routine; a plain name is told apart without the general scan.
template <typename Scalar, typename Element>
Status set_reference(store::Store& store, std::int32_t unit, std::string_view reference, Scalar to_scalar,
                     Element to_element) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  Name name;
  if (take_whole_name(reference, name)) return to_scalar(name);
  std::int32_t kind = 0;
  if (Status s = classify_reference(reference, kind); s != kOk) return s;
  return kind == kPlainName ? to_scalar(name_of(reference)) : to_element();
}

}  // namespace

// The body of qvbksi, qvbksr and qvxsdb.
Status set_number(store::Store& store, std::int32_t unit, std::string_view reference,
                  const TypedValue& value) {
  std::int32_t slot = 0;
  return set_reference(
      store, unit, reference, [&](const Name& name) { return assign_number_to_scalar(store, name, value, slot); },
      [&] { return assign_number_to_element(store, reference, value, slot); });
}

// The body of qvbksc.
Status set_characters(store::Store& store, std::int32_t unit, std::string_view reference,
                      std::string_view characters) {
  const Text128 text = Text128::from(characters);
  std::int32_t slot = 0;
  return set_reference(
      store, unit, reference,
      [&](const Name& name) {
        return assign_characters_to_name(store, name, text, kCharacterConstant, slot);
      },
      [&] { return assign_characters_to_element(store, reference, text, kCharacterConstant, slot); });
}

// The body of qvxscx: each part narrowed as a double assigned to a real
// variable is.
Status set_complex(store::Store& store, std::int32_t unit, std::string_view reference, double re,
                   double im) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  TypedValue real_part{values::kReal, values::ValueBytes::blank()};
  TypedValue imaginary_part{values::kReal, values::ValueBytes::blank()};
  if (Status s = values::convert_value(TypedValue::dbl(re), real_part); s != kOk) return s;
  if (Status s = values::convert_value(TypedValue::dbl(im), imaginary_part); s != kOk) return s;
  return set_number(store, unit, reference, TypedValue::complex(real_part.as_real(), imaginary_part.as_real()));
}

}  // namespace qv::variables
