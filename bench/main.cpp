// The benchmark: runs the seven workloads for qv and its peers in this one
// process, checks that every peer computed what qv computed, and prints one
// table with the ratio qv/peer and the targets.
//
//   qv_bench [--tiny] [--repetitions N] [--names N,N,...] [--only W1,W2,...]
//            [--qv-only] [--dir DIRECTORY] [--strict]
//
// --names sets the counts of W3, --only picks workloads, --qv-only leaves
// the peers out (for profiles and system-call counts).
// --tiny runs small sizes once (for CI: it checks that everything works and
// agrees; the times mean nothing). --strict fails when a target is missed.
// The exit status is 1 when a peer failed or disagreed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "peers.h"

namespace bench {
namespace {

std::string g_scratch;

// One line of the table.
struct Row {
  std::string workload;
  std::string peer;
  Outcome outcome;
  double units = 0;         // calls or lines the time covers (0: show the time alone)
  const char* unit = "";   // "call" (ns per call) or "line" (lines per second)
  double qv_seconds = -1;  // qv's time on the same workload; -1 on qv's own row
  bool agrees = true;
};

std::vector<Row> g_rows;
bool g_with_peers = true;

// Adds qv's row and its peers' rows, checking each result against qv's.
// A group compared with qv itself (W6) shows its rows also without peers.
// A reference is a run of another qv workload whose time alone is compared
// (W7 against W1): its result is its own.
void add_group(const std::string& workload, const Outcome& qv, const std::vector<std::pair<std::string, Outcome>>& peers,
               double units = 0, const char* unit = "", bool own_rows = false,
               const std::vector<std::pair<std::string, Outcome>>& references = {}) {
  g_rows.push_back({workload, "qv", qv, units, unit, -1, qv.failure.empty()});
  for (const auto& [name, o] : references) {
    g_rows.push_back({workload, name, o, units, unit, qv.seconds, o.failure.empty()});
  }
  if (!g_with_peers && !own_rows) return;
  for (const auto& [name, o] : peers) {
    g_rows.push_back({workload, name, o, units, unit, qv.seconds, o.failure.empty() && o.result == qv.result});
  }
}

std::string time_text(double s) {
  char b[32];
  if (s >= 1) {
    std::snprintf(b, sizeof b, "%.2f s", s);
  } else if (s >= 1e-3) {
    std::snprintf(b, sizeof b, "%.2f ms", s * 1e3);
  } else {
    std::snprintf(b, sizeof b, "%.1f us", s * 1e6);
  }
  return b;
}

std::string unit_text(const Row& r) {
  char b[48] = "";
  if (r.units <= 0 || r.outcome.seconds <= 0) return b;
  if (std::strcmp(r.unit, "call") == 0) {
    std::snprintf(b, sizeof b, "%.0f ns/call", r.outcome.seconds / r.units * 1e9);
  } else if (std::strcmp(r.unit, "line") == 0) {
    std::snprintf(b, sizeof b, "%.2f M lines/s", r.units / r.outcome.seconds / 1e6);
  }
  return b;
}

double ratio(const Row& r) { return r.outcome.seconds > 0 ? r.qv_seconds / r.outcome.seconds : 0; }

const Row* find_row(const std::string& workload, const std::string& peer) {
  for (const Row& r : g_rows) {
    if (r.workload == workload && r.peer == peer) return &r;
  }
  return nullptr;
}

void print_table() {
  std::printf("%-22s %-12s %11s %16s %9s  %s\n", "workload", "peer", "time", "per unit", "qv/peer", "check");
  std::string last;
  for (const Row& r : g_rows) {
    if (r.workload != last && !last.empty()) std::printf("\n");
    last = r.workload;
    std::string check = r.agrees ? "ok" : "MISMATCH";
    if (!r.outcome.failure.empty()) check = "FAILED: " + r.outcome.failure;
    else if (!r.agrees) check += " (" + r.outcome.result + ")";
    else if (r.qv_seconds < 0) check += " (" + r.outcome.result + ")";
    char rat[16] = "";
    if (r.qv_seconds >= 0) std::snprintf(rat, sizeof rat, "%.2f", ratio(r));
    std::printf("%-22s %-12s %11s %16s %9s  %s\n", r.workload.c_str(), r.peer.c_str(),
                time_text(r.outcome.seconds).c_str(), unit_text(r).c_str(), rat, check.c_str());
  }
}

// One target: the ratio qv/peer of a row against its bound.
bool g_targets_met = true;
void target(const std::string& workload, const std::string& peer, double bound) {
  const Row* r = find_row(workload, peer);
  if (r == nullptr) return;
  const double q = ratio(*r);
  const bool met = q <= bound;
  if (!met) g_targets_met = false;
  std::printf("  %-4s %-22s qv/%-10s %5.2f <= %.2f\n", met ? "met" : "MISS", workload.c_str(), peer.c_str(), q, bound);
}

void flat_target(const std::string& what, double small_ns, double large_ns) {
  const double q = small_ns > 0 ? large_ns / small_ns : 0;
  const bool met = q <= 1.5;
  if (!met) g_targets_met = false;
  std::printf("  %-4s %-22s largest/smallest N %5.2f <= 1.5\n", met ? "met" : "MISS", what.c_str(), q);
}

}  // namespace

const std::string& scratch_directory() { return g_scratch; }
std::string scratch_path(const std::string& file) { return g_scratch + "/" + file; }

std::string write_scratch_file(const std::string& file, const std::string& text) {
  const std::string path = scratch_path(file);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

std::vector<std::string> variable_names(std::int32_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::int32_t i = 0; i < count; ++i) names.push_back("V" + std::to_string(i));
  return names;
}

std::string loop_result(std::int64_t i, double s) {
  char b[64];
  std::snprintf(b, sizeof b, "I=%lld S=%.8e", static_cast<long long>(i), static_cast<double>(static_cast<float>(s)));
  return b;
}

std::string sum_result(std::int64_t count, std::int64_t sum) {
  return std::to_string(count) + " names, sum " + std::to_string(sum);
}

}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  Sizes sizes;
  bool strict = false;
  bool tiny = false;
  std::string only;  // workloads to run, such as "W1,W3"; empty: all
  int repetitions = 0;
  std::string dir;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--tiny") {
      sizes = Sizes::tiny();
      tiny = true;
    } else if (arg == "--qv-only") {
      sizes.with_peers = false;
    } else if (arg == "--strict") {
      strict = true;
    } else if (arg == "--repetitions" && a + 1 < argc) {
      repetitions = std::atoi(argv[++a]);
    } else if (arg == "--names" && a + 1 < argc) {
      sizes.name_counts.clear();
      for (const char* p = argv[++a]; *p != 0;) {
        char* end = nullptr;
        sizes.name_counts.push_back(static_cast<std::int32_t>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p != 0) break;
      }
    } else if (arg == "--only" && a + 1 < argc) {
      only = argv[++a];
    } else if (arg == "--dir" && a + 1 < argc) {
      dir = argv[++a];
    } else {
      std::fprintf(stderr, "usage: qv_bench [--tiny] [--repetitions N] [--names N,...] [--only W1,...] [--qv-only] [--dir DIRECTORY] [--strict]\n");
      return 2;
    }
  }
  if (repetitions > 0) sizes.repetitions = repetitions;
  g_with_peers = sizes.with_peers;
  if (dir.empty()) {
    char templ[] = "/tmp/qv-bench-XXXXXX";
    if (mkdtemp(templ) == nullptr) {
      std::perror("mkdtemp");
      return 2;
    }
    g_scratch = templ;
  } else {
    std::filesystem::create_directories(dir);
    g_scratch = dir;
  }
  tcl_peer::initialise(argv[0]);

  std::printf("qv benchmark: minimum of %d repetitions%s, files in %s\n\n", sizes.repetitions,
              tiny ? " (tiny sizes)" : "", g_scratch.c_str());

  auto wanted = [&](const char* w) { return only.empty() || only.find(w) != std::string::npos; };
  // W1
  if (wanted("W1")) {
  add_group("W1 loop compile", qv_peer::loop_compile(sizes), {});
  add_group("W1 loop run", qv_peer::loop_run(sizes),
            {{"Tcl proc", tcl_peer::loop(sizes, true)},
             {"Tcl global", tcl_peer::loop(sizes, false)},
             {"Lua globals", lua_peer::loop(sizes, false)},
             {"Lua locals", lua_peer::loop(sizes, true)}});
  }
  // W6, beside W1: the same loop whose variables lie in three records.
  if (wanted("W6"))
  add_group("W6 loop in 3 records", qv_peer::records_loop_run(sizes, true),
            {{"qv, 1 record", qv_peer::records_loop_run(sizes, false)}}, 0, "", true);
  // W7, beside W1: the same loop with a block holding a temporary in its
  // body, against W1 itself, the same statements without the block, and
  // Lua's globals with a local in a do block.
  if (wanted("W7"))
  add_group("W7 block in loop", qv_peer::block_loop_run(sizes, true), {{"Lua globals", lua_peer::block_loop(sizes)}}, 0,
            "", false, {{"qv, W1", qv_peer::loop_run(sizes)}, {"qv, no block", qv_peer::block_loop_run(sizes, false)}});
  // W2
  if (wanted("W2"))
  add_group("W2 host round trips", qv_peer::round_trips(sizes),
            {{"Tcl proc", tcl_peer::round_trips(sizes)}, {"Lua", lua_peer::round_trips(sizes)}},
            sizes.round_trips, "call");
  if (wanted("W2")) add_group("W2 own runtime", qv_peer::round_trips_own_runtime(sizes), {}, sizes.round_trips, "call");
  // W3
  std::vector<double> qv_set_ns, qv_get_ns;
  std::string flatness_line;
  if (!wanted("W3")) sizes.name_counts.clear();
  for (std::int32_t n : sizes.name_counts) {
    const SetGet q = qv_peer::names(sizes, n);
    const SetGet t = tcl_peer::names(sizes, n);
    const SetGet l = lua_peer::names(sizes, n);
    const SetGet s = sqlite_peer::names(sizes, n);
    const std::string suffix = " N=" + std::to_string(n);
    add_group("W3 set" + suffix, q.set, {{"Tcl", t.set}, {"Lua", l.set}, {"SQLite", s.set}}, n, "call");
    add_group("W3 get" + suffix, q.get, {{"Tcl", t.get}, {"Lua", l.get}, {"SQLite", s.get}}, n, "call");
  }
  // Flatness compares qv with itself at the smallest and the largest N,
  // which the rows above measured tens of seconds apart. It is measured
  // again with the repetitions of the two interleaved, so that a machine
  // that slows down or speeds up during the run weighs on both alike.
  if (sizes.name_counts.size() > 1) {
    Sizes once = sizes;
    once.repetitions = 1;
    const std::int32_t counts[] = {sizes.name_counts.front(), sizes.name_counts.back()};
    double set_ns[] = {0, 0}, get_ns[] = {0, 0};
    for (int r = 0; r < sizes.repetitions; ++r) {
      for (int k = 0; k < 2; ++k) {
        const SetGet q = qv_peer::names(once, counts[k]);
        const double set = q.set.seconds / counts[k] * 1e9, get = q.get.seconds / counts[k] * 1e9;
        if (r == 0 || set < set_ns[k]) set_ns[k] = set;
        if (r == 0 || get < get_ns[k]) get_ns[k] = get;
      }
    }
    qv_set_ns.assign(set_ns, set_ns + 2);
    qv_get_ns.assign(get_ns, get_ns + 2);
    char line[160];
    std::snprintf(line, sizeof line, "W3 qv, N=%d and N=%d interleaved: set %.0f and %.0f ns, get %.0f and %.0f ns per call\n",
                  counts[0], counts[1], set_ns[0], set_ns[1], get_ns[0], get_ns[1]);
    flatness_line = line;
  }
  // W4
  const GeneratedProgram program = generate_compile_program(sizes.program_lines);
  if (wanted("W4"))
  add_group("W4 compile", qv_peer::compile(sizes, program),
            {{"Lua", lua_peer::compile(sizes, program)}, {"Tcl", tcl_peer::compile(sizes, program)}},
            program.lines, "line");
  // W5
  if (wanted("W5"))
  add_group("W5 persistence", qv_peer::persistence(sizes), {{"SQLite", sqlite_peer::persistence(sizes)}});

  print_table();
  if (!flatness_line.empty()) std::printf("\n%s", flatness_line.c_str());

  std::printf("\ntargets (ratios qv/peer from this run):\n");
  target("W1 loop run", "Lua globals", 1.0);
  target("W1 loop run", "Lua locals", 1.0);
  target("W1 loop run", "Tcl proc", 0.5);
  target("W1 loop run", "Tcl global", 0.5);
  target("W6 loop in 3 records", "qv, 1 record", 1.2);
  target("W7 block in loop", "qv, W1", 1.5);
  target("W7 block in loop", "Lua globals", 1.0);
  target("W2 host round trips", "Lua", 0.8);
  for (std::int32_t n : sizes.name_counts) {
    target("W3 set N=" + std::to_string(n), "Lua", 0.6);
    target("W3 get N=" + std::to_string(n), "Lua", 1.0);
  }
  if (!qv_set_ns.empty()) {
    flat_target("W3 set", qv_set_ns.front(), qv_set_ns.back());
    flat_target("W3 get", qv_get_ns.front(), qv_get_ns.back());
  }
  target("W4 compile", "Lua", 1.0);
  target("W5 persistence", "SQLite", 0.15);

  bool all_agree = true;
  for (const Row& r : g_rows) all_agree = all_agree && r.agrees && r.outcome.failure.empty();
  std::printf("\nresults %s; targets %s\n", all_agree ? "all agree" : "DISAGREE OR FAILED",
              g_targets_met ? "all met" : "not all met");
  if (dir.empty()) std::filesystem::remove_all(g_scratch);
  if (!all_agree) return 1;
  return strict && !g_targets_met ? 1 : 0;
}
