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
  // (quit). Words are separated by blanks; an empty line does nothing, or
  // with repeat_on_enter repeats the last step, next, continue, finish,
  // until or list (which goes on where it ended).
  bool command(const std::string& line);
  void repeat_on_enter(bool on) { repeat_on_enter_ = on; }

  // Whether the last run stopped at a failing record.
  bool failed() const { return state_ == State::failed; }

 private:
  enum class State { stopped, ended, failed };

  // A fresh run from the first record on a fresh copy of the store.
  void start();
  // Executes the next record; false when the run is over (ended or failed).
  bool execute_one();
  // How far a resumption goes.
  // statement: step; same_level: next; breakpoint: continue; outer:
  // finish (out of the current body or block); past_line: until (a line
  // past the current one at this level or out of it).
  enum class Until { statement, same_level, breakpoint, outer, past_line };
  void resume(Until until);
  // Whether a watched variable changed with the record executed last (it
  // is then shown, and its value taken as the new one to compare with).
  bool watch_triggered();
  // The breakpoint at the line the run stops before, if any; a temporary
  // one is deleted as it is hit.
  bool at_breakpoint(int line);
  // The display expressions, shown at each stop.
  void show_displays();
  void backtrace() const;
  void info(const std::vector<std::string>& words);
  void display(const std::vector<std::string>& words);
  void undisplay(const std::vector<std::string>& words);
  void watch(const std::vector<std::string>& words);
  void until(const std::vector<std::string>& words);
  void temporary_breakpoint(const std::vector<std::string>& words);
  void locals();
  void list_breakpoints() const;
  // The names of the store's variables, for hints; empty when it cannot be read.
  std::vector<std::string> variable_names();
  // Sets a breakpoint at the first statement from the line of words[1];
  // false (with a message) when there is none.
  bool add_breakpoint(const std::vector<std::string>& words, bool temporary);

  void show_position(const std::string& why) const;
  void show_where() const;
  void list(const std::vector<std::string>& words);
  void breakpoint(const std::vector<std::string>& words);
  void remove_breakpoints(const std::vector<std::string>& words);
  void print(const std::vector<std::string>& words);
  void set(const std::vector<std::string>& words, const std::string& line);
  void vars();
  // The store as it stands now, read through the library (store_image_now);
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
    bool temporary = false;  // tbreak, until LINE: deleted when hit
  };
  std::vector<Breakpoint> breakpoints_;
  int next_breakpoint_ = 1;

  struct Display {
    int number;
    std::string reference;
  };
  std::vector<Display> displays_;
  int next_display_ = 1;

  struct Watch {
    int number;
    std::string reference;
    std::optional<std::string> value;  // nothing while there is no such variable
  };
  std::vector<Watch> watches_;

  bool repeat_on_enter_ = false;
  std::string last_command_;  // the last command Enter repeats
  int list_next_ = 0;         // the line a repeated list goes on from; 0: none
};

}  // namespace qvtool
