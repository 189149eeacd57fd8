// Reading a store file directly, for listing its variables: the C interface
// finds variables by name but cannot enumerate them. The file is read as it
// is on disk, which is complete after a mode-1 detach: read-only, under a
// shared lock, a regular file only, and never unfolded into more values
// than the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv.h"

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
// The store attached on unit as it stands, read through the library; or
// nothing, with the routine and status that refused the reading.
std::optional<StoreImage> read_attached_store(qv_int unit, std::string& error);

// The file is read under a shared lock, so that a store attached for
// writing elsewhere is refused rather than read half written.
StoreReadResult read_store_file(const std::string& path);

// The variable a program or a host would find by that name (global region
// first), or nothing.
const StoredVariable* find_variable(const StoreImage& image, std::string_view name);

// The value a reference NAME or NAME(index) names, as people read it (a
// whole array as "[1, undefined, 3]"), or why there is none: the routine
// and status the library gives for the same reading.
struct ReferenceReading {
  std::optional<std::string> text;
  std::string routine;
  int status = 0;
};
ReferenceReading read_reference(const StoreImage& image, std::string_view reference);

// The values of a variable as people read them: one value, or a whole
// array in brackets.
std::string values_text(const StoredVariable& v);

// A value for people: 42, 2.5, (1,2), 'text', or "undefined".
std::string format_value(const StoredValue& value, int type);

// The variables of the store as qv vars lists them, one line each: name,
// type, shape, block level and value.
void print_text_listing(const StoreImage& image);

// The same value as JSON: a number, {"re":..,"im":..}, a string, or null.
std::string json_value(const StoredValue& value, int type);

// "integer", "real", "double", "complex", "character".
std::string_view type_word(int type);

}  // namespace qvtool
