// Expression evaluation: one pass over a postfix text, operands pushed on
// the evaluation stack, each operator replacing its operands by the result.

#include <new>
#include <vector>

#include "interpreter/arithmetic.h"
#include "interpreter/comparisons.h"
#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"
#include "interpreter/variable_access.h"

namespace qv::interpreter {

// Ends the text at the last ";" of p..limit and evaluates what precedes it.
Status Interpreter::evaluate_expression(const ProgramRecord& text, std::size_t& p, TypedValue& value,
                                        std::size_t limit) {
  make_blank(value);
  std::size_t end = 0;
  if (find_part_end(text, p, limit, end) != kOk) return kNoPartEnd;
  const Status s = evaluate_postfix(text, p, end - 1, value);
  p = end + 1;
  return s;
}

// The record being run answers from its cached last ";" positions; any
// other record is searched.
Status Interpreter::find_part_end(const ProgramRecord& record, std::size_t from, std::size_t limit,
                                  std::size_t& found) const {
  const CachedRecord* c = cached(record);
  if (c == nullptr || (limit != compiler::kLeftHalfLast && limit < compiler::kRecordLength)) {
    return find_character(static_cast<char>(compiler::kPartEnd), record, from, limit, found);
  }
  const std::size_t clipped = limit == compiler::kLeftHalfLast ? limit : compiler::kRecordLength;
  const std::size_t last = clipped == compiler::kLeftHalfLast ? c->last_part_end_left : c->last_part_end_all;
  if (from < 1 || from > clipped || last < from) return kCharacterNotFound;
  found = last;
  return kOk;
}

// Searched among the names kept, else made and kept.
const Name* Interpreter::name_at(CachedRecord& c, std::size_t first, std::size_t last) {
  for (const CachedRecord::NameAt& n : c.names) {
    if (n.first == first && n.last == last) return &n.name;
  }
  try {
    c.names.push_back(CachedRecord::NameAt{first, last, Name::from(c.record.range(first, last))});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &c.names.back().name;
}

// One item: a variable's or element's value pushed, a constant pushed, an
// operator applied.
Status Interpreter::apply_item(const compiler::PostfixItem& item, const Name* name) {
  TypedValue operand;
  TextLocation location;
  Status s = kOk;
  switch (item.kind) {
    case compiler::ItemKind::kVariable:
      if (item.reference.empty()) return kNotPostfixItem;
      s = name != nullptr ? read_scalar_value(store_, *name, operand, location)
                          : read_scalar_value(store_, item.reference, operand, location);
      if (s == kFetchedText) return kCharacterInExpression;
      return s == kOk ? stack_.push_value(operand) : s;
    case compiler::ItemKind::kElement:
      s = read_element_value(store_, item.reference, operand, location);
      if (s == kFetchedText) return kCharacterInExpression;
      return s == kOk ? stack_.push_value(operand) : s;
    case compiler::ItemKind::kConstant:
      return stack_.push_value(item.constant);
    case compiler::ItemKind::kBinaryOperator:
      return stack_.apply_binary_operator(item.op);
    case compiler::ItemKind::kNegate:
      return stack_.apply_unary_operator(kNegate);
    case compiler::ItemKind::kUnaryPlus:
      return stack_.apply_unary_operator(kUnaryPlus);
    case compiler::ItemKind::kNotAnItem:
      break;
  }
  return kNotPostfixItem;
}

Status Interpreter::evaluate_items(const CachedRecord::Items& items, TypedValue& value) {
  stack_.clear();
  for (std::size_t i = 0; i < items.items.size(); ++i) {
    if (Status s = apply_item(items.items[i], &items.names[i]); s != kOk) return s;
  }
  // Values left over are no error; an empty text has no value at all.
  if (stack_.depth() == 0) return kNotPostfixItem;
  value = stack_.entry(1);
  return kOk;
}

// Walks the items of first..last once; the bottom stack entry is the result.
// The items of the record being run are split once and kept with it.
Status Interpreter::evaluate_postfix(const ProgramRecord& text, std::size_t first, std::size_t last,
                                     TypedValue& value) {
  CachedRecord* c = cached(text);
  if (c != nullptr) {
    for (const CachedRecord::Items& e : c->expressions) {
      if (e.first == first && e.last == last) return evaluate_items(e, value);
    }
    try {
      CachedRecord::Items e{first, last, {}, {}};
      compiler::PostfixReader reader(text.bytes.bytes, first, last);
      while (!reader.done()) {
        e.items.push_back(reader.next());
        const compiler::PostfixItem& item = e.items.back();
        e.names.push_back(item.kind == compiler::ItemKind::kVariable ? Name::from(item.reference) : Name::blank());
        if (item.kind == compiler::ItemKind::kNotAnItem) break;
      }
      c->expressions.push_back(std::move(e));
      return evaluate_items(c->expressions.back(), value);
    } catch (const std::bad_alloc&) {
      // Split it as it goes instead.
    }
  }
  stack_.clear();
  compiler::PostfixReader reader(text.bytes.bytes, first, last);
  while (!reader.done()) {
    if (Status s = apply_item(reader.next(), nullptr); s != kOk) return s;
  }
  if (stack_.depth() == 0) return kNotPostfixItem;
  value = stack_.entry(1);
  return kOk;
}

}  // namespace qv::interpreter
