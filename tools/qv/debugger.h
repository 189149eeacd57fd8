// The session of qv debug: a compiled program run one record per call of
// qva2pk (the record limit at 1), stopped at statements, breakpoints and
// failing records, its variables looked at and changed between records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program_files.h"
#include "program_listing.h"
#include "qv.hpp"
#include "run_support.h"
#include "scratch.h"

namespace qvtool {

struct DebugOptions {
  std::string source;
  std::string store;  // the store the runs start from; empty: an empty store
  std::vector<Assignment> sets;
  bool exec = false;
  bool commands_on_input = false;  // the session's commands come from standard input
};

class Debugger {
 public:
  // The program compiled (with the line of each record) into the file at
  // program_path and read back. What the session shows goes to standard
  // output, its errors to standard error.
  Debugger(const DebugOptions& options, const CompileOutcome& compiled, std::vector<ProgramRecord> program,
           const std::string& program_path);
  ~Debugger();

  // Carries out one command line; false once the session should end
  // (quit). Words are separated by blanks; an empty line does nothing.
  bool command(const std::string& line);

  // Whether the last run stopped at a failing record.
  bool failed() const { return state_ == State::failed; }

 private:
  enum class State { stopped, ended, failed };

  // A fresh run from the first record on a fresh copy of the store.
  void start();
  // Executes the next record; false when the run is over (ended or failed).
  bool execute_one();
  // How far a resumption goes.
  enum class Until { statement, same_level, breakpoint };
  void resume(Until until);

  void show_position(const std::string& why) const;
  void show_where() const;
  void list(const std::vector<std::string>& words);
  void breakpoint(const std::vector<std::string>& words);
  void remove_breakpoints(const std::vector<std::string>& words);
  void print(const std::vector<std::string>& words);
  void set(const std::vector<std::string>& words, const std::string& line);
  void vars();
  // The store as it stands now, read from its file (see store_image_now);
  // on a failure the run is over.
  std::optional<StoreImage> store_image();

  bool running() const { return state_ == State::stopped; }
  std::int32_t next_record() const;
  int line_of(std::int32_t record) const { return line_of_record(compiled_, record); }
  // The first line from line on where a statement begins; 0 when none.
  int statement_line_from(int line) const;
  std::string source_line(int line) const;

  const DebugOptions& options_;
  const CompileOutcome& compiled_;
  std::vector<ProgramRecord> program_;
  std::string program_path_;
  std::vector<std::string> source_lines_;
  std::vector<int> depth_;  // the nesting of each record's statement: blocks, IF and WHILE bodies
  ScratchDir scratch_;
  std::string store_path_;

  std::unique_ptr<qv::ProgramFile> program_file_;
  std::unique_ptr<qv::Store> store_;
  std::unique_ptr<qv::Run> run_;
  State state_ = State::stopped;
  int last_line_ = 0;        // the line of the record executed last; 0 before the first
  int block_level_ = 0;      // the store's block level
  std::int64_t executed_ = 0;  // records executed in this run

  struct Breakpoint {
    int number;
    int line;
  };
  std::vector<Breakpoint> breakpoints_;
  int next_breakpoint_ = 1;
};

}  // namespace qvtool
