#include "program_listing.h"

#include <cstring>
#include <fstream>
#include <string_view>

#include "common/operators.h"
#include "store_reading.h"
#include "value_text.h"

namespace qvtool {

namespace f = format;

namespace {

// Position p (1-based) of the record.
unsigned char at(const ProgramRecord& r, std::size_t p) { return r[p - 1]; }

std::int32_t int32_at(const unsigned char* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                   std::uint32_t(p[3]) << 24);
}
float real32_at(const unsigned char* p) {
  std::uint32_t v = static_cast<std::uint32_t>(int32_at(p));
  float r;
  std::memcpy(&r, &v, sizeof r);
  return r;
}
double real64_at(const unsigned char* p) {
  std::uint64_t v = std::uint64_t(static_cast<std::uint32_t>(int32_at(p))) |
                    std::uint64_t(static_cast<std::uint32_t>(int32_at(p + 4))) << 32;
  double r;
  std::memcpy(&r, &v, sizeof r);
  return r;
}

// The last position from first to last holding ";", or 0.
std::size_t last_operand_end(const ProgramRecord& r, std::size_t first, std::size_t last) {
  for (std::size_t p = last; p >= first && p > 0; --p)
    if (at(r, p) == f::kOperandEnd) return p;
  return 0;
}

// Text of positions first to last (1-based, inclusive), raw.
std::string positions(const ProgramRecord& r, std::size_t first, std::size_t last) {
  if (last < first) return {};
  return std::string(reinterpret_cast<const char*>(r.data() + first - 1), last - first + 1);
}

// The items so far and a last one cut short at positions p to last.
std::vector<ValueItem> cut_short(std::vector<ValueItem>& items, const ProgramRecord& r, std::size_t p, std::size_t last) {
  ValueItem item;
  item.kind = ValueItem::Kind::malformed;
  item.name = "item cut short";
  item.text = positions(r, p, last);
  items.push_back(std::move(item));
  return std::move(items);
}

}  // namespace

// The items of the value text at positions first to last.
std::vector<ValueItem> decode_value_text(const ProgramRecord& r, std::size_t first, std::size_t last) {
  std::vector<ValueItem> items;
  if (last < first) return items;
  unsigned char head = at(r, first);
  if (head == f::kTextConstant) {
    ValueItem text;
    text.kind = ValueItem::Kind::text;
    text.type = format::kCharacter;
    text.text = positions(r, first + 1, last);
    items.push_back(std::move(text));
    return items;
  }
  if (head == f::kPercentText && last == first) {
    ValueItem percent;
    percent.kind = ValueItem::Kind::percent;
    items.push_back(std::move(percent));
    return items;
  }
  std::size_t p = first;
  while (p <= last) {
    unsigned char c = at(r, p);
    const unsigned char* bytes = r.data() + p - 1;
    ValueItem item;
    if (c == f::kVariableItem || c == f::kElementItem) {
      std::size_t q = p + 1;
      while (q <= last && at(r, q) != ' ') ++q;
      item.text = positions(r, p + 1, q - 1);
      item.name = item.text;
      item.kind = ValueItem::Kind::variable;
      if (std::size_t open = item.name.find('('); c == f::kElementItem && open != std::string::npos) {
        item.kind = ValueItem::Kind::element;
        for (std::size_t i = open + 1; i < item.name.size() && item.name[i] >= '0' && item.name[i] <= '9'; ++i)
          item.index = item.index > 100000000 ? item.index : item.index * 10 + (item.name[i] - '0');
        item.name.resize(open);
      }
      p = q + 1;
    } else if (c == f::kInteger || c == f::kReal || c == f::kRealExponent) {
      if (p + 4 > last) return cut_short(items, r, p, last);
      item.kind = ValueItem::Kind::number;
      item.type = c;
      item.real = c == f::kInteger ? int32_at(bytes + 1) : real32_at(bytes + 1);
      p += 6;
    } else if (c == f::kDouble || c == f::kComplex) {
      if (p + 8 > last) return cut_short(items, r, p, last);
      item.kind = ValueItem::Kind::number;
      item.type = c;
      item.real = c == f::kDouble ? real64_at(bytes + 1) : real32_at(bytes + 1);
      if (c == f::kComplex) item.imaginary = real32_at(bytes + 5);
      p += 10;
    } else if (qv::operators::is_binary_operator(static_cast<char>(c))) {
      item.kind = ValueItem::Kind::operation;
      item.name = std::string(1, static_cast<char>(c));
      p += 2;
    } else if (const std::size_t mark_last = p + qv::operators::kMarkLength - 1;
               mark_last <= last && qv::operators::unary_operator_marked(positions(r, p, mark_last))) {
      item.kind = ValueItem::Kind::operation;
      item.name = positions(r, p, mark_last);
      p = mark_last + 2;
    } else {
      item.kind = ValueItem::Kind::malformed;
      item.name = "no item";
      item.text = positions(r, p, last);
      items.push_back(std::move(item));
      break;
    }
    items.push_back(std::move(item));
  }
  return items;
}

namespace {

// A number item as the listing shows it: 3:integer, 2.5:real, (1,2):complex.
std::string format_number(int type, double real, double imaginary) {
  switch (type) {
    case f::kInteger: return std::to_string(static_cast<std::int32_t>(real)) + ":integer";
    case f::kDouble: return format_double(real) + ":double";
    case f::kComplex:
      return "(" + format_real(static_cast<float>(real)) + "," + format_real(static_cast<float>(imaginary)) +
             "):complex";
    default: return format_real(static_cast<float>(real)) + ":real";
  }
}

// The items of the value text at positions first to last, each made
// readable; a text of several items is bracketed.
std::string describe_value_text(const ProgramRecord& r, std::size_t first, std::size_t last) {
  if (last < first) return "<empty>";
  const std::vector<ValueItem> decoded = decode_value_text(r, first, last);
  std::vector<std::string> items;
  for (const ValueItem& item : decoded) {
    switch (item.kind) {
      case ValueItem::Kind::text: return "'" + printable(item.text) + "'";
      case ValueItem::Kind::percent: return "%";
      case ValueItem::Kind::variable:
      case ValueItem::Kind::element: items.push_back(printable(item.text)); break;
      case ValueItem::Kind::operation: items.push_back(item.name); break;
      case ValueItem::Kind::number: items.push_back(format_number(item.type, item.real, item.imaginary)); break;
      case ValueItem::Kind::malformed:
        if (item.name == "item cut short") return "<item cut short: " + printable(item.text) + ">";
        items.push_back("<no item: " + printable(item.text) + ">");
        break;
    }
  }
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return items.size() == 1 ? out : "[" + out + "]";
}

// The value text from first up to the last ";" at or before limit; sets
// end to that ";" (0 when there is none).
std::string describe_operand(const ProgramRecord& r, std::size_t first, std::size_t limit, std::size_t& end) {
  end = last_operand_end(r, first, limit);
  if (end == 0) return "<no end mark>";
  return describe_value_text(r, first, end - 1);
}

std::string trimmed_body(const ProgramRecord& r, std::size_t last) {
  std::size_t e = last;
  while (e >= f::kBodyFirst && at(r, e) == ' ') --e;
  return positions(r, f::kBodyFirst, e);
}

std::string describe_condition(const ProgramRecord& r) {
  std::size_t left_end = 0, right_end = 0;
  std::string left = describe_operand(r, f::kBodyFirst, f::kLeftHalfLast, left_end);
  std::string right = describe_operand(r, f::kRightHalfFirst, f::kRecordLength, right_end);
  std::string op = "?";
  if (right_end != 0 && right_end + 2 <= f::kRecordLength) {
    op = printable(positions(r, right_end + 1, right_end + 2));
    while (!op.empty() && op.back() == ' ') op.pop_back();
  }
  return left + " " + op + " " + right;
}

std::string describe_assignment(const ProgramRecord& r, bool global) {
  std::size_t end = last_operand_end(r, f::kBodyFirst, f::kRecordLength);
  if (end == 0) return "<no end mark>";
  std::string value = describe_value_text(r, f::kBodyFirst, end - 1);
  std::string target = "<no target>";
  if (end < f::kRecordLength) {
    unsigned char marker = at(r, end + 1);
    std::size_t last = f::kRecordLength;
    while (last > end + 1 && at(r, last) == ' ') --last;
    target = printable(positions(r, end + 2, last));
    if (marker != f::kPlainTarget && marker != f::kElementTarget)
      target += " <target marker " + printable(std::string(1, static_cast<char>(marker))) + ">";
  }
  return target + (global ? " := " : " = ") + value;
}

}  // namespace

// The records of the intermediate file at path.
std::optional<std::vector<ProgramRecord>> read_program_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<ProgramRecord> records;
  ProgramRecord r;
  while (file.read(reinterpret_cast<char*>(r.data()), r.size())) records.push_back(r);
  return records;
}

std::string record_tag(const ProgramRecord& record) { return positions(record, 1, f::kTagLength); }

bool is_known_tag(const std::string& tag) {
  static const char* const kTags[] = {"D3:", "D4:", "D5:", "D6:", "D7:", "D8:", "BE:", "EN:",
                                      "RU:", "IF:", "WH:", "SP:", "ZU:", "ZG:", "PE:"};
  for (const char* t : kTags)
    if (tag == t) return true;
  return false;
}

std::int32_t jump_target(const ProgramRecord& record) { return int32_at(record.data() + f::kJumpTargetFirst - 1); }

// The record as one line.
std::string describe_record(const ProgramRecord& r) {
  const std::string tag = record_tag(r);
  if (tag.size() == 3 && tag[0] == 'D' && tag[1] >= '3' && tag[1] <= '8' && tag[2] == ':')
    return tag + " declare " + std::string(type_word(tag[1] - '0')) + " array " +
           printable(trimmed_body(r, f::kRecordLength));
  if (tag == f::kBlockStart) return tag + " begin block";
  if (tag == f::kBlockEnd) return tag + " end block";
  if (tag == f::kCommand) return tag + " run " + printable(trimmed_body(r, f::kRecordLength));
  if (tag == f::kIf) return tag + " if " + describe_condition(r);
  if (tag == f::kWhile) return tag + " while " + describe_condition(r);
  if (tag == f::kJump) return tag + " jump to " + std::to_string(jump_target(r));
  if (tag == f::kAssign) return tag + " " + describe_assignment(r, false);
  if (tag == f::kAssignGlobal) return tag + " " + describe_assignment(r, true);
  if (tag == f::kEnd) return tag + " end of program";
  return printable(tag) + " <not a record tag>";
}

RecordOperands record_operands(const ProgramRecord& r) {
  RecordOperands o;
  const std::string tag = record_tag(r);
  if (tag == f::kIf || tag == f::kWhile) {
    if (std::size_t end = last_operand_end(r, f::kBodyFirst, f::kLeftHalfLast); end != 0)
      o.values.push_back(decode_value_text(r, f::kBodyFirst, end - 1));
    if (std::size_t end = last_operand_end(r, f::kRightHalfFirst, f::kRecordLength); end != 0)
      o.values.push_back(decode_value_text(r, f::kRightHalfFirst, end - 1));
  } else if (tag == f::kAssign || tag == f::kAssignGlobal) {
    std::size_t end = last_operand_end(r, f::kBodyFirst, f::kRecordLength);
    if (end == 0) return o;
    o.values.push_back(decode_value_text(r, f::kBodyFirst, end - 1));
    if (end < f::kRecordLength) {
      std::size_t last = f::kRecordLength;
      while (last > end + 1 && at(r, last) == ' ') --last;
      o.target = positions(r, end + 2, last);
      o.element_target = at(r, end + 1) == f::kElementTarget;
    }
  } else if (tag.size() == 3 && tag[0] == 'D') {
    o.target = trimmed_body(r, f::kRecordLength);
  }
  return o;
}

}  // namespace qvtool
