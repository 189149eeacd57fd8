// The general routines of the declaration, command and assignment records.

#include <algorithm>

#include "interpreter/handlers.h"
#include "interpreter/statuses.h"
#include "variables/assignment.h"
#include "variables/declaration.h"

namespace qv::interpreter {

Status RecordHandlers::declare(const Instruction& in) {
  return variables::declare_from_record(store_, in.record.range(1, compiler::kRecordLength));
}

// Positions 4 up to the record's last non-blank, at most 128 of them.
Status RecordHandlers::take_command(const Instruction& in, std::span<char> command) {
  const std::size_t last = in.last_nonblank;
  if (last < compiler::kCommandFirst) return kOk;  // nothing after the tag
  if (last > kCommandLastPosition) return kCommandTooLong;
  const std::string_view text = in.record.range(compiler::kCommandFirst, last);
  if (text.size() > command.size()) return kCommandTooLong;
  std::copy(text.begin(), text.end(), command.begin());
  return kOk;
}

// Value part, then the target named after the ";" by its marker byte. A
// numeric expression goes to a plain name as its number, without the
// value text.
Status RecordHandlers::run_assignment(const Instruction& in, bool outermost) {
  const std::int32_t level = store_.header().block_level;
  if (outermost) store_.set_block_level(0);

  // The marker after the value part's ";".
  const std::size_t marker = in.value.end + 1;
  Status s = kOk;
  if (in.value.shape == PartShape::kExpression) {
    value_ = Operand{};
    s = evaluate_part(in.value, value_.value);
    if (s == kOk && marker <= compiler::kRecordLength && in.record.at(marker) == kTargetScalar &&
        values::is_numeric_type(value_.value.type)) {
      std::int32_t slot = 0;
      s = variables::assign_number_to_scalar(store_, in.target, typed_value(value_.value), slot);
      if (outermost) store_.set_block_level(level);
      return s;
    }
    value_.kind = value_.value.type;
  } else {
    s = fetch_operand(in, in.value, kValueNotScalar, kValueNotArray, value_);
  }
  if (s == kOk && marker <= compiler::kRecordLength) {
    // The reference text runs from after the marker to the record's end.
    const std::string_view target = in.record.range(marker + 1, compiler::kRecordLength);
    std::int32_t slot = 0;
    const bool number = !value_.is_text && values::is_numeric_type(value_.kind);
    if (in.record.at(marker) == kTargetScalar) {
      s = number ? variables::assign_number_to_scalar(store_, target, typed_value(value_.value), slot)
                 : variables::assign_characters_to_scalar(store_, target, value_.text, value_.kind, slot);
    } else if (in.record.at(marker) == kTargetElement) {
      s = number ? variables::assign_number_to_element(store_, target, typed_value(value_.value), slot)
                 : variables::assign_characters_to_element(store_, target, value_.text, value_.kind, slot);
    }
  }

  if (outermost) store_.set_block_level(level);
  return s;
}

}  // namespace qv::interpreter
