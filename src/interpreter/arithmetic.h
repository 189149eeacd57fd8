// Typed arithmetic: the operations behind the operator items of postfix
// text ("+", "-", "*", "/", "NEG", "ADD"), on the interpreter's one numeric
// type (arithmetic_rules.h). Each is a pure function of its operands.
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
// A failed operation leaves a blank result (type byte and value bytes all
// blanks). The result may be the same object as an operand.
#pragma once

#include "common/status.h"
#include "interpreter/arithmetic_rules.h"
#include "interpreter/operators.h"
#include "values/typed_value.h"

namespace qv::interpreter {

using values::TypedValue;

// left op right for a binary operation. "+" tests the exact integer sum,
// or the real result, or for a complex operand the part sums (with both
// operands complex also the cross sums of real and imaginary parts)
// against the range limits; "*" the exact integer product, the real
// result, or for a complex operand the part products (not the final
// parts); "-" tests nothing (two integers wrap around in 32 bits); "/"
// gives 11 for a zero divisor (integer 0, a real of either sign equal to
// zero, a complex with both parts zero; a NaN is not zero) and 18 for
// -2147483648 / -1, and truncates two integers toward zero. 18 for a tested
// value beyond the limits, 10 for a type code outside 3..7, 16.
Status operate(Operation op, const Number& left, const Number& right, Number& result);

// -operand ("NEG"), keeping its type code: an integer negates in 32-bit
// two's complement (the most negative integer stays itself), reals and both
// parts of a complex flip their sign; 10 for a code outside 3..7. "ADD":
// the operand unchanged, whatever its type code; always 0.
Status operate_unary(Operation op, const Number& operand, Number& result);

// The same operations on typed values.
void make_blank(TypedValue& value);
Status add_values(const TypedValue& left, const TypedValue& right, TypedValue& result);
Status subtract_values(const TypedValue& left, const TypedValue& right, TypedValue& result);
Status multiply_values(const TypedValue& left, const TypedValue& right, TypedValue& result);
Status divide_values(const TypedValue& left, const TypedValue& right, TypedValue& result);
Status negate_value(const TypedValue& operand, TypedValue& result);
Status copy_value(const TypedValue& operand, TypedValue& result);

// One of the four binary operations, chosen by its operator character.
using BinaryOperation = Status (*)(const TypedValue& left, const TypedValue& right, TypedValue& result);

// The operation of "+", "-", "*" or "/"; nullptr for any other character.
BinaryOperation binary_operation_for(char op);

}  // namespace qv::interpreter
