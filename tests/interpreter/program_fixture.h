// A scratch intermediate file and store for interpreter tests, and builders
// for handwritten records and postfix texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "compiler/program_record.h"
#include "interpreter/interpreter.h"
#include "store/store.h"
#include "support/faulty_file_system.h"
#include "values/typed_value.h"

namespace qv::interpreter::testing {

using compiler::ProgramRecord;
using values::TypedValue;

// ---- Postfix items and operand texts, as bytes ----

inline std::string variable_item(std::string_view name) { return std::string(1, '\x01') + std::string(name); }
inline std::string element_item(std::string_view ref) { return std::string(1, '\x02') + std::string(ref); }
inline std::string character_text(std::string_view chars) { return std::string(1, '\x08') + std::string(chars); }

// The constant item of a typed value: code and 4 or 8 value bytes.
inline std::string constant_item(const TypedValue& v) {
  const std::size_t n = v.type == values::kDouble || v.type == values::kComplex ? 8 : 4;
  std::string item(1, static_cast<char>(v.type));
  item.append(reinterpret_cast<const char*>(v.bytes.data()), n);
  return item;
}
inline std::string int_item(std::int32_t v) { return constant_item(TypedValue::integer(v)); }
inline std::string real_item(float v) { return constant_item(TypedValue::real(v)); }

// Items joined by single blanks.
inline std::string postfix(std::initializer_list<std::string> items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ' ';
    text += item;
  }
  return text;
}

// ---- Records ----

inline ProgramRecord record_with(std::string_view tag, std::string_view body = {}) {
  ProgramRecord r = ProgramRecord::tagged(tag);
  EXPECT_TRUE(r.put(compiler::kBodyFirst, body));
  return r;
}

// "ZU:" or "ZG:": value part, ";", the marker (1 plain, 2 element), target.
inline ProgramRecord assignment(std::string_view tag, std::string_view value, std::string_view target) {
  const char marker = target.find('(') == std::string_view::npos ? '\x01' : '\x02';
  return record_with(tag, std::string(value) + ";" + marker + std::string(target));
}

// "IF:" or "WH:": left operand and ";" in the left half, right operand, ";"
// and the operator from position 400.
inline ProgramRecord condition(std::string_view tag, std::string_view left, std::string_view right,
                               std::string_view op) {
  ProgramRecord r = record_with(tag, std::string(left) + ";");
  EXPECT_TRUE(r.put(compiler::kRightHalfFirst, std::string(right) + ";" + std::string(op)));
  return r;
}

// ---- Fixture ----

class ProgramTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kProgramUnit = 10;
  static constexpr std::int32_t kStoreUnit = 20;

  void SetUp() override {
    ASSERT_EQ(units.open(kProgramUnit, dir.file("program"), channels::kProgramRecordLength, 3, 0), kOk);
    ASSERT_EQ(units.open(kStoreUnit, dir.file("store"), channels::kStoreRecordLength, 3, 0), kOk);
    ASSERT_EQ(store.attach(kStoreUnit, 1), kOk);
  }

  // Writes the records from record 1 on.
  void write_program(std::initializer_list<ProgramRecord> records) {
    std::int32_t n = 1;
    for (const ProgramRecord& r : records) put_record(n++, r);
  }
  void put_record(std::int32_t n, const ProgramRecord& r) {
    ASSERT_EQ(units.write_record(kProgramUnit, n, r.bytes.data(), compiler::kRecordLength), kOk);
  }

  // One call of the step loop with a command buffer of the given length.
  Status run(std::int32_t& counter, std::size_t buffer_length = kCommandLength) {
    command.assign(buffer_length, '?');
    return interpreter.qva2pk(kProgramUnit, kStoreUnit, std::span<char>(command), counter);
  }

  // Integer value of a scalar, by a one-record program of its own.
  Status read_integer(std::string_view name, std::int32_t& value) {
    TypedValue v;
    std::size_t p = 1;
    ProgramRecord r = ProgramRecord::blank();
    EXPECT_TRUE(r.put(1, variable_item(name) + ";"));
    Status s = interpreter.evaluate_expression(r, p, v, compiler::kRecordLength);
    value = v.as_integer();
    return s;
  }

  channels::testing::ScratchDir dir;
  qv::testing::FaultyFileSystem fs;
  channels::UnitTable units{fs};
  store::Store store{units};
  Interpreter interpreter{units, store};
  std::string command;
};

}  // namespace qv::interpreter::testing
