// Writing variables: the assignment engines shared with the interpreter
// and the bodies of the host's set routines.
//
// A number travels as its typed value (values/typed_value.h) from the
// caller to the engine, which converts it once, to the type of the target
// it finds, and hands the store that type's value bytes. A character value
// travels as its 128 characters (a Text128) with its value kind: 8 the
// characters of a constant (every host value), 18 a character variable's,
// 28 a character array element's. The three character kinds are stored
// alike but each has its own mismatch status.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"
#include "common/status.h"
#include "store/entry.h"
#include "store/store.h"
#include "values/typed_value.h"

namespace qv::variables {

// Value kinds of the character values.
inline constexpr std::int32_t kCharacterConstant = 8;
inline constexpr std::int32_t kCharacterVariable = 18;
inline constexpr std::int32_t kCharacterElement = 28;

// Mismatch statuses, by target shape. The character ones go in the order
// of the kinds 8, 18, 28 (e.g. 26, 30, 34), see mismatch_status.
inline constexpr Status kCharacterToArrayName = statuses::kCharacterToArrayName;            // 26, 30, 34
inline constexpr Status kCharacterToNumericScalar = statuses::kCharacterToNumericScalar;    // 27, 31, 35
inline constexpr Status kCharacterToScalarElement = statuses::kCharacterToScalarElement;    // 28, 32, 36
inline constexpr Status kCharacterToNumericElement = statuses::kCharacterToNumericElement;  // 29, 33, 37
inline constexpr std::int32_t kCharacterKindStep = 4;  // from one character kind's code to the next
static_assert(statuses::kCharacterVariableToArrayName == kCharacterToArrayName + kCharacterKindStep &&
              statuses::kCharacterElementToArrayName == kCharacterToArrayName + 2 * kCharacterKindStep &&
              statuses::kCharacterElementToNumericElement == kCharacterToNumericElement + 2 * kCharacterKindStep);
inline constexpr Status kNumberToArrayName = statuses::kNumberToArrayName;
inline constexpr Status kNumberToCharacterScalar = statuses::kNumberToCharacterScalar;
inline constexpr Status kNumberToScalarElement = statuses::kNumberToScalarElement;
inline constexpr Status kNumberToCharacterElement = statuses::kNumberToCharacterElement;
inline constexpr Status kOtherToArrayName = statuses::kOtherToArrayName;
inline constexpr Status kOtherToScalarElement = statuses::kOtherToScalarElement;
inline constexpr Status kNoScalarForKind = statuses::kNoScalarForKind;  // a new scalar for a kind outside 3..8, 18, 28
inline constexpr Status kNoSuchElement = statuses::kNoSuchElement;      // index outside 1..dimension, or no such array

// Where a plain name's assignment goes.
struct ScalarTarget {
  Name name = Name::blank();
  bool exists = false;
  bool is_array = false;
  int type = 0;  // the entry's type code when it exists
  store::Entry entry;
  std::int32_t slot = 0;
};

// Where an element's assignment goes.
struct ElementTarget {
  Name name = Name::blank();
  std::int32_t index = 0;
  bool is_array = false;
  int type = 0;
  std::int32_t dimension = 0;
  store::Entry entry;
  std::int32_t slot = 0;
};

// The status of assigning a value of value_kind to a target whose shape
// refuses it: shape_first is the status of kind 8 (26 to 29), numeric the
// status of kinds 3 to 7, other that of any other kind (0: no mismatch
// status for other kinds).
Status mismatch_status(std::int32_t value_kind, Status shape_first, Status numeric, Status other);

// Looks up the plain name made of the target's first 12 characters. 0
// (found or not, see target.exists), or the store's failure.
Status locate_scalar_target(store::Store& store, std::string_view target_text, ScalarTarget& target);
// The same for a target name made already.
Status locate_scalar_target(store::Store& store, const Name& name, ScalarTarget& target);

// Splits the target text up to its last non-blank character into name and
// index and looks the name up. 0, 13 an unreadable index, 49 no such name,
// or the store's failure.
Status locate_element_target(store::Store& store, std::string_view target_text,
                             ElementTarget& target);

// Assigns the number (type code 3 to 7) to the plain name made of the
// target text's first 12 characters, converted to the type of an existing
// scalar, or creating a scalar of the number's own type at the current
// block level. 0; 42 an array, 43 a character scalar; 10, 17, 18 no
// conversion; 3 the global region is full; 150 a write failed. slot
// receives the target entry's slot. A refused assignment changes nothing.
Status assign_number_to_scalar(store::Store& store, std::string_view target_text,
                               const values::TypedValue& value, std::int32_t& slot);
// The same for a target name made already.
Status assign_number_to_scalar(store::Store& store, const Name& name, const values::TypedValue& value,
                               std::int32_t& slot);

// Assigns the number to the element that the target text NAME(digits)
// names in a declared array, converted to the array's type. 0; 44 a
// scalar, 45 a character array, tested before the index; 49 an index below
// 1 or above the dimension, or no such name; 13; 10, 17, 18; 150.
Status assign_number_to_element(store::Store& store, std::string_view target_text,
                                const values::TypedValue& value, std::int32_t& slot);

// Assigns a character value of value_kind (8, 18, 28) to the plain name
// made of the target text's first 12 characters: an existing character
// scalar takes the characters, a new name becomes a character scalar. 0;
// the kind's mismatch statuses for an array and a numeric scalar (26, 27
// for kind 8); 3; 150. Any other kind that is not a number is refused: 48
// for a new name, 46 an array, 10 otherwise.
Status assign_characters_to_scalar(store::Store& store, std::string_view target_text,
                                   const Text128& characters, std::int32_t value_kind, std::int32_t& slot);

// Assigns a character value of value_kind to the element that the target
// text NAME(digits) names in a declared character array: 0; the kind's
// mismatch statuses for a scalar and a numeric array (28, 29 for kind 8),
// tested before the index; 49; 13; 150. Any other kind that is not a
// number is refused: 47 a scalar, else 10 once the index is checked.
Status assign_characters_to_element(store::Store& store, std::string_view target_text,
                                    const Text128& characters, std::int32_t value_kind, std::int32_t& slot);

// Body of qvbksi, qvbksr, qvxsdb: makes the unit's store current,
// classifies the reference (65) and assigns the number to the plain name
// or the element it names.
Status set_number(store::Store& store, std::int32_t unit, std::string_view reference,
                  const values::TypedValue& value);
// Body of qvbksc: the same for the host's characters, cut or blank-padded
// to 128, a value of kind 8.
Status set_characters(store::Store& store, std::int32_t unit, std::string_view reference,
                      std::string_view characters);
// The body of qvxscx: the two parts of a host's complex become the two
// reals of a complex value (18 when either lies beyond the real range
// limits, checked once the store is current and before the name), which
// set_number then sets.
Status set_complex(store::Store& store, std::int32_t unit, std::string_view reference, double re,
                   double im);

}  // namespace qv::variables
