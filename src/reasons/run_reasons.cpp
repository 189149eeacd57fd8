// Run-time failure reasons: the record's references looked up in the
// store the way the interpreter met them, and an arithmetic result beyond
// the limits found by evaluating the value text again.

#include "reasons/run_reasons.h"

#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/operators.h"
#include "common/status_messages.h"
#include "compiler/postfix.h"
#include "compiler/record_listing.h"
#include "values/typed_value.h"
#include "variables/declaration.h"
#include "variables/reading.h"

namespace qv::reasons {
namespace {

namespace ops = operators;
using compiler::ItemKind;
using compiler::ProgramRecord;

constexpr const char* kIntegerLimitText = "+-2,000,000,000";
constexpr const char* kRealLimitText = "+-1.7e38";
constexpr double kIntegerLimit = static_cast<double>(values::kIntegerLimit);
constexpr double kRealLimit = 1.7e38;

std::string message_of(Status status) {
  std::string_view message;
  if (find_status_message("qva2pk", status, message) != kOk) return "status " + std::to_string(status);
  return std::string(message);
}

using values::type_word;

// One item of a value text.
struct Item {
  enum class Kind { variable, element, number, operation, other };
  Kind kind = Kind::other;
  std::string name;        // variable, element: the name; operation: its character or mark
  std::int32_t index = 0;  // element
  int type = 0;            // number
  double value = 0;        // number (a complex one is not followed)
  std::string text;        // variable, element: the reference as written
};

// A reference NAME or NAME(index) as an item of the kind given.
Item reference_item(std::string_view reference, bool element) {
  Item item;
  item.kind = Item::Kind::variable;
  item.text = std::string(reference);
  item.name = item.text;
  if (const std::size_t open = item.name.find('('); element && open != std::string::npos) {
    item.kind = Item::Kind::element;
    for (std::size_t i = open + 1; i < item.name.size() && item.name[i] >= '0' && item.name[i] <= '9'; ++i)
      item.index = item.index > 100000000 ? item.index : item.index * 10 + (item.name[i] - '0');
    item.name.resize(open);
  }
  return item;
}

std::vector<Item> items_of(const ProgramRecord& r, std::size_t first, std::size_t last) {
  std::vector<Item> items;
  if (last < first) return items;
  if (r.at(first) == compiler::kCharacterMarker || r.at(first) == compiler::kPercentText) {
    items.push_back({});
    return items;
  }
  compiler::PostfixReader reader(std::span<const std::uint8_t>(r.bytes.data(), compiler::kRecordLength), first, last);
  while (!reader.done()) {
    const compiler::PostfixItem p = reader.next();
    Item item;
    switch (p.kind) {
      case ItemKind::kVariable:
      case ItemKind::kElement: item = reference_item(p.reference, p.kind == ItemKind::kElement); break;
      case ItemKind::kConstant:
        item.kind = Item::Kind::number;
        item.type = p.constant.type;
        item.value = p.constant.type == values::kInteger  ? p.constant.as_integer()
                     : p.constant.type == values::kDouble ? p.constant.as_double()
                                                          : p.constant.as_real();
        break;
      case ItemKind::kBinaryOperator:
        item.kind = Item::Kind::operation;
        item.name = std::string(1, p.op);
        break;
      case ItemKind::kNegate:
      case ItemKind::kUnaryPlus:
        item.kind = Item::Kind::operation;
        item.name = std::string(ops::mark(p.kind == ItemKind::kNegate ? ops::UnaryOperator::kNegate
                                                                      : ops::UnaryOperator::kPlus));
        break;
      case ItemKind::kNotAnItem: break;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// The value texts of a record (an assignment's one, a condition's two) and
// its target (an assignment's, a declaration's reference).
struct Operands {
  std::vector<std::vector<Item>> values;
  std::optional<Item> target;
};

Operands operands_of(const ProgramRecord& r) {
  Operands o;
  const compiler::RecordListing listed = compiler::list_record(r);
  using compiler::RecordKind;
  if (listed.kind == RecordKind::kIf || listed.kind == RecordKind::kWhile) {
    if (std::size_t end = r.last_part_end(compiler::kLeftHalfFirst, compiler::kLeftHalfLast); end != 0)
      o.values.push_back(items_of(r, compiler::kLeftHalfFirst, end - 1));
    if (std::size_t end = r.last_part_end(compiler::kRightHalfFirst, compiler::kRightHalfLast); end != 0)
      o.values.push_back(items_of(r, compiler::kRightHalfFirst, end - 1));
  } else if (listed.kind == RecordKind::kAssignment || listed.kind == RecordKind::kGlobalAssignment) {
    const std::size_t end = r.last_part_end(compiler::kValueFirst, compiler::kRecordLength);
    if (end == 0) return o;
    o.values.push_back(items_of(r, compiler::kValueFirst, end - 1));
    if (end < compiler::kRecordLength && !listed.target.empty())
      o.target = reference_item(listed.target, r.at(end + 1) == compiler::kElementMarker);
  } else if (listed.kind == RecordKind::kDeclaration && !listed.target.empty()) {
    o.target = reference_item(listed.target, false);
  }
  return o;
}

class Lookup {
 public:
  Lookup(store::Store& store, std::int32_t unit) : store_(store), unit_(unit) {}

  struct Described {
    bool exists = false;
    std::int32_t dimension = 0;
    std::int32_t type = 0;
  };
  Described describe(const std::string& name) {
    Described d;
    d.exists = variables::describe_variable(store_, unit_, name, d.dimension, d.type) == kOk;
    return d;
  }

  struct Read {
    Status status = kOk;
    std::int32_t type = 0;
    double value = 0;
  };
  // An integer read as an integer, every other number as a real (which
  // holds the magnitude of a double, all a range reason needs).
  Read number(const std::string& reference) {
    Read r;
    float real = 0;
    r.status = variables::read_as_real(store_, unit_, reference, real, r.type);
    r.value = real;
    if (r.status == kOk && r.type == values::kInteger) {
      std::int32_t integer = 0;
      r.status = variables::read_as_integer(store_, unit_, reference, integer, r.type);
      r.value = integer;
    }
    return r;
  }

  // Whether the store holds the name at block level 0, where := looks.
  bool at_level_zero(const std::string& name) {
    if (store_.make_store_current(unit_) != kOk) return true;  // nothing to say
    store::Entry entry;
    for (std::int32_t position = 1; store_.entry_at(position, entry) == kOk; ++position)
      if (entry.level() == 0 && entry.name().trimmed() == name) return true;
    return false;
  }

 private:
  store::Store& store_;
  std::int32_t unit_;
};

std::string number_text(double v, int type) {
  if (type == values::kInteger && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return type == values::kDouble ? compiler::shortest_text(v) : compiler::shortest_text(static_cast<float>(v));
}

// An operator item as a statement spells it: a prefix operator's character
// for its mark.
std::string operator_text(const std::string& op) {
  if (const std::optional<ops::UnaryOperator> prefix = ops::unary_operator_marked(op))
    return std::string(1, ops::character(*prefix));
  return op;
}

// The first result of the value text, evaluated with the store's values as
// the interpreter would in the same precision class (integers exactly,
// everything else in double), that passes the range limits; nothing when
// none does or the text holds what this does not follow (complex, text).
std::optional<std::string> result_out_of_range(const std::vector<Item>& items, Lookup& lookup) {
  struct Value {
    double v;
    int type;  // integer, real or double
  };
  std::vector<Value> stack;
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::Kind::number:
        if (item.type == values::kComplex) return std::nullopt;
        stack.push_back({item.value, item.type == values::kRealE ? values::kReal : item.type});
        break;
      case Item::Kind::variable:
      case Item::Kind::element: {
        const Lookup::Read r = lookup.number(item.text);
        if (r.status != kOk || r.type == values::kComplex) return std::nullopt;
        stack.push_back({r.value, r.type == values::kRealE ? values::kReal : r.type});
        break;
      }
      case Item::Kind::operation: {
        if (const std::optional<ops::UnaryOperator> prefix = ops::unary_operator_marked(item.name)) {
          if (stack.empty()) return std::nullopt;
          if (*prefix == ops::UnaryOperator::kNegate) stack.back().v = -stack.back().v;
          break;
        }
        const std::optional<ops::BinaryOperator> op = ops::binary_operator(item.name.empty() ? ' ' : item.name[0]);
        if (!op || stack.size() < 2) return std::nullopt;
        const Value b = stack.back();
        stack.pop_back();
        const Value a = stack.back();
        stack.pop_back();
        const int type = a.type == values::kDouble || b.type == values::kDouble ? values::kDouble
                         : a.type == values::kReal || b.type == values::kReal   ? values::kReal
                                                                                : values::kInteger;
        double v = 0;
        switch (*op) {
          case ops::BinaryOperator::kAdd: v = a.v + b.v; break;
          case ops::BinaryOperator::kSubtract: v = a.v - b.v; break;
          case ops::BinaryOperator::kMultiply: v = a.v * b.v; break;
          case ops::BinaryOperator::kDivide:
            if (b.v == 0) return std::nullopt;
            v = type == values::kInteger ? std::trunc(a.v / b.v) : a.v / b.v;
            break;
        }
        const double limit = type == values::kInteger ? kIntegerLimit : kRealLimit;
        if (std::fabs(v) > limit) {
          return std::string(type == values::kInteger ? "the integer"
                             : type == values::kDouble ? "the double"
                                                       : "the real") +
                 " result " + number_text(v, type) + " of " + number_text(a.v, a.type) + " " +
                 operator_text(item.name) + " " + number_text(b.v, b.type) + " lies beyond " +
                 (type == values::kInteger ? kIntegerLimitText : kRealLimitText);
        }
        stack.push_back({v, type});
        break;
      }
      case Item::Kind::other: return std::nullopt;
    }
  }
  return std::nullopt;
}

// The value that an assignment's single value item gives.
std::optional<Lookup::Read> single_value(const std::vector<Item>& items, Lookup& lookup) {
  if (items.size() != 1) return std::nullopt;
  const Item& item = items[0];
  if (item.kind == Item::Kind::number) return Lookup::Read{kOk, item.type, item.value};
  if (item.kind == Item::Kind::variable || item.kind == Item::Kind::element) {
    const Lookup::Read r = lookup.number(item.text);
    if (r.status == kOk) return r;
  }
  return std::nullopt;
}

// The reason of a range or conversion failure: an arithmetic result beyond
// the limits, or the value that the target's type cannot take (then
// at_target is set).
std::optional<std::string> conversion_reason(const Operands& o, Status status, Lookup& lookup, bool& at_target) {
  at_target = false;
  for (const std::vector<Item>& operand : o.values)
    if (status == statuses::kOutOfRange)
      if (std::optional<std::string> r = result_out_of_range(operand, lookup)) return r;
  if (!o.target || o.values.empty()) return std::nullopt;
  const Lookup::Described d = lookup.describe(o.target->name);
  if (!d.exists) return std::nullopt;
  at_target = true;
  const std::string variable =
      std::string(type_word(d.type)) + " " + (d.dimension > 0 ? "array " : "variable ") + o.target->name;
  const std::optional<Lookup::Read> value = single_value(o.values[0], lookup);
  if (status == statuses::kOutOfRange) {
    const std::string limit = d.type == values::kInteger ? kIntegerLimitText : kRealLimitText;
    if (value) return number_text(value->value, value->type) + " does not fit the " + variable + " (" + limit + ")";
    return "the value does not fit the " + variable + " (" + limit + ")";
  }
  if (status == 17 && value)
    return std::string("a ") + std::string(type_word(value->type)) + " value cannot be converted for the " + variable;
  return std::nullopt;
}

}  // namespace

RunReason reason_of_run_failure(const ProgramRecord& record, Status status, store::Store& store,
                                std::int32_t store_unit) {
  RunReason fault;
  fault.text = message_of(status);
  Lookup lookup(store, store_unit);
  const Operands o = operands_of(record);
  std::vector<Item> refs;
  for (const std::vector<Item>& operand : o.values)
    for (const Item& item : operand)
      if (item.kind == Item::Kind::variable || item.kind == Item::Kind::element) refs.push_back(item);
  const bool declaration = record.tag().starts_with('D');
  if (o.target && (o.target->kind == Item::Kind::element || declaration)) refs.push_back(*o.target);

  auto name_it = [&](const Item& item, std::string text) {
    fault.text = std::move(text);
    fault.name = item.name;
    return fault;
  };
  switch (status) {
    case 1:  // no such name
      for (const Item& item : refs)
        if (!lookup.describe(item.name).exists) return name_it(item, fault.text + ": " + item.name);
      // := looks its names up at block level 0 only.
      if (record.has_tag(compiler::kTagAssignGlobal))
        for (const Item& item : refs)
          if (!lookup.at_level_zero(item.name))
            return name_it(item, "no variable of that name exists at block level 0, where := looks: " + item.name);
      break;
    case 5: case 40: case 51: case 53:  // an array without index
      for (const Item& item : refs)
        if (item.kind == Item::Kind::variable && lookup.describe(item.name).dimension > 0)
          return name_it(item, fault.text + ": " + item.name);
      break;
    case 7: case 49:  // an index outside the array
      for (const Item& item : refs) {
        if (item.kind != Item::Kind::element) continue;
        const Lookup::Described d = lookup.describe(item.name);
        if (!d.exists && status == 49) return name_it(item, "no array of that name exists: " + item.name);
        if (d.exists && d.dimension == 0)  // a scalar counts as an array of one
          return name_it(item, message_of(8) + ": " + item.text);
        if (d.exists && d.dimension > 0 && (item.index < 1 || item.index > d.dimension))
          return name_it(item, "index " + std::to_string(item.index) + " outside " + item.name + "(" +
                                   std::to_string(d.dimension) + ")");
      }
      break;
    case 8: case 41: case 52: case 54: case 28: case 32: case 36: case 44: case 47:  // an index to a scalar
      for (const Item& item : refs) {
        if (item.kind != Item::Kind::element) continue;
        const Lookup::Described d = lookup.describe(item.name);
        if (d.exists && d.dimension == 0) return name_it(item, fault.text + ": " + item.text);
      }
      break;
    case 9:  // an element never assigned
      for (const Item& item : refs)
        if (item.kind == Item::Kind::element && lookup.number(item.text).status == 9)
          return name_it(item, fault.text + ": " + item.text);
      break;
    case 14: case 50:  // a character variable among numbers
      for (const Item& item : refs)
        if (lookup.describe(item.name).type == values::kCharacter) return name_it(item, fault.text + ": " + item.name);
      break;
    case 19: case 57:  // a declaration
      if (o.target) return name_it(*o.target, fault.text + ": " + o.target->name);
      break;
    case 26: case 27: case 29: case 30: case 31: case 33: case 34: case 35: case 37:
    case 42: case 43: case 45: case 46:  // the value does not suit the target
      if (o.target) return name_it(*o.target, fault.text + ": " + o.target->text);
      break;
    case 10: case 17: case 18: {  // range and conversion
      bool at_target = false;
      if (std::optional<std::string> reason = conversion_reason(o, status, lookup, at_target)) {
        fault.text = *reason;
        if (at_target) fault.name = o.target->name;
      }
      break;
    }
    default:
      break;
  }
  return fault;
}

}  // namespace qv::reasons
