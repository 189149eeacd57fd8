// Reading variables: the two lookups shared with the interpreter
// (read_scalar for a plain name, read_element for an array element) and
// the bodies of the host's read routines (as characters, as an integer,
// a real, a double or a complex of two doubles).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/fixed_text.h"
#include "common/status.h"
#include "store/store.h"
#include "values/typed_value.h"

namespace qv::variables {

// Statuses of reading.
inline constexpr Status kNameIsArray = statuses::kNameIsArray;  // a plain name names an array
// Not a status: the variable is of character type, the caller reads its
// 128 characters (the host routines turn it into 68 or 0).
inline constexpr Status kIsCharacter = 6;
inline constexpr Status kIndexOutside = statuses::kIndexOutside;            // index above the dimension, or below 1
inline constexpr Status kNameIsScalar = statuses::kNameIsScalar;            // an element reference names a scalar
inline constexpr Status kElementUndefined = statuses::kElementUndefined;    // the element holds its undefined value
inline constexpr Status kCharacterAsNumber = statuses::kCharacterAsNumber;  // qvbkli, qvbklr on a character variable
inline constexpr Status kNumberAsCharacter = statuses::kNumberAsCharacter;  // qvbklc on a numeric variable

// The scalar named by the first 12 characters of reference (blank-padded).
// 0 and its typed value for a numeric scalar (undefined markers are not
// looked at); 6 for a character scalar (type 8; its characters are element
// 1 at slot + 1); 5 for an array; 1 not found. slot is the entry's slot.
Status read_scalar(store::Store& store, std::string_view reference, values::TypedValue& value,
                   std::int32_t& slot);
// The same for a name already made into its 12 blank-padded characters.
Status read_scalar(store::Store& store, const Name& name, values::TypedValue& value, std::int32_t& slot);

// Element index of the array name. value starts as 9 blanks. 0 and the
// element's typed value; 6 for a character array (type 8; the characters
// are element index at slot + 1); 7 the index is below 1 or above the
// dimension (a scalar counts as dimension 1); 8 the name is a scalar; 9 the
// element holds its undefined value; 1 not found or a failed slot read.
Status read_element(store::Store& store, const Name& name, std::int32_t index,
                    values::TypedValue& value, std::int32_t& slot);

// The characters of the character variable or element that reference
// names (a plain name or NAME(digits)) into text, type 8. text is all
// blanks on every failure: 69 a numeric variable (type its type code);
// 65 not a reference; 13 unreadable index; the lookups' statuses.
// type is set only on 0 and 69.
Status get_text(store::Store& store, std::string_view reference, Text128& text,
                std::int32_t& type);

// The typed value of the numeric variable or element that reference names,
// kind being its reference kind from classify_reference: 13 unreadable
// index; 68 a character variable or element; the lookups' statuses.
Status fetch_value(store::Store& store, std::string_view reference, std::int32_t kind,
                   values::TypedValue& value);

// A numeric typed value as an integer (truncated toward zero; a complex
// gives its real part) or a real. 0, or 18 beyond the range limits (result
// untouched), 10 not numeric, 17 never (no double-complex pair here).
Status to_integer(const values::TypedValue& value, std::int32_t& result);
Status to_real(const values::TypedValue& value, float& result);

// A complex value as a host reads and sets it: two doubles, real part
// first (the library's complex values are two reals, so reading one is
// exact).
struct HostComplex {
  double re = 0;
  double im = 0;
};

// A numeric typed value as a double or as a host's complex, exactly (every
// numeric value fits both): a complex gives its real part as a double,
// any other type the imaginary part 0 as a complex. 0, or 10 not numeric.
Status to_double(const values::TypedValue& value, double& result);
Status to_host_complex(const values::TypedValue& value, HostComplex& result);

// qvbklc: makes the unit's store current (on failure value is untouched)
// and writes exactly value.size() characters: the 128 characters of the
// variable, cut or blank-padded; all blanks on any other failure.
Status read_as_text(store::Store& store, std::int32_t unit, std::string_view reference,
                    std::span<char> value, std::int32_t& type);

// qvbkli and qvbklr: value 0 and then the converted value; type the
// variable's own type code, 0 when the lookup fails. 18 leaves value 0 with
// the type set. On a store status for the unit nothing is set; on 65 (not
// a reference) only value (0).
Status read_as_integer(store::Store& store, std::int32_t unit, std::string_view reference,
                       std::int32_t& value, std::int32_t& type);
Status read_as_real(store::Store& store, std::int32_t unit, std::string_view reference,
                    float& value, std::int32_t& type);
// qvxldb and qvxlcx: the same steps, the value read exactly, so never 18.
Status read_as_double(store::Store& store, std::int32_t unit, std::string_view reference,
                      double& value, std::int32_t& type);
Status read_as_complex(store::Store& store, std::int32_t unit, std::string_view reference,
                       HostComplex& value, std::int32_t& type);

}  // namespace qv::variables
