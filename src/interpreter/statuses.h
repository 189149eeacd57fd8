// Statuses the interpreter sets itself. The lookups, assignments and the
// arithmetic it calls add their own (store, host variable interface,
// arithmetic.h); a number can mean different things in different routines.
#pragma once

#include "common/status.h"
#include "compiler/program_record.h"

namespace qv::interpreter {

// Step loop.
inline constexpr Status kRecordUnreadable = compiler::kRecordReadFailed;  // 58
inline constexpr Status kUnknownTag = statuses::kUnknownTag;
// The call executed as many records as its record limit allows; calling
// again continues with the next record. Above every code a routine sets.
inline constexpr Status kRecordLimitReached = statuses::kRecordLimitReached;
// qvxstp: a record limit below 0.
inline constexpr Status kNegativeRecordLimit = statuses::kNegativeRecordLimit;

// Command records.
inline constexpr Status kCommandTooLong = statuses::kCommandTooLong;

// Expression evaluation.
inline constexpr Status kStackFull = statuses::kStackFull;                          // a 101st pending value
inline constexpr Status kBadIndex = statuses::kBadIndex;                            // an element item's index cannot be read
inline constexpr Status kCharacterInExpression = statuses::kCharacterInExpression;  // a character variable or element as operand
// A byte that begins no postfix item, and every other malformed postfix
// text: an item cut short by the end of its range, an operator without
// enough operands, an empty text.
inline constexpr Status kNotPostfixItem = statuses::kNotPostfixItem;
inline constexpr Status kNoPartEnd = statuses::kNoPartEnd;  // no ";" ends the operand or value part

// Condition evaluation.
inline constexpr Status kComplexOrdering = statuses::kComplexOrdering;      // "<", "<=", ">", ">=" with a complex operand
inline constexpr Status kBadTextComparison = statuses::kBadTextComparison;  // text comparison with an unknown operator
inline constexpr Status kCharacterMeetsNumber = statuses::kCharacterMeetsNumber;
inline constexpr Status kLeftNotScalar = statuses::kLeftNotScalar;
inline constexpr Status kLeftNotArray = statuses::kLeftNotArray;
inline constexpr Status kRightNotScalar = statuses::kRightNotScalar;
inline constexpr Status kRightNotArray = statuses::kRightNotArray;

// Assignment records.
inline constexpr Status kValueNotScalar = statuses::kValueNotScalar;  // the value part names an array without index
inline constexpr Status kValueNotArray = statuses::kValueNotArray;    // the value part is an element of a non-array

// Outcomes of the single-operand lookups that the condition and
// assignment routines turn into their own codes.
inline constexpr Status kNameIsArray = statuses::kNameIsArray;    // a plain name names an array
inline constexpr Status kNameIsScalar = statuses::kNameIsScalar;  // an element reference names a scalar

}  // namespace qv::interpreter
