/*
 * Prints diagnostics at once as text, or gathers them and writes them as one JSON array.
 * print_diagnostic serves both ways: while the pointer gathered is set it stores the diagnostic
 * there and leaves its stream alone, otherwise it writes message, source line and caret. A
 * JsonDiagnostics object sets that pointer and its destructor writes the array, so the object must
 * exist before the first diagnostic it is to catch. The other functions supply the input:
 * diagnostics the library kept, and the source lines shown under them.
 */
#include "diagnostics.h"

#include <fstream>
#include <iostream>
#include <iterator>

#include "cli.h"
#include "qv.h"
#include "value_text.h"

namespace qvtool {

namespace {

std::string_view severity_word(Severity s) {
  switch (s) {
    case Severity::kError: return "error";
    case Severity::kWarning: return "warning";
    case Severity::kNote: return "note";
  }
  // Reached only by a value outside the enumeration.
  return "error";
}

// A byte that continues a UTF-8 character: the terminal shows the whole
// character in one column, so the caret line gives it no blank of its own.
bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The diagnostics a JsonDiagnostics scope gathers, each error or warning
// with the notes after it; nullptr outside such a scope.
struct Gathered {
  Diagnostic diagnostic;
  std::vector<Diagnostic> notes;
};
std::vector<Gathered>* gathered = nullptr;

// Calls itself for each note with an empty child list, so the nesting ends one level down.
std::string json_object(const Diagnostic& d, const std::vector<Diagnostic>& children) {
  std::string o = "{\"kind\":\"" + std::string(severity_word(d.severity)) + "\",\"message\":" + json_string(d.text);
  if (!d.option.empty()) o += ",\"option\":" + json_string("-W" + d.option);
  o += ",\"locations\":[";
  // Without a line the array stays empty: "locations":[].
  if (d.line > 0) {
    auto place = [&](int column) {
      return "{\"file\":" + json_string(d.file) + ",\"line\":" + std::to_string(d.line) +
             ",\"column\":" + std::to_string(column) + "}";
    };
    // A place always gets a column here, so an unknown one (0) is given as 1.
    const int column = d.column > 0 ? d.column : 1;
    o += "{\"caret\":" + place(column);
    // Columns 5 to 9 give a caret at 5 and a finish at 9; a place of one column gives the caret
    // alone.
    if (d.last_column > column) o += ",\"finish\":" + place(d.last_column);
    o += "}";
  }
  o += "],\"children\":[";
  for (std::size_t i = 0; i < children.size(); ++i) o += (i ? "," : "") + json_object(children[i], {});
  return o + "]}";
}

}  // namespace

DiagnosticFormat diagnostic_format(const std::string& option_value) {
  if (option_value.empty() || option_value == "text") return DiagnosticFormat::kText;
  if (option_value == "json") return DiagnosticFormat::kJson;
  throw UsageError("--diagnostics-format takes text or json, not '" + option_value + "'");
}

JsonDiagnostics::JsonDiagnostics(DiagnosticFormat format) : active_(format == DiagnosticFormat::kJson) {
  if (active_) gathered = new std::vector<Gathered>();
}

JsonDiagnostics::~JsonDiagnostics() {
  if (!active_) return;
  std::string out = "[";
  for (std::size_t i = 0; i < gathered->size(); ++i)
    out += (i ? "," : "") + json_object((*gathered)[i].diagnostic, (*gathered)[i].notes);
  out += "]\n";
  // The pointer is cleared as well as freed, because print_diagnostic tests it: later diagnostics
  // are written as text again.
  delete gathered;
  gathered = nullptr;
  std::cerr << out;
}

void print_diagnostic(std::ostream& out, const Diagnostic& d, std::string_view source_line) {
  if (gathered != nullptr) {
    // A note joins the entry gathered last. One that comes before any other diagnostic has no
    // parent and becomes an entry itself.
    if (d.severity == Severity::kNote && !gathered->empty())
      gathered->back().notes.push_back(d);
    else
      gathered->push_back({d, {}});
    return;
  }
  std::string head = d.file;
  if (d.line > 0) {
    head.append(":").append(std::to_string(d.line));
    if (d.column > 0) head.append(":").append(std::to_string(d.column));
  }
  head += ": ";
  head += severity_word(d.severity);
  head += ": ";
  head += d.text;
  if (!d.option.empty()) head += " [-W" + d.option + "]";
  head += "\n";
  if (d.line > 0 && !source_line.empty()) {
    const std::string number = std::to_string(d.line);
    head += " " + number + " | ";
    head += source_line;
    head += "\n";
    // The caret line only where a column is told.
    if (d.column > 0) {
      // As many blanks as the line number has digits, so that both bars stand in one column.
      head.append(" ").append(number.size(), ' ').append(" | ");
      // The column counts bytes. With a two-byte character first and column 4, i runs from 0 to 2,
      // the second byte is skipped, and two blanks put the caret under the third character. A
      // column past the line's end is padded with blanks.
      for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(d.column); ++i) {
        const char c = i < source_line.size() ? source_line[i] : ' ';
        if (is_utf8_continuation(c) && i > 0) continue;  // one column per character
        head += c == '\t' ? '\t' : ' ';
      }
      head += "^\n";
    }
  }
  // One write: standard error is unbuffered.
  out << head;
}

std::vector<Diagnostic> library_diagnostics(int program_unit, const std::string& file) {
  std::vector<Diagnostic> found;
  const qv_int unit = program_unit;
  qv_int count = 0, status = 0;
  // A status other than 0 keeps the loop from starting, and the result is empty.
  qvxdgn(&unit, &count, &status);
  for (qv_int i = 1; status == 0 && i <= count; ++i) {
    qv_int line = 0, first = 0, last = 0, severity = 0;
    char name[QV_DIAGNOSTIC_NAME_LENGTH], message[QV_DIAGNOSTIC_LENGTH];
    // Numbers go by address, and the sizes of the two text buffers follow at the end by value.
    qvxdgi(&unit, &i, &line, &first, &last, &severity, name, message, &status, sizeof name, sizeof message);
    // Diagnostics read before the failure are still returned.
    if (status != 0) break;
    auto trimmed = [](const char* text, std::size_t n) {
      std::string_view v(text, n);
      // For a text all blank find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an
      // empty string.
      return std::string(v.substr(0, v.find_last_not_of(' ') + 1));
    };
    Diagnostic d;
    d.file = file;
    d.line = line;
    d.column = first;
    d.last_column = last;
    // Any code but warning and note counts as an error.
    d.severity = severity == QV_SEVERITY_WARNING ? Severity::kWarning
                 : severity == QV_SEVERITY_NOTE  ? Severity::kNote
                                                 : Severity::kError;
    d.text = trimmed(message, sizeof message);
    d.option = trimmed(name, sizeof name);
    found.push_back(std::move(d));
  }
  return found;
}

ShownSource::ShownSource(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened reads as empty and gives no lines.
  const std::string bytes(std::istreambuf_iterator<char>(file), {});
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string::npos ? bytes.size() : lf;
    const std::string_view line = std::string_view(bytes).substr(start, end - start);
    // The length 2 is spelled out because the NUL would otherwise end the set after the CR.
    lines_.emplace_back(line.substr(0, line.find_first_of(std::string_view("\r\0", 2))));
    // Steps over the LF. "a\nb\n" gives two lines, with no empty third one.
    start = end + 1;
  }
}

std::string ShownSource::line(int n) const {
  if (n < 1 || n > static_cast<int>(lines_.size())) return {};
  return lines_[static_cast<std::size_t>(n) - 1];
}

std::string read_source_line(const std::string& path, int line) {
  if (line <= 0) return {};
  std::ifstream file(path, std::ios::binary);
  std::string text;
  for (int i = 1; std::getline(file, text); ++i) {
    if (i == line) {
      // getline removes the LF only. One CR before it goes too, while a CR inside the line stays,
      // unlike in ShownSource.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      return text;
    }
  }
  return {};
}

}  // namespace qvtool
