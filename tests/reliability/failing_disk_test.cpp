// A disk that fails: a store workload (sessions of setting scalars, array
// elements and texts, blocks entered and left, detaches in modes 1 and 3)
// is run once for every fault point N, with the Nth read, write or sync of
// the store file or its journal failing, or the Nth write putting only
// part of its record, or every write from the Nth on failing (a full
// disk). Each time:
//   - the call during which the fault struck reports a non-zero status,
//     but for a detach whose journal was already sealed and synced when
//     the fault struck: that one is committed, and says so with 0;
//   - a block whose leaving failed is still open, or its entries are gone;
//   - the file with its journal, attached again in mode 2 on a sound disk,
//     holds exactly the variables of the last mode-1 detach that returned
//     0, each with the value it had then: never a mix of two sessions.
// Once, the real thing: a child process under a file size limit.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "variables/assignment.h"
#include "variables/declaration.h"
#include "variables/reading.h"
#include "reliability/store_image.h"
#include "support/faulty_file_system.h"

namespace qv::reliability {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using store::StoreHeader;

constexpr std::int32_t kUnit = 12;
constexpr const char* kFile = "disk.qvs";
// A block region from slot 64 keeps the file a few records long, so that
// every record access can be a fault point.
constexpr std::int32_t kSmallBlockBase = 64;

// What a variable may hold: integers and texts, kept as their printed form.
using Values = std::map<std::string, std::string>;

// The model of what the store must hold, built as the workload runs.
struct Model {
  Values now;      // the variables the attached store holds for certain
  std::optional<Values> kept;  // at the last mode-1 detach that succeeded
  bool session_kept = false;   // the session just ended with such a detach
};

// One host call of the workload: the call, and what it does to the model
// when it succeeds.
struct Step {
  std::string what;
  std::function<Status(Runtime&)> call;
  std::function<void(Model&, Status)> effect;
  bool judged = true;  // false for a check of the test's own
};

std::string text_value(Runtime& rt, const std::string& name, Status& status) {
  char buffer[16];
  std::int32_t type = 0;
  status = variables::read_as_text(rt.store, kUnit, name, buffer, type);
  std::string text(buffer, sizeof buffer);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string int_value(Runtime& rt, const std::string& name, Status& status) {
  std::int32_t value = 0, type = 0;
  status = variables::read_as_integer(rt.store, kUnit, name, value, type);
  return std::to_string(value);
}

bool is_text(const std::string& name) { return name[0] == 'S'; }

class Workload {
 public:
  explicit Workload(MemoryFileSystem& disk) : disk_(disk) { build(); }

  const std::vector<Step>& steps() const { return steps_; }

 private:
  void set_int(const std::string& name, std::int32_t value) {
    const std::string v = std::to_string(value);
    steps_.push_back({"set " + name, [=](Runtime& rt) {
                        return variables::set_number(rt.store, kUnit, name, values::TypedValue::integer(value));
                      },
                      [=](Model& m, Status s) { record(m, name, v, s); }});
  }
  void set_text(const std::string& name, const std::string& value) {
    steps_.push_back({"set " + name, [=](Runtime& rt) {
                        return variables::set_characters(rt.store, kUnit, name, value);
                      },
                      [=](Model& m, Status s) { record(m, name, value, s); }});
  }
  static void record(Model& m, const std::string& name, const std::string& value, Status s) {
    if (s == kOk) m.now[name] = value;
  }
  // An array's elements start undefined; only elements set later are
  // compared.
  void declare(const std::string& text, std::int32_t type) {
    steps_.push_back({"declare " + text,
                      [=](Runtime& rt) { return variables::declare_array(rt.store, kUnit, text, type); },
                      [](Model&, Status) {}});
  }
  void keep_and_reopen(std::int32_t mode) {
    steps_.push_back({"detach " + std::to_string(mode), [=](Runtime& rt) { return rt.store.detach(kUnit, mode); },
                      [=](Model& m, Status s) {
                        m.session_kept = s == kOk && mode == 1;
                        if (m.session_kept) m.kept = m.now;
                      }});
    steps_.push_back({"reattach", [](Runtime& rt) {
                        if (rt.units.is_open(kUnit)) rt.units.close(kUnit, false);
                        if (Status s = rt.units.open(kUnit, kFile, channels::kStoreRecordLength, 1, 0); s != kOk) return s;
                        return rt.store.attach(kUnit, 2);
                      },
                      // Without a mode-1 detach, what the session did may be
                      // lost: only the kept store is certain.
                      [](Model& m, Status) {
                        if (!m.session_kept) m.now = m.kept.value_or(Values());
                      }});
  }
  // Two blocks: the inner one's variables must be gone once it is left,
  // unless its leaving failed and it is still open.
  void blocks(const std::string& tag) {
    steps_.push_back({"enter", [](Runtime& rt) {
                        if (Status s = rt.store.make_store_current(kUnit); s != kOk) return s;
                        return rt.store.enter_block();
                      },
                      [](Model&, Status) {}});
    set_block("O" + tag, 1);
    steps_.push_back({"enter", [](Runtime& rt) {
                        if (Status s = rt.store.make_store_current(kUnit); s != kOk) return s;
                        return rt.store.enter_block();
                      },
                      [](Model&, Status) {}});
    // Entries over several records, so that leaving reads the file.
    for (int i = 1; i <= 4; ++i) {
      set_block("N" + tag + std::to_string(i), i);
      const std::string text = "T" + tag + std::to_string(i) + "(3)";
      steps_.push_back({"declare " + text,
                        [=](Runtime& rt) { return variables::declare_array(rt.store, kUnit, text, 8); },
                        [](Model&, Status) {}});
    }
    auto level = std::make_shared<std::int32_t>(0);
    steps_.push_back({"leave inner", [level](Runtime& rt) {
                        if (Status s = rt.store.make_store_current(kUnit); s != kOk) return s;
                        *level = rt.store.header().block_level;
                        return rt.store.leave_block();
                      },
                      [](Model&, Status) {}});
    steps_.push_back({"inner block gone", [tag, level](Runtime& rt) {
                        if (rt.store.header().block_level == *level) return kOk;  // still open
                        for (int i = 1; i <= 4; ++i) {
                          for (const std::string& name : {"N" + tag + std::to_string(i), "T" + tag + std::to_string(i)}) {
                            std::int32_t dimension = 0, type = 0;
                            EXPECT_NE(variables::describe_variable(rt.store, kUnit, name, dimension, type), kOk)
                                << name << " is findable after its block was left";
                          }
                        }
                        return kOk;
                      },
                      [](Model&, Status) {}, false});
    steps_.push_back({"leave outer", [](Runtime& rt) {
                        if (Status s = rt.store.make_store_current(kUnit); s != kOk) return s;
                        return rt.store.leave_block();
                      },
                      [](Model&, Status) {}});
  }
  void set_block(const std::string& name, std::int32_t value) {
    steps_.push_back({"set " + name, [=](Runtime& rt) {
                        return variables::set_number(rt.store, kUnit, name, values::TypedValue::integer(value));
                      },
                      [](Model&, Status) {}});
  }

  void build() {
    steps_.push_back({"attach", [this](Runtime& rt) {
                        StoreHeader h;
                        h.block_base = h.block_free = kSmallBlockBase;
                        h.highest_record = 1;
                        disk_.put(kFile, records_from(0, {header_slot(h)}));
                        if (Status s = rt.units.open(kUnit, kFile, channels::kStoreRecordLength, 1, 0); s != kOk) return s;
                        return rt.store.attach(kUnit, 2);
                      },
                      [](Model&, Status) {}});
    for (int i = 0; i < 6; ++i) set_int("I" + std::to_string(i), 100 + i);
    declare("ARR(12)", 3);
    for (int i = 1; i <= 12; ++i) set_int("ARR(" + std::to_string(i) + ")", i * 3);
    set_text("S1", "first");
    keep_and_reopen(1);
    for (int i = 0; i < 6; ++i) set_int("I" + std::to_string(i), 1000 + i);
    for (int i = 6; i < 10; ++i) set_int("I" + std::to_string(i), 2000 + i);
    set_int("ARR(5)", -5);
    set_text("S1", "second");
    set_text("S2", "another");
    blocks("A");
    set_int("ARR(12)", 77);
    keep_and_reopen(1);
    set_int("I0", 7);
    set_int("I9", 9);
    blocks("B");
    keep_and_reopen(3);
    set_int("I1", 11);
    set_text("S2", "third");
    keep_and_reopen(1);
  }

  MemoryFileSystem& disk_;
  std::vector<Step> steps_;
};

// A fault for one run.
struct Fault {
  enum Kind { kNone, kReadOnce, kWriteOnce, kTornWrite, kDiskFull, kSyncOnce } kind = kNone;
  int n = 0;  // calls that pass before it strikes
};

std::string describe(const Fault& f) {
  static const char* kNames[] = {"none", "read", "write", "torn write", "disk full", "sync"};
  return std::string(kNames[f.kind]) + " at " + std::to_string(f.n);
}

const std::string kJournal = std::string(kFile) + "-journal";

// Whether a sync of the journal succeeded among the events from first on
// before the first call that failed: the detach was then committed.
bool sealed_before_failure(const FaultyFileSystem& fs, std::size_t first) {
  const auto& events = fs.events();
  for (std::size_t i = first; i < events.size(); ++i) {
    if (events[i].result != 0) return false;
    if (events[i].call == FaultyFileSystem::Call::kSync && events[i].path == kJournal) return true;
  }
  return false;
}

// Faults that struck so far: calls of the log that failed.
int failures(const FaultyFileSystem& fs) {
  int n = 0;
  for (const auto& e : fs.events()) n += e.result != 0;
  return n;
}

struct RunCounts {
  int reads = 0, writes = 0, syncs = 0;
};

// Runs the workload once under the fault and checks what the file holds;
// write_back off makes every record go out as soon as another changes.
RunCounts run_once(const Fault& fault, bool write_back) {
  SCOPED_TRACE(describe(fault) + (write_back ? "" : " without write-back"));
  MemoryFileSystem disk;
  FaultyFileSystem fs(disk);
  fs.only_for_store(kFile);
  Model model;
  {
    Runtime rt(fs);
    CacheOptions options;
    options.write_back = write_back;
    rt.set_cache_options(options);
    Workload workload(disk);
    bool armed = false;
    for (const Step& step : workload.steps()) {
      if (!armed && step.what != "attach") {
        // The fault counts from the first call after the file is attached.
        armed = true;
        fs.clear_events();
        switch (fault.kind) {
          case Fault::kNone: break;
          case Fault::kReadOnce: fs.fail_reads(EIO, fault.n, true); break;
          case Fault::kWriteOnce: fs.fail_writes(EIO, fault.n, true); break;
          case Fault::kTornWrite: fs.tear_writes(ENOSPC, 100, fault.n); break;
          case Fault::kDiskFull: fs.fail_writes(ENOSPC, fault.n); break;
          case Fault::kSyncOnce: fs.fail_syncs(EIO, fault.n, true); break;
        }
      }
      const int before = failures(fs);
      const std::size_t first_event = fs.events().size();
      const Status status = step.call(rt);
      // A failed write always shows in the call's status, unless it came
      // after the seal; a failed read may be made good by reading again,
      // and what it did is checked against the model below.
      const bool writing = fault.kind != Fault::kReadOnce && fault.kind != Fault::kNone;
      if (step.judged && writing && failures(fs) > before && !sealed_before_failure(fs, first_event)) {
        EXPECT_NE(status, kOk) << step.what << " reported success although a write failed";
      }
      step.effect(model, status);
    }
    rt.store.detach(kUnit, 3);
  }
  RunCounts counts{fs.reads(), fs.writes(), fs.syncs()};

  // The file on a sound disk.
  if (!model.kept) return counts;
  MemoryHost check;
  check.fs.put(kFile, disk.contents(kFile));
  if (disk.exists(kJournal)) check.fs.put(kJournal, disk.contents(kJournal));
  Runtime& rt = check.runtime;
  EXPECT_EQ(rt.units.open(kUnit, kFile, channels::kStoreRecordLength, 1, 0), kOk);
  const Status attached = rt.store.attach(kUnit, 2);
  EXPECT_EQ(attached, kOk) << "the store kept by a mode-1 detach cannot be attached";
  if (attached != kOk) return counts;
  std::set<std::string> names;
  for (const auto& [name, kept_value] : *model.kept) {
    Status status = kOk;
    const std::string value = is_text(name) ? text_value(rt, name, status) : int_value(rt, name, status);
    EXPECT_EQ(status, kOk) << name << " of the kept store cannot be read";
    EXPECT_EQ(value, kept_value) << name << " holds a value of another session";
    names.insert(name.substr(0, name.find('(')));
  }
  // No variable of a session whose detach did not return 0 (a block's
  // variables, O, N and T, are kept while a failed leaving keeps it open).
  std::set<std::string> found;
  store::Entry entry;
  for (std::int32_t position = 1; rt.store.entry_at(position, entry) == kOk; ++position) {
    const std::string name(entry.name().trimmed());
    if (name.find_first_of("ONT") != 0) found.insert(name);
  }
  EXPECT_EQ(found, names);
  return counts;
}

// With write-back (the default) and, for the timing of a one-record write
// buffer, without it.
TEST(FailingDiskTest, EveryFaultPointGivesAStatusAndAReadableStore) {
  for (const bool write_back : {true, false}) {
    const RunCounts total = run_once({}, write_back);
    ASSERT_GT(total.reads, 0);
    ASSERT_GT(total.writes, 0);
    int runs = 0;
    for (int n = 0; n <= total.reads; ++n) {
      run_once({Fault::kReadOnce, n}, write_back);
      ++runs;
    }
    for (int n = 0; n <= total.writes; ++n) {
      for (Fault::Kind kind : {Fault::kWriteOnce, Fault::kTornWrite, Fault::kDiskFull}) {
        run_once({kind, n}, write_back);
        ++runs;
      }
    }
    for (int n = 0; n <= total.syncs; ++n) {
      run_once({Fault::kSyncOnce, n}, write_back);
      ++runs;
    }
    RecordProperty(write_back ? "fault_points" : "fault_points_without_write_back", runs);
    std::printf("%s: %d reads, %d writes, %d syncs, %d runs with a fault\n", write_back ? "write-back" : "one record",
                total.reads, total.writes, total.syncs, runs);
  }
}

// The real thing: a process whose file size limit is hit while its store
// grows, with SIGXFSZ ignored so that the write fails with EFBIG. The
// store's mode-1 detach reports the failure, and the one made before it is
// intact.
TEST(FailingDiskTest, AFileSizeLimitInAChildProcess) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file size limit (setrlimit) nor fork; "
                  "EveryFaultPointGivesAStatusAndAReadableStore covers the failing writes";
#else
  channels::testing::ScratchDir dir;
  const std::string path = dir.file("limited.qvs");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-safe work would be strictly right here; the child runs
    // the library in a fresh state and reports through its exit code.
    std::signal(SIGXFSZ, SIG_IGN);
    Runtime rt;
    int code = 0;
    if (rt.units.open(kUnit, path, channels::kStoreRecordLength, 3, 0) != kOk) ::_exit(10);
    if (rt.store.attach(kUnit, 1) != kOk) ::_exit(11);
    if (variables::set_number(rt.store, kUnit, "KEEP", values::TypedValue::integer(123)) != kOk) ::_exit(12);
    if (rt.store.detach(kUnit, 1) != kOk) ::_exit(13);
    struct rlimit limit = {4096, 4096};  // 16 records
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(14);
    if (rt.units.open(kUnit, path, channels::kStoreRecordLength, 1, 0) != kOk) ::_exit(15);
    if (rt.store.attach(kUnit, 2) != kOk) ::_exit(16);
    // The arrays' records stay in memory until the detach writes them.
    Status failed = kOk;
    for (int i = 0; i < 64 && failed == kOk; ++i) {
      failed = variables::declare_array(rt.store, kUnit, "A" + std::to_string(i) + "(40)", 8);
    }
    if (failed != kOk && failed != kWriteFailed) code = 21;
    if (rt.store.detach(kUnit, 1) != kWriteFailed) code = 20;  // the limit never struck
    ::_exit(code);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus)) << "the child died of signal " << WTERMSIG(wstatus);
  ASSERT_EQ(WEXITSTATUS(wstatus), 0);

  Runtime rt;
  ASSERT_EQ(rt.units.open(kUnit, path, channels::kStoreRecordLength, 1, 0), kOk);
  ASSERT_EQ(rt.store.attach(kUnit, 2), kOk);
  std::int32_t value = 0, type = 0;
  EXPECT_EQ(variables::read_as_integer(rt.store, kUnit, "KEEP", value, type), kOk);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(rt.store.detach(kUnit, 3), kOk);
#endif
}

}  // namespace
}  // namespace qv::reliability
