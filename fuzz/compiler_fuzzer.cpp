// Compiler harness: the input is a source program. It is compiled, with a
// line table whose lines lie within the lines read; a program that compiled
// is run, as a host runs it, against a new store with a bound on its work,
// and the store must attach again after a mode-1 detach.

#include <cstdint>
#include <string>

#include "compiler/compiler.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::fuzz;
  FuzzHost host;
  qv::Runtime& rt = host.runtime;
  host.fs.put(std::string(kSourceFile), std::string_view(reinterpret_cast<const char*>(data), size));
  require(rt.units.open(kSourceUnit, kSourceFile, qv::channels::kSequential, kMustExist, kReadOnly) == qv::kOk,
          "the source did not open");
  require(host.open_program(kReplace, kReadWrite) == qv::kOk, "the program file did not open");

  std::int32_t lines = -1;
  qv::compiler::LineTable table;
  const qv::Status compiled = qv::compiler::compile_program(rt.units, kSourceUnit, kProgramUnit, lines, &table);
  require(lines >= 0, "the line count was not set");
  for (std::int32_t record = 1; table.line_of(record) != 0 || table.line_of(record + 1) != 0; ++record)
    require(table.line_of(record) <= lines, "a record's line lies beyond the lines read");
  if (compiled != qv::kOk) {
    require_only_host_files(host);
    return 0;
  }

  require(host.open_store(kStoreUnit, kStoreFile, kReplace) == qv::kOk, "the store did not open");
  require(rt.store.attach(kStoreUnit, kNewStore) == qv::kOk, "a new store could not be attached");
  run_program(host, kStoreUnit);
  reattach(host, kStoreUnit, kStoreFile);
  require_only_host_files(host);
  return 0;
}
