// Handlers of the block, jump, command and assignment records.

#include <cstring>

#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"
#include "variables/assignment.h"
#include "interpreter/variable_access.h"

namespace qv::interpreter {

namespace {

// The value text of a numeric value: its 9 bytes, then blanks.
Text128 numeric_value_text(const TypedValue& value) {
  Text128 text = Text128::blank();
  text[0] = static_cast<char>(value.type);
  std::memcpy(text.chars.data() + 1, value.bytes.data(), value.bytes.size());
  return text;
}

}  // namespace

// Raises the current store's block level.
Status Interpreter::enter_block() { return store_.enter_block(); }

// Lowers it, releasing what the closed block created.
Status Interpreter::leave_block() { return store_.leave_block(); }

// The target in positions 4-7, least significant byte first.
void Interpreter::jump_to_record(const ProgramRecord& record, std::int32_t& counter) {
  counter = record.jump_target();
}

// Positions 4 up to the record's last non-blank, at most 128 of them,
// copied from the record; a cached record knows its last non-blank.
Status Interpreter::take_command(const ProgramRecord& record, std::span<char> command) {
  const CachedRecord* c = cached(record);
  const std::size_t last = c != nullptr ? c->last_nonblank : record.last_nonblank();
  if (last < compiler::kCommandFirst) return kOk;  // nothing after the tag
  if (last > kCommandLastPosition) return kCommandTooLong;
  const std::string_view text = record.range(compiler::kCommandFirst, last);
  if (text.size() > command.size()) return kCommandTooLong;
  std::copy(text.begin(), text.end(), command.begin());
  return kOk;
}

// Value part, then the target named after the ";" by its marker byte. A
// numeric expression (known from the record being run) goes to a plain
// name as its typed value, without the value text.
Status Interpreter::run_assignment(const ProgramRecord& record, bool outermost) {
  const std::int32_t level = store_.header().block_level;
  if (outermost) store_.set_block_level(0);

  std::size_t p = compiler::kValueFirst;
  Status s = kOk;
  CachedRecord* c = cached(record);
  if (c != nullptr && value_shape(*c) == CachedRecord::Shape::kExpression) {
    value_.value = TypedValue{};
    s = evaluate_expression(record, p, value_.value, compiler::kRecordLength);
    if (s == kOk && p <= compiler::kRecordLength && record.at(p) == kTargetScalar &&
        values::is_numeric_type(value_.value.type)) {
      std::int32_t slot = 0;
      const Name* name = name_at(*c, p + 1, compiler::kRecordLength);
      s = name != nullptr ? variables::assign_number_to_scalar(store_, *name, value_.value, slot)
                          : variables::assign_number_to_scalar(store_, record.range(p + 1, compiler::kRecordLength),
                                                             value_.value, slot);
      if (outermost) store_.set_block_level(level);
      return s;
    }
    if (s == kOk) {
      value_.kind = value_.value.type;
      value_.text = numeric_value_text(value_.value);
    }
  } else {
    s = read_assignment_value(record, p, value_);
  }
  if (s == kOk && p <= compiler::kRecordLength) {
    // The reference text runs from after the marker to the record's end.
    const std::string_view target = record.range(p + 1, compiler::kRecordLength);
    const std::uint8_t marker = record.at(p);
    if (marker == kTargetScalar) {
      s = assign_scalar(store_, target, value_.text, value_.kind);
    } else if (marker == kTargetElement) {
      s = assign_element(store_, target, value_.text, value_.kind);
    }
  }

  if (outermost) store_.set_block_level(level);
  return s;
}

// A character constant, a single character variable or element, or else
// an expression whose typed value fills the first 9 characters.
Status Interpreter::read_assignment_value(const ProgramRecord& record, std::size_t& p, Operand& value) {
  constexpr std::size_t limit = compiler::kRecordLength;
  value = Operand{};
  const std::uint8_t first = p <= limit ? record.at(p) : 0;

  if (first == kCharacterMarker) {
    value.kind = kCharacterConstant;
    return fetch_character_constant(record, p, value.text, limit);
  }
  if (first == kVariableMarker) {
    Status s = fetch_variable_text(record, p, value.text, limit);
    if (s == kFetchedText) {
      value.kind = kCharacterVariable;
      return kOk;
    }
    if (s == kNameIsArray) return kValueNotScalar;
    if (s != kOk && s != kVariableIsExpression) return s;
  } else if (first == kElementMarker) {
    Status s = fetch_element_text(record, p, value.text, limit);
    if (s == kFetchedText) {
      value.kind = kCharacterElement;
      return kOk;
    }
    if (s == kNameIsScalar) return kValueNotArray;
    if (s != kOk && s != kElementIsExpression) return s;
  }

  value.text = Text128::blank();
  Status s = evaluate_expression(record, p, value.value, limit);
  if (s != kOk) return s;
  value.kind = value.value.type;
  value.text = numeric_value_text(value.value);
  return kOk;
}

}  // namespace qv::interpreter
