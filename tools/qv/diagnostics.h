// Messages about a place in a source program, written the way compilers and
// editors know them:
//
//   FILE:LINE:COL: warning: TEXT [-Wname]
//    LINE | the source line
//         |     ^
//
// Every error and warning the tool gives about a source line goes through
// here, so they all look the same.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qvtool {

enum class Severity { kError, kWarning, kNote };

struct Diagnostic {
  std::string file;     // as the user named it
  int line = 0;         // 1-based; 0 when no line can be told
  int column = 0;       // 1-based; 0 when no column can be told
  int last_column = 0;  // the last column of the place (inclusive); column when it is one
  Severity severity = Severity::kError;
  std::string text;     // what is wrong, in a few words
  std::string option;   // the warning's name without -W ("tabs"); empty for errors
};

// The diagnostics the library kept for the last compilation onto the
// program unit (qvxdgn, qvxdgi), each naming file; none when it kept none.
std::vector<Diagnostic> library_diagnostics(int program_unit, const std::string& file);

// The lines of a source file for showing under a diagnostic: split at LF,
// each cut before a CR (which would send a terminal back to the line's
// start) or a NUL.
class ShownSource {
 public:
  explicit ShownSource(const std::string& path);
  // Line n (1-based); empty when there is no such line.
  std::string line(int n) const;

 private:
  std::vector<std::string> lines_;
};

// Writes the diagnostic's first line and, when source_line is given and the
// diagnostic has a line, the source line, with a caret under its column
// when it has one.
// Tabs in the source line are kept in the caret line and a character of
// several UTF-8 bytes takes one column, so the caret stays under its
// character in a terminal.
void print_diagnostic(std::ostream& out, const Diagnostic& d, std::string_view source_line = {});

// How diagnostics are printed: as text for people (the default), or, for
// editors and CI, as one JSON array on standard error that a
// JsonDiagnostics scope writes when it ends: each error or warning an
// object of "kind", "message", "option" (a warning's "-Wname"), "locations"
// (a "caret" and a "finish" of "file", "line", "column") and "children" (its
// notes, objects of the same form).
enum class DiagnosticFormat { kText, kJson };

// The format an option --diagnostics-format=FORMAT names ("text", "json");
// a usage error for any other.
DiagnosticFormat diagnostic_format(const std::string& option_value);

// While it lives, print_diagnostic gathers diagnostics rather than writing
// them, when format is kJson; at its end the gathered array is written.
class JsonDiagnostics {
 public:
  explicit JsonDiagnostics(DiagnosticFormat format);
  ~JsonDiagnostics();
  JsonDiagnostics(const JsonDiagnostics&) = delete;
  JsonDiagnostics& operator=(const JsonDiagnostics&) = delete;

 private:
  bool active_;
};

// The text of line `line` (1-based) of the file at path, without its line
// end; empty when the file or the line cannot be read.
std::string read_source_line(const std::string& path, int line);

}  // namespace qvtool
