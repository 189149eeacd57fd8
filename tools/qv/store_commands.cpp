// qv vars, qv get and qv set: looking inside a store file and changing it.
#include <iomanip>
#include <iostream>

#include "cli.h"
#include "commands.h"
#include "program_files.h"
#include "qv.hpp"
#include "run_support.h"
#include "store_check.h"
#include "store_reading.h"
#include "store_transaction.h"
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
  // What the library would not attach is no store to list either.
  if (const std::optional<std::string> refused = store_refusal(a.operands()[0])) {
    std::cerr << "qv: error: " << *refused << "\n";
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
  // The file is read as it lies on disk, read-only and under a shared
  // lock; nothing is attached, so nothing can be written.
  StoreReadResult read = read_store_file(store_path);
  if (!read.image) {
    std::cerr << "qv: error: " << read.error << "\n";
    return kExitProgramError;
  }
  ReferenceReading value = read_reference(*read.image, name);
  if (!value.text) {
    std::cerr << "qv: error: " << store_path << " " << name << ": " << qv::status_message(value.routine, value.status)
              << " (" << value.routine << " status " << value.status << ")\n";
    return kExitProgramError;
  }
  std::cout << *value.text << "\n";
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
  // Like a run, the set changes a copy, which replaces the store only when
  // the set succeeded; the lock keeps a run of the same store out meanwhile.
  StoreTransaction transaction(store_path);
  try {
    qv::Store store(kStoreUnit, transaction.working_path(),
                    transaction.fresh() ? qv::Store::Attach::new_store : qv::Store::Attach::existing);
    set_host_value(store, name, *value);
    store.detach(qv::Store::Detach::keep);
  } catch (const qv::Error& e) {
    return report(store_path + " " + name, e);
  }
  transaction.commit();
  return kExitSuccess;
}

}  // namespace qvtool
