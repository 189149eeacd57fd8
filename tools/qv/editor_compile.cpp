/*
 * Compiles a text by way of scratch files and the library's numbered units, and finds a value's
 * type by running a three-line program. compile writes the source, opens both units, runs qvs1p1,
 * gathers the diagnostics, closes the units and reads the program file back. value_type builds on
 * it and reopens the program.qvi that compile left in the scratch folder. Both use the same fixed
 * units and file names, so one call must end before the next begins. A library failure comes back
 * in the result, while a source that cannot be written throws.
 */
#include "editor_compile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qvtool {
namespace {

// Units of their own, clear of those the other commands open.
constexpr qv_int kTextSourceUnit = 41;
constexpr qv_int kTextProgramUnit = 42;
constexpr qv_int kValueStoreUnit = 43;
// A value longer than this would not fit the line of "V := value".
constexpr std::size_t kValueLength = 70;
// Records a value's run may take: "BEGIN", the assignment, "END".
constexpr qv_int kValueRecords = 10;

// The library's texts are padded with blanks to the full buffer, so the size marks the end, not a
// NUL.
std::string trimmed(const char* text, std::size_t size) {
  std::string s(text, size);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// What the compilation onto the program unit found: the library's
// diagnostics where it has them, else the compile error on its line.
void gather_diagnostics(TextCompilation& out) {
#ifdef QV_SEVERITY_ERROR
  qv_int count = 0;
  qv_int status = 0;
  qvxdgn(&kTextProgramUnit, &count, &status);
  for (qv_int position = 1; status == 0 && position <= count; ++position) {
    SourceDiagnostic d;
    qv_int line = 0, first = 0, last = 0, severity = 0, found = 0;
    char name[QV_DIAGNOSTIC_NAME_LENGTH];
    char message[QV_DIAGNOSTIC_LENGTH];
    qvxdgi(&kTextProgramUnit, &position, &line, &first, &last, &severity, name, message, &found, sizeof name,
           sizeof message);
    // Here found is the call's status, and 0 means the diagnostic was delivered.
    if (found != 0) break;
    d.line = line;
    d.first_column = first;
    d.last_column = last;
    d.severity = severity;
    d.name = trimmed(name, sizeof name);
    d.message = trimmed(message, sizeof message);
    out.diagnostics.push_back(d);
  }
#else
  if (out.status != 0) {
    SourceDiagnostic d;
    // The number of lines stands in for the place of the error, and is at least 1 because lines
    // count from 1.
    d.line = out.lines > 0 ? out.lines : 1;
    d.severity = 1;
    d.message = status_words(out.routine, out.status);
    out.diagnostics.push_back(d);
  }
#endif
}

}  // namespace

std::string status_words(const std::string& routine, qv_int status) {
  char message[QV_MESSAGE_LENGTH];
  qv_int found = 0;
  qvxmsg(routine.data(), &status, message, &found, routine.size(), sizeof message);
  std::string s = found == 0 ? trimmed(message, sizeof message) : "";
  // Without a message the result still names the failure, as in "qvboex status 7".
  return s.empty() ? routine + " status " + std::to_string(status) : s;
}

TextCompilation TextCompiler::compile(std::string_view text) {
  TextCompilation out;
  const std::string source = scratch_.file("source.qv");
  const std::string program = scratch_.file("program.qvi");
  {
    std::ofstream file(source, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // The flush brings out a failed write now, not in the destructor, where it would go unnoticed.
    // The block's end then closes the file before qvboqu opens it by name.
    if (!file.flush()) throw std::runtime_error("cannot write " + source);
  }
  const qv_int must_exist = 1, replace = 3, read_write = 0, read_only = 1, keep = 1;
  qv_int status = 0;
  qvboqu(&kTextSourceUnit, source.data(), &must_exist, &read_only, &status, source.size());
  if (status != 0) {
    out.routine = "qvboqu";
    out.status = status;
    return out;
  }
  qvboex(&kTextProgramUnit, program.data(), &replace, &read_write, &status, program.size());
  if (status != 0) {
    qv_int closed = 0;
    // The source unit is already open at this point and would stay so after the return.
    qvbsqu(&kTextSourceUnit, &keep, &closed);
    out.routine = "qvboex";
    out.status = status;
    return out;
  }
  qvs1p1(&kTextSourceUnit, &kTextProgramUnit, &out.lines, &out.status);
  gather_diagnostics(out);
  qv_int closed = 0;
  // Closing reports into its own variable, so out.status keeps the result of qvs1p1.
  qvbsqu(&kTextSourceUnit, &keep, &closed);
  qvbsex(&kTextProgramUnit, &keep, &closed);
  // Read after qvbsex has closed the unit. This happens after a failed compilation too, so a
  // caller must look at status before using program.
  std::ifstream compiled(program, std::ios::binary);
  out.program.assign(std::istreambuf_iterator<char>(compiled), std::istreambuf_iterator<char>());
  return out;
}

qv_int TextCompiler::value_type(std::string_view value) {
  // A line break would add statements, and "&" would continue the line into END. At the limit of
  // 70 the assignment takes 75 columns, since "V := " adds five.
  if (value.empty() || value.size() > kValueLength || value.find_first_of("\r\n&") != std::string_view::npos) return 0;
  const std::string text = "BEGIN\nV := " + std::string(value) + "\nEND\n";
  if (compile(text).status != 0) return 0;
  const std::string program = scratch_.file("program.qvi");
  const std::string store = scratch_.file("value.qvs");
  const qv_int must_exist = 1, replace = 3, read_write = 0, keep = 1, remove = 2, new_store = 1;
  qv_int status = 0, closed = 0, type = 0;
  qvboex(&kTextProgramUnit, program.data(), &must_exist, &read_write, &status, program.size());
  // No unit is open yet, so there is nothing to close.
  if (status != 0) return 0;
  qvbkos(&kValueStoreUnit, store.data(), &replace, &read_write, &status, store.size());
  if (status == 0) qvbkis(&kValueStoreUnit, &new_store, &status);
  if (status == 0) {
    const qv_int limit = kValueRecords, no_limit = 0;
    qv_int set = 0, counter = 0;
    // The record limit is set just before the run and taken off right after it, whatever status
    // the run gave.
    char command[128];
    qvxstp(&limit, &set);
    qva2pk(&kTextProgramUnit, &kValueStoreUnit, command, &counter, &status, sizeof command);
    qvxstp(&no_limit, &set);
    qv_int dimension = 0, found = 0;
    if (status == 0) qvbkdh(&kValueStoreUnit, "V", &dimension, &type, &found, 1);
    // A type counts only when both the run and the lookup of V gave 0.
    if (status != 0 || found != 0) type = 0;
    qvbkss(&kValueStoreUnit, &remove, &closed);
  }
  // The program file is kept; the next compile replaces it.
  qvbsex(&kTextProgramUnit, &keep, &closed);
  return type;
}

}  // namespace qvtool
