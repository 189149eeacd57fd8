// qv.hpp - a C++ face for the qv run-time library, header only.
//
// It wraps the C interface of qv.h, so a C++ host links only libqv.so:
//   - status_message() turns the status of any routine into words (the
//     library's one table of messages, through qvxmsg; the qv command-line
//     tool uses it too);
//   - qv::Error carries the routine, the status and that message; every
//     wrapper below throws it on a non-zero status (the C interface itself
//     never throws);
//   - SourceFile, ProgramFile and Store own a unit each and close it when
//     they go (a store is detached in mode 1 by default, so it persists);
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
// the host asks for qv_real.
//
// It compiles as C++17 and as C++20.
//
// Like the library, every object here works on the calling thread's current
// runtime; an object is used from one thread at a time.
#ifndef QV_HPP
#define QV_HPP

#include <complex>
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
    check("qvxlcx", status);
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
    check("qvbklc", status);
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
  // with the value's type (qv_int integer, qv_real real, double double,
  // std::complex<double> complex, a text character). A number is
  // converted to an existing variable's type, or refused (Error).
  void set(std::string_view name, qv_int value) { set_number(qvbksi, "qvbksi", name, value); }
  void set(std::string_view name, qv_real value) { set_number(qvbksr, "qvbksr", name, value); }
  void set(std::string_view name, double value) { set_number(qvxsdb, "qvxsdb", name, value); }
  void set(std::string_view name, std::complex<double> value) {
    const double parts[2] = {value.real(), value.imag()};
    qv_int status = 0;
    qvxscx(&unit_, name.data(), parts, &status, name.size());
    check("qvxscx", status);
  }
  void set(std::string_view name, std::string_view text) {
    qv_int status = 0;
    qvbksc(&unit_, name.data(), text.data(), &status, name.size(), text.size());
    check("qvbksc", status);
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
    check(routine_name, status);
    return value;
  }

  // One set routine's call: qvbksi, qvbksr or qvxsdb.
  template <typename Number>
  void set_number(void (*routine)(const qv_int*, const char*, const Number*, qv_int*, qv_len),
                  const char* routine_name, std::string_view name, Number value) {
    qv_int status = 0;
    routine(&unit_, name.data(), &value, &status, name.size());
    check(routine_name, status);
  }

  qv_int unit_;
  bool attached_ = true;
  Detach on_detach_ = Detach::keep;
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
