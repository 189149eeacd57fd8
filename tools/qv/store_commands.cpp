// qv vars, qv get and qv set: looking inside a store file and changing it.
#include <algorithm>
#include <cctype>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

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

// The names of the store that differ from name in case alone, for a hint:
// names are told apart by case.
std::vector<std::string> names_in_other_case(const StoreImage& image, const std::string& name) {
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  std::vector<std::string> out;
  for (const StoredVariable& v : image.variables)
    if (v.name != name && upper(v.name) == upper(name) && std::find(out.begin(), out.end(), v.name) == out.end())
      out.push_back(v.name);
  return out;
}

// The case hint for a name the store lacks: " (names are told apart by
// case: the store has COUNT)", or "".
std::string case_hint(const StoreImage& image, const std::string& reference) {
  const std::vector<std::string> others = names_in_other_case(image, reference.substr(0, reference.find('(')));
  if (others.empty()) return "";
  std::string hint = " (names are told apart by case: the store has ";
  for (std::size_t i = 0; i < others.size(); ++i) hint += (i ? ", " : "") + others[i];
  return hint + ")";
}

}  // namespace

int vars_command(const std::vector<std::string>& args) {
  Arguments a(args, {{"--json", false}});
  if (a.help()) {
    std::cout << help_text("vars");
    return kExitSuccess;
  }
  a.expect_operands(1, 1, "STORE");
  settle_store(a.operands()[0], kStoreUnit);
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
  // lock, once what a crash may have left of a commit is finished.
  settle_store(store_path, kStoreUnit);
  StoreReadResult read = read_store_file(store_path);
  if (!read.image) {
    std::cerr << "qv: error: " << read.error << "\n";
    return kExitProgramError;
  }
  ReferenceReading value = read_reference(*read.image, name);
  if (!value.text) {
    std::cerr << "qv: error: " << store_path << ": " << name << ": " << qv::status_message(value.routine, value.status)
              << (value.routine == "qvbkdh" ? case_hint(*read.image, name) : "") << "\n";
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
  if (!value) throw UsageError("VALUE " + host_value_problem(a.operands()[2]));
  if (const std::string* text = std::get_if<std::string>(&*value); text && text->size() > qv::kValueWidth)
    std::cerr << "qv: warning: the text has " << text->size() << " characters; " << name << " keeps its first "
              << qv::kValueWidth << "\n";
  // The set is a transaction of its own: committed when the value is set,
  // rolled back otherwise; the library's lock keeps a run of the same
  // store out meanwhile.
  StoreTransaction transaction(store_path, kStoreUnit);
  try {
    set_host_value(transaction.store(), name, *value);
  } catch (const qv::Error& e) {
    std::cerr << "qv: error: " << store_path << ": " << name << ": " << e.message() << "\n";
    return kExitProgramError;
  }
  if (finish_transaction(transaction, store_path) == TransactionEnd::kNotWritten) return kExitProgramError;
  return kExitSuccess;
}

}  // namespace qvtool
