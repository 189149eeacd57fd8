// Every state a crash inside a mode-1 detach can leave on disk, rebuilt
// from the log of a recording file system rather than sampled: for a table
// of workloads (each a store set up, then one session that ends in a
// mode-1 detach), the files after each prefix of the session's changes,
// after each combination of the changes not yet synced at each point
// (every combination of up to 8, else a fixed-seed sample), and with the
// last write torn at each 512-byte boundary. Each state, attached in mode
// 2, must read as exactly the store before the session or exactly the one
// after it, and read the same once more after a detach in mode 3 (what
// the attach finished stays finished).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "support/recording_file_system.h"
#include "variables/assignment.h"
#include "variables/declaration.h"

namespace qv::reliability {
namespace {

using testing::RecordingFileSystem;
using Files = RecordingFileSystem::Files;

constexpr std::int32_t kUnit = 7;
constexpr const char* kStore = "s.qvs";
constexpr const char* kJournal = "s.qvs-journal";
// Combinations of unsynced changes tried at one point when there are too
// many to try all, and torn places tried in one large write beyond its
// first and last 16 boundaries (a quarter of each for the workload that
// writes megabytes).
constexpr int kAllCombinationsUpTo = 8;
constexpr int kSampledCombinations = 24;
constexpr int kSampledTears = 16;
constexpr std::size_t kSector = 512;

Status open_store(Runtime& rt, std::int32_t disposition) {
  return rt.units.open(kUnit, kStore, channels::kStoreRecordLength, disposition, 0);
}

Status set_int(Runtime& rt, const std::string& name, std::int32_t value) {
  return variables::set_number(rt.store, kUnit, name, values::TypedValue::integer(value));
}

Status set_text(Runtime& rt, const std::string& name, const std::string& text) {
  return variables::set_characters(rt.store, kUnit, name, text);
}

// Calls that must succeed while a workload builds its store.
#define MUST(call) ASSERT_EQ((call), kOk) << #call

// What the store on these files reads as: the header's fields and every
// slot of both regions as the store reads them, or "no store" with the
// attach's status.
std::string read_state(const Files& files, Files* after = nullptr) {
  RecordingFileSystem fs;
  for (const auto& [path, bytes] : files) fs.put(path, bytes);
  Runtime rt(fs);
  // No file, an empty one or one without a header: no store in each case.
  if (!fs.exists(kStore) || open_store(rt, 1) != kOk) return "no store";
  const Status attached = rt.store.attach(kUnit, 2);
  if (attached == store::kNoStoreHeader) return "no store";
  if (attached != kOk) return "attach failed: " + std::to_string(attached);
  const store::StoreHeader& h = rt.store.header();
  std::string state = std::to_string(h.block_level) + " " + std::to_string(h.block_base) + " " +
                      std::to_string(h.global_free) + " " + std::to_string(h.block_free) + " " +
                      std::to_string(h.global_last) + " " + std::to_string(h.block_last) + "\n";
  auto slots = [&](std::int32_t first, std::int32_t end) {
    for (std::int32_t s = first; s < end; ++s) {
      store::Slot slot;
      const Status read = rt.store.read_slot(slot, s);
      state += std::to_string(read) + ":";
      state.append(reinterpret_cast<const char*>(slot.data()), slot.size());
    }
  };
  slots(1, h.global_free);
  slots(h.block_base, h.block_free);
  rt.store.detach(kUnit, 3);
  if (after != nullptr) *after = fs.files();
  return state;
}

struct Workload {
  const char* name;
  // Builds the store the session starts from; may leave a journal.
  std::function<void(RecordingFileSystem&)> setup;
  // The session, ending in the mode-1 detach whose status it returns.
  std::function<Status(Runtime&)> session;
  bool spills = false;    // the session spills past the bound of pages
  bool recovers = false;  // its attach finishes a journal, with a sync
};

// A store of scalars over several records, an array and texts.
void some_store(RecordingFileSystem& fs) {
  Runtime rt(fs);
  MUST(open_store(rt, 0));
  MUST(rt.store.attach(kUnit, 1));
  for (int i = 0; i < 40; ++i) MUST(set_int(rt, "V" + std::to_string(i), i));
  MUST(variables::declare_array(rt.store, kUnit, "ARR(100)", 3));
  for (int i = 1; i <= 100; i += 7) MUST(set_int(rt, "ARR(" + std::to_string(i) + ")", i));
  MUST(set_text(rt, "T1", "old text"));
  MUST(rt.store.detach(kUnit, 1));
}

// A transfer between the first and the last variables, new ones, an
// element changed: records 1, 2 and the last change.
Status transfer(Runtime& rt) {
  if (Status s = open_store(rt, 1); s != kOk) return s;
  if (Status s = rt.store.attach(kUnit, 2); s != kOk) return s;
  if (Status s = set_int(rt, "V0", -10); s != kOk) return s;
  if (Status s = set_int(rt, "V39", 49); s != kOk) return s;
  if (Status s = set_int(rt, "ARR(50)", 5000); s != kOk) return s;
  if (Status s = set_text(rt, "T1", "new text"); s != kOk) return s;
  if (Status s = set_int(rt, "NEW1", 1); s != kOk) return s;
  return rt.store.detach(kUnit, 1);
}

// The store of some_store with the transfer's journal sealed and synced
// and only its first write in place done: a crash in the middle of its
// commit.
void half_applied(RecordingFileSystem& fs) {
  some_store(fs);
  fs.start_log();
  Runtime rt(fs);
  ASSERT_EQ(transfer(rt), kOk);
  std::vector<std::size_t> chosen;
  bool synced = false;
  for (std::size_t i = 0; i < fs.log().size(); ++i) {
    const auto& c = fs.log()[i];
    chosen.push_back(i);
    if (c.op == RecordingFileSystem::Op::kSyncFolder) synced = true;
    if (synced && c.op == RecordingFileSystem::Op::kWrite && c.path == kStore) break;
  }
  ASSERT_TRUE(synced);
  const Files crashed = fs.rebuild(chosen);
  ASSERT_TRUE(crashed.count(kJournal));
  for (const auto& path : {kStore, kJournal}) fs.put(path, crashed.at(path));
}

const Workload kWorkloads[] = {
    {"new variables in a new store", [](RecordingFileSystem&) {},
     [](Runtime& rt) {
       if (Status s = open_store(rt, 0); s != kOk) return s;
       if (Status s = rt.store.attach(kUnit, 1); s != kOk) return s;
       for (int i = 0; i < 30; ++i) {
         if (Status s = set_int(rt, "N" + std::to_string(i), i); s != kOk) return s;
       }
       return rt.store.detach(kUnit, 1);
     }},
    {"changed values in several records", some_store, transfer},
    {"arrays", some_store,
     [](Runtime& rt) {
       if (Status s = open_store(rt, 1); s != kOk) return s;
       if (Status s = rt.store.attach(kUnit, 2); s != kOk) return s;
       if (Status s = variables::declare_array(rt.store, kUnit, "C(20)", 8); s != kOk) return s;
       for (int i = 1; i <= 20; i += 3) {
         if (Status s = set_text(rt, "C(" + std::to_string(i) + ")", "element"); s != kOk) return s;
       }
       for (int i = 1; i <= 100; i += 9) {
         if (Status s = set_int(rt, "ARR(" + std::to_string(i) + ")", -i); s != kOk) return s;
       }
       return rt.store.detach(kUnit, 1);
     }},
    {"blocks", some_store,
     [](Runtime& rt) {
       if (Status s = open_store(rt, 1); s != kOk) return s;
       if (Status s = rt.store.attach(kUnit, 2); s != kOk) return s;
       if (Status s = rt.store.enter_block(); s != kOk) return s;
       for (int i = 0; i < 10; ++i) {
         if (Status s = set_int(rt, "B" + std::to_string(i), i); s != kOk) return s;
       }
       if (Status s = set_int(rt, "V5", 55); s != kOk) return s;
       if (Status s = rt.store.leave_block(); s != kOk) return s;
       if (Status s = rt.store.enter_block(); s != kOk) return s;  // kept open
       if (Status s = set_int(rt, "KEPT", 1); s != kOk) return s;
       return rt.store.detach(kUnit, 1);
     }},
    {"the spill of more than 8 MiB", some_store,
     [](Runtime& rt) {
       if (Status s = open_store(rt, 1); s != kOk) return s;
       if (Status s = rt.store.attach(kUnit, 2); s != kOk) return s;
       if (Status s = set_int(rt, "V1", 111); s != kOk) return s;
       if (Status s = rt.store.enter_block(); s != kOk) return s;
       for (int i = 0; i < 10; ++i) {
         const std::string name = "BIG" + std::to_string(i);
         if (Status s = variables::declare_array(rt.store, kUnit, name + "(8000)", 8); s != kOk) return s;
         if (Status s = set_text(rt, name + "(8000)", "last"); s != kOk) return s;
       }
       if (Status s = rt.store.leave_block(); s != kOk) return s;
       if (Status s = set_int(rt, "V2", 222); s != kOk) return s;
       return rt.store.detach(kUnit, 1);
     },
     true},
    {"a journal left by an earlier crash", half_applied,
     [](Runtime& rt) {
       if (Status s = open_store(rt, 1); s != kOk) return s;
       if (Status s = rt.store.attach(kUnit, 2); s != kOk) return s;
       if (Status s = set_int(rt, "V3", 333); s != kOk) return s;
       return rt.store.detach(kUnit, 1);
     },
     false, true},
    {"a new store over an old one", some_store,
     [](Runtime& rt) {
       if (Status s = open_store(rt, 1); s != kOk) return s;
       if (Status s = rt.store.attach(kUnit, 1); s != kOk) return s;
       if (Status s = set_int(rt, "ONLY", 1); s != kOk) return s;
       return rt.store.detach(kUnit, 1);
     }},
};

// The changes of the log, as crash states: lists of changes applied and
// how much of the last one.
struct CrashState {
  std::vector<std::size_t> chosen;
  std::size_t keep_last = SIZE_MAX;
};

bool changes_files(RecordingFileSystem::Op op) {
  return op != RecordingFileSystem::Op::kSync && op != RecordingFileSystem::Op::kSyncFolder;
}

std::vector<CrashState> crash_states(const RecordingFileSystem& fs, std::mt19937& random, bool large) {
  const auto& log = fs.log();
  std::vector<CrashState> states;
  std::vector<std::size_t> prefix;
  states.push_back({});
  for (std::size_t k = 1; k <= log.size(); ++k) {
    prefix.push_back(k - 1);
    states.push_back({prefix});
    // What was not yet on disk after the first k changes, in any
    // combination, over what was.
    std::vector<std::size_t> on_disk, pending;
    for (std::size_t i = 0; i < k; ++i) {
      if (!changes_files(log[i].op)) continue;
      (fs.durable(i, k) ? on_disk : pending).push_back(i);
    }
    if (!pending.empty()) {
      const bool all = pending.size() <= kAllCombinationsUpTo;
      const std::size_t tries = all ? (std::size_t{1} << pending.size()) : kSampledCombinations / (large ? 4 : 1);
      for (std::size_t t = 0; t < tries; ++t) {
        CrashState state{on_disk};
        for (std::size_t p = 0; p < pending.size(); ++p) {
          const bool in = all ? (t >> p & 1) != 0 : (random() & 1) != 0;
          if (in) state.chosen.push_back(pending[p]);
        }
        std::sort(state.chosen.begin(), state.chosen.end());
        states.push_back(std::move(state));
      }
    }
    // The last change a write cut at each sector boundary inside it.
    const auto& last = log[k - 1];
    if (last.op != RecordingFileSystem::Op::kWrite) continue;
    std::vector<std::size_t> cuts;
    for (std::uint64_t b = (last.offset / kSector + 1) * kSector; b < last.offset + last.data.size(); b += kSector) {
      cuts.push_back(static_cast<std::size_t>(b - last.offset));
    }
    const std::size_t ends = large ? 4 : 16;
    const int sampled = large ? kSampledTears / 4 : kSampledTears;
    if (cuts.size() > 2 * ends + sampled) {
      std::vector<std::size_t> kept(cuts.begin(), cuts.begin() + ends);
      kept.insert(kept.end(), cuts.end() - ends, cuts.end());
      for (int t = 0; t < sampled; ++t) kept.push_back(cuts[random() % cuts.size()]);
      cuts = kept;
    }
    for (const std::size_t keep : cuts) states.push_back({prefix, keep});
  }
  return states;
}

TEST(CrashStates, EveryStateACrashCanLeaveIsTheOldStoreOrTheNew) {
  std::mt19937 random(20270105);
  int total = 0;
  for (const Workload& w : kWorkloads) {
    SCOPED_TRACE(w.name);
    RecordingFileSystem fs;
    w.setup(fs);
    if (::testing::Test::HasFatalFailure()) return;
    fs.start_log();
    {
      Runtime rt(fs);
      ASSERT_EQ(w.session(rt), kOk);
    }
    const std::string old_state = read_state(fs.base());
    const std::string new_state = read_state(fs.files());
    ASSERT_NE(old_state, new_state);
    ASSERT_EQ(new_state.rfind("no store", 0), std::string::npos) << new_state;
    ASSERT_FALSE(fs.exists(kJournal)) << "a completed detach leaves no journal";

    int file_syncs = 0, folder_syncs = 0;
    for (const auto& c : fs.log()) {
      file_syncs += c.op == RecordingFileSystem::Op::kSync;
      folder_syncs += c.op == RecordingFileSystem::Op::kSyncFolder;
    }
    // The syncs of the commit itself; a spill that wrote in place adds one,
    // and so does an attach that finishes a journal.
    EXPECT_LE(file_syncs, 2 + w.spills + w.recovers);

    const std::vector<CrashState> states = crash_states(fs, random, w.spills);
    int failed = 0;
    for (const CrashState& state : states) {
      Files recovered;
      const std::string seen = read_state(fs.rebuild(state.chosen, state.keep_last), &recovered);
      const bool sound = seen == old_state || seen == new_state;
      if (sound && read_state(recovered) == seen) continue;
      if (++failed > 3) continue;
      std::string changes;
      for (const std::size_t i : state.chosen) changes += " " + std::to_string(i);
      ADD_FAILURE() << (sound ? "reads otherwise a second time" : "a mix of two states") << " after changes"
                    << changes << (state.keep_last != SIZE_MAX ? " (last cut at " + std::to_string(state.keep_last) + ")" : "")
                    << ": " << seen.substr(0, 80);
    }
    EXPECT_EQ(failed, 0);
    total += static_cast<int>(states.size());
    std::printf("%-36s %3zu changes, %d file syncs, %d folder syncs, %5zu crash states\n", w.name, fs.log().size(),
                file_syncs, folder_syncs, states.size());
  }
  RecordProperty("crash_states", total);
  std::printf("%d crash states\n", total);
}

}  // namespace
}  // namespace qv::reliability
