// Decoding a record once: its kind by its tag, its parts' ends and items,
// and the fast form of an assignment or condition of the common shapes.

#include "interpreter/decoder.h"

#include "interpreter/fast_paths.h"

#include <algorithm>
#include <limits>

#include "interpreter/evaluation_stack.h"

namespace qv::interpreter {

namespace {

using compiler::ItemKind;
using compiler::kRecordLength;

// Items in a part at most: one per two positions, and the kNotAnItem that
// may end them.
constexpr std::size_t kMostItems = kRecordLength / 2 + 2;

// True for the six declaration tags "D3:".."D8:".
bool is_declaration_tag(std::string_view tag) {
  return tag == compiler::kTagDeclareInteger || tag == compiler::kTagDeclareReal ||
         tag == compiler::kTagDeclareRealE || tag == compiler::kTagDeclareDouble ||
         tag == compiler::kTagDeclareComplex || tag == compiler::kTagDeclareCharacter;
}

// What the record with this tag does.
RecordKind kind_of(std::string_view tag) {
  if (tag == compiler::kTagBlockStart) return RecordKind::kBlockStart;
  if (tag == compiler::kTagBlockEnd) return RecordKind::kBlockEnd;
  if (is_declaration_tag(tag)) return RecordKind::kDeclaration;
  if (tag == compiler::kTagAssign) return RecordKind::kAssign;
  if (tag == compiler::kTagAssignGlobal) return RecordKind::kAssignGlobal;
  if (tag == compiler::kTagIf || tag == compiler::kTagWhile) return RecordKind::kCondition;
  if (tag == compiler::kTagJump) return RecordKind::kJump;
  if (tag == compiler::kTagCommand) return RecordKind::kCommand;
  if (tag == compiler::kTagProgramEnd) return RecordKind::kProgramEnd;
  return RecordKind::kOther;
}

// ---- The fast form ----

// The memo of the name, one per distinct name; false when no other can be
// numbered.
bool memo_of(FastForm& fast, const Name& name, std::uint16_t& index) {
  for (std::size_t i = 0; i < fast.memos.size(); ++i) {
    if (fast.memos[i].name == name) {
      index = static_cast<std::uint16_t>(i);
      return true;
    }
  }
  if (fast.memos.size() > std::numeric_limits<std::uint16_t>::max()) return false;
  index = static_cast<std::uint16_t>(fast.memos.size());
  fast.memos.push_back(FormVariable{name, store::FoundSlot{}, store::ScalarHandle{}});
  return true;
}

bool is_operand(const FastItem& i) { return i.code == FastItem::Code::kVariable || i.code == FastItem::Code::kConstant; }
bool brings_right(const FastItem& i) { return i.code == FastItem::Code::kBinary && i.right != FastItem::Right::kStack; }

// The shape that lets an expression run without the stack, if any.
FastExpression::Shape expression_shape(const std::vector<FastItem>& items) {
  using Shape = FastExpression::Shape;
  if (items.empty() || !is_operand(items[0])) return Shape::kGeneral;
  const bool variable = items[0].code == FastItem::Code::kVariable;
  if (items.size() == 1) return variable ? Shape::kVariable : Shape::kConstant;
  if (items.size() == 2 && variable && brings_right(items[1])) {
    return items[1].right == FastItem::Right::kConstant ? Shape::kVariableOpConstant : Shape::kVariableOpVariable;
  }
  if (std::all_of(items.begin() + 1, items.end(), brings_right)) return Shape::kChain;
  if (items.size() == 4 && is_operand(items[1]) && brings_right(items[2]) && items[3].code == FastItem::Code::kBinary &&
      items[3].right == FastItem::Right::kStack) {
    return Shape::kOperandAndTerm;
  }
  return Shape::kGeneral;
}

// The part's items as fast items; false when they hold anything the fast
// form does not run, or anything the general evaluation would refuse by
// its shape alone: a variable item without a name, an element, an
// operator without enough operands, a 101st pending value, no value at
// the end.
bool fast_expression(FastForm& fast, const Part& part, FastExpression& out) {
  std::size_t depth = 0;
  for (const compiler::PostfixItem& item : part.items) {
    FastItem f;
    switch (item.kind) {
      case ItemKind::kVariable:
        if (item.reference.empty()) return false;
        f.code = FastItem::Code::kVariable;
        if (!memo_of(fast, Name::from(item.reference), f.memo_index)) return false;
        ++depth;
        break;
      case ItemKind::kConstant:
        f.code = FastItem::Code::kConstant;
        f.constant = number_of(item.constant);
        ++depth;
        break;
      case ItemKind::kBinaryOperator:
        if (!binary_operation_of(item.op, f.operation) || depth < 2) return false;
        f.code = FastItem::Code::kBinary;
        --depth;
        if (!out.items.empty() && is_operand(out.items.back())) {
          // The operand item just before becomes the operator's own.
          const FastItem operand = out.items.back();
          out.items.pop_back();
          f.right = operand.code == FastItem::Code::kVariable ? FastItem::Right::kVariable : FastItem::Right::kConstant;
          f.memo_index = operand.memo_index;
          f.constant = operand.constant;
        }
        break;
      case ItemKind::kNegate:
      case ItemKind::kUnaryPlus:
        if (depth < 1) return false;
        f.code = FastItem::Code::kUnary;
        f.operation = unary_operation_of(item.kind);
        break;
      case ItemKind::kElement:
      case ItemKind::kNotAnItem:
        return false;
    }
    if (depth > kStackCapacity) return false;
    out.items.push_back(f);
  }
  if (depth == 0) return false;
  out.shape = expression_shape(out.items);
  return true;
}

// A condition's half as a fast expression: its items, or a lone variable
// as the one item that reads it.
bool fast_half(FastForm& fast, const Part& part, FastExpression& out) {
  if (part.end == 0) return false;
  if (part.shape == PartShape::kExpression) return fast_expression(fast, part, out);
  if (part.shape != PartShape::kLoneVariable) return false;
  FastItem item;
  item.code = FastItem::Code::kVariable;
  if (!memo_of(fast, part.name, item.memo_index)) return false;
  out.items.push_back(item);
  out.shape = FastExpression::Shape::kVariable;
  return true;
}

// The fast form of an assignment of an expression to a plain name, or of
// a condition of two expressions or lone variables; kNone for the rest.
void decode_fast_form(Instruction& in) {
  FastForm& fast = in.fast;
  bool made = false;
  if (in.kind == RecordKind::kAssign) {
    const std::size_t marker = in.value.end + 1;
    made = in.value.end != 0 && in.value.shape == PartShape::kExpression && marker <= kRecordLength &&
           in.record.at(marker) == kTargetScalar && fast_expression(fast, in.value, fast.left) &&
           memo_of(fast, in.target, fast.target_index);
    if (made) fast.form = FastForm::Form::kAssignment;
  } else if (in.kind == RecordKind::kCondition) {
    made = fast_half(fast, in.left, fast.left) && fast_half(fast, in.right, fast.right);
    if (made) fast.form = FastForm::Form::kCondition;
  }
  if (!made) {
    fast.form = FastForm::Form::kNone;
    return;
  }
  // Every memo is numbered now: the items and the target take their places.
  for (FastExpression* e : {&fast.left, &fast.right}) {
    for (FastItem& item : e->items) {
      if (item.code == FastItem::Code::kVariable || item.right == FastItem::Right::kVariable) {
        item.memo = &fast.memos[item.memo_index];
      }
    }
  }
  if (fast.form == FastForm::Form::kAssignment) fast.target = &fast.memos[fast.target_index];
}

void clear_fast_form(FastForm& fast) {
  fast.form = FastForm::Form::kNone;
  fast.left.items.clear();
  fast.left.shape = FastExpression::Shape::kGeneral;
  fast.right.items.clear();
  fast.right.shape = FastExpression::Shape::kGeneral;
  fast.target_index = 0;
  fast.target = nullptr;
  fast.memos.clear();
  fast.routine = FastPaths::first_run;
  fast.general = nullptr;
  fast.typed_checked = 0;
}

void clear_part(Part& part) {
  part.first = part.limit = part.end = 0;
  part.more_than_one = false;
  part.shape = PartShape::kOther;
  part.name = Name::blank();
  part.items.clear();
  part.names.clear();
}

}  // namespace

// The shape by the first byte: a character constant, or a lone variable or
// element item, needs the store to tell what it is (a lone variable may be
// a number, read as such); anything else is evaluated.
void decode_part(const compiler::ProgramRecord& record, std::size_t first, std::size_t limit, Part& part) {
  clear_part(part);
  limit = std::min(limit, kRecordLength);
  part.first = first;
  part.limit = limit;
  if (first >= 1 && first <= limit) part.end = record.last_part_end(first, limit);
  if (part.end != 0) {
    for (std::size_t p = first; p < part.end && !part.more_than_one; ++p) {
      part.more_than_one = record.at(p) == static_cast<std::uint8_t>(kBlank);
    }
    compiler::PostfixReader reader(record.bytes.bytes, first, part.end - 1);
    while (!reader.done()) {
      part.items.push_back(reader.next());
      const compiler::PostfixItem& item = part.items.back();
      part.names.push_back(item.kind == ItemKind::kVariable ? Name::from(item.reference) : Name::blank());
      if (item.kind == ItemKind::kNotAnItem) break;
    }
  }
  const std::uint8_t lead = first >= 1 && first <= limit ? record.at(first) : 0;
  if (lead == compiler::kCharacterMarker) {
    part.shape = PartShape::kOther;
  } else if (lead == compiler::kVariableMarker || lead == compiler::kElementMarker) {
    if (part.end == 0) {
      part.shape = PartShape::kOther;
    } else if (part.more_than_one) {
      part.shape = PartShape::kExpression;
    } else {
      const bool named = part.end > first + 1;
      part.shape = lead == compiler::kVariableMarker && named ? PartShape::kLoneVariable : PartShape::kOther;
      if (part.shape == PartShape::kLoneVariable) part.name = Name::from(record.range(first + 1, part.end - 1));
    }
  } else {
    part.shape = PartShape::kExpression;
  }
}

void decode(const compiler::ProgramRecord& record, Instruction& in) {
  in.record = record;
  in.kind = kind_of(in.record.tag());
  in.jump_target = in.record.jump_target();
  in.last_nonblank = in.record.last_nonblank();
  in.target = Name::blank();
  in.comparison = Comparison::kNone;
  clear_part(in.value);
  clear_part(in.left);
  clear_part(in.right);
  clear_fast_form(in.fast);
  if (in.kind == RecordKind::kAssign || in.kind == RecordKind::kAssignGlobal) {
    decode_part(in.record, compiler::kValueFirst, kRecordLength, in.value);
    if (in.value.end != 0) in.target = Name::from(in.record.range(in.value.end + 2, kRecordLength));
  } else if (in.kind == RecordKind::kCondition) {
    decode_part(in.record, compiler::kLeftHalfFirst, compiler::kLeftHalfLast, in.left);
    decode_part(in.record, compiler::kRightHalfFirst, compiler::kRightHalfLast, in.right);
    // The operator's two characters after the right half's ";" (past the
    // record's end they read as blanks, which no operator is).
    if (in.right.end != 0) {
      const std::size_t p = in.right.end + 1;
      in.comparison = comparison_of(
          FixedText<compiler::kComparisonLength>::from(in.record.range(p, p + compiler::kComparisonLength - 1)).view());
    }
  }
  decode_fast_form(in);
}

void keep_room_for_any_record(Instruction& in) {
  for (Part* part : {&in.value, &in.left, &in.right}) {
    part->items.reserve(kMostItems);
    part->names.reserve(kMostItems);
  }
  in.fast.left.items.reserve(kMostItems);
  in.fast.right.items.reserve(kMostItems);
  in.fast.memos.reserve(kMostItems + 1);
}

}  // namespace qv::interpreter
