// Lines at the Windows console: the console edits the line and keeps its
// history itself (arrows, F7), so the tool reads whole lines.
#include <cstdlib>
#include <iostream>

#include "line_editor.h"
#include "signals.h"

namespace qvtool {

struct LineEditor::Editor {};

LineEditor::LineEditor(bool interactive, const std::string& history_file)
    : interactive_(interactive), history_file_(history_file) {}

LineEditor::~LineEditor() = default;

LineEditor::Outcome LineEditor::read(const std::string& prompt, std::string& line) {
  if (interactive_) std::cout << prompt << std::flush;
  if (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Outcome::kLine;
  }
  // Ctrl-C ends the console's read of the line.
  if (interactive_ && stop_signal() == 0 && take_interrupt()) {
    std::cin.clear();
    std::cout << "\n";
    return Outcome::kInterrupted;
  }
  return Outcome::kEnd;
}

void LineEditor::remember(const std::string&) {}

std::string history_file_in_home(const std::string& name) {
  const char* home = std::getenv("USERPROFILE");
  if (home == nullptr || *home == '\0') return "";
  return std::string(home) + "\\" + name;
}

}  // namespace qvtool
