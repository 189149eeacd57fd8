/*
 * Runs a compiled program one record at a time and lets its variables be looked at and changed in
 * between. start builds the store and the run; command splits a typed line and passes it on, and
 * the moving commands go through resume, which calls execute_one until something ends the move.
 * They share state_, last_line_, block_level_ and executed_, and the next record is asked for only
 * while state_ is stopped. Printing variables works on an image of the store, and a failure to get
 * one ends the run.
 */
#include "debugger.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "diagnostics.h"
#include "live_values.h"
#include "run_errors.h"
#include "signals.h"
#include "store_reading.h"
#include "store_transaction.h"
#include "suggestions.h"

namespace qvtool {

namespace {

// Lines of the source shown around the current one by list.
constexpr int kListBefore = 5;
constexpr int kListAfter = 4;

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The whole text has to be one number. "12x", "+5", an empty text and a value too large for int
// give nothing, while "-3" is accepted, so callers check the range themselves.
std::optional<int> number_of(const std::string& text) {
  int n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The nesting of each record's statement, from the program's structure:
// a BEGIN block's records lie one deeper than its BEGIN and END, an IF's
// body (up to its jump's target) and a WHILE's (up to its jump back) one
// deeper than the condition.
std::vector<int> nesting(const std::vector<ProgramRecord>& program) {
  // Record r has its depth at index r - 1. For an IF at record 1 whose jump at record 2 has target
  // 5, records 1 and 2 get depth 0, 3 and 4 get 1, and 5 is back at 0.
  std::vector<int> depth(program.size(), 0);
  std::vector<std::int64_t> open;  // the first record after each open body; -1 for a BEGIN block
  for (std::size_t i = 0; i < program.size(); ++i) {
    // Several bodies can end at the same record, hence the loop below. A -1 on top stops it,
    // because a block is closed by its END record and not by a record number.
    const std::int64_t record = static_cast<std::int64_t>(i) + 1;
    while (!open.empty() && open.back() >= 0 && record >= open.back()) open.pop_back();
    const qv_int kind = program[i].kind;
    // The END closes its block before its own depth is taken and a BEGIN opens one after, so both
    // carry the depth of the code around them.
    if (kind == QV_RECORD_BLOCK_END && !open.empty() && open.back() < 0) open.pop_back();
    depth[i] = static_cast<int>(open.size());
    if (kind == QV_RECORD_BLOCK_START) open.push_back(-1);
    if ((kind == QV_RECORD_IF || kind == QV_RECORD_WHILE) && i + 1 < program.size() &&
        program[i + 1].kind == QV_RECORD_JUMP) {
      // The jump shares the condition's depth and is skipped in the outer loop. An IF's body lasts
      // up to the target, a WHILE's one record less: with target 5, the jump back at record 4
      // already has the condition's depth.
      const std::int64_t target = program[i + 1].number;
      depth[i + 1] = depth[i];
      ++i;
      open.push_back(kind == QV_RECORD_IF ? target : target - 1);
    }
  }
  return depth;
}

}  // namespace

// options and compiled are kept as references and must outlive the debugger. start comes last,
// because it needs the store path and the program file.
Debugger::Debugger(const DebugOptions& options, const CompileOutcome& compiled, std::vector<ProgramRecord> program,
                   const std::string& program_path)
    : options_(options), compiled_(compiled), program_(std::move(program)), program_path_(program_path) {
  std::ifstream source(options_.source, std::ios::binary);
  for (std::string line; std::getline(source, line);) {
    // Binary mode keeps a carriage return in front of the line feed, which would otherwise be
    // printed with the line. A source that cannot be opened leaves no lines, and source_line then
    // returns empty texts.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    source_lines_.push_back(line);
  }
  depth_ = nesting(program_);
  store_path_ = scratch_.file("store.qvs");
  program_file_ = std::make_unique<qv::ProgramFile>(kProgramUnit, program_path_, qv::Open::existing, true);
  // One record per call of qva2pk: the session sees every record executed.
  qv::set_record_limit(1);
  start();
}

Debugger::~Debugger() {
  // The run goes first because it was built on the store. store_ can be null here when a restart
  // threw after letting the old store go.
  run_.reset();
  if (store_) store_->on_detach(qv::Store::Detach::remove);
}

// Serves the first run and each restart. Breakpoints, displays and watches are kept, while the
// store, the run and the counters are made anew.
void Debugger::start() {
  run_.reset();
  if (store_) {
    store_->on_detach(qv::Store::Detach::remove);
    store_.reset();
  }
  // Given an error code, exists does not throw; a store that cannot be looked up counts as absent,
  // and the run begins with a new one.
  std::error_code ec;
  const bool existing = !options_.store.empty() && std::filesystem::exists(options_.store, ec);
  block_level_ = 0;
  if (existing) {
    // The run works on a copy, so each start finds the named store's contents again. The block
    // level is read before the copy is attached and stays 0 if the file gives no image.
    copy_store(options_.store, store_path_, kStoreUnit);
    StoreReadResult read = read_store_file(store_path_);
    if (read.image) block_level_ = read.image->block_level;
  }
  store_ = std::make_unique<qv::Store>(kStoreUnit, store_path_,
                                       existing ? qv::Store::Attach::existing : qv::Store::Attach::new_store);
  for (const Assignment& set : options_.sets) {
    try {
      set_host_value(*store_, set.name, set.value);
    } catch (const qv::Error& e) {
      std::cerr << "qv: error: --set " << set.name << ": " << e.message() << " (status " << e.status() << ")\n";
    }
  }
  run_ = std::make_unique<qv::Run>(*program_file_, *store_);
  // Taken after the --set values are in place, so that a restart does not itself count as a change
  // of a watched variable.
  for (Watch& w : watches_) w.value = live_value(*store_, w.reference);
  state_ = State::stopped;
  last_line_ = 0;
  executed_ = 0;
}

std::int32_t Debugger::next_record() const { return record_after(run_->record()); }

int Debugger::statement_line_from(int line) const {
  int best = 0;
  for (qv_int l : compiled_.record_lines)
    if (l >= line && (best == 0 || l < best)) best = l;
  return best;
}

std::string Debugger::source_line(int line) const {
  if (line < 1 || static_cast<std::size_t>(line) > source_lines_.size()) return {};
  return source_lines_[static_cast<std::size_t>(line) - 1];
}

bool Debugger::execute_one() {
  // Noted before the step, because next_record gives the following record once this one has run.
  const std::int32_t record = next_record();
  std::string command;
  qv::Run::Stop stop;
  try {
    stop = run_->step(command);
  } catch (const qv::RunError& e) {
    state_ = State::failed;
    Diagnostic d;
    d.file = options_.source;
    d.line = line_of(e.record());
    RunFault fault;
    // This plain message remains when the record number lies outside the program. Otherwise the
    // whole fault is replaced, and its name serves the hint and the column below.
    fault.text = e.message();
    if (e.record() >= 1 && static_cast<std::size_t>(e.record()) <= program_.size())
      fault = describe_run_fault(program_file_->unit(), static_cast<qv_int>(e.record()), e.status(), store_->unit());
    std::optional<StoreImage> names;
    // The image is wanted just for the hint about names, so the store is read only for status 1
    // with a name known.
    if (e.status() == 1 && !fault.name.empty()) names = store_image();
    d.text = "record " + std::to_string(e.record()) + ": " + fault.text +
             missing_variable_hint(e.status(), fault.name, names ? &*names : nullptr) + " (status " +
             std::to_string(e.status()) + ")";
    d.column = column_of_name(source_line(d.line), fault.name);
    // A failure of an operator or operand, where the library places it, as
    // qv run shows it.
    if (d.column == 0) {
      const FailurePlace place = run_failure_place(options_.source, scratch_.file("place.qvi"), e.record(), e.status());
      // The place may lie on another line than the record's, so line and columns are taken over
      // together, and the source text is fetched only afterwards.
      if (place.first_column > 0) {
        d.line = place.line;
        d.column = place.first_column;
        d.last_column = place.last_column;
      }
    }
    const std::string text = source_line(d.line);
    // Flushed first so that output still buffered appears ahead of the diagnostic on standard
    // error.
    std::cout.flush();
    print_diagnostic(std::cerr, d, text);
    last_line_ = d.line;
    return false;
  }
  ++executed_;
  last_line_ = line_of(record);
  if (record >= 1 && static_cast<std::size_t>(record) <= program_.size()) {
    // Counting here lets where show the block level without an image, for which the store would
    // have to be detached.
    const qv_int kind = program_[static_cast<std::size_t>(record) - 1].kind;
    if (kind == QV_RECORD_BLOCK_START) ++block_level_;
    if (kind == QV_RECORD_BLOCK_END) --block_level_;
  }
  if (stop == qv::Run::Stop::end) {
    state_ = State::ended;
    std::cout << "the program ended after " << executed_ << " records\n";
    return false;
  }
  if (stop == qv::Run::Stop::command) {
    if (!options_.exec) {
      std::cout << command << "\n";
    } else {
      // A command must not read the session's own commands.
      const qv_int rc = run_shell(command, !options_.commands_on_input);
      // A failure to store the exit status is reported but does not end the run.
      try {
        store_->set(kExitStatusVariable, rc);
      } catch (const qv::Error& e) {
        std::cerr << "qv: error: cannot set " << kExitStatusVariable << ": " << e.message() << " (status "
                  << e.status() << ")\n";
      }
    }
  }
  return true;
}

// Records are executed until the next one begins a statement that ends the
// resumption; a record on the same line as the one before it belongs to the
// same statement (a condition and its jump).
void Debugger::resume(Until until) {
  if (!running()) {
    std::cerr << "the program is not running; 'run' starts it again\n";
    return;
  }
  // Line and depth are taken before the first step, as same_level, outer and past_line compare
  // with the place where the move began.
  const std::int32_t first = next_record();
  const int start_depth =
      first >= 1 && static_cast<std::size_t>(first) <= depth_.size() ? depth_[static_cast<std::size_t>(first) - 1] : 0;
  take_interrupt();  // a Ctrl-C typed before this resumption
  const int start_line = line_of(first);
  list_next_ = 0;
  for (;;) {
    if (!execute_one()) return;
    const std::int32_t next = next_record();
    const int line = line_of(next);
    // Interrupts and watches are looked at before the test for the same line, so they can stop the
    // run between two records of one statement.
    if (take_interrupt()) {
      show_position("interrupted, ");
      show_displays();
      return;
    }
    if (watch_triggered()) {
      show_position("");
      show_displays();
      return;
    }
    // A loop whose records all lie on one line therefore passes as a single statement.
    if (line == last_line_) continue;
    const int depth =
        next >= 1 && static_cast<std::size_t>(next) <= depth_.size() ? depth_[static_cast<std::size_t>(next) - 1] : 0;
    bool stop = false;
    switch (until) {
      case Until::statement: stop = true; break;
      case Until::same_level: stop = depth <= start_depth; break;
      case Until::breakpoint: break;
      case Until::outer: stop = depth < start_depth; break;
      case Until::past_line: stop = depth < start_depth || (depth == start_depth && line > start_line); break;
    }
    // A breakpoint stops every resumption but a step, which stops anyway.
    if (until != Until::statement && at_breakpoint(line)) return;
    if (stop) {
      show_position("");
      show_displays();
      return;
    }
  }
}

void Debugger::show_position(const std::string& why) const {
  const int line = line_of(next_record());
  std::cout << why << "line " << line << ": " << trimmed(source_line(line)) << "\n";
}

void Debugger::show_where() const {
  switch (state_) {
    case State::stopped:
      std::cout << "line " << line_of(next_record()) << ", record " << next_record() << ", block level "
                << block_level_ << " (" << executed_ << " records executed)\n";
      return;
    case State::ended:
      std::cout << "the program ended after " << executed_ << " records; 'run' starts it again\n";
      return;
    case State::failed:
      std::cout << "the run failed at record " << run_->record() << ", line " << last_line_ << ", block level "
                << block_level_ << "; 'run' starts it again\n";
      return;
  }
}

void Debugger::list(const std::vector<std::string>& words) {
  const int current = running() ? line_of(next_record()) : last_line_;
  int center = current > 0 ? current : 1;
  const int lines = static_cast<int>(source_lines_.size());
  int first = 0;
  if (words.size() > 1) {
    std::optional<int> n = number_of(words[1]);
    if (!n || *n < 1) {
      std::cerr << "list needs a line number, not '" << words[1] << "'\n";
      return;
    }
    if (*n > lines) {
      std::cerr << "line " << *n << " is past the end of " << options_.source << " (" << lines << " lines)\n";
      return;
    }
    center = *n;
  } else if (list_next_ > 0) {
    // A list after a list goes on where it ended.
    if (list_next_ > lines) {
      std::cerr << "line " << list_next_ << " is past the end of " << options_.source << " (" << lines
                << " lines)\n";
      return;
    }
    first = list_next_;
  }
  if (first == 0) first = std::max(1, center - kListBefore);
  const int last = std::min(lines, first == list_next_ ? first + kListBefore + kListAfter : center + kListAfter);
  list_next_ = last + 1;
  for (int line = first; line <= last; ++line) {
    bool breakpoint = false;
    for (const Breakpoint& b : breakpoints_) breakpoint = breakpoint || b.line == line;
    // The arrow takes precedence over the star of a breakpoint on the same line, and it appears
    // only while the program is running.
    std::cout << (line == current && running() ? "=>" : breakpoint ? " *" : "  ") << std::setw(4) << line << " | "
              << source_line(line) << "\n";
  }
}

void Debugger::breakpoint(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    list_breakpoints();
    return;
  }
  add_breakpoint(words, false);
}

// words[1] must exist, so callers check the count first; words[0] is the command as typed and
// appears in the messages.
bool Debugger::add_breakpoint(const std::vector<std::string>& words, bool temporary) {
  std::optional<int> n = number_of(words[1]);
  if (!n || *n < 1) {
    std::cerr << words[0] << " needs a line number, not '" << words[1] << "'\n";
    return false;
  }
  const int line = statement_line_from(*n);
  if (line == 0) {
    std::cerr << "no statement at or after line " << *n << "\n";
    return false;
  }
  // A second lasting breakpoint on a line is not added, and the request still counts as met. A
  // temporary one is added in any case, at the back of the list, which until relies on.
  for (const Breakpoint& b : breakpoints_) {
    if (b.line == line && !temporary) {
      std::cout << "breakpoint " << b.number << " is at line " << line << " already\n";
      return true;
    }
  }
  // The counter is shared with watch and never goes back, so a number stands for one breakpoint or
  // watchpoint during the whole session.
  breakpoints_.push_back({next_breakpoint_++, line, temporary});
  if (words[0] == "until" || words[0] == "u") return true;  // until LINE says nothing of its breakpoint
  std::cout << (temporary ? "temporary breakpoint " : "breakpoint ") << breakpoints_.back().number << " at line "
            << line;
  if (line != *n) std::cout << " (the first statement from line " << *n << ")";
  std::cout << "\n";
  return true;
}

void Debugger::remove_breakpoints(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    breakpoints_.clear();
    std::cout << "every breakpoint deleted\n";
    return;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::optional<int> n = number_of(words[i]);
    // A word that is no number matches nothing and gets the same message as an unknown number; the
    // remaining words are still dealt with.
    auto it = std::find_if(breakpoints_.begin(), breakpoints_.end(),
                           [&](const Breakpoint& b) { return n && b.number == *n; });
    if (it == breakpoints_.end()) {
      std::cerr << "no breakpoint " << words[i] << "\n";
      continue;
    }
    breakpoints_.erase(it);
  }
}

// The store file is complete on disk only once detached; it is attached
// again at once, as it was.
std::optional<StoreImage> Debugger::store_image() {
  std::string error;
  std::optional<StoreImage> image = store_image_now(*store_, store_path_, error);
  if (!image) {
    std::cerr << "qv: error: " << error << "; 'run' starts the program again\n";
    // This makes running() false, so resumptions are refused until the program is started again.
    state_ = State::failed;
  }
  return image;
}

void Debugger::print(const std::vector<std::string>& words) {
  if (words.size() != 2) {
    std::cerr << "print needs one NAME or NAME(index)\n";
    return;
  }
  const std::string& name = words[1];
  std::string base = name;
  std::optional<int> index;
  // "TAB(3)" is split into base TAB and index 3, the length leaving out both brackets. A name that
  // does not end in a closing bracket is looked up as it stands.
  if (std::size_t open = name.find('('); open != std::string::npos && name.back() == ')') {
    base = name.substr(0, open);
    index = number_of(name.substr(open + 1, name.size() - open - 2));
    if (!index) {
      std::cerr << qv::status_message("qvbkli", 13) << ": " << name << "\n";
      return;
    }
  }
  std::optional<StoreImage> image = store_image();
  if (!image) return;
  const StoredVariable* v = find_variable(*image, base);
  if (v == nullptr) {
    std::vector<std::string> names;
    for (const StoredVariable& known : image->variables) names.push_back(known.name);
    std::cerr << qv::status_message("qvbkdh", 1) << ": " << base << name_hint(base, names) << "\n";
    return;
  }
  if (!index) {
    std::cout << name << " = " << values_text(*v) << "\n";
    return;
  }
  if (!v->array) {
    std::cerr << qv::status_message("qvbkli", 8) << ": " << name << "\n";
    return;
  }
  // Indexes count from 1 up to the dimension, hence the minus 1 when the value is read.
  if (*index < 1 || *index > v->dimension) {
    std::cerr << "index " << *index << " outside " << base << "(" << v->dimension << ")\n";
    return;
  }
  std::cout << name << " = " << format_value(v->values[static_cast<std::size_t>(*index) - 1], v->type) << "\n";
}

void Debugger::set(const std::vector<std::string>& words, const std::string& line) {
  if (words.size() < 3) {
    std::cerr << "set needs NAME VALUE\n";
    return;
  }
  // The value is the rest of the line, so that a text may hold blanks.
  const std::size_t at = line.find(words[1]) + words[1].size();
  const std::string value_text = trimmed(line.substr(at));
  std::optional<HostValue> value = parse_host_value(value_text);
  if (!value) {
    std::cerr << "'" << value_text << "' is no integer, real or text in apostrophes\n";
    return;
  }
  try {
    set_host_value(*store_, words[1], *value);
  } catch (const qv::Error& e) {
    std::cerr << "set " << words[1] << ": " << e.message() << " (status " << e.status() << ")\n";
  }
}

void Debugger::vars() {
  std::optional<StoreImage> image = store_image();
  if (!image) return;
  std::cout << "block level " << image->block_level << "\n";
  print_text_listing(*image);
}

bool Debugger::command(const std::string& typed) {
  std::string line = typed;
  if (words_of(line).empty()) {
    if (!repeat_on_enter_ || last_command_.empty()) return true;
    line = last_command_;
  }
  const std::vector<std::string> words = words_of(line);
  const std::string& c = words[0];
  static const char* const kRepeated[] = {"step", "s", "next", "n", "continue", "c", "finish", "fin", "until", "u", "list", "l"};
  // Cleared for each command, so Enter repeats only when the command just before it was one of
  // kRepeated; after print it does nothing.
  last_command_.clear();
  // list is remembered without its line number: after "list 30" has shown 25 to 34, Enter goes on
  // from 35 instead of showing the same lines again. "until 30" is remembered whole.
  for (const char* r : kRepeated)
    if (c == r) last_command_ = words.size() == 1 || (c != "list" && c != "l") ? line : c;
  if (c != "list" && c != "l") list_next_ = 0;
  if (c == "quit" || c == "q") return false;
  if (c == "step" || c == "s") resume(Until::statement);
  else if (c == "next" || c == "n") resume(Until::same_level);
  else if (c == "continue" || c == "c") resume(Until::breakpoint);
  else if (c == "finish" || c == "fin") resume(Until::outer);
  else if (c == "until" || c == "u") until(words);
  else if (c == "tbreak") temporary_breakpoint(words);
  else if (c == "bt" || c == "backtrace") backtrace();
  else if (c == "info" || c == "i") info(words);
  else if (c == "display") display(words);
  else if (c == "undisplay") undisplay(words);
  else if (c == "watch") watch(words);
  else if (c == "break" || c == "b") breakpoint(words);
  else if (c == "delete" || c == "d") remove_breakpoints(words);
  else if (c == "print" || c == "p") print(words);
  else if (c == "set") set(words, line);
  else if (c == "vars") vars();
  else if (c == "list" || c == "l") list(words);
  else if (c == "where" || c == "w") {
    show_where();
    // The statements it stands in, when it stands in any.
    const std::int32_t next = running() ? next_record() : 0;
    // At depth 0 backtrace would only repeat the current statement.
    if (next >= 1 && static_cast<std::size_t>(next) <= depth_.size() && depth_[static_cast<std::size_t>(next) - 1] > 0)
      backtrace();
  }
  else if (c == "run" || c == "r") {
    // start lets the old run go before it builds the new one, so an exception can leave no run to
    // return to, and the session ends.
    try {
      start();
      show_position("starting again, ");
    } catch (const std::exception& e) {
      std::cerr << "qv: error: the program cannot start again: " << e.what() << "\n";
      return false;
    }
  } else if (c == "help" || c == "h") {
    std::cout << debug_help_text();
  } else {
    static const char* const kCommands[] = {"break", "tbreak", "delete", "step", "next", "continue", "finish",
                                            "until", "print", "set", "display", "undisplay", "watch", "vars",
                                            "info", "list", "where", "backtrace", "run", "help", "quit"};
    const std::string suggestion = did_you_mean(c, kCommands);
    std::cerr << "no command '" << c << "'" << (suggestion.empty() ? "; 'help' lists them" : suggestion) << "\n";
  }
  std::cout.flush();
  return true;
}

}  // namespace qvtool
