// Records told for people, with the reader the interpreter's postfix texts
// are split by.

#include "compiler/record_listing.h"

#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/postfix.h"
#include "values/typed_value.h"

namespace qv::compiler {
namespace {

// The shortest decimal text that reads back as the same number.
template <typename T>
std::string shortest(T value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return "?";
  return std::string(buffer.data(), end);
}

// A constant as the listing shows it: 3:integer, 2.5:real, (1,2):complex.
std::string constant_text(const values::TypedValue& v) {
  switch (v.type) {
    case values::kInteger: return std::to_string(v.as_integer()) + ":integer";
    case values::kDouble: return shortest(v.as_double()) + ":double";
    case values::kComplex: return "(" + shortest(v.as_real()) + "," + shortest(v.imaginary()) + "):complex";
    default: return shortest(v.as_real()) + ":real";
  }
}

using values::type_word;

std::string range_text(const ProgramRecord& r, std::size_t first, std::size_t last) {
  return std::string(r.range(first, last));
}

// Positions first to last without the blanks that end them.
std::string trimmed(const ProgramRecord& r, std::size_t first, std::size_t last) {
  while (last >= first && r.at(last) == static_cast<std::uint8_t>(kBlank)) --last;
  return range_text(r, first, last);
}

// The value text at positions first to last, item by item; a text of
// several items is bracketed.
// Adds the name of a reference NAME or NAME(index) to names.
void add_name(std::string_view reference, std::string& names) {
  const std::string_view name = reference.substr(0, reference.find('('));
  if (name.empty()) return;
  if (!names.empty()) names += ' ';
  names += name;
}

std::string value_text(const ProgramRecord& r, std::size_t first, std::size_t last, std::string& names) {
  if (last < first) return "<empty>";
  if (r.at(first) == kCharacterMarker) return "'" + range_text(r, first + 1, last) + "'";
  if (r.at(first) == kPercentText && last == first) return "%";
  std::vector<std::string> items;
  PostfixReader reader(std::span<const std::uint8_t>(r.bytes.data(), kRecordLength), first, last);
  while (!reader.done()) {
    const PostfixItem item = reader.next();
    switch (item.kind) {
      case ItemKind::kVariable:
      case ItemKind::kElement:
        items.emplace_back(item.reference);
        add_name(item.reference, names);
        break;
      case ItemKind::kConstant: items.push_back(constant_text(item.constant)); break;
      case ItemKind::kBinaryOperator: items.emplace_back(1, item.op); break;
      case ItemKind::kNegate: items.emplace_back(operators::mark(operators::UnaryOperator::kNegate)); break;
      case ItemKind::kUnaryPlus: items.emplace_back(operators::mark(operators::UnaryOperator::kPlus)); break;
      case ItemKind::kNotAnItem:
        // A constant's code with fewer bytes after it than the constant
        // holds, or a byte that begins no item.
        if (constant_item_length(r.at(item.first)) != 0)
          return "<item cut short: " + range_text(r, item.first, last) + ">";
        items.push_back("<no item: " + range_text(r, item.first, last) + ">");
        break;
    }
  }
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return items.size() == 1 ? out : "[" + out + "]";
}

// The value text from first up to the last ";" at or before limit; end
// receives that ";" (0 when there is none).
std::string operand_text(const ProgramRecord& r, std::size_t first, std::size_t limit, std::size_t& end,
                         std::string& names) {
  end = r.last_part_end(first, limit);
  if (end == 0) return "<no end mark>";
  return value_text(r, first, end - 1, names);
}

std::string condition_text(const ProgramRecord& r, std::string& names) {
  std::size_t left_end = 0, right_end = 0;
  const std::string left = operand_text(r, kLeftHalfFirst, kLeftHalfLast, left_end, names);
  const std::string right = operand_text(r, kRightHalfFirst, kRightHalfLast, right_end, names);
  std::string op = "?";
  if (right_end != 0 && right_end + kComparisonLength <= kRecordLength) {
    op = range_text(r, right_end + 1, right_end + kComparisonLength);
    while (!op.empty() && op.back() == ' ') op.pop_back();
  }
  return left + " " + op + " " + right;
}

// "target = value"; target receives the target alone.
std::string assignment_text(const ProgramRecord& r, bool global, std::string& target, std::string& names) {
  const std::size_t end = r.last_part_end(kValueFirst, kRecordLength);
  if (end == 0) return "<no end mark>";
  const std::string value = value_text(r, kValueFirst, end - 1, names);
  std::string shown = "<no target>";
  if (end < kRecordLength) {
    const std::uint8_t marker = r.at(end + 1);
    std::size_t last = kRecordLength;
    while (last > end + 1 && r.at(last) == static_cast<std::uint8_t>(kBlank)) --last;
    target = range_text(r, end + 2, last);
    add_name(target, names);
    shown = target;
    if (marker != kVariableMarker && marker != kElementMarker)
      shown += " <target marker " + std::string(1, static_cast<char>(marker)) + ">";
  }
  return shown + (global ? " := " : " = ") + value;
}

}  // namespace

std::string shortest_text(float value) { return shortest(value); }
std::string shortest_text(double value) { return shortest(value); }

RecordListing list_record(const ProgramRecord& r) {
  RecordListing out;
  const std::string_view tag = r.tag();
  if (tag.size() == 3 && tag[0] == 'D' && tag[1] >= '3' && tag[1] <= '8' && tag[2] == ':') {
    out.kind = RecordKind::kDeclaration;
    out.number = tag[1] - '0';
    out.target = trimmed(r, kBodyFirst, kRecordLength);
    add_name(out.target, out.names);
    out.text = "declare " + std::string(type_word(out.number)) + " array " + out.target;
  } else if (tag == kTagBlockStart) {
    out.kind = RecordKind::kBlockStart;
    out.text = "begin block";
  } else if (tag == kTagBlockEnd) {
    out.kind = RecordKind::kBlockEnd;
    out.text = "end block";
  } else if (tag == kTagCommand) {
    out.kind = RecordKind::kCommand;
    out.target = trimmed(r, kBodyFirst, kRecordLength);
    out.text = "run " + out.target;
  } else if (tag == kTagIf || tag == kTagWhile) {
    out.kind = tag == kTagIf ? RecordKind::kIf : RecordKind::kWhile;
    out.text = (tag == kTagIf ? "if " : "while ") + condition_text(r, out.names);
  } else if (tag == kTagJump) {
    out.kind = RecordKind::kJump;
    out.number = r.jump_target();
    out.text = "jump to " + std::to_string(out.number);
  } else if (tag == kTagAssign || tag == kTagAssignGlobal) {
    const bool global = tag == kTagAssignGlobal;
    out.kind = global ? RecordKind::kGlobalAssignment : RecordKind::kAssignment;
    out.text = assignment_text(r, global, out.target, out.names);
  } else if (tag == kTagProgramEnd) {
    out.kind = RecordKind::kEnd;
    out.text = "end of program";
  } else {
    out.text = "<not a record tag>";
  }
  return out;
}

}  // namespace qv::compiler
