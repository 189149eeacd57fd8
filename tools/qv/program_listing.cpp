#include "program_listing.h"

#include <cstring>
#include <fstream>
#include <string_view>

#include "common/operators.h"
#include "program_files.h"
#include "qv.hpp"
#include "value_text.h"

namespace qvtool {

namespace f = format;

namespace {

// Position p (1-based) of the record.
unsigned char at(const ProgramRecord& r, std::size_t p) { return r.bytes[p - 1]; }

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
  return std::string(reinterpret_cast<const char*>(r.bytes.data() + first - 1), last - first + 1);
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
    const unsigned char* bytes = r.bytes.data() + p - 1;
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

// The bytes of every whole record, then what the library makes of each,
// read through a unit of its own.
std::optional<std::vector<ProgramRecord>> read_program_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<ProgramRecord> records;
  ProgramRecord r;
  while (file.read(reinterpret_cast<char*>(r.bytes.data()), r.bytes.size())) records.push_back(r);
  file.close();
  if (records.empty()) return records;
  try {
    qv::ProgramFile program(kListingUnit, path, qv::Open::existing, true);
    const qv_int unit = program.unit();
    std::string tag(3, ' '), target(QV_RECORD_LENGTH, ' '), text(QV_RECORD_TEXT_LENGTH, ' ');
    for (std::size_t i = 0; i < records.size(); ++i) {
      ProgramRecord& listed = records[i];
      const qv_int number = static_cast<qv_int>(i + 1);
      qv_int status = 0;
      qvxrec(&unit, &number, &listed.kind, &listed.number, tag.data(), target.data(), text.data(), &status,
             tag.size(), target.size(), text.size());
      if (status != 0) return std::nullopt;
      listed.tag = tag;
      listed.target = std::string(qv::trim_blanks(target));
      listed.text = std::string(qv::trim_blanks(text));
    }
  } catch (const qv::Error&) {
    return std::nullopt;
  }
  return records;
}

const std::string& record_tag(const ProgramRecord& record) { return record.tag; }

std::string describe_record(const ProgramRecord& r) { return printable(r.tag) + " " + printable(r.text); }

RecordOperands record_operands(const ProgramRecord& r) {
  RecordOperands o;
  if (r.kind == QV_RECORD_IF || r.kind == QV_RECORD_WHILE) {
    if (std::size_t end = last_operand_end(r, f::kBodyFirst, f::kLeftHalfLast); end != 0)
      o.values.push_back(decode_value_text(r, f::kBodyFirst, end - 1));
    if (std::size_t end = last_operand_end(r, f::kRightHalfFirst, f::kRecordLength); end != 0)
      o.values.push_back(decode_value_text(r, f::kRightHalfFirst, end - 1));
  } else if (r.kind == QV_RECORD_ASSIGNMENT || r.kind == QV_RECORD_GLOBAL_ASSIGNMENT) {
    std::size_t end = last_operand_end(r, f::kBodyFirst, f::kRecordLength);
    if (end == 0) return o;
    o.values.push_back(decode_value_text(r, f::kBodyFirst, end - 1));
    if (end < f::kRecordLength) {
      o.target = r.target;
      o.element_target = at(r, end + 1) == f::kElementTarget;
    }
  } else if (r.kind == QV_RECORD_DECLARATION) {
    o.target = r.target;
  }
  return o;
}

}  // namespace qvtool
