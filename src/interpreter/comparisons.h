// The comparisons of condition records: two texts of 128 characters, or two
// typed values, under one of the six two-character comparison operators.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/fixed_text.h"
#include "common/status.h"
#include "compiler/program_record.h"
#include "values/typed_value.h"

namespace qv::interpreter {

// Comparison operators as they stand after a condition's right operand.
inline constexpr std::string_view kEqual = "= ";
inline constexpr std::string_view kNotEqual = "<>";
inline constexpr std::string_view kLess = "< ";
inline constexpr std::string_view kLessOrEqual = "<=";
inline constexpr std::string_view kGreater = "> ";
inline constexpr std::string_view kGreaterOrEqual = ">=";

// left op right over all 128 characters by their codes 0..255 (so trailing
// blanks do not matter). 0 and the outcome, or 22 for another operator.
Status compare_texts(const Text128& left, const Text128& right, std::string_view op, bool& result);

// left op right after widening both values: integers (and codes outside
// 4..7) and singles to doubles, complex values kept as two singles. A
// complex operand equals a non-complex one when its imaginary part is 0 and
// its real part equals the other. A NaN equals nothing and orders nothing.
// 0 and the outcome; 21 for an ordering with a complex operand; another
// operator gives false with status 0.
Status compare_values(const values::TypedValue& left, const values::TypedValue& right, std::string_view op,
                      bool& result);

// For ";" the last position of c in from..limit of the record, for any
// other character the first. 0 and the position, or 23 when there is none
// (or the range is empty).
Status find_character(char c, const compiler::ProgramRecord& record, std::size_t from, std::size_t limit,
                      std::size_t& found);

}  // namespace qv::interpreter
