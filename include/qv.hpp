// qv.hpp - a C++ face for the qv run-time library, header only.
//
// It wraps the C interface of qv.h, so a C++ host links only libqv.so:
//   - status_message() turns the status of any routine into words (the
//     library's one table of messages, through qvxmsg; the qv command-line
//     tool uses it too);
//   - qv::Error carries the routine, the status, that message and the name
//     of the variable or file it concerns; every wrapper below throws it on
//     a non-zero status (the C interface itself never throws);
//   - SourceFile, ProgramFile and Store own a unit each and close it when
//     they go. A Store is one transaction, as a connection of Python's
//     sqlite3 is: when it goes it commits (detaches in mode 1) unless an
//     exception is unwinding or a run on it did not reach its end, when it
//     rolls back (mode 3: the file keeps what it held at the attach);
//   - compile() and run() drive the host cycle of compile, run and command;
//     record_lines() gives the source line of each compiled record;
//     set_record_limit() and run_in_slices() bound how many records one
//     call of qva2pk executes;
//   - Runtime owns a runtime of its own (qvxrtn, qvxrtu, qvxrtd), so that
//     several threads can each run programs at the same time.
//
// Numbers cross without silent narrowing: get<double> and set(name, double)
// go through qvxldb and qvxsdb (a double variable keeps every bit),
// std::complex<double> through qvxlcx and qvxscx; a 4-byte real only where
// the host asks for qv_real. set() takes every integer type, range-checked
// into the 4-byte integer, and refuses a char at compile time (a char is a
// character, not a number: set(name, std::string(1, c)) sets the text).
//
// Commands: a RUN command's text comes without its apostrophes, as the qv
// tool carries it out (RUN 'say two' gives say two), and raw as the
// program holds it (Command).
//
// It compiles as C++17 and as C++20.
//
// Like the library, every object here works on the calling thread's current
// runtime; an object is used from one thread at a time.
#ifndef QV_HPP
#define QV_HPP

#include <complex>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qv.h"

namespace qv {

// ---- Texts ---------------------------------------------------------------

// Width of a value read with qvbklc and of a command handed over by qva2pk.
inline constexpr std::size_t kValueWidth = 128;
inline constexpr std::size_t kCommandWidth = 128;
// Length of one record of an intermediate program file.
inline constexpr std::size_t kProgramRecordLength = 800;

// text without its trailing blanks.
inline std::string_view trim_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

// A command's text without apostrophes: the language's apostrophes only
// quote (no command can hold one), so every one goes, as the qv tool
// removes them before the shell sees the command.
inline std::string command_text(std::string_view raw) {
  std::string text;
  for (char c : raw)
    if (c != '\'') text += c;
  return text;
}

// ---- Type codes ----------------------------------------------------------

enum class Type : qv_int {
  none = 0,
  integer = 3,
  real = 4,
  real_exponent = 5,  // a real constant written with E; stored like real
  double_real = 6,
  complex = 7,
  character = 8,
};

// The name of a type code for people ("integer", "real", ...).
inline std::string_view type_name(qv_int type) {
  switch (type) {
    case 3: return "integer";
    case 4: return "real";
    case 5: return "real";
    case 6: return "double";
    case 7: return "complex";
    case 8: return "character";
    default: return "unknown";
  }
}

// ---- Status messages -------------------------------------------------------

// The message for a status of a routine ("qvbksi" or "qvbksi_"), from the
// library's one table through qvxmsg. A status number means different
// things in different routines, so the routine is part of the key. A
// failed open reports the system's error number, whose text comes from
// the system. A routine or status the table does not know gives
// "unknown status".
inline std::string status_message(std::string_view routine, qv_int status) {
  char message[QV_MESSAGE_LENGTH];
  qv_int found = 0;
  qvxmsg(routine.data(), &status, message, &found, routine.size(), sizeof message);
  if (found != 0) return "unknown status";
  return std::string(trim_blanks(std::string_view(message, sizeof message)));
}

// ---- Errors ----------------------------------------------------------------

// A routine reported a non-zero status. what() says the routine, the name
// of the variable or file it concerns (when there is one), the message and
// the status: "qvbklc: N: the variable is numeric: read it as a number
// (status 69)".
class Error : public std::runtime_error {
 public:
  Error(std::string routine, qv_int status, std::string name = {}, std::string detail = {})
      : Error(routine, status, name, detail.empty() ? status_message(routine, status) : detail, "") {}

  const std::string& routine() const noexcept { return routine_; }
  qv_int status() const noexcept { return status_; }
  // The library's words for the status (what() without routine, name and
  // status), or the wrapper's own where it refused before the library.
  const std::string& message() const noexcept { return message_; }
  // The variable or file the error concerns; empty when none.
  const std::string& name() const noexcept { return name_; }

 protected:
  // what() gets where after the status: a place, as " at line 3".
  Error(const std::string& routine, qv_int status, const std::string& name, const std::string& message,
        const std::string& where)
      : Error(routine, status, name, message,
              Whole{routine + ": " + (name.empty() ? "" : name + ": ") + message + " (status " +
                    std::to_string(status) + ")" + where}) {}
  // what() is the text given.
  struct Whole {
    std::string text;
  };
  Error(const std::string& routine, qv_int status, const std::string& name, const std::string& message,
        const Whole& what)
      : std::runtime_error(what.text), routine_(routine), status_(status), message_(message), name_(name) {}

 private:
  std::string routine_;
  qv_int status_;
  std::string message_;
  std::string name_;
};

// Throws Error unless status is 0; name is the variable or file concerned.
inline void check(std::string_view routine, qv_int status, std::string_view name = {}) {
  if (status != 0) throw Error(std::string(routine), status, std::string(name));
}

// ---- Files -----------------------------------------------------------------

// The file status of an open (the first open option).
enum class Open : qv_int {
  existing_or_new = 0,  // open it if it exists, else create it
  existing = 1,         // it must exist
  new_file = 2,         // it must not exist; it is created
  replace = 3,          // create it, or truncate it if it exists
};

// What happens to a file when its unit is closed.
enum class Keep : qv_int { keep = 1, remove = 2 };

namespace detail {

using OpenRoutine = void (*)(const qv_int*, const char*, const qv_int*, const qv_int*, qv_int*, qv_len);
using CloseRoutine = void (*)(const qv_int*, const qv_int*, qv_int*);

// A file open on a unit through one of the open routines, closed through the
// matching close routine when it goes.
template <OpenRoutine open, CloseRoutine close>
class UnitFile {
 public:
  UnitFile(const char* open_name, const char* close_name, qv_int unit, std::string_view path, Open how,
           bool read_only)
      : close_name_(close_name), unit_(unit), path_(path) {
    const qv_int opt1 = static_cast<qv_int>(how);
    const qv_int opt2 = read_only ? 1 : 0;
    qv_int status = 0;
    open(&unit_, path.data(), &opt1, &opt2, &status, path.size());
    check(open_name, status, path);
  }
  UnitFile(const UnitFile&) = delete;
  UnitFile& operator=(const UnitFile&) = delete;
  ~UnitFile() {
    if (open_) {
      qv_int status = 0;
      const qv_int mode = static_cast<qv_int>(on_close_);
      close(&unit_, &mode, &status);
    }
  }

  qv_int unit() const noexcept { return unit_; }
  const std::string& path() const noexcept { return path_; }

  // What the destructor does with the file (kept unless told otherwise).
  void on_close(Keep keep) noexcept { on_close_ = keep; }

  // Closes the file now, keeping or removing it.
  void close_now(Keep keep = Keep::keep) {
    if (!open_) return;
    open_ = false;
    qv_int status = 0;
    const qv_int mode = static_cast<qv_int>(keep);
    close(&unit_, &mode, &status);
    check(close_name_, status, path_);
  }

 private:
  const char* close_name_;
  qv_int unit_;
  std::string path_;
  bool open_ = true;
  Keep on_close_ = Keep::keep;
};

}  // namespace detail

// A source program, open for reading on a unit.
class SourceFile : public detail::UnitFile<qvboqu, qvbsqu> {
 public:
  SourceFile(qv_int unit, std::string_view path)
      : UnitFile("qvboqu", "qvbsqu", unit, path, Open::existing, true) {}
};

// An intermediate program file (800-byte records) on a unit. By default it
// is replaced, ready for a compilation.
class ProgramFile : public detail::UnitFile<qvboex, qvbsex> {
 public:
  ProgramFile(qv_int unit, std::string_view path, Open how = Open::replace, bool read_only = false)
      : UnitFile("qvboex", "qvbsex", unit, path, how, read_only) {}
};

// ---- Compiling -------------------------------------------------------------

// One diagnostic of a compile (qvxdgi): an error, a warning or a note.
struct Diagnostic {
  enum class Severity : qv_int { error = QV_SEVERITY_ERROR, warning = QV_SEVERITY_WARNING, note = QV_SEVERITY_NOTE };
  qv_int line = 0;          // from 1
  qv_int first_column = 0;  // from 1, inclusive; 0 and 0: no single place on the line
  qv_int last_column = 0;
  Severity severity = Severity::error;
  std::string name;         // a warning's name as qv's -W option spells it without "-W"; empty otherwise
  std::string message;      // the reason, as the qv tool prints it
};

// Every diagnostic of the last compile onto the program file, in the
// compiler's order (warnings, then an error and its notes); empty before
// any. Read it before the program file is closed, which ends the list.
inline std::vector<Diagnostic> diagnostics(const ProgramFile& program) {
  std::vector<Diagnostic> found;
  const qv_int unit = program.unit();
  qv_int count = 0, status = 0;
  qvxdgn(&unit, &count, &status);
  if (status != 0) return found;
  for (qv_int position = 1; position <= count; ++position) {
    char name[QV_DIAGNOSTIC_NAME_LENGTH];
    char message[QV_DIAGNOSTIC_LENGTH];
    Diagnostic d;
    qv_int severity = 0;
    qvxdgi(&unit, &position, &d.line, &d.first_column, &d.last_column, &severity, name, message, &status,
           sizeof name, sizeof message);
    if (status != 0) break;
    d.severity = static_cast<Diagnostic::Severity>(severity);
    d.name = trim_blanks(std::string_view(name, sizeof name));
    d.message = trim_blanks(std::string_view(message, sizeof message));
    found.push_back(std::move(d));
  }
  return found;
}

// The warnings alone of the last compile onto the program file (a
// successful compile has them too).
inline std::vector<Diagnostic> warnings(const ProgramFile& program) {
  std::vector<Diagnostic> found;
  for (Diagnostic& d : diagnostics(program))
    if (d.severity == Diagnostic::Severity::warning) found.push_back(std::move(d));
  return found;
}

// A compilation that failed: the status of qvs1p1, its line count (line():
// the last line of the failing statement, as qvs1p1 gives it) and its
// error, the first diagnostic of severity error (diagnostic(): the line
// the error is placed on, first and last column, 0 when it concerns no
// single place, severity error, an empty name, since only warnings have
// names, and the reason, the text the qv tool prints after "error: ");
// diagnostics() holds every diagnostic of the compile, warnings included.
// what() is "qvs1p1: line L, column C: REASON" (from a library without
// diagnostics: "qvs1p1: MESSAGE (status N) at line L").
class CompileError : public Error {
 public:
  CompileError(qv_int status, qv_int line, std::vector<Diagnostic> all = {})
      : CompileError(status, line, first_error(all), all) {}

  qv_int line() const noexcept { return line_; }
  const Diagnostic& diagnostic() const noexcept { return error_; }
  qv_int column() const noexcept { return error_.first_column; }
  const std::string& reason() const noexcept { return error_.message; }
  const std::vector<Diagnostic>& diagnostics() const noexcept { return diagnostics_; }
  std::vector<Diagnostic> warnings() const {
    std::vector<Diagnostic> found;
    for (const Diagnostic& d : diagnostics_)
      if (d.severity == Diagnostic::Severity::warning) found.push_back(d);
    return found;
  }

 private:
  static Diagnostic first_error(const std::vector<Diagnostic>& all) {
    for (const Diagnostic& d : all)
      if (d.severity == Diagnostic::Severity::error) return d;
    return {};
  }
  static std::string place(const Diagnostic& error) {
    return "line " + std::to_string(error.line) +
           (error.first_column != 0 ? ", column " + std::to_string(error.first_column) : std::string());
  }
  CompileError(qv_int status, qv_int line, const Diagnostic& error, const std::vector<Diagnostic>& all)
      : Error("qvs1p1", status, "", status_message("qvs1p1", status),
              error.message.empty() ? Whole{"qvs1p1: " + status_message("qvs1p1", status) + " (status " +
                                            std::to_string(status) + ") at line " + std::to_string(line)}
                                    : Whole{"qvs1p1: " + place(error) + ": " + error.message}),
        line_(line),
        error_(error),
        diagnostics_(all) {
    if (error_.message.empty()) {
      error_.line = line;
      error_.message = message();
    }
  }

  qv_int line_;
  Diagnostic error_;
  std::vector<Diagnostic> diagnostics_;
};

// Compiles the source into the program file; gives the number of lines
// read. diagnostics() and warnings() give what the compile found; a failed
// compile throws CompileError.
inline qv_int compile(const SourceFile& source, const ProgramFile& program) {
  const qv_int source_unit = source.unit();
  const qv_int program_unit = program.unit();
  qv_int lines = 0;
  qv_int status = 0;
  qvs1p1(&source_unit, &program_unit, &lines, &status);
  if (status != 0) throw CompileError(status, lines, diagnostics(program));
  return lines;
}

// The source line of each record the last compile() onto the program file
// wrote, in record order (lines[0] is record 1's), up to the first record
// it did not write (a failed compilation may leave gaps); read it before the
// program file is closed, which ends the table. Empty when there is none.
inline std::vector<qv_int> record_lines(const ProgramFile& program) {
  std::vector<qv_int> lines;
  const qv_int unit = program.unit();
  for (qv_int record = 1;; ++record) {
    qv_int line = 0, status = 0;
    qvxlin(&unit, &record, &line, &status);
    if (status != 0) break;
    lines.push_back(line);
  }
  return lines;
}

// ---- Stores ----------------------------------------------------------------

// The status of an attach refused because the store file is attached
// elsewhere, by another process or on another unit.
inline constexpr qv_int kStoreAttachedElsewhere = QV_STATUS_ATTACHED_ELSEWHERE;

// What a variable is: its type code and dimension (0 for a scalar).
struct Description {
  qv_int type = 0;
  qv_int dimension = 0;
  // An array declared with dimension 0 describes like a scalar.
  bool is_array() const noexcept { return dimension > 0; }
};

// A variable of a store as variables() lists it.
struct Variable {
  std::string name;
  Description description;
};

namespace detail {

template <typename T>
inline constexpr bool is_character_v =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>
#if defined(__cpp_char8_t)
    || std::is_same_v<T, char8_t>
#endif
    ;

// Whether an integer of any type fits the 4-byte integer.
template <typename T>
constexpr bool fits_qv_int(T value) noexcept {
  if constexpr (std::is_signed_v<T>) {
    return static_cast<std::intmax_t>(value) >= INT32_MIN && static_cast<std::intmax_t>(value) <= INT32_MAX;
  } else {
    return static_cast<std::uintmax_t>(value) <= static_cast<std::uintmax_t>(INT32_MAX);
  }
}

}  // namespace detail

// A store file, open and attached on a unit: one transaction. When it goes
// it commits (detaches in mode 1: the store is complete on disk and can be
// attached again) when it goes normally, and rolls back (mode 3: the file
// keeps what it held at the attach) when it goes while an exception
// unwinds or while a run on it has not reached its end (a Run left before
// its end, a run that threw, run_in_slices stopped early). A new store
// whose file the attach created is removed by a rollback. on_detach() and
// detach() choose the mode themselves.
class Store {
 public:
  // How to attach: a new, empty store (the file is created, or emptied if
  // it exists) or an existing one.
  enum class Attach : qv_int { new_store = 1, existing = 2 };
  // How to detach: keep it complete on disk, delete it, or keep the file
  // without writing what is pending.
  enum class Detach : qv_int { keep = 1, remove = 2, abandon = 3 };

  Store(qv_int unit, std::string_view path, Attach attach) : unit_(unit), path_(path) {
    std::error_code ignored_error;
    created_ = attach == Attach::new_store && !std::filesystem::exists(std::filesystem::path(path_), ignored_error);
    const qv_int opt1 = static_cast<qv_int>(attach == Attach::new_store ? Open::replace : Open::existing);
    const qv_int opt2 = 0;
    qv_int status = 0;
    qvbkos(&unit_, path.data(), &opt1, &opt2, &status, path.size());
    check("qvbkos", status, path);
    const qv_int mode = static_cast<qv_int>(attach);
    qvbkis(&unit_, &mode, &status);
    if (status != 0) {
      qv_int ignored = 0;
      const qv_int keep = static_cast<qv_int>(Detach::abandon);
      qvbkss(&unit_, &keep, &ignored);  // closes the unit again
      throw Error("qvbkis", status, std::string(path));
    }
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() {
    if (attached_) {
      qv_int status = 0;
      const qv_int mode = static_cast<qv_int>(
          on_detach_ ? *on_detach_ : std::uncaught_exceptions() > exceptions_at_attach_ ? rollback_mode() : ending_mode());
      qvbkss(&unit_, &mode, &status);
    }
  }

  qv_int unit() const noexcept { return unit_; }
  const std::string& path() const noexcept { return path_; }

  // What the destructor does, whatever happens (by default: commit or roll
  // back, as above).
  void on_detach(Detach mode) noexcept { on_detach_ = mode; }

  // Detaches now in the given mode.
  void detach(Detach mode) {
    if (!attached_) return;
    attached_ = false;
    qv_int status = 0;
    const qv_int m = static_cast<qv_int>(mode);
    qvbkss(&unit_, &m, &status);
    check("qvbkss", status, path_);
  }
  // Detaches now: commits, or rolls back while a run on the store has not
  // reached its end.
  void detach() { detach(ending_mode()); }
  void commit() { detach(Detach::keep); }
  void rollback() { detach(rollback_mode()); }

  // Whether a run on the store started and has not reached its end.
  bool run_unfinished() const noexcept { return unfinished_runs_ > 0; }

  // Whether a variable of that name exists.
  bool exists(std::string_view name) const {
    qv_int dimension = 0, type = 0, status = 0;
    qvbkdh(&unit_, name.data(), &dimension, &type, &status, name.size());
    if (status == 1) return false;
    check("qvbkdh", status, name);
    return true;
  }

  // The type code and dimension of a variable.
  Description describe(std::string_view name) const {
    Description d;
    qv_int status = 0;
    qvbkdh(&unit_, name.data(), &d.dimension, &d.type, &status, name.size());
    check("qvbkdh", status, name);
    return d;
  }

  // Declares an array from a text NAME(dimension).
  void declare(std::string_view reference, Type type) {
    const qv_int code = static_cast<qv_int>(type);
    qv_int status = 0;
    qvbkdm(&unit_, reference.data(), &code, &status, reference.size());
    check("qvbkdm", status, reference);
  }

  // Reads a numeric variable or element as an integer (truncated).
  qv_int get_int(std::string_view name) const { return read_number<qv_int>(qvbkli, "qvbkli", name); }

  // Reads a numeric variable or element as a 4-byte real.
  qv_real get_real(std::string_view name) const { return read_number<qv_real>(qvbklr, "qvbklr", name); }

  // Reads a numeric variable or element as a double, exactly.
  double get_double(std::string_view name) const { return read_number<double>(qvxldb, "qvxldb", name); }

  // Reads a numeric variable or element as a complex, exactly.
  std::complex<double> get_complex(std::string_view name) const {
    double value[2] = {0, 0};
    qv_int type = 0, status = 0;
    qvxlcx(&unit_, name.data(), value, &type, &status, name.size());
    check("qvxlcx", status, name);
    return {value[0], value[1]};
  }

  // Every variable of the store, in the order qvxvar lists them.
  std::vector<Variable> variables() const {
    std::vector<Variable> out;
    for (qv_int position = 1;; ++position) {
      char name[12];
      Variable v;
      qv_int status = 0;
      qvxvar(&unit_, &position, name, &v.description.dimension, &v.description.type, &status, sizeof name);
      if (status == QV_STATUS_NO_VARIABLE) return out;
      check("qvxvar", status);
      v.name = trim_blanks(std::string_view(name, sizeof name));
      out.push_back(std::move(v));
    }
  }

  // Reads a character variable or element, without its trailing blanks.
  std::string get_text(std::string_view name) const {
    char value[kValueWidth];
    qv_int type = 0, status = 0;
    qvbklc(&unit_, name.data(), value, &type, &status, name.size(), sizeof value);
    check("qvbklc", status, name);
    return std::string(trim_blanks(std::string_view(value, sizeof value)));
  }

  // Typed reading: get<qv_int>, get<qv_real>, get<double>,
  // get<std::complex<double>>, get<std::string>.
  template <typename T>
  T get(std::string_view name) const {
    if constexpr (std::is_same_v<T, qv_int>) return get_int(name);
    else if constexpr (std::is_same_v<T, qv_real>) return get_real(name);
    else if constexpr (std::is_same_v<T, double>) return get_double(name);
    else if constexpr (std::is_same_v<T, std::complex<double>>) return get_complex(name);
    else {
      static_assert(std::is_same_v<T, std::string>,
                    "get<qv_int>, get<qv_real>, get<double>, get<std::complex<double>> or get<std::string>");
      return get_text(name);
    }
  }

  // Sets a variable or element; a scalar that does not exist is created
  // with the value's type (any integer type integer, qv_real real, double
  // double, std::complex<double> complex, a text character). A number is
  // converted to an existing variable's type, or refused (Error). An
  // integer beyond the 4-byte integer is refused with Error (qvbksi, 18)
  // before the library sees it; a char does not compile.
  template <typename Integer, std::enable_if_t<std::is_integral_v<Integer>, int> = 0>
  void set(std::string_view name, Integer value) {
    static_assert(!detail::is_character_v<Integer>,
                  "qv::Store::set: a char is a character, not a number: set a text (std::string(1, c)) "
                  "or convert it to an integer type first");
    if (!detail::fits_qv_int(value))
      throw Error("qvbksi", 18, std::string(name),
                  std::to_string(value) + " is beyond the 4-byte integer's range (-2147483648 to 2147483647)");
    set_number(qvbksi, "qvbksi", name, static_cast<qv_int>(value));
  }
  void set(std::string_view name, qv_real value) { set_number(qvbksr, "qvbksr", name, value); }
  void set(std::string_view name, double value) { set_number(qvxsdb, "qvxsdb", name, value); }
  void set(std::string_view name, std::complex<double> value) {
    const double parts[2] = {value.real(), value.imag()};
    qv_int status = 0;
    qvxscx(&unit_, name.data(), parts, &status, name.size());
    check("qvxscx", status, name);
  }
  void set(std::string_view name, std::string_view text) {
    qv_int status = 0;
    qvbksc(&unit_, name.data(), text.data(), &status, name.size(), text.size());
    check("qvbksc", status, name);
  }
  void set(std::string_view name, const char* text) { set(name, std::string_view(text)); }
  void set(std::string_view name, const std::string& text) { set(name, std::string_view(text)); }

 private:
  // One read routine's call: qvbkli, qvbklr or qvxldb.
  template <typename Number>
  Number read_number(void (*routine)(const qv_int*, const char*, Number*, qv_int*, qv_int*, qv_len),
                     const char* routine_name, std::string_view name) const {
    Number value = 0;
    qv_int type = 0, status = 0;
    routine(&unit_, name.data(), &value, &type, &status, name.size());
    check(routine_name, status, name);
    return value;
  }

  // One set routine's call: qvbksi, qvbksr or qvxsdb.
  template <typename Number>
  void set_number(void (*routine)(const qv_int*, const char*, const Number*, qv_int*, qv_len),
                  const char* routine_name, std::string_view name, Number value) {
    qv_int status = 0;
    routine(&unit_, name.data(), &value, &status, name.size());
    check(routine_name, status, name);
  }

  friend class Run;
  Detach rollback_mode() const noexcept { return created_ ? Detach::remove : Detach::abandon; }
  Detach ending_mode() const noexcept { return unfinished_runs_ > 0 ? rollback_mode() : Detach::keep; }

  qv_int unit_;
  std::string path_;
  bool attached_ = true;
  bool created_ = false;
  int unfinished_runs_ = 0;
  int exceptions_at_attach_ = std::uncaught_exceptions();
  std::optional<Detach> on_detach_;
};

// ---- Running ---------------------------------------------------------------

// The status of qva2pk for a call that executed as many records as the
// record limit allows; the program is not finished.
inline constexpr qv_int kRecordLimitReached = QV_STATUS_RECORD_LIMIT;

// Sets how many records one call of qva2pk may execute before it returns
// (0: no limit). The limit holds for every later call in the runtime until
// it is set again; a negative one throws and leaves the old limit.
inline void set_record_limit(qv_int max_records) {
  qv_int status = 0;
  qvxstp(&max_records, &status);
  check("qvxstp", status);
}

// A run that stopped at a failing record: the status of qva2pk and the
// record counter, which names that record, with its source line (0 when
// the program was not compiled onto its file in this runtime, so no line
// table is at hand) and, where the failure belongs to an operator or
// operand, its first and last column (qvxrfp; 0 where unknown). A run
// stopped by the record limit has status 151 and the counter of the last
// record executed. what() is "qva2pk: MESSAGE (status N) at record R (line
// L, column C)".
class RunError : public Error {
 public:
  RunError(qv_int status, qv_int record, qv_int line = 0, qv_int column = 0, qv_int last_column = 0)
      : Error("qva2pk", status, "", status_message("qva2pk", status),
              " at record " + std::to_string(record) +
                  (line != 0 ? " (line " + std::to_string(line) +
                                   (column != 0 ? ", column " + std::to_string(column) : std::string()) + ")"
                             : std::string())),
        record_(record),
        line_(line),
        column_(column),
        last_column_(last_column) {}
  qv_int record() const noexcept { return record_; }
  qv_int line() const noexcept { return line_; }
  qv_int column() const noexcept { return column_; }
  qv_int last_column() const noexcept { return last_column_; }

 private:
  qv_int record_;
  qv_int line_;
  qv_int column_;
  qv_int last_column_;
};

// A command that a RUN statement handed over: text without apostrophes (as
// the qv tool carries it out), raw as the program file holds it
// (apostrophes kept, trailing blanks removed). A bare RUN gives two empty
// texts.
struct Command {
  std::string text;
  std::string raw;
};

// One run of a compiled program against a store, step by step: next()
// executes up to the next command and gives its text, or nothing at the end.
class Run {
 public:
  // Where one call of qva2pk stopped.
  enum class Stop { command, end, record_limit };

  // A run on the store counts as unfinished until it reaches the end
  // record: a store that goes meanwhile rolls back (see Store).
  Run(const ProgramFile& program, Store& store)
      : program_unit_(program.unit()), program_path_(program.path()), store_(store) {
    ++store_.unfinished_runs_;
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // One call of qva2pk: it stops at a command record (its text goes into
  // command, empty for a bare RUN), at the end record, or when the record
  // limit is reached, after which the next call continues exactly there.
  // Throws RunError on any other status.
  Stop step(Command& command) {
    const Stop stop = step(command.raw);
    command.text = command_text(command.raw);
    return stop;
  }

  // The same, giving the command's raw text alone (apostrophes kept), for a
  // host that applies rules of its own to it.
  Stop step(std::string& raw) {
    raw.clear();
    if (ended_) return Stop::end;
    char buffer[kCommandWidth];
    const qv_int store_unit = store_.unit();
    qv_int status = 0;
    qva2pk(&program_unit_, &store_unit, buffer, &counter_, &status, sizeof buffer);
    if (status == kRecordLimitReached) return Stop::record_limit;
    if (status != 0) {
      ended_ = failed_ = true;
      throw failure(status);
    }
    raw = trim_blanks(std::string_view(buffer, sizeof buffer));
    if (raw.empty() && at_end_record()) {
      ended_ = true;
      --store_.unfinished_runs_;
      return Stop::end;
    }
    return Stop::command;
  }

  // The next command, or nothing at the end record. A command record
  // without text gives an empty command. Reaching the record limit ends
  // the run with RunError 151.
  std::optional<Command> next() {
    Command command;
    switch (step(command)) {
      case Stop::command: return command;
      case Stop::end: return std::nullopt;
      case Stop::record_limit: break;
    }
    ended_ = failed_ = true;
    throw failure(kRecordLimitReached);
  }

  // Whether the run reached the end record.
  bool finished() const noexcept { return ended_ && !failed_; }

  // The record counter: the last record executed (after a jump, the record
  // before its target; after a true condition, the jump record it skipped).
  qv_int record() const noexcept { return counter_; }
  Store& store() noexcept { return store_; }

 private:
  // A blank command comes from the end record or from a command record
  // without text (a bare RUN); the record's tag in the program file tells
  // them apart. A file that cannot be read is taken to have ended.
  bool at_end_record() const {
    std::ifstream file(program_path_, std::ios::binary);
    char tag[3] = {};
    file.seekg(static_cast<std::streamoff>(counter_ - 1) * kProgramRecordLength);
    if (counter_ < 1 || !file.read(tag, sizeof tag)) return true;
    return std::string_view(tag, sizeof tag) != "RU:";
  }

  // The error of a failure at the counter's record, placed by qvxrfp (all
  // 0 when there is no line table).
  RunError failure(qv_int status) const {
    qv_int line = 0, first = 0, last = 0, placed = 0;
    qvxrfp(&program_unit_, &counter_, &status, &line, &first, &last, &placed);
    if (placed != 0) line = first = last = 0;
    return RunError(status, counter_, line, first, last);
  }

  qv_int program_unit_;
  std::string program_path_;
  Store& store_;
  qv_int counter_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

namespace detail {

// Calls a host's command function: one that takes a Command gets it whole,
// one that takes a text gets the text without apostrophes.
template <typename OnCommand>
void carry_out(OnCommand& on_command, const Command& command, Store& store) {
  if constexpr (std::is_invocable_v<OnCommand&, const Command&, Store&>)
    on_command(command, store);
  else
    on_command(std::string_view(command.text), store);
}

}  // namespace detail

// Runs the program to its end, calling on_command with each command and
// the store: on_command(std::string_view text, Store&) gets the text
// without apostrophes, on_command(const Command&, Store&) the raw text
// too. The store may be read and set between commands. A run that throws
// (from the library or from on_command) leaves the store unfinished: it
// rolls back when it goes.
template <typename OnCommand>
void run(const ProgramFile& program, Store& store, OnCommand&& on_command) {
  Run r(program, store);
  while (std::optional<Command> command = r.next()) detail::carry_out(on_command, *command, store);
}

// Runs the program in slices of at most records records per call of qva2pk
// (0: the whole run is one slice): on_command is called with each command
// as by run(), and on_slice after each slice that reached the limit; when
// on_slice gives false the run stops there (the program is left
// unfinished, and the store rolls back when it goes) and the result is
// false. The record limit is 0 again afterwards; a negative records throws
// Error (qvxstp, 152) before anything runs.
template <typename OnCommand>
bool run_in_slices(const ProgramFile& program, Store& store, qv_int records, OnCommand&& on_command,
                   const std::function<bool(Store& store)>& on_slice) {
  set_record_limit(records);
  struct NoLimitAfterwards {
    ~NoLimitAfterwards() {
      qv_int none = 0, status = 0;
      qvxstp(&none, &status);
    }
  } no_limit_afterwards;
  Run r(program, store);
  Command command;
  for (;;) {
    switch (r.step(command)) {
      case Run::Stop::command: detail::carry_out(on_command, command, store); break;
      case Run::Stop::end: return true;
      case Run::Stop::record_limit:
        if (!on_slice(store)) return false;
        break;
    }
  }
}

// ---- Runtimes --------------------------------------------------------------

// A runtime of its own: units, stores, record limit and caches apart from
// every other runtime's, made when this is made and deleted when it goes.
// A thread that runs programs at the same time as others makes one and
// makes it current with Use; objects made while it is current (files,
// stores) belong to it, and each call on them must find it current again.
class Runtime {
 public:
  Runtime() {
    qv_int status = 0;
    qvxrtn(&handle_, &status);
    check("qvxrtn", status);
  }
  Runtime(Runtime&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  Runtime& operator=(Runtime&& other) noexcept {
    if (this != &other) {
      release();
      handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
  }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Deletes the runtime: its files are closed without writing anything, so
  // let the objects made in it go first (a Store detaches in mode 1). If it
  // is current in the calling thread, the process-wide runtime becomes
  // current there first; one current in another thread is left alone,
  // never deleted under that thread.
  ~Runtime() { release(); }

  qv_int handle() const noexcept { return handle_; }

  // Makes a runtime current in the calling thread until this goes; then the
  // process-wide runtime is current there again. Throws Error (qvxrtu, 181)
  // when the runtime is current in another thread.
  class Use {
   public:
    explicit Use(const Runtime& runtime) { use(runtime.handle_); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() {
      const qv_int process_wide = 0;
      qv_int status = 0;
      qvxrtu(&process_wide, &status);
    }
  };

  // Makes the runtime with the handle (0: the process-wide one) current in
  // the calling thread, for good.
  static void use(qv_int handle) {
    qv_int status = 0;
    qvxrtu(&handle, &status);
    check("qvxrtu", status);
  }

 private:
  void release() noexcept {
    if (handle_ == 0) return;
    qv_int status = 0;
    qvxrtd(&handle_, &status);
    if (status == 181) {
      // Current in some thread. qvxrtu of a runtime current in the calling
      // thread succeeds, of one current in another it does not.
      qvxrtu(&handle_, &status);
      if (status == 0) {
        const qv_int process_wide = 0;
        qvxrtu(&process_wide, &status);
        qvxrtd(&handle_, &status);
      }
    }
    handle_ = 0;
  }

  qv_int handle_ = 0;
};

}  // namespace qv

#endif  // QV_HPP
