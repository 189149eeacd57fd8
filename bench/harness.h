// What every workload of the benchmark shares: the sizes of one run, the
// timer taking the fastest of several repetitions, the result that every
// peer must agree on, and a scratch directory for the files of a run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The sizes of a run; --tiny shrinks them so that a CI run only checks
// that every workload still works and agrees.
struct Sizes {
  std::int32_t loop_passes = 1000000;             // W1
  std::int32_t round_trips = 100000;              // W2
  std::vector<std::int32_t> name_counts{1000, 10000, 100000};  // W3
  std::int32_t program_lines = 20000;             // W4 (about)
  std::int32_t persisted = 10000;                 // W5
  int repetitions = 5;
  bool with_peers = true;  // false: qv alone (--qv-only, for system-call counts and profiles)

  static Sizes tiny() {
    Sizes s;
    s.loop_passes = 1000;
    s.round_trips = 100;
    s.name_counts = {10, 100, 1000};
    s.program_lines = 200;
    s.persisted = 100;
    s.repetitions = 1;
    return s;
  }
};

// One measured repetition: the seconds its timed part took.
using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The fastest of `repetitions` runs of one repetition (which sets up,
// times its own part and tears down).
inline double fastest(int repetitions, const std::function<double()>& repetition) {
  double best = 0;
  for (int r = 0; r < repetitions; ++r) {
    const double t = repetition();
    if (r == 0 || t < best) best = t;
  }
  return best;
}

// The outcome of one workload for one peer: its time and the result it
// computed, in a text that all peers write alike.
struct Outcome {
  double seconds = 0;
  std::string result;
  std::string failure;  // empty unless the peer could not run the workload
};

// The directory the run's files go to; created by main.
const std::string& scratch_directory();
std::string scratch_path(const std::string& file);

// Writes text into a file of the scratch directory; returns its path.
std::string write_scratch_file(const std::string& file, const std::string& text);

// The names of W3 and W5: V0, V1, ... (at most 12 characters in qv).
std::vector<std::string> variable_names(std::int32_t count);

// The expected sums, so that the result texts stay short.
std::string loop_result(std::int64_t i, double s);
std::string sum_result(std::int64_t count, std::int64_t sum);

}  // namespace bench
