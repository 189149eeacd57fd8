// Translating the comparison of an IF or WHILE statement into the condition
// text of its condition record: the left operand ended by ";" in the left
// half, the right operand, its ";" and the comparison operator in the right
// half (its two characters as common/operators.h gives them). Character
// constants are stored as their characters, everything else as postfix
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"
#include "common/status.h"
#include "compiler/program_record.h"
#include "compiler/statement.h"

namespace qv::compiler {

// The condition text under construction. Its position k becomes record
// position k + 3, so positions 1-797 fill the record's body exactly.
using ConditionBuffer = FixedBytes<kRecordLength>;
inline constexpr std::size_t kConditionTextLength = kRecordLength - (kBodyFirst - 1);  // 797

// Where the halves start in the condition buffer.
inline constexpr std::size_t kConditionLeftFirst = kLeftHalfFirst - (kBodyFirst - 1);    // 1
inline constexpr std::size_t kConditionRightFirst = kRightHalfFirst - (kBodyFirst - 1);  // 397

// Operand classes, decided at compile time.
inline constexpr std::string_view kClassCharacterConstant = "CS";
inline constexpr std::string_view kClassReference = "CH";  // type known at run time
inline constexpr std::string_view kClassNumeric = "NU";

// What the translation made of a condition. kFaulty is every fault: no comparison character, an empty operand, a
// character constant that does not fill its operand, an expression the
// translator rejects, a character constant compared with a numeric
// expression, or an operand text too long for its half.
enum class ConditionTranslation : std::uint8_t { kTranslated, kFaulty };

// Translates the condition in statement positions first..last into buffer
// (blank-filled first); nothing is written past either half.
ConditionTranslation translate_condition(const StatementText& statement, ConditionBuffer& buffer,
                           std::size_t first, std::size_t last);

}  // namespace qv::compiler
