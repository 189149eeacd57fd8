// Eight threads, each on a runtime of its own, compile and run different
// programs against their own stores at the same time, setting and reading
// variables at every command: every value read and every store file is
// what the same work gives done one program after another in one runtime.
// Threads that share the process-wide runtime take turns call by call.
// Built with ThreadSanitizer too (.ci/run), which must find nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "channels/scratch_dir.h"
#include "qv.h"

namespace {

using qv::channels::testing::read_file;
using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

constexpr int kPrograms = 8;
constexpr qv_len kCommandLength = 128;

// Program k: its own number of commands, its own sums and its own record
// where a condition holds.
std::string program_text(int k) {
  const std::string commands = std::to_string(1500 + 200 * k);
  return "BEGIN\n"
         "N := 0\n"
         "J := 0\n"
         "R := 0.0\n"
         "S := 0\n"
         "M := 0\n"
         "WHILE (N < " + commands + ") DO\n"
         "  N := N + 1\n"
         "  RUN TICK\n"
         "  S := S + J * " + std::to_string(k + 1) + "\n"
         "  IF (N = " + std::to_string(7 * k + 3) + ") THEN\n"
         "    M := N\n"
         "  ENDIF\n"
         "ENDDO\n"
         "RUN DONE\n"
         "END\n";
}

// What one host session gave: the values it read, in order, the store
// file after its mode-1 detach, and the first failing call.
struct Outcome {
  std::vector<std::string> reads;
  std::string store;
  std::string failure;
  bool failed(const char* routine, qv_int status) {
    if (status != 0 && failure.empty()) failure = std::string(routine) + " gave " + std::to_string(status);
    return status != 0;
  }
};

// Compiles and runs program k in dir on the calling thread's runtime, on
// units 1 to 3 whatever the runtime: at each TICK it reads N and S, sets J,
// R and C, and reads R and C back.
Outcome run_program(int k, const ScratchDir& dir) {
  Outcome out;
  const std::string name = "p" + std::to_string(k);
  const std::string source = dir.file(name + ".qv"), program = dir.file(name + ".qvi"),
                    store = dir.file(name + ".qvs");
  write_file(source, program_text(k));
  const qv_int src = 1, prog = 2, unit = 3, must_exist = 1, replace = 3, read_only = 1,
               read_write = 0, new_store = 1, keep = 1;
  qv_int status = -1, lines = 0, counter = 0;
  qvboqu(&src, source.data(), &must_exist, &read_only, &status, source.size());
  if (out.failed("qvboqu", status)) return out;
  qvboex(&prog, program.data(), &replace, &read_write, &status, program.size());
  if (out.failed("qvboex", status)) return out;
  qvs1p1(&src, &prog, &lines, &status);
  if (out.failed("qvs1p1", status)) return out;
  qvbsqu(&src, &keep, &status);
  qvbkos(&unit, store.data(), &replace, &read_write, &status, store.size());
  if (out.failed("qvbkos", status)) return out;
  qvbkis(&unit, &new_store, &status);
  if (out.failed("qvbkis", status)) return out;
  for (;;) {
    char command[kCommandLength];
    qva2pk(&prog, &unit, command, &counter, &status, sizeof command);
    if (out.failed("qva2pk", status)) break;
    const std::string text(command, std::strlen("TICK"));
    if (text == "DONE") {
      qv_int m = 0, s = 0, type = 0;
      qvbkli(&unit, "M", &m, &type, &status, 1);
      out.failed("qvbkli M", status);
      qvbkli(&unit, "S", &s, &type, &status, 1);
      out.failed("qvbkli S", status);
      out.reads.push_back("done M=" + std::to_string(m) + " S=" + std::to_string(s));
      continue;
    }
    if (text != "TICK") break;  // the end: a blank buffer
    qv_int n = 0, s = 0, type = 0;
    qvbkli(&unit, "N", &n, &type, &status, 1);
    if (out.failed("qvbkli N", status)) break;
    qvbkli(&unit, "S", &s, &type, &status, 1);
    if (out.failed("qvbkli S", status)) break;
    const qv_int j = n % 13 + k;
    qvbksi(&unit, "J", &j, &status, 1);
    if (out.failed("qvbksi J", status)) break;
    const qv_real r = static_cast<qv_real>(n) * 0.5f + static_cast<qv_real>(k);
    qvbksr(&unit, "R", &r, &status, 1);
    if (out.failed("qvbksr R", status)) break;
    const std::string c = name + "-" + std::to_string(n);
    qvbksc(&unit, "C", c.data(), &status, 1, c.size());
    if (out.failed("qvbksc C", status)) break;
    qv_real r_read = 0;
    qvbklr(&unit, "R", &r_read, &type, &status, 1);
    if (out.failed("qvbklr R", status)) break;
    char c_read[16];
    qvbklc(&unit, "C", c_read, &type, &status, 1, sizeof c_read);
    if (out.failed("qvbklc C", status)) break;
    char line[96];
    std::snprintf(line, sizeof line, "N=%d S=%d R=%.9g C=%.16s", n, s, static_cast<double>(r_read), c_read);
    out.reads.push_back(line);
  }
  qvbkss(&unit, &keep, &status);
  out.failed("qvbkss", status);
  qvbsex(&prog, &keep, &status);
  out.failed("qvbsex", status);
  out.store = read_file(store);
  return out;
}

// Repeats a call while another thread's call holds the runtime; gives the
// last status.
template <typename Call>
qv_int when_free(Call call) {
  qv_int status = QV_STATUS_RUNTIME_BUSY;
  while (status == QV_STATUS_RUNTIME_BUSY) call(status);
  return status;
}

// Program k of the shared runtime: commands at which the host reads I and
// sets J, which the program adds up.
std::string shared_program_text(int k) {
  return "BEGIN\n"
         "I := 0\n"
         "J := 0\n"
         "S := 0\n"
         "WHILE (I < " + std::to_string(1000 + 100 * k) + ") DO\n"
         "  I := I + 1\n"
         "  RUN TICK\n"
         "  S := S + J\n"
         "ENDDO\n"
         "END\n";
}

// Compiles and runs shared program k on units 10k+1 to 10k+3 of the
// process-wide runtime, waiting out every refusal; gives the first wrong
// status or value, empty when all went right.
std::string run_on_shared_runtime(int k, const ScratchDir& dir) {
  const std::string name = "s" + std::to_string(k);
  const std::string source = dir.file(name + ".qv"), program = dir.file(name + ".qvi"),
                    store = dir.file(name + ".qvs");
  write_file(source, shared_program_text(k));
  const qv_int src = 10 * k + 1, prog = 10 * k + 2, unit = 10 * k + 3, must_exist = 1, replace = 3,
               read_only = 1, read_write = 0, new_store = 1, remove = 2;
  qv_int lines = 0, counter = 0;
  auto failed = [](const char* what, qv_int status) {
    return status == 0 ? std::string() : std::string(what) + " gave " + std::to_string(status);
  };
  std::string failure =
      failed("qvboqu", when_free([&](qv_int& st) { qvboqu(&src, source.data(), &must_exist, &read_only, &st, source.size()); }));
  if (failure.empty())
    failure = failed("qvboex", when_free([&](qv_int& st) {
                       qvboex(&prog, program.data(), &replace, &read_write, &st, program.size());
                     }));
  if (failure.empty()) failure = failed("qvs1p1", when_free([&](qv_int& st) { qvs1p1(&src, &prog, &lines, &st); }));
  if (failure.empty())
    failure = failed("qvbkos", when_free([&](qv_int& st) {
                       qvbkos(&unit, store.data(), &replace, &read_write, &st, store.size());
                     }));
  if (failure.empty()) failure = failed("qvbkis", when_free([&](qv_int& st) { qvbkis(&unit, &new_store, &st); }));
  qv_int expected_sum = 0;
  for (qv_int pass = 1; failure.empty(); ++pass) {
    char command[kCommandLength];
    failure = failed("qva2pk", when_free([&](qv_int& st) {
                       qva2pk(&prog, &unit, command, &counter, &st, sizeof command);
                     }));
    if (!failure.empty() || command[0] == ' ') break;
    qv_int i = 0, type = 0;
    failure = failed("qvbkli", when_free([&](qv_int& st) { qvbkli(&unit, "I", &i, &type, &st, 1); }));
    if (failure.empty() && i != pass) failure = "I is " + std::to_string(i) + " at pass " + std::to_string(pass);
    const qv_int j = 3 * i + k;
    expected_sum += j;
    if (failure.empty()) failure = failed("qvbksi", when_free([&](qv_int& st) { qvbksi(&unit, "J", &j, &st, 1); }));
  }
  qv_int sum = 0, type = 0;
  if (failure.empty()) failure = failed("qvbkli", when_free([&](qv_int& st) { qvbkli(&unit, "S", &sum, &type, &st, 1); }));
  if (failure.empty() && sum != expected_sum) failure = "S is " + std::to_string(sum);
  when_free([&](qv_int& st) { qvbkss(&unit, &remove, &st); });
  when_free([&](qv_int& st) { qvbsex(&prog, &remove, &st); });
  when_free([&](qv_int& st) { qvbsqu(&src, &remove, &st); });
  return failure;
}

// Threads that never chose a runtime share the process-wide one. The first
// thread's calls run bound to it until the others' first calls share it;
// from then on every call that meets another thread's is refused, and each
// thread, calling again, gets all its work done as if alone.
TEST(Threads, ThreadsOnTheProcessWideRuntimeTakeTurnsCallByCall) {
  ScratchDir dir;
  constexpr int kSharing = 4;
  std::string failures[kSharing];
  std::atomic<bool> first_started{false};
  std::vector<std::thread> threads;
  for (int k = 0; k < kSharing; ++k) {
    threads.emplace_back([&, k] {
      if (k > 0) {
        while (!first_started) std::this_thread::yield();
      } else {
        first_started = true;
      }
      failures[k] = run_on_shared_runtime(k, dir);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kSharing; ++k) EXPECT_EQ(failures[k], "") << "thread " << k;
}

TEST(Threads, EightRuntimesAtOnceDoWhatOneRuntimeDoesInTurn) {
  ScratchDir in_turn_dir, at_once_dir;
  std::vector<Outcome> in_turn(kPrograms), at_once(kPrograms);
  // One runtime, the process-wide one, one program after another.
  for (int k = 0; k < kPrograms; ++k) in_turn[k] = run_program(k, in_turn_dir);

  // Eight threads, each with a runtime of its own, started together.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < kPrograms; ++k) {
    threads.emplace_back([&, k] {
      qv_int handle = 0, status = -1;
      qvxrtn(&handle, &status);
      if (at_once[k].failed("qvxrtn", status)) return;
      qvxrtu(&handle, &status);
      if (at_once[k].failed("qvxrtu", status)) return;
      ++ready;
      while (ready < kPrograms) std::this_thread::yield();
      at_once[k] = run_program(k, at_once_dir);
      const qv_int process_wide = 0;
      qvxrtu(&process_wide, &status);
      at_once[k].failed("qvxrtu 0", status);
      qvxrtd(&handle, &status);
      at_once[k].failed("qvxrtd", status);
    });
  }
  for (std::thread& t : threads) t.join();

  for (int k = 0; k < kPrograms; ++k) {
    SCOPED_TRACE("program " + std::to_string(k));
    EXPECT_EQ(in_turn[k].failure, "");
    EXPECT_EQ(at_once[k].failure, "");
    EXPECT_EQ(in_turn[k].reads.size(), static_cast<std::size_t>(1500 + 200 * k + 1));
    EXPECT_EQ(at_once[k].reads, in_turn[k].reads);
    EXPECT_FALSE(in_turn[k].store.empty());
    EXPECT_EQ(at_once[k].store, in_turn[k].store);
  }
}

}  // namespace
