// Typed arithmetic: the operations behind the operator items of postfix
// text ("+", "-", "*", "/", "NEG", "ADD"). Each is a pure function of its
// operands; the expression evaluator applies them to its stack entries.
//
// Shared rules of the four binary operations:
//  - result type: two integers give an integer; an integer with a real the
//    real's code; two reals (4, 5) the left operand's code; a double with
//    anything but a complex a double; a complex with anything but a double a
//    complex; a double meeting a complex is status 16;
//  - an integer meeting a real or complex is first rounded to a single, an
//    integer or single meeting a double is converted to a double exactly;
//  - real arithmetic is done in double precision and each result part is
//    rounded once to its type; overflow gives an infinity and an invalid
//    operation a NaN (floating-point exceptions are never trapped);
//  - a result of type 3, 4 or 5 carries blanks in its unused value bytes.
//
// Every operation but copy_value sets its result to 9 blanks before it
// starts, so a failed operation leaves a blank result. The result may be the
// same object as an operand (the evaluator replaces its left operand).
#pragma once

#include "common/status.h"
#include "values/typed_value.h"

namespace qv::interpreter {

using values::TypedValue;

// Statuses of the arithmetic.
inline constexpr Status kOperandNotNumeric = values::kNotNumeric;             // 10: a type code outside 3..7
inline constexpr Status kZeroDivisor = statuses::kZeroDivisor;                // the divisor is zero
inline constexpr Status kDoubleMeetsComplex = statuses::kDoubleMeetsComplex;  // a double (6) meets a complex (7)
inline constexpr Status kResultOutOfRange = values::kOutOfRange;              // 18: a tested value beyond the limits

// Makes value what an operation leaves when it fails: type byte and value
// bytes all blanks.
void make_blank(TypedValue& value);

// left + right. Tests the exact integer sum, or the real result, or for a
// complex operand the part sums (with both operands complex also the cross
// sums of real and imaginary parts), against the range limits: 18 when one
// lies outside. Also 10, 16.
Status add_values(const TypedValue& left, const TypedValue& right, TypedValue& result);

// left - right, with no range test: two integers wrap around in 32 bits, a
// real difference beyond its type becomes an infinity. Also 10, 16.
Status subtract_values(const TypedValue& left, const TypedValue& right, TypedValue& result);

// left * right. Tests the exact integer product, or the real result, or for
// a complex operand the part products (not the final parts) against the
// range limits: 18 when one lies outside. Also 10, 16.
Status multiply_values(const TypedValue& left, const TypedValue& right, TypedValue& result);

// left / right. 11 for a zero divisor (integer 0, a real of either sign
// equal to zero, a complex with both parts zero; a NaN is not zero). Two
// integers divide with truncation toward zero; -2147483648 / -1, which has
// no 32-bit quotient, gives 18. No other range test. Also 10, 16.
Status divide_values(const TypedValue& left, const TypedValue& right, TypedValue& result);

// -operand, keeping its type code: an integer negates in 32-bit two's
// complement (the most negative integer stays itself), reals and both parts
// of a complex flip their sign. 10 for a code outside 3..7.
Status negate_value(const TypedValue& operand, TypedValue& result);

// +operand: the operand unchanged, whatever its type code; always 0.
Status copy_value(const TypedValue& operand, TypedValue& result);

// One of the four binary operations, chosen by its operator character.
using BinaryOperation = Status (*)(const TypedValue& left, const TypedValue& right, TypedValue& result);

// The operation of "+", "-", "*" or "/"; nullptr for any other character.
BinaryOperation binary_operation_for(char op);

}  // namespace qv::interpreter
