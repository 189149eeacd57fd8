// Line editing at a terminal through libedit (BSD-licensed) where the
// build found it, plain reads otherwise. Characters are read here rather
// than by libedit, so that Ctrl-C (which the tool's handler notes, the read
// restarting) cancels the line: the wait for a key is a poll, which a
// signal always ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <iostream>

#include "line_editor.h"
#include "signals.h"

#ifdef QV_HAVE_LIBEDIT
#include <histedit.h>
#endif

namespace qvtool {

namespace {

// Lines a history holds.
constexpr int kHistoryLines = 1000;

enum class Wait { kReady, kInterrupted, kStopped };

// Waits for standard input to be readable, or for a Ctrl-C (taken) or a
// stop signal. The signals are blocked while their notes are looked at and
// let through only inside the wait (ppoll), so that one arriving just
// before the wait still ends it.
Wait wait_for_input() {
  sigset_t blocked, before;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &before);
  Wait outcome = Wait::kReady;
  for (;;) {
    if (stop_signal() != 0) {
      outcome = Wait::kStopped;
      break;
    }
    if (take_interrupt()) {
      outcome = Wait::kInterrupted;
      break;
    }
    if (std::cin.rdbuf()->in_avail() > 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&p, 1, nullptr, &before);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) break;  // the read that follows tells what is wrong
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return outcome;
}

// A line read as it comes, after the prompt when interactive.
LineEditor::Outcome plain_read(bool interactive, const std::string& prompt, std::string& line) {
  if (interactive) {
    std::cout << prompt << std::flush;
    const Wait wait = wait_for_input();
    if (wait == Wait::kStopped) return LineEditor::Outcome::kEnd;
    if (wait == Wait::kInterrupted) {
      std::cout << "\n";
      return LineEditor::Outcome::kInterrupted;
    }
  }
  if (!std::getline(std::cin, line)) return LineEditor::Outcome::kEnd;
  if (!line.empty() && line.back() == '\r') line.pop_back();  // a line of a Windows text file
  return LineEditor::Outcome::kLine;
}

}  // namespace

#ifdef QV_HAVE_LIBEDIT

struct LineEditor::Editor {
  EditLine* edit = nullptr;
  History* history = nullptr;
  HistEvent event{};
  std::string prompt;
  bool interrupted = false;
};

namespace {

const char* prompt_of(EditLine* edit) {
  void* data = nullptr;
  el_get(edit, EL_CLIENTDATA, &data);
  return static_cast<LineEditor::Editor*>(data)->prompt.c_str();
}

// One character from the terminal, its UTF-8 bytes decoded: 1, 0 at the
// end of the input, -1 when a Ctrl-C or a stop signal came.
int read_character(EditLine* edit, wchar_t* out) {
  void* data = nullptr;
  el_get(edit, EL_CLIENTDATA, &data);
  auto* editor = static_cast<LineEditor::Editor*>(data);
  std::mbstate_t state{};
  for (;;) {
    const Wait wait = wait_for_input();
    if (wait != Wait::kReady) {
      editor->interrupted = wait == Wait::kInterrupted;
      errno = EINTR;
      return -1;
    }
    char byte = 0;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    const std::size_t used = std::mbrtowc(out, &byte, 1, &state);
    if (used == static_cast<std::size_t>(-2)) continue;  // more bytes of the character to come
    if (used == static_cast<std::size_t>(-1)) {
      *out = static_cast<unsigned char>(byte);  // no character of the locale: taken as it is
      return 1;
    }
    if (used == 0) *out = L'\0';
    return 1;
  }
}

}  // namespace

LineEditor::LineEditor(bool interactive, const std::string& history_file)
    : interactive_(interactive), history_file_(history_file) {
  if (!interactive_) return;
  std::setlocale(LC_CTYPE, "");  // the terminal's characters, for editing
  editor_ = std::make_unique<Editor>();
  editor_->edit = el_init("qv", stdin, stdout, stderr);
  editor_->history = history_init();
  if (editor_->edit == nullptr || editor_->history == nullptr) {
    editor_.reset();
    return;
  }
  history(editor_->history, &editor_->event, H_SETSIZE, kHistoryLines);
  history(editor_->history, &editor_->event, H_SETUNIQUE, 1);
  if (!history_file_.empty()) history(editor_->history, &editor_->event, H_LOAD, history_file_.c_str());
  el_set(editor_->edit, EL_CLIENTDATA, editor_.get());
  el_set(editor_->edit, EL_EDITOR, "emacs");
  el_set(editor_->edit, EL_PROMPT, prompt_of);
  el_set(editor_->edit, EL_HIST, history, editor_->history);
  el_set(editor_->edit, EL_GETCFN, read_character);
  el_source(editor_->edit, nullptr);  // the user's ~/.editrc
}

LineEditor::~LineEditor() {
  if (!editor_) return;
  el_end(editor_->edit);
  history_end(editor_->history);
}

LineEditor::Outcome LineEditor::read(const std::string& prompt, std::string& line) {
  if (!editor_) return plain_read(interactive_, prompt, line);
  std::cout.flush();
  editor_->prompt = prompt;
  editor_->interrupted = false;
  // The terminal in editing mode before the prompt is shown: what is
  // typed once the prompt is there is the editor's, never echoed and held
  // by the terminal first.
  el_set(editor_->edit, EL_PREP_TERM, 1);
  int count = 0;
  const char* text = el_gets(editor_->edit, &count);
  if (text == nullptr || count <= 0) {
    if (editor_->interrupted) {
      el_reset(editor_->edit);
      std::cout << "\n";
      return Outcome::kInterrupted;
    }
    return Outcome::kEnd;
  }
  line.assign(text, static_cast<std::size_t>(count));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return Outcome::kLine;
}

void LineEditor::remember(const std::string& line) {
  if (!editor_ || line.find_first_not_of(" \t") == std::string::npos || line == last_) return;
  last_ = line;
  history(editor_->history, &editor_->event, H_ENTER, line.c_str());
  if (history_file_.empty()) return;
  // The history may hold what the user typed of their data: it is theirs
  // alone to read.
  const int fd = ::open(history_file_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  history(editor_->history, &editor_->event, H_SAVE, history_file_.c_str());
}

#else

struct LineEditor::Editor {};

LineEditor::LineEditor(bool interactive, const std::string& history_file)
    : interactive_(interactive), history_file_(history_file) {}

LineEditor::~LineEditor() = default;

LineEditor::Outcome LineEditor::read(const std::string& prompt, std::string& line) {
  return plain_read(interactive_, prompt, line);
}

void LineEditor::remember(const std::string&) {}

#endif

std::string history_file_in_home(const std::string& name) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  return std::string(home) + "/" + name;
}

}  // namespace qvtool
