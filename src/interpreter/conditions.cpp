// The general routine of condition records and the operand fetches that
// assignment records share with them.

#include "interpreter/comparisons.h"
#include "interpreter/handlers.h"
#include "interpreter/statuses.h"
#include "names/name_reference.h"
#include "variables/assignment.h"
#include "variables/reading.h"

namespace qv::interpreter {

// Looks the lone variable or element up; fetches its characters when it
// has them.
Status RecordHandlers::fetch_reference_text(const Instruction& in, const Part& part, bool element, Text128& text,
                                            bool& is_text) {
  text = Text128::blank();
  is_text = false;
  if (part.end == 0) return kNoPartEnd;
  if (part.more_than_one) return kOk;  // an expression
  const std::string_view reference = in.record.range(part.first + 1, part.end - 1);
  values::TypedValue value;
  std::int32_t slot = 0;
  std::int32_t index = 1;
  Status s = kOk;
  if (element) {
    Name name = Name::blank();
    const auto length = static_cast<std::int32_t>(reference.size());
    if (s = names::split_element_reference(reference, 1, length, name, index); s != kOk) return s;
    s = variables::read_element(store_, name, index, value, slot);  // 0 numeric, 8 scalar, 7, 9, 1...
  } else {
    if (reference.empty()) return kNotPostfixItem;
    s = variables::read_scalar(store_, Name::from(reference), value, slot);  // 0 numeric, 5 array, 1...
  }
  if (s != variables::kIsCharacter) return s;
  if (Status r = store_.read_text_element(slot + 1, index, text); r != kOk) return r;
  is_text = true;
  return kOk;
}

// One side of a comparison, or an assignment's value, by its first byte;
// numeric ones are evaluated.
Status RecordHandlers::fetch_operand(const Instruction& in, const Part& part, Status not_scalar, Status not_array,
                                     Operand& operand) {
  operand = Operand{};
  const std::uint8_t first = in.record.at(part.first);
  if (first == compiler::kCharacterMarker) {
    if (part.end == 0) return kNoPartEnd;
    operand.is_text = true;
    operand.kind = variables::kCharacterConstant;
    operand.text = Text128::from(in.record.range(part.first + 1, part.end - 1));
    return kOk;
  }
  if (first == compiler::kVariableMarker || first == compiler::kElementMarker) {
    const bool element = first == compiler::kElementMarker;
    const Status s = fetch_reference_text(in, part, element, operand.text, operand.is_text);
    if (operand.is_text) {
      operand.kind = element ? variables::kCharacterElement : variables::kCharacterVariable;
      return kOk;
    }
    if (!element && s == kNameIsArray) return not_scalar;
    if (element && s == kNameIsScalar) return not_array;
    if (s != kOk) return s;
  }
  if (Status s = evaluate_part(part, operand.value); s != kOk) return s;
  operand.kind = operand.value.type;
  return kOk;
}

// A lone variable that holds a number is the value that evaluating it
// would give (the same entry read again); one that does not, or fails,
// is fetched as fetch_operand fetches it, which looks it up once more and
// finds the same.
Status RecordHandlers::fetch_shaped_operand(const Instruction& in, const Part& part, Status not_scalar,
                                            Status not_array, Operand& operand) {
  if (part.shape == PartShape::kExpression) {
    operand = Operand{};
    if (Status s = evaluate_part(part, operand.value); s != kOk) return s;
    operand.kind = operand.value.type;
    return kOk;
  }
  if (part.shape == PartShape::kLoneVariable) {
    values::TypedValue value;
    std::int32_t slot = 0;
    if (variables::read_scalar(store_, part.name, value, slot) == kOk) {
      operand = Operand{};
      operand.value = number_of(value);
      operand.kind = operand.value.type;
      return kOk;
    }
  }
  return fetch_operand(in, part, not_scalar, not_array, operand);
}

// Left half from 4 up to 399, right half from 400, then the operator.
Status RecordHandlers::evaluate_condition(const Instruction& in, bool& result) {
  if (Status s = fetch_shaped_operand(in, in.left, kLeftNotScalar, kLeftNotArray, left_); s != kOk) return s;
  if (Status s = fetch_shaped_operand(in, in.right, kRightNotScalar, kRightNotArray, right_); s != kOk) return s;
  if (left_.is_text && right_.is_text) return compare_texts(left_.text, right_.text, in.comparison, result);
  if (left_.is_text || right_.is_text) return kCharacterMeetsNumber;
  return compare_numbers(in.comparison, left_.value, right_.value, result);
}

}  // namespace qv::interpreter
