// Declaring arrays from a host's text or a declaration record, and
// describing variables to a host.
#include "variables/declaration.h"

#include "names/name_reference.h"
#include "store/entry.h"
#include "values/typed_value.h"

namespace qv::variables {

// Names are taken apart by the name scanners shared with the compiler.
using namespace names;
namespace {

// Type digits a declaration text may carry: the numeric codes and the
// character code. 5 is among them because a compiled program may declare
// with it; only the host's entry refuses it.
constexpr int kFirstTypeDigit = values::kInteger;
constexpr int kLastTypeDigit = values::kCharacter;

// The type codes a host may declare an array of.
bool host_may_declare(std::int32_t type) {
  return type >= values::kInteger && type <= values::kCharacter && type != values::kRealE;
}

// Number of characters up to the last non-blank one.
std::int32_t trimmed_length(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == kBlank) --n;
  return static_cast<std::int32_t>(n);
}

// A scalar's type code and dimension 0, an array's element type code and
// dimension; both left 0 for a kind that is neither.
void describe_entry(const store::Entry& entry, std::int32_t& dimension, std::int32_t& type) {
  const int kind = entry.kind();
  if (kind >= store::kFirstNumericScalar && kind <= store::kCharacterScalar) {
    type = kind - values::scalar_kind(0);
  } else if (kind >= store::kFirstNumericArray && kind <= store::kCharacterArray) {
    type = kind - values::array_kind(0);
    dimension = store::entry_count(entry);
  }
}

}  // namespace

// Type and dimension of a variable (qvbkdh).
Status describe_variable(store::Store& store, std::int32_t unit, std::string_view name,
                         std::int32_t& dimension, std::int32_t& type) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  dimension = 0;
  type = 0;
  store::Entry entry;
  std::int32_t slot = 0;
  if (Status s = store.find_entry(Name::from(name), entry, slot); s != kOk) return s;
  describe_entry(entry, dimension, type);
  return kOk;
}

// Name, dimension and type of the variable at a position (qvxvar).
Status list_variable(store::Store& store, std::int32_t unit, std::int32_t position, std::span<char> name,
                     std::int32_t& dimension, std::int32_t& type) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  put_blank_padded({}, name);
  dimension = 0;
  type = 0;
  store::Entry entry;
  const Status s = store.entry_at(position, entry);
  if (s == store::kNotFound) return kNoVariableAtPosition;
  if (s != kOk) return s;
  put_blank_padded(entry.name().view(), name);
  describe_entry(entry, dimension, type);
  return kOk;
}

// The store's block level, or that of the variable at a position (qvxlvl).
Status block_level_at(store::Store& store, std::int32_t unit, std::int32_t position, std::int32_t& level) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  level = 0;
  const Status s = position < 0 ? store::kNotFound : store.level_at(position, level);
  if (s == store::kNotFound) return kNoVariableAtPosition;
  return s;
}

// Declares an array for a host (qvbkdm).
Status declare_array(store::Store& store, std::int32_t unit, std::string_view text,
                     std::int32_t type) {
  if (Status s = store.make_store_current(unit); s != kOk) return s;
  return build_declaration(store, text, type);
}

// The host's text and type as a declaration text, then declared.
Status build_declaration(store::Store& store, std::string_view text, std::int32_t type) {
  DeclarationText declaration = DeclarationText::blank();
  declaration[kDeclarationTagPosition - 1] = 'D';
  declaration[kDeclarationColonPosition - 1] = ':';
  if (!host_may_declare(type)) return kBadDeclarationType;
  declaration[kDeclarationTypePosition - 1] = static_cast<char>('0' + type);
  std::int32_t kind = 0;
  if (classify_reference(text, kind) != kOk || kind != kElementReference) return kNotAReference;
  const std::string_view kept = text.substr(0, kDeclarationReferenceMax);
  for (std::size_t i = 0; i < kept.size(); ++i) declaration[kDeclarationReferenceFirst - 1 + i] = kept[i];
  return declare_from_record(store, declaration.view());
}

// Declares the array a declaration text describes.
Status declare_from_record(store::Store& store, std::string_view declaration) {
  declaration = declaration.substr(0, kDeclarationLength);
  const std::int32_t last = trimmed_length(declaration);
  Name name = Name::blank();
  std::int32_t dimension = 0;
  if (split_element_reference(declaration, kDeclarationReferenceFirst, last, name, dimension) != kOk)
    return kBadIndex;
  store::Entry entry;
  std::int32_t slot = 0;
  const Status found = store.find_entry(name, entry, slot);
  if (found == kOk) return kAlreadyExists;
  if (found != store::kNotFound) return found;
  if (static_cast<std::int32_t>(declaration.size()) < kDeclarationTypePosition) return kBadTypeDigit;
  const int digit = declaration[kDeclarationTypePosition - 1] - '0';
  if (digit < kFirstTypeDigit || digit > kLastTypeDigit) return kBadTypeDigit;
  return store.create_data_entry(name, values::array_kind(digit), dimension, slot);
}

}  // namespace qv::variables
