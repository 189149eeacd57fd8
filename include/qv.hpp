// qv.hpp - a C++ face for the qv run-time library, header only.
//
// It wraps the C interface of qv.h, so a C++ host links only libqv.so:
//   - status_message() turns the status of any routine into words (the one
//     table of messages, also used by the qv command-line tool);
//   - qv::Error carries the routine, the status and that message; every
//     wrapper below throws it on a non-zero status (the C interface itself
//     never throws);
//   - SourceFile, ProgramFile and Store own a unit each and close it when
//     they go (a store is detached in mode 1 by default, so it persists);
//   - compile() and run() drive the host cycle of compile, run and command;
//     set_record_limit() and run_in_slices() bound how many records one
//     call of qva2pk executes.
//
// Like the library, the wrapper is for one thread at a time.
#ifndef QV_HPP
#define QV_HPP

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// ---- The table of status messages ----------------------------------------

namespace detail {

// Groups of routines that give a status number the same meaning.
enum Family : unsigned {
  kOpen = 1u << 0,        // qvbkos, qvboex, qvboqu
  kClose = 1u << 1,       // qvbsex, qvbsqu
  kAttach = 1u << 2,      // qvbkis
  kDetach = 1u << 3,      // qvbkss
  kDescribe = 1u << 4,    // qvbkdh
  kDeclare = 1u << 5,     // qvbkdm
  kReadText = 1u << 6,    // qvbklc
  kReadNumber = 1u << 7,  // qvbkli, qvbklr
  kWrite = 1u << 8,       // qvbksc, qvbksi, qvbksr
  kCompile = 1u << 9,     // qvs1p1
  kRun = 1u << 10,        // qva2pk
  kRecordLimit = 1u << 11,  // qvxstp
};

inline constexpr unsigned kRead = kReadText | kReadNumber;
inline constexpr unsigned kVariables = kDescribe | kDeclare | kRead | kWrite;
inline constexpr unsigned kStores = kAttach | kDetach | kVariables | kRun;

// The family of a routine name, with or without its trailing underscore; 0
// for a name that is no routine.
inline unsigned family_of(std::string_view routine) {
  if (!routine.empty() && routine.back() == '_') routine.remove_suffix(1);
  struct Named { std::string_view name; unsigned family; };
  static constexpr Named kRoutines[] = {
      {"qvbkos", kOpen},      {"qvboex", kOpen},       {"qvboqu", kOpen},
      {"qvbsex", kClose},     {"qvbsqu", kClose},      {"qvbkis", kAttach},
      {"qvbkss", kDetach},    {"qvbkdh", kDescribe},   {"qvbkdm", kDeclare},
      {"qvbklc", kReadText},  {"qvbkli", kReadNumber}, {"qvbklr", kReadNumber},
      {"qvbksc", kWrite},     {"qvbksi", kWrite},      {"qvbksr", kWrite},
      {"qvs1p1", kCompile},   {"qva2pk", kRun},        {"qvxstp", kRecordLimit},
  };
  for (const Named& r : kRoutines)
    if (r.name == routine) return r.family;
  return 0;
}

struct Message {
  unsigned families;
  qv_int status;
  const char* text;
};

// One row per meaning: the first row whose families include the routine's
// family and whose status matches gives the message.
inline constexpr Message kMessages[] = {
    // Files.
    {kOpen, 59, "the unit is not 1 to 2147483647, or a file is already open on it"},
    {kOpen, 22, "an open option is invalid, or the file name is blank or holds a NUL byte"},
    {kClose, 62, "no file is open on the unit"},
    {kClose, 77, "the mode is not 1 (keep) or 2 (delete)"},
    // Stores.
    {kAttach, 75, "the mode is not 1 (new store) or 2 (existing store)"},
    {kAttach, 76, "the file holds no readable, consistent store header, or one claiming more than the file holds"},
    {kAttach, 79, "the unit is already attached (unit 0 never can be)"},
    {kAttach, 80, "four stores are already attached"},
    {kAttach, 160, "the store file is attached elsewhere (on another unit or by another process)"},
    {kDetach, 77, "the mode is not 1 (keep), 2 (delete) or 3 (keep without writing)"},
    {kDetach, 81, "closing the store file failed (no file open on the unit)"},
    {kStores, 150,
     "a record of the store file could not be written (disk full, file size limit or read-only file)"},
    {kVariables | kRun, 84, "the store unit is not attached"},
    {kVariables | kRun, 85,
     "the store file is damaged or could not be read while a name was looked up; nothing was changed"},
    // Compiling.
    {kCompile, 14, "faulty IF statement or condition"},
    {kCompile, 16, "faulty WHILE statement or condition"},
    {kCompile, 18, "faulty assignment"},
    {kCompile, 20, "a statement spans more than 5 lines"},
    {kCompile, 21, "the source ends inside a continued statement"},
    {kCompile, 29, "the source ends while a BEGIN, IF or WHILE is still open"},
    {kCompile, 30, "writing the intermediate file failed"},
    {kCompile, 31, "END without a matching BEGIN"},
    {kCompile, 32, "ENDIF without a matching IF"},
    {kCompile, 33, "ENDDO without a matching WHILE"},
    {kCompile, 34, "statement of no known kind"},
    {kCompile, 35, "more than 21 blocks (BEGIN, IF and WHILE together) open at once"},
    {kCompile, 36, "faulty declaration"},
    {kCompile, 42, "reading the source failed"},
    {kCompile, 44, "only comments and declarations may come before the first BEGIN"},
    {kCompile, 45, "the program does not end with END"},
    {kCompile, 161, "the source and the intermediate file are the same file"},
    // Variables, as the host routines and the running program meet them.
    {kDescribe | kRead | kRun, 1, "no variable of that name exists"},
    {kDeclare | kWrite | kRun, 3, "the store's global region is full"},
    {kRead, 5, "the name is an array: give an element as NAME(index)"},
    {kRun, 5, "an array is used without an index"},
    {kRead | kRun, 7, "the index is below 1 or beyond the array's dimension"},
    {kRead | kRun, 8, "an index is given to a name that is not an array"},
    {kRead | kRun, 9, "the element has never been assigned"},
    {kDeclare, 10, "the type is not 3 (integer), 4 (real), 6 (double), 7 (complex) or 8 (character)"},
    {kWrite, 10, "the value cannot be converted to the variable's type"},
    {kRun, 10, "a value of this type cannot take part in arithmetic or conversion"},
    {kDeclare | kRead | kWrite | kRun, 13, "the index between the parentheses cannot be read"},
    {kWrite | kRun, 17, "a double cannot be converted to complex, nor complex to double"},
    {kReadNumber | kWrite, 18, "the value lies outside the range of the variable's type"},
    {kRun, 18, "a value lies outside the range limits (integers 2,000,000,000, reals 1.7e38)"},
    {kDeclare | kRun, 19, "a variable of that name already exists"},
    {kDeclare | kRun, 20, "the declaration's type is not a digit"},
    {kDeclare | kRun, 57, "the dimension is too large for the store (above 32767, or 8192 to 8447)"},
    {kDeclare, 65, "the text is not NAME(dimension)"},
    {kRead | kWrite, 65, "the name is not a valid reference: NAME or NAME(index)"},
    {kReadNumber, 68, "the variable is of character type: read it as text"},
    {kReadText, 69, "the variable is numeric: read it as a number"},
    {kWrite | kRun, 26, "a text cannot be assigned to an array without an index"},
    {kWrite | kRun, 30, "a text cannot be assigned to an array without an index"},
    {kWrite | kRun, 34, "a text cannot be assigned to an array without an index"},
    {kWrite | kRun, 27, "a text cannot be assigned to a numeric variable"},
    {kWrite | kRun, 31, "a text cannot be assigned to a numeric variable"},
    {kWrite | kRun, 35, "a text cannot be assigned to a numeric variable"},
    {kWrite | kRun, 28, "an index is given to a name that is not an array"},
    {kWrite | kRun, 32, "an index is given to a name that is not an array"},
    {kWrite | kRun, 36, "an index is given to a name that is not an array"},
    {kWrite | kRun, 29, "a text cannot be assigned to an element of a numeric array"},
    {kWrite | kRun, 33, "a text cannot be assigned to an element of a numeric array"},
    {kWrite | kRun, 37, "a text cannot be assigned to an element of a numeric array"},
    {kWrite | kRun, 42, "a number cannot be assigned to an array without an index"},
    {kWrite | kRun, 43, "a number cannot be assigned to a character variable"},
    {kWrite | kRun, 44, "an index is given to a name that is not an array"},
    {kWrite | kRun, 45, "a number cannot be assigned to an element of a character array"},
    {kWrite | kRun, 46, "this value cannot be assigned to an array without an index"},
    {kWrite | kRun, 47, "an index is given to a name that is not an array"},
    {kWrite | kRun, 48, "no variable can be created for a value of this kind"},
    {kWrite | kRun, 49, "the index is below 1 or beyond the array's dimension, or the array does not exist"},
    // Running.
    {kRun, 11, "division by zero"},
    {kRun, 12, "the expression needs more than 100 values at once"},
    {kRun, 14, "a character variable cannot be used in arithmetic"},
    {kRun, 15, "a malformed expression (the value % among others)"},
    {kRun, 16, "a double and a complex value cannot be combined"},
    {kRun, 21, "complex values can only be compared with = or <>"},
    {kRun, 22, "unknown comparison operator"},
    {kRun, 24, "the record's expression has no end mark"},
    {kRun, 40, "an array is used as a value without an index"},
    {kRun, 41, "an index is given to a name that is not an array"},
    {kRun, 50, "a text is compared with a number"},
    {kRun, 51, "the left side of the comparison is an array without an index"},
    {kRun, 52, "the left side of the comparison gives an index to a name that is not an array"},
    {kRun, 53, "the right side of the comparison is an array without an index"},
    {kRun, 54, "the right side of the comparison gives an index to a name that is not an array"},
    {kRun, 56, "the command is longer than the command buffer"},
    {kRun, 83, "more than 255 blocks open at once"},
    {kRun, 58, "the record cannot be read (a jump outside the program, or a run past its end)"},
    {kRun, 63, "the record is no intermediate record"},
    {kRun, 151, "the record limit was reached"},
    {kRecordLimit, 152, "the record limit is negative"},
};

}  // namespace detail

// The message for a status of a routine ("qvbksi" or "qvbksi_"). A status
// number means different things in different routines, so the routine is
// part of the key. A failed open reports the system's error number, whose
// text comes from the system.
inline std::string status_message(std::string_view routine, qv_int status) {
  if (status == 0) return "success";
  const unsigned family = detail::family_of(routine);
  for (const detail::Message& m : detail::kMessages)
    if ((m.families & family) != 0 && m.status == status) return m.text;
  if (family == detail::kOpen && status > 0) return std::strerror(status);
  return "unknown status";
}

// ---- Errors ----------------------------------------------------------------

// A routine reported a non-zero status.
class Error : public std::runtime_error {
 public:
  Error(std::string routine, qv_int status)
      : std::runtime_error(routine + ": " + status_message(routine, status) + " (status " +
                           std::to_string(status) + ")"),
        routine_(std::move(routine)),
        status_(status) {}

  const std::string& routine() const noexcept { return routine_; }
  qv_int status() const noexcept { return status_; }
  std::string message() const { return status_message(routine_, status_); }

 private:
  std::string routine_;
  qv_int status_;
};

// Throws Error unless status is 0.
inline void check(std::string_view routine, qv_int status) {
  if (status != 0) throw Error(std::string(routine), status);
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
    check(open_name, status);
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
    check(close_name_, status);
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

// A compilation that failed: the status of qvs1p1 and its line count, which
// is the number of the last line of the failing statement.
class CompileError : public Error {
 public:
  CompileError(qv_int status, qv_int line) : Error("qvs1p1", status), line_(line) {}
  qv_int line() const noexcept { return line_; }

 private:
  qv_int line_;
};

// Compiles the source into the program file; gives the number of lines read.
inline qv_int compile(const SourceFile& source, const ProgramFile& program) {
  const qv_int source_unit = source.unit();
  const qv_int program_unit = program.unit();
  qv_int lines = 0;
  qv_int status = 0;
  qvs1p1(&source_unit, &program_unit, &lines, &status);
  if (status != 0) throw CompileError(status, lines);
  return lines;
}

// ---- Stores ----------------------------------------------------------------

// What a variable is: its type code and dimension (0 for a scalar).
struct Description {
  qv_int type = 0;
  qv_int dimension = 0;
  // An array declared with dimension 0 describes like a scalar.
  bool is_array() const noexcept { return dimension > 0; }
};

// A store file, open and attached on a unit; detached when it goes (mode 1
// by default: the store is complete on disk and can be attached again).
class Store {
 public:
  // How to attach: a new, empty store (the file is created, or emptied if
  // it exists) or an existing one.
  enum class Attach : qv_int { new_store = 1, existing = 2 };
  // How to detach: keep it complete on disk, delete it, or keep the file
  // without writing what is pending.
  enum class Detach : qv_int { keep = 1, remove = 2, abandon = 3 };

  Store(qv_int unit, std::string_view path, Attach attach) : unit_(unit) {
    const qv_int opt1 = static_cast<qv_int>(attach == Attach::new_store ? Open::replace : Open::existing);
    const qv_int opt2 = 0;
    qv_int status = 0;
    qvbkos(&unit_, path.data(), &opt1, &opt2, &status, path.size());
    check("qvbkos", status);
    const qv_int mode = static_cast<qv_int>(attach);
    qvbkis(&unit_, &mode, &status);
    if (status != 0) {
      qv_int ignored = 0;
      const qv_int keep = static_cast<qv_int>(Detach::abandon);
      qvbkss(&unit_, &keep, &ignored);  // closes the unit again
      throw Error("qvbkis", status);
    }
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() {
    if (attached_) {
      qv_int status = 0;
      const qv_int mode = static_cast<qv_int>(on_detach_);
      qvbkss(&unit_, &mode, &status);
    }
  }

  qv_int unit() const noexcept { return unit_; }

  // What the destructor does (mode 1, keep, unless told otherwise).
  void on_detach(Detach mode) noexcept { on_detach_ = mode; }

  // Detaches now in the given mode.
  void detach(Detach mode = Detach::keep) {
    if (!attached_) return;
    attached_ = false;
    qv_int status = 0;
    const qv_int m = static_cast<qv_int>(mode);
    qvbkss(&unit_, &m, &status);
    check("qvbkss", status);
  }

  // Whether a variable of that name exists.
  bool exists(std::string_view name) const {
    qv_int dimension = 0, type = 0, status = 0;
    qvbkdh(&unit_, name.data(), &dimension, &type, &status, name.size());
    if (status == 1) return false;
    check("qvbkdh", status);
    return true;
  }

  // The type code and dimension of a variable.
  Description describe(std::string_view name) const {
    Description d;
    qv_int status = 0;
    qvbkdh(&unit_, name.data(), &d.dimension, &d.type, &status, name.size());
    check("qvbkdh", status);
    return d;
  }

  // Declares an array from a text NAME(dimension).
  void declare(std::string_view reference, Type type) {
    const qv_int code = static_cast<qv_int>(type);
    qv_int status = 0;
    qvbkdm(&unit_, reference.data(), &code, &status, reference.size());
    check("qvbkdm", status);
  }

  // Reads a numeric variable or element as an integer (truncated).
  qv_int get_int(std::string_view name) const {
    qv_int value = 0, type = 0, status = 0;
    qvbkli(&unit_, name.data(), &value, &type, &status, name.size());
    check("qvbkli", status);
    return value;
  }

  // Reads a numeric variable or element as a 4-byte real.
  qv_real get_real(std::string_view name) const {
    qv_real value = 0;
    qv_int type = 0, status = 0;
    qvbklr(&unit_, name.data(), &value, &type, &status, name.size());
    check("qvbklr", status);
    return value;
  }

  // Reads a character variable or element, without its trailing blanks.
  std::string get_text(std::string_view name) const {
    char value[kValueWidth];
    qv_int type = 0, status = 0;
    qvbklc(&unit_, name.data(), value, &type, &status, name.size(), sizeof value);
    check("qvbklc", status);
    return std::string(trim_blanks(std::string_view(value, sizeof value)));
  }

  // Typed reading: get<qv_int>, get<qv_real>, get<std::string>.
  template <typename T>
  T get(std::string_view name) const {
    if constexpr (std::is_same_v<T, qv_int>) return get_int(name);
    else if constexpr (std::is_same_v<T, qv_real>) return get_real(name);
    else {
      static_assert(std::is_same_v<T, std::string>, "get<qv_int>, get<qv_real> or get<std::string>");
      return get_text(name);
    }
  }

  // Sets a variable or element; a scalar that does not exist is created
  // with the value's type.
  void set(std::string_view name, qv_int value) {
    qv_int status = 0;
    qvbksi(&unit_, name.data(), &value, &status, name.size());
    check("qvbksi", status);
  }
  void set(std::string_view name, qv_real value) {
    qv_int status = 0;
    qvbksr(&unit_, name.data(), &value, &status, name.size());
    check("qvbksr", status);
  }
  void set(std::string_view name, double value) { set(name, static_cast<qv_real>(value)); }
  void set(std::string_view name, std::string_view text) {
    qv_int status = 0;
    qvbksc(&unit_, name.data(), text.data(), &status, name.size(), text.size());
    check("qvbksc", status);
  }
  void set(std::string_view name, const char* text) { set(name, std::string_view(text)); }
  void set(std::string_view name, const std::string& text) { set(name, std::string_view(text)); }

 private:
  qv_int unit_;
  bool attached_ = true;
  Detach on_detach_ = Detach::keep;
};

// ---- Running ---------------------------------------------------------------

// The status of qva2pk for a call that executed as many records as the
// record limit allows; the program is not finished.
inline constexpr qv_int kRecordLimitReached = 151;

// Sets how many records one call of qva2pk may execute before it returns
// (0: no limit). The limit holds for every later call in the process until
// it is set again; a negative one throws and leaves the old limit.
inline void set_record_limit(qv_int max_records) {
  qv_int status = 0;
  qvxstp(&max_records, &status);
  check("qvxstp", status);
}

// A run that stopped at a failing record: the status of qva2pk and the
// record counter, which names that record. A run stopped by the record
// limit has status 151 and the counter of the last record executed.
class RunError : public Error {
 public:
  RunError(qv_int status, qv_int record) : Error("qva2pk", status), record_(record) {}
  qv_int record() const noexcept { return record_; }

 private:
  qv_int record_;
};

// One run of a compiled program against a store, step by step: next()
// executes up to the next command and gives its text, or nothing at the end.
class Run {
 public:
  // Where one call of qva2pk stopped.
  enum class Stop { command, end, record_limit };

  Run(const ProgramFile& program, Store& store)
      : program_unit_(program.unit()), program_path_(program.path()), store_(store) {}

  // One call of qva2pk: it stops at a command record (its text goes into
  // command, empty for a bare RUN), at the end record, or when the record
  // limit is reached, after which the next call continues exactly there.
  // Throws RunError on any other status.
  Stop step(std::string& command) {
    command.clear();
    if (ended_) return Stop::end;
    char buffer[kCommandWidth];
    const qv_int store_unit = store_.unit();
    qv_int status = 0;
    qva2pk(&program_unit_, &store_unit, buffer, &counter_, &status, sizeof buffer);
    if (status == kRecordLimitReached) return Stop::record_limit;
    if (status != 0) {
      ended_ = true;
      throw RunError(status, counter_);
    }
    command = trim_blanks(std::string_view(buffer, sizeof buffer));
    if (command.empty() && at_end_record()) {
      ended_ = true;
      return Stop::end;
    }
    return Stop::command;
  }

  // The command of the next command record, or nothing at the end record.
  // A command record without text gives an empty command. Reaching the
  // record limit ends the run with RunError 151.
  std::optional<std::string> next() {
    std::string command;
    switch (step(command)) {
      case Stop::command: return command;
      case Stop::end: return std::nullopt;
      case Stop::record_limit: break;
    }
    ended_ = true;
    throw RunError(kRecordLimitReached, counter_);
  }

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

  qv_int program_unit_;
  std::string program_path_;
  Store& store_;
  qv_int counter_ = 0;
  bool ended_ = false;
};

// Runs the program to its end, calling on_command with each command text
// and the store; the store may be read and set between commands.
inline void run(const ProgramFile& program, Store& store,
                const std::function<void(std::string_view command, Store& store)>& on_command) {
  Run r(program, store);
  while (std::optional<std::string> command = r.next()) on_command(*command, store);
}

// Runs the program in slices of at most records records per call of qva2pk
// (0: the whole run is one slice): on_command is called with each command
// as by run(), and on_slice after each slice that reached the limit; when
// on_slice gives false the run stops there (the program is left
// unfinished) and the result is false. The record limit is 0 again afterwards; a negative
// records throws Error (qvxstp, 152) before anything runs.
inline bool run_in_slices(const ProgramFile& program, Store& store, qv_int records,
                          const std::function<void(std::string_view command, Store& store)>& on_command,
                          const std::function<bool(Store& store)>& on_slice) {
  set_record_limit(records);
  struct NoLimitAfterwards {
    ~NoLimitAfterwards() {
      qv_int none = 0, status = 0;
      qvxstp(&none, &status);
    }
  } no_limit_afterwards;
  Run r(program, store);
  std::string command;
  for (;;) {
    switch (r.step(command)) {
      case Run::Stop::command: on_command(command, store); break;
      case Run::Stop::end: return true;
      case Run::Stop::record_limit:
        if (!on_slice(store)) return false;
        break;
    }
  }
}

}  // namespace qv

#endif  // QV_HPP
