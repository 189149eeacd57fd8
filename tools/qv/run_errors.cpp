#include "run_errors.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "common/operators.h"
#include "qv.hpp"
#include "value_text.h"

namespace qvtool {

namespace {

namespace ops = qv::operators;

constexpr const char* kIntegerLimitText = "+-2,000,000,000";
constexpr const char* kRealLimitText = "+-1.7e38";
constexpr double kIntegerLimit = 2000000000.0;
constexpr double kRealLimit = 1.7e38;

// What the store says of a name.
struct Described {
  bool exists = false;
  qv_int dimension = 0;
  qv_int type = 0;
};

Described describe(qv_int unit, const std::string& name) {
  Described d;
  qv_int status = 0;
  qvbkdh(&unit, name.data(), &d.dimension, &d.type, &status, name.size());
  d.exists = status == 0;
  return d;
}

// The status of reading a reference, and its value when it is numeric.
struct Read {
  qv_int status = 0;
  qv_int type = 0;
  double value = 0;
};

// An integer is read as an integer, every other number as a real (which
// holds the magnitude of a double, all a range message needs).
Read read_number(qv_int unit, const std::string& reference) {
  Read r;
  qv_real real = 0;
  qvbklr(&unit, reference.data(), &real, &r.type, &r.status, reference.size());
  r.value = real;
  if (r.status == 0 && r.type == 3) {
    qv_int integer = 0;
    qvbkli(&unit, reference.data(), &integer, &r.type, &r.status, reference.size());
    r.value = integer;
  }
  return r;
}

bool is_reference(const ValueItem& item) {
  return item.kind == ValueItem::Kind::variable || item.kind == ValueItem::Kind::element;
}

// Every reference of the record in the order the interpreter meets them:
// the values first, then an assignment's target.
std::vector<ValueItem> references(const RecordOperands& o) {
  std::vector<ValueItem> refs;
  for (const std::vector<ValueItem>& operand : o.values)
    for (const ValueItem& item : operand)
      if (is_reference(item)) refs.push_back(item);
  return refs;
}

// The target as an item.
std::optional<ValueItem> target_item(const RecordOperands& o) {
  if (o.target.empty()) return std::nullopt;
  ValueItem t;
  t.kind = ValueItem::Kind::variable;
  t.name = o.target;
  t.text = o.target;
  if (std::size_t open = o.target.find('('); open != std::string::npos) {
    t.name = o.target.substr(0, open);
    if (o.element_target) t.kind = ValueItem::Kind::element;
    for (std::size_t i = open + 1; i < o.target.size() && std::isdigit(static_cast<unsigned char>(o.target[i])); ++i)
      t.index = t.index > 100000000 ? t.index : t.index * 10 + (o.target[i] - '0');
  }
  return t;
}

std::string number_text(double v, int type) {
  if (type == 3 && std::fabs(v) < 1e15) {
    std::ostringstream s;
    s << static_cast<long long>(v);
    return s.str();
  }
  return type == 6 ? format_double(v) : format_real(static_cast<float>(v));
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
std::optional<std::string> result_out_of_range(const std::vector<ValueItem>& items, qv_int unit) {
  struct Value {
    double v;
    int type;  // 3 integer, 4 real, 6 double
  };
  std::vector<Value> stack;
  for (const ValueItem& item : items) {
    switch (item.kind) {
      case ValueItem::Kind::number:
        if (item.type == 7) return std::nullopt;
        stack.push_back({item.real, item.type == 5 ? 4 : item.type});
        break;
      case ValueItem::Kind::variable:
      case ValueItem::Kind::element: {
        Read r = read_number(unit, item.text);
        if (r.status != 0 || r.type == 7) return std::nullopt;
        stack.push_back({r.value, r.type == 5 ? 4 : r.type});
        break;
      }
      case ValueItem::Kind::operation: {
        if (const std::optional<ops::UnaryOperator> prefix = ops::unary_operator_marked(item.name)) {
          if (stack.empty()) return std::nullopt;
          if (*prefix == ops::UnaryOperator::kNegate) stack.back().v = -stack.back().v;
          break;
        }
        const std::optional<ops::BinaryOperator> op = ops::binary_operator(item.name.empty() ? ' ' : item.name[0]);
        if (!op) return std::nullopt;
        if (stack.size() < 2) return std::nullopt;
        const Value b = stack.back();
        stack.pop_back();
        const Value a = stack.back();
        stack.pop_back();
        const int type = a.type == 6 || b.type == 6 ? 6 : a.type == 4 || b.type == 4 ? 4 : 3;
        double v = 0;
        switch (*op) {
          case ops::BinaryOperator::kAdd: v = a.v + b.v; break;
          case ops::BinaryOperator::kSubtract: v = a.v - b.v; break;
          case ops::BinaryOperator::kMultiply: v = a.v * b.v; break;
          case ops::BinaryOperator::kDivide:
            if (b.v == 0) return std::nullopt;
            v = type == 3 ? std::trunc(a.v / b.v) : a.v / b.v;
            break;
        }
        const double limit = type == 3 ? kIntegerLimit : kRealLimit;
        if (std::fabs(v) > limit) {
          return std::string(type == 3 ? "the integer" : type == 6 ? "the double" : "the real") + " result " +
                 number_text(v, type) + " of " + number_text(a.v, a.type) + " " + operator_text(item.name) + " " +
                 number_text(b.v, b.type) + " lies beyond " + (type == 3 ? kIntegerLimitText : kRealLimitText);
        }
        stack.push_back({v, type});
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// A value of the type that an assignment's single value item gives.
std::optional<Read> single_value(const std::vector<ValueItem>& items, qv_int unit) {
  if (items.size() != 1) return std::nullopt;
  const ValueItem& item = items[0];
  if (item.kind == ValueItem::Kind::number) return Read{0, item.type, item.real};
  if (is_reference(item)) {
    Read r = read_number(unit, item.text);
    if (r.status == 0) return r;
  }
  return std::nullopt;
}

// The reason of a range or conversion failure: an arithmetic result beyond
// the limits, or the value that the target's type cannot take (then
// at_target is set).
std::optional<std::string> conversion_reason(const RecordOperands& o, qv_int status, qv_int unit, bool& at_target) {
  at_target = false;
  for (const std::vector<ValueItem>& operand : o.values)
    if (status == 18)
      if (std::optional<std::string> r = result_out_of_range(operand, unit)) return r;
  const std::optional<ValueItem> target = target_item(o);
  if (!target || o.values.empty()) return std::nullopt;
  const Described d = describe(unit, target->name);
  if (!d.exists) return std::nullopt;
  at_target = true;
  const std::string variable =
      std::string(qv::type_name(d.type)) + " " + (d.dimension > 0 ? "array " : "variable ") + target->name;
  const std::optional<Read> value = single_value(o.values[0], unit);
  if (status == 18) {
    const std::string limit = d.type == 3 ? kIntegerLimitText : kRealLimitText;
    if (value) return number_text(value->value, value->type) + " does not fit the " + variable + " (" + limit + ")";
    return "the value does not fit the " + variable + " (" + limit + ")";
  }
  if (status == 17 && value) return std::string("a ") + std::string(qv::type_name(value->type)) +
                                    " value cannot be converted for the " + variable;
  return std::nullopt;
}

}  // namespace

RunFault describe_run_fault(const ProgramRecord& record, qv_int status, qv_int store_unit,
                            const StoreSnapshot& snapshot) {
  RunFault fault;
  fault.text = qv::status_message("qva2pk", status);
  const RecordOperands o = record_operands(record);
  std::vector<ValueItem> refs = references(o);
  const std::optional<ValueItem> target = target_item(o);
  if (target && (target->kind == ValueItem::Kind::element || record.kind == QV_RECORD_DECLARATION)) refs.push_back(*target);

  auto name_it = [&](const ValueItem& item, std::string text) {
    fault.text = std::move(text);
    fault.name = item.name;
    return fault;
  };
  switch (status) {
    case 1:  // no such name
      for (const ValueItem& item : refs)
        if (!describe(store_unit, item.name).exists) return name_it(item, fault.text + ": " + item.name);
      // := looks its names up at block level 0 only.
      if (record.kind == QV_RECORD_GLOBAL_ASSIGNMENT) {
        const StoreImage* image = snapshot ? snapshot() : nullptr;
        for (const ValueItem& item : refs) {
          const StoredVariable* v = image ? find_variable(*image, item.name) : nullptr;
          if (image && (v == nullptr || v->level != 0))
            return name_it(item, "no variable of that name exists at block level 0, where := looks: " + item.name);
        }
      }
      break;
    case 5: case 40: case 51: case 53:  // an array without index
      for (const ValueItem& item : refs)
        if (item.kind == ValueItem::Kind::variable && describe(store_unit, item.name).dimension > 0)
          return name_it(item, fault.text + ": " + item.name);
      break;
    case 7: case 49:  // an index outside the array
      for (const ValueItem& item : refs) {
        if (item.kind != ValueItem::Kind::element) continue;
        const Described d = describe(store_unit, item.name);
        if (!d.exists && status == 49) return name_it(item, "no array of that name exists: " + item.name);
        if (d.exists && d.dimension == 0)  // a scalar counts as an array of one
          return name_it(item, qv::status_message("qva2pk", 8) + ": " + item.text);
        if (d.exists && d.dimension > 0 && (item.index < 1 || item.index > d.dimension))
          return name_it(item, "index " + std::to_string(item.index) + " outside " + item.name + "(" +
                                   std::to_string(d.dimension) + ")");
      }
      break;
    case 8: case 41: case 52: case 54: case 28: case 32: case 36: case 44: case 47:  // an index to a scalar
      for (const ValueItem& item : refs) {
        if (item.kind != ValueItem::Kind::element) continue;
        const Described d = describe(store_unit, item.name);
        if (d.exists && d.dimension == 0) return name_it(item, fault.text + ": " + item.text);
      }
      break;
    case 9:  // an element never assigned
      for (const ValueItem& item : refs)
        if (item.kind == ValueItem::Kind::element && read_number(store_unit, item.text).status == 9)
          return name_it(item, fault.text + ": " + item.text);
      break;
    case 14: case 50:  // a character variable among numbers
      for (const ValueItem& item : refs)
        if (describe(store_unit, item.name).type == 8) return name_it(item, fault.text + ": " + item.name);
      break;
    case 19: case 57:  // a declaration
      if (target) return name_it(*target, fault.text + ": " + target->name);
      break;
    case 26: case 27: case 29: case 30: case 31: case 33: case 34: case 35: case 37:
    case 42: case 43: case 45: case 46:  // the value does not suit the target
      if (target) return name_it(*target, fault.text + ": " + target->text);
      break;
    case 10: case 17: case 18: {  // range and conversion
      bool at_target = false;
      if (std::optional<std::string> reason = conversion_reason(o, status, store_unit, at_target)) {
        fault.text = *reason;
        if (at_target) fault.name = target->name;
      }
      break;
    }
    default:
      break;
  }
  return fault;
}

int column_of_name(const std::string& line, const std::string& name) {
  if (name.empty()) return 0;
  auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') quoted = !quoted;
    if (quoted || (i > 0 && word_char(line[i - 1]))) continue;
    if (i + name.size() > line.size()) return 0;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k)
      same = std::toupper(static_cast<unsigned char>(line[i + k])) == std::toupper(static_cast<unsigned char>(name[k]));
    if (same && (i + name.size() == line.size() || !word_char(line[i + name.size()])))
      return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace qvtool
