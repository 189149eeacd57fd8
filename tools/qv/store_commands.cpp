// qv vars, qv get and qv set: looking inside a store file and changing it.
#include <complex>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "cli.h"
#include "commands.h"
#include "program_files.h"
#include "qv.hpp"
#include "store_reading.h"
#include "value_text.h"

namespace qvtool {

namespace {

std::string shape_of(const StoredVariable& v) {
  return v.array ? "array(" + std::to_string(v.dimension) + ")" : "scalar";
}

std::string values_text(const StoredVariable& v) {
  if (!v.array) return format_value(v.values[0], v.type);
  std::string out = "[";
  for (std::size_t i = 0; i < v.values.size(); ++i) out += (i ? ", " : "") + format_value(v.values[i], v.type);
  return out + "]";
}

void print_text_listing(const StoreImage& image) {
  std::size_t width = 4;
  for (const StoredVariable& v : image.variables) width = std::max(width, v.name.size());
  for (const StoredVariable& v : image.variables) {
    std::cout << std::left << std::setw(static_cast<int>(width)) << v.name << "  " << std::setw(9)
              << type_word(v.type) << "  " << std::setw(12) << shape_of(v) << "  level " << v.level << "  "
              << values_text(v) << "\n";
  }
}

void print_json_listing(const StoreImage& image) {
  std::cout << "{\"block_level\":" << image.block_level << ",\"variables\":[";
  for (std::size_t n = 0; n < image.variables.size(); ++n) {
    const StoredVariable& v = image.variables[n];
    std::cout << (n ? "," : "") << "{\"name\":" << json_string(v.name) << ",\"type\":\"" << type_word(v.type)
              << "\",\"type_code\":" << v.type << ",\"array\":" << (v.array ? "true" : "false");
    if (v.array) std::cout << ",\"dimension\":" << v.dimension;
    std::cout << ",\"level\":" << v.level << ",\"value\":";
    if (v.array) {
      std::cout << "[";
      for (std::size_t i = 0; i < v.values.size(); ++i) std::cout << (i ? "," : "") << json_value(v.values[i], v.type);
      std::cout << "]";
    } else {
      std::cout << json_value(v.values[0], v.type);
    }
    std::cout << "}";
  }
  std::cout << "]}\n";
}

// Reports a failing routine of qv get or qv set.
int report(const std::string& what, const qv::Error& e) {
  std::cerr << "qv: error: " << what << ": " << e.message() << " (" << e.routine() << " status " << e.status()
            << ")\n";
  return kExitProgramError;
}

// The name of an element reference NAME(index), or the whole text.
std::string base_name(const std::string& reference) {
  std::size_t open = reference.find('(');
  return open == std::string::npos ? reference : reference.substr(0, open);
}

// One value read through the C interface, as text: numbers as doubles or
// complex values of two doubles, which hold every stored value exactly.
std::string read_one(const qv::Store& store, const std::string& reference, int type) {
  if (type == 8) return quote_text(store.get_text(reference));
  StoredValue value;
  if (type == 7) {
    const std::complex<double> c = store.get<std::complex<double>>(reference);
    value.real = c.real();
    value.imaginary = c.imag();
  } else {
    value.real = store.get<double>(reference);
  }
  return format_value(value, type);
}

}  // namespace

int vars_command(const std::vector<std::string>& args) {
  Arguments a(args, {{"--json", false}});
  if (a.help()) {
    std::cout << help_text("vars");
    return kExitSuccess;
  }
  a.expect_operands(1, 1, "STORE");
  StoreReadResult read = read_store_file(a.operands()[0]);
  if (!read.image) {
    std::cerr << "qv: error: " << read.error << "\n";
    return kExitProgramError;
  }
  if (a.has("--json")) print_json_listing(*read.image);
  else print_text_listing(*read.image);
  return kExitSuccess;
}

int get_command(const std::vector<std::string>& args) {
  Arguments a(args, {});
  if (a.help()) {
    std::cout << help_text("get");
    return kExitSuccess;
  }
  a.expect_operands(2, 2, "STORE and NAME");
  const std::string store_path = a.operands()[0], name = a.operands()[1];
  try {
    qv::Store store(kStoreUnit, store_path, qv::Store::Attach::existing);
    store.on_detach(qv::Store::Detach::abandon);  // reading changes nothing
    const bool element = name.find('(') != std::string::npos;
    qv::Description d = store.describe(base_name(name));
    if (!element && d.dimension > 0) {
      std::string out = "[";
      for (int i = 1; i <= d.dimension; ++i) {
        const std::string ref = name + "(" + std::to_string(i) + ")";
        std::string value;
        try {
          value = read_one(store, ref, d.type);
        } catch (const qv::Error& e) {
          if (e.status() != 9) throw;
          value = "undefined";
        }
        out += (i > 1 ? ", " : "") + value;
      }
      std::cout << out << "]\n";
    } else {
      std::string value;
      try {
        value = read_one(store, name, d.type);
      } catch (const qv::Error& e) {
        if (e.status() != 9) throw;
        value = "undefined";  // an element never assigned is a state, not a failure
      }
      std::cout << value << "\n";
    }
  } catch (const qv::Error& e) {
    return report(store_path + " " + name, e);
  }
  return kExitSuccess;
}

int set_command(const std::vector<std::string>& args) {
  Arguments a(args, {});
  if (a.help()) {
    std::cout << help_text("set");
    return kExitSuccess;
  }
  a.expect_operands(3, 3, "STORE, NAME and VALUE");
  const std::string store_path = a.operands()[0], name = a.operands()[1];
  std::optional<HostValue> value = parse_host_value(a.operands()[2]);
  if (!value) throw UsageError("'" + a.operands()[2] + "' is no integer, real or text in apostrophes");
  try {
    std::error_code ec;
    const bool existing = std::filesystem::exists(store_path, ec);
    qv::Store store(kStoreUnit, store_path, existing ? qv::Store::Attach::existing : qv::Store::Attach::new_store);
    set_host_value(store, name, *value);
    store.detach(qv::Store::Detach::keep);
  } catch (const qv::Error& e) {
    return report(store_path + " " + name, e);
  }
  return kExitSuccess;
}

}  // namespace qvtool
