// A host killed at random moments: the crash host (helpers/crash_host.cpp)
// runs sessions of a program that sets many variables, with a mode-1
// detach and an attach between sessions, and is killed with SIGKILL after
// a random few milliseconds, again and again on the same store. After
// every kill the store file, attached in mode 2, must be readable and hold
// exactly one session's variables: those of the last session whose detach
// was noted, or of a later one whose detach completed before its note (a
// host started after such a kill goes on from the store); never values of
// two sessions, never a variable of a closed block.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "channels/scratch_dir.h"
#include "variables/declaration.h"
#include "variables/reading.h"
#include "runtime/runtime.h"

// Last: its macros (far, near) clash with ordinary names of the headers above.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
extern char** environ;
#endif

namespace qv::reliability {
namespace {

constexpr std::int32_t kUnit = 21;
// Kills in one run, and the longest a host lives before its kill.
constexpr int kKills = 1000;
constexpr int kMaxLifeMs = 25;
// The longest the first host may take for its first session.
constexpr int kFirstSessionMs = 60000;
// Variables the crash host's program sets (see helpers/crash_host.cpp).
constexpr int kScalars = 30;
constexpr int kElements = 30;
constexpr int kTexts = 5;
constexpr int kHostScalars = 5;

// A crash host, started with its arguments and killed: SIGKILL on POSIX
// systems, TerminateProcess on Windows, neither of which the host can
// catch or finish any work after.
class Host {
 public:
  // Starts the host; false when it could not be started.
  bool start(std::string store, std::string note, std::string work) {
    std::string host = QV_CRASH_HOST;
#ifdef _WIN32
    std::string command = "\"" + host + "\" \"" + store + "\" \"" + note + "\" \"" + work + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(host.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
      return false;
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
    return true;
#else
    char* argv[] = {host.data(), store.data(), note.data(), work.data(), nullptr};
    return ::posix_spawn(&child_, host.c_str(), nullptr, nullptr, argv, environ) == 0;
#endif
  }

  // Kills the host and waits for its end. An empty text when the kill
  // ended it, else how it ended by itself.
  std::string kill() {
#ifdef _WIN32
    ::TerminateProcess(process_, kKilled);
    ::WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    ::CloseHandle(process_);
    return code == kKilled ? std::string() : "exit code " + std::to_string(code);
#else
    ::kill(child_, SIGKILL);
    int wstatus = 0;
    if (::waitpid(child_, &wstatus, 0) != child_) return "no wait";
    return WIFSIGNALED(wstatus) ? std::string() : "exit code " + std::to_string(WEXITSTATUS(wstatus));
#endif
  }

 private:
#ifdef _WIN32
  // The exit code TerminateProcess gives the host, which it never gives
  // itself.
  static constexpr UINT kKilled = 137;
  HANDLE process_ = nullptr;
#else
  pid_t child_ = 0;
#endif
};

std::int32_t read_note(const std::string& path) {
  const std::string text = channels::testing::read_file(path);
  return text.empty() ? 0 : std::stoi(text);
}

// Checks the store after a kill; noted is the last generation the host
// finished, started the last it began: the store holds one generation
// between them whole. Returns false once a check failed.
bool store_is_sound(const std::string& store_path, std::int32_t noted, std::int32_t started) {
  Runtime rt;
  EXPECT_EQ(rt.units.open(kUnit, store_path, channels::kStoreRecordLength, 1, 0), kOk);
  const Status attached = rt.store.attach(kUnit, 2);
  EXPECT_EQ(attached, kOk) << "the store of generation " << noted << " cannot be attached";
  if (attached != kOk) return false;
  bool sound = rt.store.header().block_level == 0;
  EXPECT_TRUE(sound) << "the kept store is inside a block";

  std::int32_t gen = 0;
  {
    std::int32_t type = 0;
    const Status s = variables::read_as_integer(rt.store, kUnit, "GEN", gen, type);
    const bool ok = s == kOk && gen >= noted && gen <= started;
    EXPECT_TRUE(ok) << "GEN: status " << s << ", value " << gen << " after generation " << noted << ", started " << started;
    sound = sound && ok;
  }
  // A value given in generation g to variable number i is g * 1000 + i:
  // every one is of the store's generation.
  auto check_int = [&](const std::string& name, std::int32_t i) {
    std::int32_t value = 0, type = 0;
    const Status s = variables::read_as_integer(rt.store, kUnit, name, value, type);
    const bool ok = s == kOk && value == gen * 1000 + i;
    EXPECT_TRUE(ok) << name << ": status " << s << ", value " << value << " in generation " << gen;
    sound = sound && ok;
  };
  for (int i = 0; i < kScalars; ++i) check_int("V" + std::to_string(i), i);
  for (int i = 1; i <= kElements; ++i) check_int("ARR(" + std::to_string(i) + ")", i);
  for (int i = 0; i < kHostScalars; ++i) check_int("H" + std::to_string(i), i);
  for (int i = 0; i < kTexts; ++i) {
    char text[8];
    std::int32_t type = 0;
    const Status s = variables::read_as_text(rt.store, kUnit, "S" + std::to_string(i), text, type);
    const bool ok = s == kOk && std::string(text, 5) == "hello";
    EXPECT_TRUE(ok) << "S" << i << ": status " << s;
    sound = sound && ok;
  }
  std::int32_t dimension = 0, type = 0;
  const bool block_gone = variables::describe_variable(rt.store, kUnit, "B", dimension, type) != kOk;
  EXPECT_TRUE(block_gone) << "the block variable B outlived its block";
  rt.store.detach(kUnit, 3);
  return sound && block_gone;
}

TEST(CrashTest, AKilledHostLeavesTheStoreOfItsLastDetach) {
  channels::testing::ScratchDir dir;
  const std::string store = dir.file("crash.qvs"), note = dir.file("crash.note");
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> life_ms(0, kMaxLifeMs);
  std::int32_t last_noted = 0;
  int checked = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    Host host;
    ASSERT_TRUE(host.start(store, note, dir.path().string()));
    if (kill == 0) {
      // The first session writes the whole gap up to the block region
      // (4 MB); let it finish once, so that later kills meet a kept store.
      for (int waited = 0; waited < kFirstSessionMs && !std::filesystem::exists(note); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(life_ms(random)));
    const std::string ended = host.kill();
    ASSERT_EQ(ended, "") << "the host ended by itself";

    const std::int32_t noted = read_note(note);
    const std::int32_t started = read_note(note + ".started");
    ASSERT_GE(noted, last_noted) << "the note went backwards";
    last_noted = noted;
    if (noted == 0) continue;  // no session was complete yet
    ++checked;
    ASSERT_TRUE(store_is_sound(store, noted, started)) << "after kill " << kill;
  }
  // The kills fell on sessions that had finished before, not only on the
  // first one.
  EXPECT_GT(checked, kKills / 2);
  RecordProperty("generations", last_noted);
  std::printf("%d kills, %d stores checked, %d sessions completed\n", kKills, checked, last_noted);
}

}  // namespace
}  // namespace qv::reliability
