// A scratch store for host variable interface tests: its own unit table
// (over a fault-injecting file system) and store, one store file attached
// as new, and small helpers to read values back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "variables/assignment.h"
#include "store/store.h"
#include "support/faulty_file_system.h"
#include "values/typed_value.h"

namespace qv::variables::testing {

// The tables' form of a value: a value kind and a 128-character text, for
// kinds 3 to 7 a typed value of that type code in the text's first 9 bytes,
// otherwise the characters; assigned by the engine of its kind.
inline values::TypedValue number_in_text(const Text128& value_text, std::int32_t value_kind) {
  values::TypedValue v{static_cast<std::uint8_t>(value_kind), values::ValueBytes::blank()};
  for (std::size_t i = 0; i < v.bytes.size(); ++i) v.bytes[i] = static_cast<std::uint8_t>(value_text[1 + i]);
  return v;
}
inline Status assign_to_scalar(store::Store& store, std::string_view target, const Text128& value_text,
                               std::int32_t value_kind, std::int32_t& slot) {
  if (values::is_numeric_type(value_kind))
    return assign_number_to_scalar(store, target, number_in_text(value_text, value_kind), slot);
  return assign_characters_to_scalar(store, target, value_text, value_kind, slot);
}
inline Status assign_to_element(store::Store& store, std::string_view target, const Text128& value_text,
                                std::int32_t value_kind, std::int32_t& slot) {
  if (values::is_numeric_type(value_kind))
    return assign_number_to_element(store, target, number_in_text(value_text, value_kind), slot);
  return assign_characters_to_element(store, target, value_text, value_kind, slot);
}

class StoreTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kUnit = 31;
  static constexpr std::int32_t kOtherUnit = 32;  // never attached

  void SetUp() override {
    ASSERT_EQ(units.open(kUnit, dir.file("store"), channels::kStoreRecordLength, 3, 0), kOk);
    ASSERT_EQ(store.attach(kUnit, 1), kOk);
  }

  // A value text holding a typed value in its first 9 bytes.
  static Text128 typed_text(const values::TypedValue& v) {
    Text128 t = Text128::blank();
    t[0] = static_cast<char>(v.type);
    for (std::size_t i = 0; i < v.bytes.size(); ++i) t[1 + i] = static_cast<char>(v.bytes[i]);
    return t;
  }

  Status set_integer(std::string_view name, std::int32_t v) {
    return set_number(store, kUnit, name, values::TypedValue::integer(v));
  }
  Status set_real(std::string_view name, float v) { return set_number(store, kUnit, name, values::TypedValue::real(v)); }
  Status set_text(std::string_view name, std::string_view v) {
    return set_characters(store, kUnit, name, v);
  }
  // Assigns any typed value to a plain name or an element.
  Status set_typed(std::string_view name, const values::TypedValue& v) {
    std::int32_t slot = 0;
    const bool element = name.find('(') != std::string_view::npos;
    return element ? assign_number_to_element(store, name, v, slot) : assign_number_to_scalar(store, name, v, slot);
  }

  channels::testing::ScratchDir dir;
  qv::testing::FaultyFileSystem fs;
  channels::UnitTable units{fs};
  store::Store store{units};
};

}  // namespace qv::variables::testing
