// Statuses the interpreter sets itself. The lookups, assignments and the
// arithmetic it calls add their own (store, host variable interface,
// arithmetic.h); a number can mean different things in different routines.
#pragma once

#include "common/status.h"
#include "compiler/program_record.h"

namespace qv::interpreter {

// Step loop.
inline constexpr Status kRecordUnreadable = compiler::kRecordReadFailed;  // 58
inline constexpr Status kUnknownTag = 63;
// The call executed as many records as its record limit allows; calling
// again continues with the next record. Above every code a routine sets.
inline constexpr Status kRecordLimitReached = 151;
// qvxstp: a record limit below 0.
inline constexpr Status kNegativeRecordLimit = 152;

// Command records.
inline constexpr Status kCommandTooLong = 56;

// Expression evaluation.
inline constexpr Status kStackFull = 12;               // a 101st pending value
inline constexpr Status kBadIndex = 13;                // an element item's index cannot be read
inline constexpr Status kCharacterInExpression = 14;   // a character variable or element as operand
// A byte that begins no postfix item, and every other malformed postfix
// text: an item cut short by the end of its range, an operator without
// enough operands, an empty text.
inline constexpr Status kNotPostfixItem = 15;
inline constexpr Status kNoPartEnd = 24;               // no ";" ends the operand or value part

// Condition evaluation.
inline constexpr Status kComplexOrdering = 21;         // "<", "<=", ">", ">=" with a complex operand
inline constexpr Status kBadTextComparison = 22;       // text comparison with an unknown operator
inline constexpr Status kCharacterNotFound = 23;       // find_character found nothing
inline constexpr Status kCharacterMeetsNumber = 50;
inline constexpr Status kLeftNotScalar = 51;
inline constexpr Status kLeftNotArray = 52;
inline constexpr Status kRightNotScalar = 53;
inline constexpr Status kRightNotArray = 54;

// Assignment records.
inline constexpr Status kValueNotScalar = 40;  // the value part names an array without index
inline constexpr Status kValueNotArray = 41;   // the value part is an element of a non-array

// Outcomes of the single-operand fetches; they never reach the host, the
// condition and assignment handlers turn them into their own codes.
inline constexpr Status kNameIsArray = 5;         // a plain name names an array
inline constexpr Status kFetchedText = 6;         // the operand's characters were fetched
inline constexpr Status kNameIsScalar = 8;        // an element reference names a scalar
inline constexpr Status kVariableIsExpression = 38;  // more than one item after a variable item
inline constexpr Status kElementIsExpression = 39;   // more than one item after an element item

}  // namespace qv::interpreter
