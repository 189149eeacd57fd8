// Condition records and the single-operand fetches that assignment records
// share with them.

#include "interpreter/comparisons.h"
#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"
#include "interpreter/variable_access.h"

namespace qv::interpreter {

namespace {

using compiler::kPartEnd;

inline constexpr char kPartEndChar = static_cast<char>(kPartEnd);

// Where a single-item operand at p ends: its ";" and whether a blank (an
// item separator) comes before it.
struct SingleItem {
  std::size_t end = 0;         // position of the last ";" of p..limit
  bool more_than_one = false;  // a blank lies between p and that ";"
};

// Finds the operand's ";" and the first blank; 24 when there is no ";".
Status locate_single_item(const Interpreter& interpreter, const ProgramRecord& record, std::size_t p,
                          std::size_t limit, SingleItem& item) {
  if (interpreter.find_part_end(record, p, limit, item.end) != kOk) return kNoPartEnd;
  std::size_t blank = 0;
  item.more_than_one = find_character(kBlank, record, p, limit, blank) == kOk && blank < item.end;
  return kOk;
}

}  // namespace

// Copies up to 128 characters between the marker and the last ";".
Status Interpreter::fetch_character_constant(const ProgramRecord& record, std::size_t& p, Text128& text,
                                             std::size_t limit) {
  std::size_t end = 0;
  if (find_character(kPartEndChar, record, p, limit, end) != kOk) return kNoPartEnd;
  text = Text128::from(record.range(p + 1, end - 1));
  p = end + 1;
  return kOk;
}

// Looks the lone variable up; fetches its characters when it has them.
Status Interpreter::fetch_variable_text(const ProgramRecord& record, std::size_t& p, Text128& text,
                                        std::size_t limit) {
  text = Text128::blank();
  SingleItem item;
  if (Status s = locate_single_item(*this, record, p, limit, item); s != kOk) return s;
  if (item.more_than_one) return kVariableIsExpression;
  const std::string_view name = record.range(p + 1, item.end - 1);
  if (name.empty()) return kNotPostfixItem;

  TypedValue value;
  TextLocation location;
  Status s = read_scalar_value(store_, name, value, location);
  if (s != kFetchedText) return s;  // 0 numeric, 5 array, 1 not found...
  if (Status r = read_text_value(store_, location, text); r != kOk) return r;
  p = item.end + 1;
  return kFetchedText;
}

// Looks the lone element up; fetches its characters when it has them.
Status Interpreter::fetch_element_text(const ProgramRecord& record, std::size_t& p, Text128& text,
                                       std::size_t limit) {
  text = Text128::blank();
  SingleItem item;
  if (Status s = locate_single_item(*this, record, p, limit, item); s != kOk) return s;
  if (item.more_than_one) return kElementIsExpression;
  const std::string_view reference = record.range(p + 1, item.end - 1);

  TypedValue value;
  TextLocation location;
  Status s = read_element_value(store_, reference, value, location);
  if (s != kFetchedText) return s;  // 0 numeric, 8 scalar, 7, 9, 13, 1...
  if (Status r = read_text_value(store_, location, text); r != kOk) return r;
  p = item.end + 1;
  return kFetchedText;
}

// One side of a comparison, by its first byte; numeric sides are evaluated.
Status Interpreter::fetch_operand(const ProgramRecord& record, std::size_t& p, std::size_t limit,
                                  Status not_scalar, Status not_array, Operand& operand) {
  operand = Operand{};
  const std::uint8_t first = record.at(p);
  if (first == kCharacterMarker) {
    operand.kind = kCharacterConstant;
    return fetch_character_constant(record, p, operand.text, limit);
  }
  if (first == kVariableMarker) {
    Status s = fetch_variable_text(record, p, operand.text, limit);
    if (s == kFetchedText) {
      operand.kind = kCharacterVariable;
      return kOk;
    }
    if (s == kNameIsArray) return not_scalar;
    if (s != kOk && s != kVariableIsExpression) return s;
  } else if (first == kElementMarker) {
    Status s = fetch_element_text(record, p, operand.text, limit);
    if (s == kFetchedText) {
      operand.kind = kCharacterElement;
      return kOk;
    }
    if (s == kNameIsScalar) return not_array;
    if (s != kOk && s != kElementIsExpression) return s;
  }
  Status s = evaluate_expression(record, p, operand.value, limit);
  if (s != kOk) return s;
  operand.kind = operand.value.type;
  return kOk;
}

// A character constant, or a lone element item, needs the store to tell
// what it is, and so does a lone variable item; anything else is evaluated
// as an expression.
CachedRecord::Shape Interpreter::shape_of(const ProgramRecord& record, std::size_t p, std::size_t limit) const {
  const std::uint8_t first = p <= limit ? record.at(p) : 0;
  if (first == kCharacterMarker) return CachedRecord::Shape::kOther;
  if (first == kVariableMarker || first == kElementMarker) {
    SingleItem item;
    if (locate_single_item(*this, record, p, limit, item) != kOk) return CachedRecord::Shape::kOther;
    if (!item.more_than_one) {
      const bool named = item.end > p + 1;
      return first == kVariableMarker && named ? CachedRecord::Shape::kLoneVariable : CachedRecord::Shape::kOther;
    }
  }
  return CachedRecord::Shape::kExpression;
}

// Once per cached record: the shape of its value part after the tag.
CachedRecord::Shape Interpreter::value_shape(CachedRecord& c) const {
  if (c.value_shape == CachedRecord::Shape::kUnknown) {
    c.value_shape = shape_of(c.record, compiler::kValueFirst, compiler::kRecordLength);
  }
  return c.value_shape;
}

// Once per cached record: the shapes of its two halves.
void Interpreter::work_out_condition_shapes(CachedRecord& c) const {
  if (c.left_shape != CachedRecord::Shape::kUnknown) return;
  c.left_shape = shape_of(c.record, compiler::kLeftHalfFirst, compiler::kLeftHalfLast);
  c.right_shape = shape_of(c.record, compiler::kRightHalfFirst, compiler::kRightHalfLast);
}

// A lone variable that holds a number is the value that evaluating it
// would give (the same entry read again); one that does not, or fails,
// is fetched as fetch_operand fetches it, which looks it up once more and
// finds the same.
Status Interpreter::fetch_shaped_operand(const ProgramRecord& record, std::size_t& p, std::size_t limit,
                                         Status not_scalar, Status not_array, CachedRecord::Shape shape,
                                         Operand& operand) {
  if (shape == CachedRecord::Shape::kExpression) {
    if (Status s = evaluate_expression(record, p, operand.value, limit); s != kOk) return s;
    operand.kind = operand.value.type;
    return kOk;
  }
  if (shape == CachedRecord::Shape::kLoneVariable) {
    std::size_t end = 0;
    if (find_part_end(record, p, limit, end) == kOk) {
      TextLocation location;
      CachedRecord* c = cached(record);
      const Name* name = c != nullptr ? name_at(*c, p + 1, end - 1) : nullptr;
      const Status read = name != nullptr ? read_scalar_value(store_, *name, operand.value, location)
                                          : read_scalar_value(store_, record.range(p + 1, end - 1), operand.value, location);
      if (read == kOk) {
        operand.kind = operand.value.type;
        p = end + 1;
        return kOk;
      }
    }
  }
  return fetch_operand(record, p, limit, not_scalar, not_array, operand);
}

// Left half from 4 up to 399, right half from 400, then the operator. The
// operands of the record being run are fetched by their known shapes.
Status Interpreter::evaluate_condition(const ProgramRecord& record, bool& result) {
  if (CachedRecord* c = cached(record)) {
    work_out_condition_shapes(*c);
    std::size_t p = compiler::kLeftHalfFirst;
    if (Status s = fetch_shaped_operand(record, p, compiler::kLeftHalfLast, kLeftNotScalar, kLeftNotArray,
                                        c->left_shape, left_);
        s != kOk) {
      return s;
    }
    p = compiler::kRightHalfFirst;
    if (Status s = fetch_shaped_operand(record, p, compiler::kRightHalfLast, kRightNotScalar, kRightNotArray,
                                        c->right_shape, right_);
        s != kOk) {
      return s;
    }
    return compare_operands(record, p, result);
  }
  std::size_t p = compiler::kLeftHalfFirst;
  if (Status s = fetch_operand(record, p, compiler::kLeftHalfLast, kLeftNotScalar, kLeftNotArray, left_);
      s != kOk) {
    return s;
  }
  p = compiler::kRightHalfFirst;
  if (Status s = fetch_operand(record, p, compiler::kRightHalfLast, kRightNotScalar, kRightNotArray, right_);
      s != kOk) {
    return s;
  }
  return compare_operands(record, p, result);
}

// The operator in the two characters at p (past the record's end they
// read as blanks, which no operator is) applied to the two operands.
Status Interpreter::compare_operands(const ProgramRecord& record, std::size_t p, bool& result) {
  const auto op = FixedText<compiler::kComparisonLength>::from(
      record.range(p, p + compiler::kComparisonLength - 1));

  const bool left_text = is_character_kind(left_.kind);
  const bool right_text = is_character_kind(right_.kind);
  if (left_text && right_text) return compare_texts(left_.text, right_.text, op.view(), result);
  if (left_text || right_text) return kCharacterMeetsNumber;
  return compare_values(left_.value, right_.value, op.view(), result);
}

}  // namespace qv::interpreter
