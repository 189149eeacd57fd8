// The lines a person types at the prompt of qv and of qv debug: on a
// terminal with line editing and a history kept in a file under the
// user's home (posix_line_editor.cpp, through libedit where the build has
// it; on Windows the console's own editing, windows_line_editor.cpp); from
// any other input as plain lines without a prompt.
#pragma once

#include <memory>
#include <string>

namespace qvtool {

class LineEditor {
 public:
  // Edits lines at the terminal when interactive, with the history kept in
  // the file history_file (none when empty); otherwise reads standard
  // input as it comes.
  LineEditor(bool interactive, const std::string& history_file);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  enum class Outcome {
    kLine,         // line holds what was typed, without its line end
    kInterrupted,  // Ctrl-C cancelled the line (the caller shows a new prompt)
    kEnd,          // Ctrl-D, the end of the input, or a stop signal
  };
  // Reads one line; the prompt is shown only when interactive.
  Outcome read(const std::string& prompt, std::string& line);
  // Adds the line to the history (and its file); a blank line or a repeat
  // of the last one is not added.
  void remember(const std::string& line);

  bool interactive() const { return interactive_; }

  struct Editor;  // the system's editing state

 private:
  bool interactive_;
  std::string history_file_;
  std::string last_;
  std::unique_ptr<Editor> editor_;
};

// The history file of that name in the user's home folder ($HOME, or
// %USERPROFILE% on Windows), or "" when there is no home.
std::string history_file_in_home(const std::string& name);

}  // namespace qvtool
