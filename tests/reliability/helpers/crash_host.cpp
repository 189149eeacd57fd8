// A host for the crash test, through the C interface: it compiles a
// program that sets many variables, then runs sessions for ever (until it
// is killed): attach the store (mode 2, or mode 1 the first time), set the
// generation GEN one higher than the store's, run the program to its end,
// detach in mode 1, and only then note the generation in a side file
// (written whole and renamed over the old one). The generation is also
// noted, in NOTE.started, before the session gives any value. Every value the program
// gives variable number i in generation g is g * 1000 + i, so a checker
// can tell a value that was really given from any other.
//
//   qv_crash_host STORE NOTE WORKDIR
//
// Exit codes: killed is the normal end; 2 bad arguments; 3 a call failed
// that must not (the message names it).

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "qv.h"

namespace {

constexpr qv_int kSourceUnit = 1;
constexpr qv_int kProgramUnit = 2;
constexpr qv_int kStoreUnit = 3;

// How many of each kind of variable the program sets.
constexpr int kScalars = 30;
constexpr int kElements = 30;
constexpr int kTexts = 5;
constexpr int kHostScalars = 5;

[[noreturn]] void fail(const char* what, qv_int status) {
  std::fprintf(stderr, "crash host: %s failed with status %d\n", what, static_cast<int>(status));
  std::exit(3);
}

void check(const char* what, qv_int status) {
  if (status != 0) fail(what, status);
}

// The program: one block, variables set at level 0 with :=, commands in
// between so that the host runs it in several calls.
std::string program_source() {
  std::string src = "BEGIN\nB = GEN\n";
  for (int i = 0; i < kScalars / 2; ++i) src += "V" + std::to_string(i) + " := GEN * 1000 + " + std::to_string(i) + "\n";
  src += "RUN 'half'\n";
  for (int i = 1; i <= kElements; ++i) src += "ARR(" + std::to_string(i) + ") := GEN * 1000 + " + std::to_string(i) + "\n";
  src += "RUN 'elements'\n";
  for (int i = kScalars / 2; i < kScalars; ++i) src += "V" + std::to_string(i) + " := GEN * 1000 + " + std::to_string(i) + "\n";
  for (int i = 0; i < kTexts; ++i) src += "S" + std::to_string(i) + " := 'hello'\n";
  src += "RUN 'done'\nEND\n";
  return src;
}

// Writes the file whole and makes it durable.
void write_whole(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) fail("opening a file", errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
#ifdef _WIN32
  const bool durable = written && ::_commit(::_fileno(file)) == 0;
#else
  const bool durable = written && ::fsync(::fileno(file)) == 0;
#endif
  if (std::fclose(file) != 0 || !durable) fail("writing a file", errno);
}

// Renames from over to (replacing it), as one step.
void replace_file(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) fail("renaming", error.value());
}

void open_file(void (*routine)(const qv_int*, const char*, const qv_int*, const qv_int*, qv_int*, qv_len),
               qv_int unit, const std::string& path, qv_int opt1, qv_int opt2) {
  qv_int status = -1;
  routine(&unit, path.data(), &opt1, &opt2, &status, path.size());
  check(path.c_str(), status);
}

void set_int(const std::string& name, qv_int value) {
  qv_int status = -1;
  qvbksi(&kStoreUnit, name.data(), &value, &status, name.size());
  check(name.c_str(), status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string store = argv[1], note = argv[2], work = argv[3];
#ifdef _WIN32
  const std::string pid = std::to_string(::_getpid());
#else
  const std::string pid = std::to_string(::getpid());
#endif
  const std::string source = work + "/prog-" + pid + ".src", program = work + "/prog-" + pid + ".bin";

  write_whole(source, program_source());
  open_file(qvboqu, kSourceUnit, source, 1, 1);
  open_file(qvboex, kProgramUnit, program, 3, 0);
  qv_int lines = 0, status = -1;
  qvs1p1(&kSourceUnit, &kProgramUnit, &lines, &status);
  check("compiling", status);
  qv_int remove = 2;
  qvbsqu(&kSourceUnit, &remove, &status);

  for (;;) {
    open_file(qvbkos, kStoreUnit, store, 0, 0);
    qv_int mode = 2;
    qvbkis(&kStoreUnit, &mode, &status);
    if (status != 0) {
      mode = 1;
      qvbkis(&kStoreUnit, &mode, &status);
      check("attaching a new store", status);
    }
    qv_int type = 3;
    qvbkdm(&kStoreUnit, "ARR(30)", &type, &status, 7);  // 19 once it exists
    qv_int gen = 0;
    qvbkli(&kStoreUnit, "GEN", &gen, &type, &status, 3);
    gen = status == 0 ? gen + 1 : 1;
    // Noted before any value of the generation can reach the file.
    write_whole(note + ".started.tmp", std::to_string(gen));
    replace_file(note + ".started.tmp", note + ".started");
    set_int("GEN", gen);
    for (int i = 0; i < kHostScalars; ++i) set_int("H" + std::to_string(i), gen * 1000 + i);

    char command[128];
    qv_int counter = 0;
    for (;;) {
      qva2pk(&kProgramUnit, &kStoreUnit, command, &counter, &status, sizeof command);
      check("running", status);
      if (std::string(command, sizeof command).find_first_not_of(' ') == std::string::npos) break;
      qv_int value = 0;
      qvbkli(&kStoreUnit, "V0", &value, &type, &status, 2);
    }
    qv_int keep = 1;
    qvbkss(&kStoreUnit, &keep, &status);
    check("detaching", status);
    write_whole(note + ".tmp", std::to_string(gen));
    replace_file(note + ".tmp", note);
  }
}
