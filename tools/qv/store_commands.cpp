// qv vars, qv get and qv set: looking inside a store file and changing it.
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "cli.h"
#include "commands.h"
#include "program_files.h"
#include "qv.hpp"
#include "run_support.h"
#include "store_reading.h"
#include "value_text.h"

namespace qvtool {

namespace {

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

// One value read through the C interface, as text; double and complex
// values come from the file itself, since the C interface hands out only
// 4-byte reals (and of a complex value only its real part).
std::string read_one(const qv::Store& store, const std::string& reference, int type, const std::string& store_path,
                     int index) {
  switch (type) {
    case 3: return std::to_string(store.get_int(reference));
    case 4:
    case 5: return format_real(store.get_real(reference));
    case 8: return quote_text(store.get_text(reference));
    default: {
      // The library's own checks first: the name exists, the index is in
      // range, the element is defined; a numeric value answers 69.
      char text[qv::kValueWidth];
      qv_int unit = store.unit(), found_type = 0, status = 0;
      qvbklc(&unit, reference.data(), text, &found_type, &status, reference.size(), sizeof text);
      if (status != 69) qv::check("qvbklc", status == 0 ? 69 : status);
      StoreReadResult read = read_store_file(store_path);
      const StoredVariable* v = read.image ? find_variable(*read.image, base_name(reference)) : nullptr;
      if (v == nullptr || index < 1 || index > static_cast<int>(v->values.size())) return "?";
      return format_value(v->values[index - 1], type);
    }
  }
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
    int index = 1;
    if (element) {
      std::string digits = name.substr(name.find('(') + 1);
      index = std::atoi(digits.c_str());
    }
    if (!element && d.dimension > 0) {
      std::string out = "[";
      for (int i = 1; i <= d.dimension; ++i) {
        const std::string ref = name + "(" + std::to_string(i) + ")";
        std::string value;
        try {
          value = read_one(store, ref, d.type, store_path, i);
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
        value = read_one(store, name, d.type, store_path, index);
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
