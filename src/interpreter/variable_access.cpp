#include "interpreter/variable_access.h"

#include "variables/assignment.h"
#include "variables/declaration.h"
#include "names/name_reference.h"
#include "variables/reading.h"

namespace qv::interpreter {

// read_scalar, keeping where a character scalar's text lies.
Status read_scalar_value(store::Store& store, std::string_view reference, values::TypedValue& value,
                         TextLocation& location) {
  return read_scalar_value(store, Name::from(reference), value, location);
}

// read_scalar of a name made already.
Status read_scalar_value(store::Store& store, const Name& name, values::TypedValue& value,
                         TextLocation& location) {
  std::int32_t slot = 0;
  Status s = variables::read_scalar(store, name, value, slot);
  if (s == variables::kIsCharacter) location = TextLocation{slot + 1, 1};
  return s;
}

// Splits NAME(digits) over the whole reference, then read_element.
Status read_element_value(store::Store& store, std::string_view reference, values::TypedValue& value,
                          TextLocation& location) {
  Name name = Name::blank();
  std::int32_t index = 0;
  const auto length = static_cast<std::int32_t>(reference.size());
  if (Status s = names::split_element_reference(reference, 1, length, name, index); s != kOk) return s;
  std::int32_t slot = 0;
  Status s = variables::read_element(store, name, index, value, slot);
  if (s == variables::kIsCharacter) location = TextLocation{slot + 1, index};
  return s;
}

// The 128 characters at the location's data slot and index.
Status read_text_value(store::Store& store, const TextLocation& location, Text128& text) {
  return store.read_text_element(location.data_slot, location.index, text);
}

// The scalar assignment engine; the target's slot is not needed here.
Status assign_scalar(store::Store& store, std::string_view target, const Text128& value, int kind) {
  std::int32_t slot = 0;
  return variables::assign_to_scalar(store, target, value, kind, slot);
}

// The element assignment engine.
Status assign_element(store::Store& store, std::string_view target, const Text128& value, int kind) {
  std::int32_t slot = 0;
  return variables::assign_to_element(store, target, value, kind, slot);
}

// The declaration record as the declaration text.
Status declare_array(store::Store& store, std::string_view record) {
  return variables::declare_from_record(store, record);
}

}  // namespace qv::interpreter
