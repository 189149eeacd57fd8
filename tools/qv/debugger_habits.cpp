// The commands of qv debug that users of other debuggers reach for: the
// statements around the current one (backtrace), info, display, watch,
// tbreak and until; and the stops they make.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <sstream>

#include "debugger.h"
#include "live_values.h"
#include "store_reading.h"
#include "suggestions.h"

namespace qvtool {

namespace {

std::string trimmed_text(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::optional<int> whole_number(const std::string& text) {
  int n = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

bool Debugger::watch_triggered() {
  bool triggered = false;
  // The loop goes on after a change has been found, so that each watch gets its new value to
  // compare with after the next record.
  for (Watch& w : watches_) {
    std::optional<std::string> now = live_value(*store_, w.reference);
    // Two absent values count as equal. Past this test at least one side has a value, which is why
    // the first message below may read now when the old value is missing.
    if (now == w.value) continue;
    std::cout << "watchpoint " << w.number << ": " << w.reference;
    if (!w.value) std::cout << " comes into being: " << *now << "\n";
    else if (!now) std::cout << " is released (was " << *w.value << ")\n";
    else std::cout << " changed from " << *w.value << " to " << *now << "\n";
    w.value = now;
    triggered = true;
  }
  return triggered;
}

bool Debugger::at_breakpoint(int line) {
  auto hit = std::find_if(breakpoints_.begin(), breakpoints_.end(), [&](const Breakpoint& b) { return b.line == line; });
  if (hit == breakpoints_.end()) return false;
  // Copied because erase invalidates the iterator, while the number is still needed for the
  // message.
  const Breakpoint b = *hit;
  if (b.temporary) breakpoints_.erase(hit);
  show_position((b.temporary ? "temporary breakpoint " : "breakpoint ") + std::to_string(b.number) + ", ");
  show_displays();
  return true;
}

void Debugger::show_displays() {
  for (const Display& d : displays_) {
    // print may answer on standard error, so the number is flushed first to stand in front of its
    // answer.
    std::cout << d.number << ": " << std::flush;
    print({"print", d.reference});
  }
}

// The IF, WHILE and BEGIN statements the current one stands in, innermost
// first, after the current one itself.
void Debugger::backtrace() const {
  if (!running()) {
    std::cout << "no statement is current: the program is not running\n";
    return;
  }
  std::int32_t record = next_record();
  // A record outside the program counts as depth 0, so no enclosing statement is sought for it.
  const auto depth_of = [&](std::int32_t r) {
    return r >= 1 && static_cast<std::size_t>(r) <= depth_.size() ? depth_[static_cast<std::size_t>(r) - 1] : 0;
  };
  int frame = 0;
  const auto show = [&](std::int32_t r) {
    const int line = line_of(r);
    std::cout << "#" << frame++ << "  line " << line << ": " << trimmed_text(source_line(line)) << "\n";
  };
  show(record);
  int depth = depth_of(record);
  // Going back, the nearest opening record one level up encloses the current statement, because
  // bodies closed in between open at the same depth or deeper. With the current statement at depth
  // 2, in an IF inside a WHILE, the IF at depth 1 is shown, then the WHILE at depth 0, and the
  // search ends.
  for (std::int32_t r = record - 1; r >= 1 && depth > 0; --r) {
    const qv_int kind = program_[static_cast<std::size_t>(r) - 1].kind;
    const bool opens = kind == QV_RECORD_BLOCK_START || kind == QV_RECORD_IF || kind == QV_RECORD_WHILE;
    if (opens && depth_of(r) == depth - 1) {
      show(r);
      depth = depth_of(r);
    }
  }
}

void Debugger::list_breakpoints() const {
  if (breakpoints_.empty()) std::cout << "no breakpoints\n";
  for (const Breakpoint& b : breakpoints_)
    std::cout << (b.temporary ? "temporary breakpoint " : "breakpoint ") << b.number << " at line " << b.line << "\n";
}

void Debugger::info(const std::vector<std::string>& words) {
  static const char* const kTopics[] = {"breakpoints", "locals", "display", "watchpoints", "variables"};
  const std::string topic = words.size() > 1 ? words[1] : "";
  // A topic may be shortened, as long as it stays one: info b, info loc.
  std::vector<std::string> matches;
  // The topics begin with different letters, so one letter is enough. An empty topic matches none
  // and leads to the message below.
  for (const char* t : kTopics)
    if (!topic.empty() && std::string(t).rfind(topic, 0) == 0) matches.push_back(t);
  if (matches.size() != 1) {
    const std::string suggestion = topic.empty() ? "" : did_you_mean(topic, kTopics);
    std::cerr << (topic.empty() ? "info needs a topic" : "no info '" + topic + "'")
              << (suggestion.empty() ? "; they are breakpoints, locals, display, watchpoints and variables"
                                     : suggestion)
              << "\n";
    return;
  }
  const std::string& t = matches.front();
  if (t == "breakpoints") {
    list_breakpoints();
  } else if (t == "locals") {
    locals();
  } else if (t == "variables") {
    vars();
  } else if (t == "display") {
    if (displays_.empty()) std::cout << "no display expressions\n";
    for (const Display& d : displays_) std::cout << d.number << ": " << d.reference << "\n";
  } else {
    if (watches_.empty()) std::cout << "no watchpoints\n";
    // The value shown is the one kept for the next comparison, not a fresh reading of the store.
    for (const Watch& w : watches_)
      std::cout << "watchpoint " << w.number << ": " << w.reference << " = " << w.value.value_or("(none)") << "\n";
  }
}

// The variables of the innermost open block, or those outside every block
// at level 0.
void Debugger::locals() {
  std::optional<StoreImage> image = store_image();
  if (!image) return;
  // A second image holding just the level and its variables lets print_text_listing serve for a
  // part of the store too.
  StoreImage level;
  level.block_level = image->block_level;
  for (const StoredVariable& v : image->variables)
    if (v.level == image->block_level) level.variables.push_back(v);
  if (level.variables.empty()) {
    std::cout << "no variables at block level " << image->block_level << "\n";
    return;
  }
  std::cout << "block level " << image->block_level << "\n";
  print_text_listing(level);
}

void Debugger::display(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    show_displays();
    return;
  }
  if (words.size() != 2) {
    std::cerr << "display needs one NAME or NAME(index)\n";
    return;
  }
  // The reference is kept without a check that the variable exists, so a display can be set up
  // before the program creates it; print reports it missing until then.
  displays_.push_back({next_display_++, words[1]});
  if (running()) {
    std::cout << displays_.back().number << ": " << std::flush;
    print({"print", words[1]});
  }
}

void Debugger::undisplay(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    displays_.clear();
    return;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::optional<int> n = whole_number(words[i]);
    auto it = std::find_if(displays_.begin(), displays_.end(), [&](const Display& d) { return n && d.number == *n; });
    if (it == displays_.end()) {
      std::cerr << "no display " << words[i] << "\n";
      continue;
    }
    displays_.erase(it);
  }
}

void Debugger::watch(const std::vector<std::string>& words) {
  if (words.size() != 2) {
    std::cerr << "watch needs one NAME or NAME(index)\n";
    return;
  }
  // An absent variable is allowed here: the empty value makes its later creation count as a
  // change.
  std::optional<std::string> value = live_value(*store_, words[1]);
  watches_.push_back({next_breakpoint_++, words[1], value});
  std::cout << "watchpoint " << watches_.back().number << ": " << words[1];
  if (value) {
    std::cout << " = " << *value << "\n";
    return;
  }
  std::cout << " (no such variable yet";
  // For "tab(3)" the base is "tab"; without a bracket find gives npos, and substr keeps the whole
  // name.
  const std::string base = words[1].substr(0, words[1].find('('));
  std::string upper;
  // toupper is defined only for EOF and the values of unsigned char, so a char that may be
  // negative is cast first.
  for (char c : base) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper != base)
    std::cout << "; the program's names are upper case: " << upper;
  else
    std::cout << name_hint(base, variable_names());
  std::cout << ")\n";
}

void Debugger::temporary_breakpoint(const std::vector<std::string>& words) {
  if (words.size() != 2) {
    std::cerr << "tbreak needs a line number\n";
    return;
  }
  add_breakpoint(words, true);
}

// until: on to a line past the current one at this level (out of a loop's
// body); until LINE: on to LINE (or a breakpoint, or the end).
void Debugger::until(const std::vector<std::string>& words) {
  if (words.size() == 1) {
    resume(Until::past_line);
    return;
  }
  // Checked before the breakpoint is added, since resume would refuse to move and the request
  // would have no effect but its messages.
  if (!running()) {
    std::cerr << "the program is not running; 'run' starts it again\n";
    return;
  }
  if (!add_breakpoint(words, true)) return;
  // Read before resume, which deletes the breakpoint when it is hit. The new one is at the back,
  // because a temporary request is never answered with an existing breakpoint.
  const int line = breakpoints_.back().line;
  resume(Until::breakpoint);
  // Stopped elsewhere first: the temporary breakpoint goes.
  breakpoints_.erase(std::remove_if(breakpoints_.begin(), breakpoints_.end(),
                                    [&](const Breakpoint& b) { return b.temporary && b.line == line; }),
                     breakpoints_.end());
}

std::vector<std::string> Debugger::variable_names() {
  std::vector<std::string> names;
  // The names only feed a hint, so an error is swallowed and whatever was gathered is returned.
  // Unlike store_image, this asks the attached store directly and leaves state_ alone.
  try {
    for (const qv::Variable& v : store_->variables()) names.push_back(v.name);
  } catch (const qv::Error&) {
  }
  return names;
}

}  // namespace qvtool
