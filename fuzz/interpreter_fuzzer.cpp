// Interpreter harness: the input is an intermediate file of whole 800-byte
// records (the last one blank-padded). The first byte of each record picks
// its tag from the real ones, so that most records get past the dispatch;
// a first byte of kRawTag or above leaves the record's own first three
// bytes. The program runs, as a host runs it, against a small store with a
// few variables (and a block region near the file's start), with a bound
// on its work; the store must attach again
// after a mode-1 detach. It runs twice: on files that tell their identity,
// so that records come decoded from the program cache and run by their
// fast paths, and on files that do not, with every cache off (write-back
// aside), so that every record is read and decoded afresh, runs through
// its general routine, and every name is searched for. Both runs must
// give the same statuses,
// counters and commands, and the same store file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/program_record.h"
#include "fuzz_host.h"
#include "variables/assignment.h"
#include "variables/declaration.h"
#include "store/store_header.h"

namespace qv::fuzz {
namespace {

using compiler::kRecordLength;

// The tags a record's first byte picks from.
constexpr std::array<std::string_view, 16> kTags = {
    compiler::kTagDeclareInteger, compiler::kTagDeclareReal, compiler::kTagDeclareRealE,
    compiler::kTagDeclareDouble,  compiler::kTagDeclareComplex, compiler::kTagDeclareCharacter,
    compiler::kTagBlockStart,     compiler::kTagBlockEnd,    compiler::kTagCommand,
    compiler::kTagIf,             compiler::kTagWhile,       compiler::kTagJump,
    compiler::kTagAssign,         compiler::kTagAssignGlobal, compiler::kTagProgramEnd,
    compiler::kTagComment};
// A first byte from here up keeps the record's own tag bytes.
constexpr std::uint8_t kRawTag = 0xF0;

// Records of one input, at most: the program file stays small.
constexpr std::size_t kMaxRecords = 64;

// The intermediate file made of the input.
std::string program_file(const std::uint8_t* data, std::size_t size) {
  const std::size_t records = std::min(kMaxRecords, (size + kRecordLength - 1) / kRecordLength);
  std::string file(records * kRecordLength, ' ');
  std::copy_n(reinterpret_cast<const char*>(data), std::min(size, file.size()), file.begin());
  for (std::size_t r = 0; r < records; ++r) {
    const auto pick = static_cast<std::uint8_t>(file[r * kRecordLength]);
    if (pick < kRawTag) file.replace(r * kRecordLength, compiler::kTagLength, kTags[pick % kTags.size()]);
  }
  return file;
}

// The store starts as a file holding only a header whose block region
// begins at this slot (a new store's begins at 131072, 4 MB into the
// file): programs with blocks then cost a few records, not a thousand.
constexpr std::int32_t kSmallBlockBase = 1024;

std::string small_store_file() {
  store::StoreHeader h;
  h.block_base = h.block_free = kSmallBlockBase;
  h.highest_record = 1;
  store::Slot header = store::header_image(h);
  std::string file(channels::kStoreRecordLength, ' ');
  std::copy(header.bytes.begin(), header.bytes.end(), file.begin());
  return file;
}

// The variables the store holds before the program runs.
void fill_store(store::Store& store) {
  variables::set_number(store, kStoreUnit, "I", values::TypedValue::integer(7));
  variables::set_number(store, kStoreUnit, "R", values::TypedValue::real(2.5f));
  variables::set_characters(store, kStoreUnit, "C", "AB;CD");
  variables::declare_array(store, kStoreUnit, "A(5)", 3);
  variables::declare_array(store, kStoreUnit, "T(3)", 8);
  variables::declare_array(store, kStoreUnit, "Z(2)", 7);
}

}  // namespace
}  // namespace qv::fuzz

namespace qv::fuzz {
namespace {

// One run of the input; the trace of its calls, then the store file's bytes
// after the run (and its mode-1 detach).
std::string run_once(const std::uint8_t* data, std::size_t size, bool identity) {
  FuzzHost host;
  host.fs.tell_identity(identity);
  Runtime& rt = host.runtime;
  if (!identity) {
    // Every cache off but write-back, which changes only when records
    // reach a file: the general routines on a store that searches every
    // time.
    CacheOptions options = CacheOptions::all_off();
    options.write_back = true;
    rt.set_cache_options(options);
  }
  host.fs.put(std::string(kProgramFile), program_file(data, size));
  require(host.open_program(kMustExist, kReadOnly) == kOk, "the program file did not open");
  host.fs.put(std::string(kStoreFile), small_store_file());
  require(host.open_store(kStoreUnit, kStoreFile, kMustExist) == kOk, "the store did not open");
  require(rt.store.attach(kStoreUnit, kExistingStore) == kOk, "the small store could not be attached");
  fill_store(rt.store);
  std::string trace;
  run_program(host, kStoreUnit, &trace);
  reattach(host, kStoreUnit, kStoreFile);
  require_only_host_files(host);
  const testing::MemoryFileSystem::Bytes store = host.fs.contents(std::string(kStoreFile));
  return trace + "|" + std::string(store.begin(), store.end());
}

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::fuzz;
  require(run_once(data, size, true) == run_once(data, size, false),
          "the cached instructions and their fast paths ran otherwise than the general routines");
  return 0;
}
