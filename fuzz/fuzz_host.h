// What the fuzz harnesses share: a fresh library state over a file system
// in memory for every input, the host's cycle of running a program with a
// bound on its work, and the check that stops a run on a broken promise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "channels/unit_table.h"
#include "interpreter/statuses.h"
#include "common/fixed_text.h"
#include "common/status.h"
#include "runtime/runtime.h"
#include "support/memory_file_system.h"

namespace qv::fuzz {

// Units and file names every harness uses.
inline constexpr std::int32_t kSourceUnit = 1;
inline constexpr std::int32_t kProgramUnit = 2;
inline constexpr std::int32_t kStoreUnit = 3;
inline constexpr std::int32_t kSecondStoreUnit = 4;
inline constexpr std::string_view kSourceFile = "program.src";
inline constexpr std::string_view kProgramFile = "program.qvi";
inline constexpr std::string_view kStoreFile = "store.qvs";
inline constexpr std::string_view kSecondStoreFile = "second.qvs";

// Open options: the file's status and its access.
inline constexpr std::int32_t kOpenOrCreate = 0;
inline constexpr std::int32_t kMustExist = 1;
inline constexpr std::int32_t kReplace = 3;
inline constexpr std::int32_t kReadWrite = 0;
inline constexpr std::int32_t kReadOnly = 1;

// Attach and detach modes.
inline constexpr std::int32_t kNewStore = 1;
inline constexpr std::int32_t kExistingStore = 2;
inline constexpr std::int32_t kKeepComplete = 1;
inline constexpr std::int32_t kKeepAsIs = 3;

// A host gives a runaway program this many calls of the interpreter ...
inline constexpr int kMaxCalls = 8;
// ... and each call this many records, so a jump loop ends quickly.
inline constexpr std::int32_t kRecordsPerCall = 1000;

// Files of this size at most: room for a store whose block region (from
// record 16385, 4 MB into the file) holds entries, while a hostile header
// cannot make a harness fill memory with gap records.
inline constexpr std::uint64_t kFileSizeLimit = std::uint64_t{8} << 20;

// Stops the run with a message when a promise of the library is broken;
// libFuzzer then keeps the input that did it.
inline void require(bool holds, const char* what, Status status = 0) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s (status %d)\n", what, static_cast<int>(status));
  std::abort();
}

// The library's whole state and the files it sees, new for every input.
struct FuzzHost {
  testing::MemoryFileSystem fs{kFileSizeLimit};
  Runtime runtime{fs};

  Status open_store(std::int32_t unit, std::string_view file, std::int32_t disposition) {
    return runtime.units.open(unit, file, channels::kStoreRecordLength, disposition, kReadWrite);
  }
  Status open_program(std::int32_t disposition, std::int32_t access) {
    return runtime.units.open(kProgramUnit, kProgramFile, channels::kProgramRecordLength, disposition,
                              access);
  }
};

// Runs the program on the program unit against the store unit as a host
// does: from counter 0, calling again after each command, until the end
// record, a failure or the bound on calls. Returns the last status; trace,
// when given, receives every call's status, counter and command.
inline Status run_program(FuzzHost& host, std::int32_t store_unit, std::string* trace = nullptr) {
  Runtime& rt = host.runtime;
  rt.interpreter.set_record_limit(kRecordsPerCall);
  // Guard bytes on both sides of the command buffer catch a write past it.
  constexpr std::size_t kGuard = 16;
  constexpr char kGuardByte = '\x5a';
  char buffer[kGuard + interpreter::kCommandLength + kGuard];
  std::fill(std::begin(buffer), std::end(buffer), kGuardByte);
  std::span<char> command(buffer + kGuard, interpreter::kCommandLength);
  std::int32_t counter = 0;
  Status status = kOk;
  for (int call = 0; call < kMaxCalls; ++call) {
    const std::int32_t before = counter;
    status = rt.interpreter.qva2pk(kProgramUnit, store_unit, command, counter);
    if (trace != nullptr) {
      *trace += std::to_string(status) + "@" + std::to_string(counter) + ":";
      trace->append(command.data(), command.size());
    }
    for (std::size_t i = 0; i < kGuard; ++i) {
      require(buffer[i] == kGuardByte && buffer[kGuard + interpreter::kCommandLength + i] == kGuardByte,
              "the command buffer was overrun");
    }
    if (status == interpreter::kRecordLimitReached) continue;
    if (status != kOk) break;
    if (FixedText<interpreter::kCommandLength>::from({command.data(), command.size()}).trimmed_length() == 0) {
      break;  // the end record (or a command without text)
    }
    require(counter > 0 || before < 0, "a command came back without its record");
  }
  return status;
}

// The library opens no file but those the host named: at the end of an
// input the file system holds no other.
inline void require_only_host_files(const FuzzHost& host) {
  for (const std::string& path : host.fs.paths()) {
    require(path == kSourceFile || path == kProgramFile || path == kStoreFile || path == kSecondStoreFile,
            "a file the host never named was made");
  }
}

// Detaches the store in mode 1 and attaches it again in mode 2: a store
// that was detached without a failure must come back.
inline void reattach(FuzzHost& host, std::int32_t unit, std::string_view file) {
  Runtime& rt = host.runtime;
  const Status detached = rt.store.detach(unit, kKeepComplete);
  if (detached != kOk) return;
  const Status opened = host.open_store(unit, file, kMustExist);
  require(opened == kOk, "a kept store file could not be opened again", opened);
  const Status attached = rt.store.attach(unit, kExistingStore);
  require(attached == kOk, "a store detached in mode 1 could not be attached again", attached);
}

}  // namespace qv::fuzz
