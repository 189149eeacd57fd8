// The qv side of every workload, through the C interface only, as a host
// drives the library: files opened on units, a program compiled once, then
// run from record 0 with the host answering each command.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "peers.h"
#include "qv.h"

namespace bench::qv_peer {
namespace {

constexpr qv_int kSourceUnit = 11;
constexpr qv_int kProgramUnit = 12;
constexpr qv_int kStoreUnit = 13;
constexpr qv_int kOpenOrCreate = 0, kMustExist = 1, kReplace = 3;
constexpr qv_int kReadWrite = 0, kReadOnly = 1;
constexpr qv_int kNewStore = 1, kExistingStore = 2;
constexpr qv_int kKeep = 1, kDelete = 2;
constexpr std::size_t kCommandLength = 128;

// A failed call: its routine and status, for the table.
struct Failure {
  std::string text;
  bool operator()(const char* routine, qv_int status) {
    if (status == 0) return false;
    if (text.empty()) text = std::string(routine) + " gave " + std::to_string(status);
    return true;
  }
};

// Compiles source text into the intermediate file `program` and leaves
// it open on kProgramUnit; seconds receives the time of qvs1p1 alone.
bool compile_program(const std::string& source_text, const std::string& program, Failure& failed,
                     double* seconds = nullptr, qv_int* lines = nullptr) {
  const std::string source = write_scratch_file(program + ".qv", source_text);
  const std::string intermediate = scratch_path(program + ".qvi");
  qv_int status = 0, count = 0;
  qvboqu(&kSourceUnit, source.data(), &kMustExist, &kReadOnly, &status, source.size());
  if (failed("qvboqu", status)) return false;
  qvboex(&kProgramUnit, intermediate.data(), &kReplace, &kReadWrite, &status, intermediate.size());
  if (failed("qvboex", status)) {
    qvbsqu(&kSourceUnit, &kKeep, &status);
    return false;
  }
  const auto start = Clock::now();
  qvs1p1(&kSourceUnit, &kProgramUnit, &count, &status);
  if (seconds != nullptr) *seconds = seconds_since(start);
  if (lines != nullptr) *lines = count;
  qv_int close_status = 0;
  qvbsqu(&kSourceUnit, &kKeep, &close_status);
  if (failed("qvs1p1", status) || failed("qvbsqu", close_status)) {
    qvbsex(&kProgramUnit, &kDelete, &close_status);
    return false;
  }
  return true;
}

void close_program(Failure& failed) {
  qv_int status = 0;
  qvbsex(&kProgramUnit, &kDelete, &status);
  failed("qvbsex", status);
}

// Opens a new store file and attaches it in mode 1.
bool open_new_store(const std::string& file, Failure& failed) {
  const std::string path = scratch_path(file);
  qv_int status = 0;
  qvbkos(&kStoreUnit, path.data(), &kReplace, &kReadWrite, &status, path.size());
  if (failed("qvbkos", status)) return false;
  qvbkis(&kStoreUnit, &kNewStore, &status);
  return !failed("qvbkis", status);
}

void discard_store(Failure& failed) {
  qv_int status = 0;
  qvbkss(&kStoreUnit, &kDelete, &status);
  failed("qvbkss", status);
}

qv_int read_integer(const char* name, Failure& failed) {
  qv_int value = 0, type = 0, status = 0;
  qvbkli(&kStoreUnit, name, &value, &type, &status, std::strlen(name));
  failed("qvbkli", status);
  return value;
}

float read_real(const char* name, Failure& failed) {
  qv_real value = 0;
  qv_int type = 0, status = 0;
  qvbklr(&kStoreUnit, name, &value, &type, &status, std::strlen(name));
  failed("qvbklr", status);
  return value;
}

// A command word blank-padded to the buffer's length, as a host that
// compares fixed-length command fields keeps its commands.
std::array<char, kCommandLength> padded_command(const char* word) {
  std::array<char, kCommandLength> padded;
  padded.fill(' ');
  std::memcpy(padded.data(), word, std::min(std::strlen(word), padded.size()));
  return padded;
}

// Whether the command buffer holds exactly the padded command.
bool is_command(const char* buffer, const std::array<char, kCommandLength>& padded) {
  return std::memcmp(buffer, padded.data(), padded.size()) == 0;
}

bool is_blank(const char* buffer) {
  for (std::size_t i = 0; i < kCommandLength; ++i) {
    if (buffer[i] != ' ') return false;
  }
  return true;
}

Outcome finish(double seconds, std::string result, const Failure& failed) {
  Outcome o;
  o.seconds = seconds;
  o.result = std::move(result);
  o.failure = failed.text;
  return o;
}

// A loop program run by one qva2pk call from record 0 to the end record,
// in a new store each time; the result is I and S.
Outcome run_loop(const Sizes& sizes, const std::string& program) {
  Failure failed;
  std::string result;
  if (!compile_program(program, "w1", failed)) return finish(0, "", failed);
  const double best = fastest(sizes.repetitions, [&] {
    if (!open_new_store("w1.qvs", failed)) return 0.0;
    char command[kCommandLength];
    qv_int counter = 0, status = 0;
    const auto start = Clock::now();
    qva2pk(&kProgramUnit, &kStoreUnit, command, &counter, &status, sizeof command);
    const double t = seconds_since(start);
    if (!failed("qva2pk", status) && !is_blank(command)) failed.text = "qva2pk stopped at a command";
    result = loop_result(read_integer("I", failed), read_real("S", failed));
    discard_store(failed);
    return t;
  });
  close_program(failed);
  return finish(best, result, failed);
}

}  // namespace

// W1 compile: qvs1p1 of the loop program.
Outcome loop_compile(const Sizes& sizes) {
  Failure failed;
  const std::string text = qv_loop_program(sizes.loop_passes);
  const double best = fastest(sizes.repetitions, [&] {
    double t = 0;
    if (compile_program(text, "w1", failed, &t)) close_program(failed);
    return t;
  });
  return finish(best, "compiled", failed);
}

// W1 run: one qva2pk call from record 0 to the end record.
Outcome loop_run(const Sizes& sizes) { return run_loop(sizes, qv_loop_program(sizes.loop_passes)); }

// W6: the loop over three records, or over one.
Outcome records_loop_run(const Sizes& sizes, bool spread) {
  return run_loop(sizes, qv_records_loop_program(sizes.loop_passes, spread));
}

// W7: the loop with a block in its body, or with its statements alone.
Outcome block_loop_run(const Sizes& sizes, bool block) {
  return run_loop(sizes, qv_block_loop_program(sizes.loop_passes, block));
}

// W2: the program stops at every RUN TICK; the host reads I and sets J.
Outcome round_trips(const Sizes& sizes) {
  Failure failed;
  std::string result;
  if (!compile_program(qv_round_trip_program(sizes.round_trips), "w2", failed)) return finish(0, "", failed);
  const std::array<char, kCommandLength> tick = padded_command("TICK");
  const double best = fastest(sizes.repetitions, [&] {
    if (!open_new_store("w2.qvs", failed)) return 0.0;
    char command[kCommandLength];
    qv_int counter = 0, status = 0;
    const auto start = Clock::now();
    for (;;) {
      qva2pk(&kProgramUnit, &kStoreUnit, command, &counter, &status, sizeof command);
      if (failed("qva2pk", status) || !is_command(command, tick)) break;
      qv_int i = 0, type = 0;
      qvbkli(&kStoreUnit, "I", &i, &type, &status, 1);
      if (failed("qvbkli", status)) break;
      const qv_int j = 2 * i;
      qvbksi(&kStoreUnit, "J", &j, &status, 1);
      if (failed("qvbksi", status)) break;
    }
    const double t = seconds_since(start);
    result = loop_result(read_integer("I", failed), read_real("S", failed));
    discard_store(failed);
    return t;
  });
  close_program(failed);
  return finish(best, result, failed);
}

// W2 on a runtime made for it and current in this thread alone, which
// each call finds without holding it as it holds the shared process-wide
// one.
Outcome round_trips_own_runtime(const Sizes& sizes) {
  Failure failed;
  qv_int handle = 0, status = 0;
  qvxrtn(&handle, &status);
  if (failed("qvxrtn", status)) return finish(0, "", failed);
  qvxrtu(&handle, &status);
  if (failed("qvxrtu", status)) return finish(0, "", failed);
  Outcome outcome = round_trips(sizes);
  const qv_int process_wide = 0;
  qvxrtu(&process_wide, &status);
  if (!failed("qvxrtu", status)) qvxrtd(&handle, &status);
  if (failed("qvxrtd", status) && outcome.failure.empty()) outcome.failure = failed.text;
  return outcome;
}

// W3: count new names set from C, then read back, in a new store.
SetGet names(const Sizes& sizes, std::int32_t count) {
  Failure failed;
  const std::vector<std::string> names = variable_names(count);
  std::int64_t sum = 0;
  double best_get = 0;
  const double best_set = fastest(sizes.repetitions, [&] {
    if (!open_new_store("w3.qvs", failed)) return 0.0;
    qv_int status = 0;
    auto start = Clock::now();
    for (std::int32_t i = 0; i < count; ++i) {
      qvbksi(&kStoreUnit, names[i].data(), &i, &status, names[i].size());
      if (failed("qvbksi", status)) break;
    }
    const double set = seconds_since(start);
    sum = 0;
    start = Clock::now();
    for (std::int32_t i = 0; i < count; ++i) {
      qv_int value = 0, type = 0;
      qvbkli(&kStoreUnit, names[i].data(), &value, &type, &status, names[i].size());
      if (failed("qvbkli", status)) break;
      sum += value;
    }
    const double get = seconds_since(start);
    if (best_get == 0 || get < best_get) best_get = get;
    discard_store(failed);
    return set;
  });
  return {finish(best_set, sum_result(count, sum), failed), finish(best_get, sum_result(count, sum), failed)};
}

// W4: qvs1p1 of the generated program.
Outcome compile(const Sizes& sizes, const GeneratedProgram& program) {
  Failure failed;
  qv_int lines = 0;
  const double best = fastest(sizes.repetitions, [&] {
    double t = 0;
    if (compile_program(program.qv, "w4", failed, &t, &lines)) close_program(failed);
    return t;
  });
  return finish(best, "compiled " + std::to_string(lines) + " lines", failed);
}

// W5: set the variables, detach keeping the store, open and attach it
// again, read every variable back.
Outcome persistence(const Sizes& sizes) {
  Failure failed;
  const std::vector<std::string> names = variable_names(sizes.persisted);
  const std::string path = scratch_path("w5.qvs");
  std::int64_t sum = 0;
  const double best = fastest(sizes.repetitions, [&] {
    qv_int status = 0;
    const auto start = Clock::now();
    qvbkos(&kStoreUnit, path.data(), &kReplace, &kReadWrite, &status, path.size());
    if (failed("qvbkos", status)) return 0.0;
    qvbkis(&kStoreUnit, &kNewStore, &status);
    if (failed("qvbkis", status)) return 0.0;
    for (std::int32_t i = 0; i < sizes.persisted; ++i) {
      qvbksi(&kStoreUnit, names[i].data(), &i, &status, names[i].size());
      if (failed("qvbksi", status)) break;
    }
    qvbkss(&kStoreUnit, &kKeep, &status);
    if (failed("qvbkss", status)) return 0.0;
    qvbkos(&kStoreUnit, path.data(), &kOpenOrCreate, &kReadWrite, &status, path.size());
    if (failed("qvbkos", status)) return 0.0;
    qvbkis(&kStoreUnit, &kExistingStore, &status);
    if (failed("qvbkis", status)) return 0.0;
    sum = 0;
    for (std::int32_t i = 0; i < sizes.persisted; ++i) {
      qv_int value = 0, type = 0;
      qvbkli(&kStoreUnit, names[i].data(), &value, &type, &status, names[i].size());
      if (failed("qvbkli", status)) break;
      sum += value;
    }
    const double t = seconds_since(start);
    discard_store(failed);
    return t;
  });
  return finish(best, sum_result(sizes.persisted, sum), failed);
}

}  // namespace bench::qv_peer
