// Reading a store file directly, for listing its variables: the C interface
// finds variables by name but cannot enumerate them. The file is read as it
// is on disk, which is complete after a mode-1 detach.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvtool {

// One value of a variable: a number, a complex pair, or a text.
struct StoredValue {
  bool undefined = false;  // an array element never assigned
  double real = 0;         // integer, real, double, or the real part
  double imaginary = 0;    // complex only
  std::string text;        // character only, 128 characters
};

struct StoredVariable {
  std::string name;
  int type = 0;      // type code 3 to 8
  bool array = false;
  int dimension = 0; // arrays only
  int level = 0;     // block level at which it was created
  std::vector<StoredValue> values;  // one for a scalar, dimension for an array
};

struct StoreImage {
  int block_level = 0;
  std::vector<StoredVariable> variables;  // global region first, oldest first
};

// The store in the file at path, or an error text.
struct StoreReadResult {
  std::optional<StoreImage> image;
  std::string error;
};
StoreReadResult read_store_file(const std::string& path);

// The variable a program or a host would find by that name (global region
// first), or nothing.
const StoredVariable* find_variable(const StoreImage& image, std::string_view name);

// A value for people: 42, 2.5, (1,2), 'text', or "undefined".
std::string format_value(const StoredValue& value, int type);

// A variable's value for people, an array's values in brackets:
// 42, [undefined, 7, undefined].
std::string values_text(const StoredVariable& variable);

// The variables of the store as qv vars lists them, one line each: name,
// type, shape, block level and value.
void print_text_listing(const StoreImage& image);

// The same value as JSON: a number, {"re":..,"im":..}, a string, or null.
std::string json_value(const StoredValue& value, int type);

// "integer", "real", "double", "complex", "character".
std::string_view type_word(int type);

}  // namespace qvtool
