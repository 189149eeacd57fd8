#include "store_reading.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "file_checks.h"
#include "formats.h"
#include "qv.hpp"
#include "value_text.h"

namespace qvtool {

namespace f = format;

namespace {

// Entries a listing walks before it takes the chains for corrupt; far above
// what the 32767-element limit per entry and the region sizes allow.
constexpr std::size_t kMaxEntriesPerRegion = 1 << 20;

class StoreBytes {
 public:
  explicit StoreBytes(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  std::size_t slots() const { return bytes_.size() / f::kSlotLength; }
  bool has_slot(std::int64_t slot) const { return slot >= 0 && static_cast<std::size_t>(slot) < slots(); }

  // The slot's bytes; the caller checks has_slot first.
  const unsigned char* slot(std::int64_t n) const { return bytes_.data() + n * f::kSlotLength; }

  static std::int32_t int32(const unsigned char* p) {
    std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(v);
  }
  static float real32(const unsigned char* p) {
    std::uint32_t v = static_cast<std::uint32_t>(int32(p));
    float r;
    std::memcpy(&r, &v, sizeof r);
    return r;
  }
  static double real64(const unsigned char* p) {
    std::uint64_t v = std::uint64_t(static_cast<std::uint32_t>(int32(p))) |
                      std::uint64_t(static_cast<std::uint32_t>(int32(p + 4))) << 32;
    double r;
    std::memcpy(&r, &v, sizeof r);
    return r;
  }

  // The 128 characters from the first of four consecutive slots; slots past
  // the end of the file read as blanks.
  std::string text(std::int64_t first_slot) const {
    std::string out;
    for (std::size_t i = 0; i < f::kTextSlots; ++i) {
      std::int64_t s = first_slot + static_cast<std::int64_t>(i);
      if (has_slot(s)) out.append(reinterpret_cast<const char*>(slot(s)), f::kSlotLength);
      else out.append(f::kSlotLength, ' ');
    }
    return out;
  }

  // The bytes of element i (1-based) of width w, or nothing past the file.
  const unsigned char* element(std::int64_t data_slot, int i, std::size_t width) const {
    std::int64_t offset = data_slot * static_cast<std::int64_t>(f::kSlotLength) +
                          static_cast<std::int64_t>(i - 1) * static_cast<std::int64_t>(width);
    if (offset < 0 || static_cast<std::size_t>(offset) + width > bytes_.size()) return nullptr;
    return bytes_.data() + offset;
  }

 private:
  std::vector<unsigned char> bytes_;
};

// The entry count: low byte plus 256 times the high byte, a blank high byte
// counting as 0, read as a signed 16-bit number.
int entry_count(const unsigned char* entry) {
  unsigned low = entry[f::kEntryCount];
  unsigned high = entry[f::kEntryCount + 1] == ' ' ? 0 : entry[f::kEntryCount + 1];
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low + 256 * high));
}

// The value of a numeric element or scalar from its bytes.
StoredValue numeric_value(const unsigned char* p, int type, bool element) {
  StoredValue v;
  if (p == nullptr) {
    v.undefined = true;
    return v;
  }
  switch (type) {
    case f::kInteger: {
      std::int32_t i = StoreBytes::int32(p);
      v.real = i;
      v.undefined = element && i == f::kUndefinedInteger;
      break;
    }
    case f::kReal:
    case f::kRealExponent: {
      float r = StoreBytes::real32(p);
      v.real = r;
      v.undefined = element && r == f::kUndefinedReal;
      break;
    }
    case f::kDouble: {
      double d = StoreBytes::real64(p);
      v.real = d;
      v.undefined = element && d == f::kUndefinedDouble;
      break;
    }
    case f::kComplex: {
      float re = StoreBytes::real32(p), im = StoreBytes::real32(p + 4);
      v.real = re;
      v.imaginary = im;
      v.undefined = element && re == f::kUndefinedReal && im == f::kUndefinedReal;
      break;
    }
  }
  return v;
}

std::size_t element_width(int type) { return type == f::kDouble || type == f::kComplex ? 8 : 4; }

// The variable whose entry lies in the slot, or nothing when the entry is
// of no known kind.
std::optional<StoredVariable> read_entry(const StoreBytes& store, std::int64_t slot) {
  const unsigned char* e = store.slot(slot);
  int kind = e[f::kEntryKind];
  StoredVariable v;
  v.name.assign(reinterpret_cast<const char*>(e + f::kEntryName), f::kNameLength);
  while (!v.name.empty() && v.name.back() == ' ') v.name.pop_back();
  v.level = e[f::kEntryLevel];
  if (kind >= f::kScalarKindBase + f::kInteger && kind <= f::kScalarKindBase + f::kCharacter) {
    v.type = kind - f::kScalarKindBase;
    if (v.type == f::kCharacter) {
      StoredValue t;
      t.text = store.text(slot + 1);
      v.values.push_back(t);
    } else {
      v.values.push_back(numeric_value(e + f::kEntryValue, v.type, false));
    }
    return v;
  }
  if (kind >= f::kArrayKindBase + f::kInteger && kind <= f::kArrayKindBase + f::kCharacter) {
    v.type = kind - f::kArrayKindBase;
    v.array = true;
    v.dimension = entry_count(e);
    for (int i = 1; i <= v.dimension; ++i) {
      if (v.type == f::kCharacter) {
        StoredValue t;
        t.text = store.text(slot + 1 + static_cast<std::int64_t>(i - 1) * f::kTextSlots);
        v.values.push_back(t);
      } else {
        v.values.push_back(numeric_value(store.element(slot + 1, i, element_width(v.type)), v.type, true));
      }
    }
    return v;
  }
  return std::nullopt;
}

// The slots the entry in this slot fills: its own and those of its values.
std::int64_t entry_slots(const unsigned char* e) {
  const int kind = e[f::kEntryKind];
  if (kind == f::kScalarKindBase + f::kCharacter) return 1 + static_cast<std::int64_t>(f::kTextSlots);
  if (kind < f::kArrayKindBase + f::kInteger || kind > f::kArrayKindBase + f::kCharacter) return 1;
  const int type = kind - f::kArrayKindBase;
  const std::int64_t n = std::max(entry_count(e), 0);
  if (type == f::kCharacter) return 1 + n * static_cast<std::int64_t>(f::kTextSlots);
  const std::int64_t bytes = n * static_cast<std::int64_t>(element_width(type));
  return 1 + (bytes + static_cast<std::int64_t>(f::kSlotLength) - 1) / static_cast<std::int64_t>(f::kSlotLength);
}

// Walks one region from its first slot up to its free slot along the
// next-slot links; stops at a link that does not advance or leaves the region.
bool walk_region(const StoreBytes& store, std::int64_t first, std::int64_t free_slot,
                 std::vector<StoredVariable>& out, std::string& error) {
  std::int64_t s = first;
  for (std::size_t n = 0; s < free_slot; ++n) {
    if (n == kMaxEntriesPerRegion || !store.has_slot(s)) {
      error = "the chain of entries leaves the file at slot " + std::to_string(s);
      return false;
    }
    std::int64_t next = StoreBytes::int32(store.slot(s) + f::kEntryNext);
    if (next <= s || next > free_slot) {
      error = "the entry in slot " + std::to_string(s) + " links outside its region";
      return false;
    }
    // Each slot belongs to one entry: values that reach into the next entry
    // would let a small file stand for far more values than it holds.
    if (s + entry_slots(store.slot(s)) > next) {
      error = "the values of the entry in slot " + std::to_string(s) + " overlap the next entry";
      return false;
    }
    std::optional<StoredVariable> v = read_entry(store, s);
    if (!v) {
      error = "slot " + std::to_string(s) + " holds no entry";
      return false;
    }
    out.push_back(std::move(*v));
    s = next;
  }
  return true;
}

// The bytes of the store file at path, read under a shared lock, so that a store attached for writing elsewhere is
// not read half written; nothing, with the reason, for a file that is no
// regular file or is in use.
std::optional<std::vector<unsigned char>> read_locked(const std::string& path, std::string& error) {
  SystemFile file;
  if (!open_regular_file(path, file, error)) return std::nullopt;
  const FileOutcome locked = file.lock(false);
  if (locked == FileOutcome::kHeld) {
    error = path + ": " + qv::status_message("qvbkis", qv::kStoreAttachedElsewhere) +
            "; it is being written, try again when that is done";
    return std::nullopt;
  }
  if (locked != FileOutcome::kDone) {
    error = "cannot lock " + path + ": " + file.reason();
    return std::nullopt;
  }
  FileInfo info;
  if (file.info(info) != FileOutcome::kDone) {
    error = "cannot read " + path + ": " + file.reason();
    return std::nullopt;
  }
  // The file as long as it is now; what another writer appends later is no
  // part of this reading.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(info.size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t n = 0;
    char* to = reinterpret_cast<char*>(bytes.data()) + done;
    if (file.read_at(done, to, bytes.size() - done, n) != FileOutcome::kDone) {
      error = "cannot read " + path + ": " + file.reason();
      return std::nullopt;
    }
    if (n == 0) break;
    done += n;
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

// The store in the file at path, or an error text.
StoreReadResult read_store_file(const std::string& path) {
  StoreReadResult result;
  std::optional<std::vector<unsigned char>> bytes = read_locked(path, result.error);
  if (!bytes) return result;
  StoreBytes store(std::move(*bytes));
  if (!store.has_slot(0)) {
    result.error = path + " holds no store header";
    return result;
  }
  const unsigned char* h = store.slot(0);
  if (std::all_of(h, h + f::kSlotLength, [](unsigned char c) { return c == ' '; })) {
    result.error = path + " holds a blank store header (blanks where a store keeps its header): it is no store";
    return result;
  }
  std::int32_t level = StoreBytes::int32(h + f::kHeaderBlockLevel);
  std::int32_t base = StoreBytes::int32(h + f::kHeaderBlockBase);
  std::int32_t global_free = StoreBytes::int32(h + f::kHeaderGlobalFree);
  std::int32_t block_free = StoreBytes::int32(h + f::kHeaderBlockFree);
  if (level < 0 || base < 1 || global_free < 1 || global_free > base || block_free < base) {
    result.error = path + " holds no consistent store header";
    return result;
  }
  StoreImage image;
  image.block_level = level;
  if (!walk_region(store, 1, global_free, image.variables, result.error) ||
      (level > 0 && !walk_region(store, base, block_free, image.variables, result.error))) {
    result.error = path + ": " + result.error;
    return result;
  }
  result.image = std::move(image);
  return result;
}

// The variable a program or a host would find by that name.
const StoredVariable* find_variable(const StoreImage& image, std::string_view name) {
  for (const StoredVariable& v : image.variables)
    if (v.name == name) return &v;
  return nullptr;
}

ReferenceReading read_reference(const StoreImage& image, std::string_view reference) {
  ReferenceReading r;
  std::string_view base = reference;
  long index = 0;
  const bool element = reference.size() > 2 && reference.back() == ')' &&
                       reference.find('(') != std::string_view::npos;
  if (element) {
    const std::size_t open = reference.find('(');
    base = reference.substr(0, open);
    std::string_view digits = reference.substr(open + 1, reference.size() - open - 2);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc() || end != digits.data() + digits.size()) {
      r.routine = "qvbklc";
      r.status = 13;  // the index cannot be read
      return r;
    }
  }
  const StoredVariable* v = find_variable(image, base);
  if (v == nullptr) {
    r.routine = "qvbkdh";
    r.status = 1;  // no variable of that name
    return r;
  }
  if (!element) {
    r.text = values_text(*v);
    return r;
  }
  if (!v->array || index < 1 || index > static_cast<long>(v->values.size())) {
    r.routine = "qvbklc";
    r.status = v->array ? 7 : 8;  // out of range; an index to a scalar
    return r;
  }
  r.text = format_value(v->values[static_cast<std::size_t>(index - 1)], v->type);
  return r;
}

std::string values_text(const StoredVariable& v) {
  if (!v.array) return format_value(v.values[0], v.type);
  std::string out = "[";
  for (std::size_t i = 0; i < v.values.size(); ++i) out += (i ? ", " : "") + format_value(v.values[i], v.type);
  return out + "]";
}

// "integer", "real", "double", "complex", "character".
std::string_view type_word(int type) {
  switch (type) {
    case f::kInteger: return "integer";
    case f::kReal:
    case f::kRealExponent: return "real";
    case f::kDouble: return "double";
    case f::kComplex: return "complex";
    case f::kCharacter: return "character";
    default: return "unknown";
  }
}

// A value for people.
std::string format_value(const StoredValue& value, int type) {
  if (value.undefined) return "undefined";
  switch (type) {
    case f::kInteger: return std::to_string(static_cast<std::int32_t>(value.real));
    case f::kReal:
    case f::kRealExponent: return format_real(static_cast<float>(value.real));
    case f::kDouble: return format_double(value.real);
    case f::kComplex:
      return "(" + format_real(static_cast<float>(value.real)) + "," +
             format_real(static_cast<float>(value.imaginary)) + ")";
    case f::kCharacter: return quote_text(value.text);
    default: return "?";
  }
}

// The same value as JSON.
std::string json_value(const StoredValue& value, int type) {
  if (value.undefined) return "null";
  switch (type) {
    case f::kInteger: return std::to_string(static_cast<std::int32_t>(value.real));
    case f::kReal:
    case f::kRealExponent: return json_real(value.real, true);
    case f::kDouble: return json_real(value.real, false);
    case f::kComplex:
      return "{\"re\":" + json_real(value.real, true) + ",\"im\":" + json_real(value.imaginary, true) + "}";
    case f::kCharacter: return json_string(value.text);
    default: return "null";
  }
}

namespace {

std::string shape_of(const StoredVariable& v) {
  return v.array ? "array(" + std::to_string(v.dimension) + ")" : "scalar";
}

}  // namespace

void print_text_listing(const StoreImage& image) {
  // Control bytes in a name (a store written by another host) are shown
  // escaped, so that they cannot move the terminal's cursor.
  std::size_t width = 4;
  for (const StoredVariable& v : image.variables) width = std::max(width, printable(v.name).size());
  for (const StoredVariable& v : image.variables) {
    std::cout << std::left << std::setw(static_cast<int>(width)) << printable(v.name) << "  " << std::setw(9)
              << type_word(v.type) << "  " << std::setw(12) << shape_of(v) << "  level " << v.level << "  "
              << values_text(v) << "\n";
  }
}

}  // namespace qvtool
