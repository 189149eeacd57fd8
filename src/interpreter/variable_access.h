// The interpreter's view of the program's variables: reading operands and
// assigning results in the current store, through the host variable
// interface's lookups and assignment engines.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"
#include "common/status.h"
#include "store/store.h"
#include "values/typed_value.h"

namespace qv::interpreter {

// Value kinds an assignment carries: 3..7 a typed value of that type code,
// and three kinds of character value.
inline constexpr int kCharacterConstant = 8;
inline constexpr int kCharacterVariable = 18;
inline constexpr int kCharacterElement = 28;

inline constexpr bool is_character_kind(int kind) {
  return kind == kCharacterConstant || kind == kCharacterVariable || kind == kCharacterElement;
}

// Where a character value was found, so its 128 characters can be fetched.
struct TextLocation {
  std::int32_t data_slot = 0;  // the entry's slot + 1
  std::int32_t index = 1;      // 1 for a scalar
};

// The scalar named by the first 12 characters of reference. 0 and its
// typed value; 6 for a character scalar (location set); 5 for an array; 1
// when the name does not exist; the store's statuses otherwise.
Status read_scalar_value(store::Store& store, std::string_view reference, values::TypedValue& value,
                         TextLocation& location);
// The same for a name made already.
Status read_scalar_value(store::Store& store, const Name& name, values::TypedValue& value,
                         TextLocation& location);

// The element named by reference, NAME(digits). 0 and its typed value; 6
// for an element of a character array (location set); 13 for a reference
// that is not NAME(digits) with a readable index; 7 index beyond the
// dimension (or below 1); 8 the name is a scalar; 9 the element is
// undefined; 1 the name does not exist.
Status read_element_value(store::Store& store, std::string_view reference, values::TypedValue& value,
                          TextLocation& location);

// The 128 characters of a character scalar or element found above.
Status read_text_value(store::Store& store, const TextLocation& location, Text128& text);

// Assigns the value (kind 3..7: a typed value in the first 9 bytes of text;
// 8, 18, 28: 128 characters) to the plain name or the element named by
// target, a reference text running to its last non-blank character.
Status assign_scalar(store::Store& store, std::string_view target, const Text128& value, int kind);
Status assign_element(store::Store& store, std::string_view target, const Text128& value, int kind);

// Declares the array of a declaration record "D3:".."D8:" (its 800
// characters) at the current block level.
Status declare_array(store::Store& store, std::string_view record);

}  // namespace qv::interpreter
