/*
 * Drives open_file and close_file against a UnitTable and checks the returned status, the unit's
 * state and what is left on disk. An open passes through the table to a FileSystem, so a test can
 * hand the table its own one to record requests or inject failures. The checks also fix the order
 * of refusals: the unit is judged before the name and options, and bad options are refused before
 * the file is touched. Each test declares its ScratchDir before the table, so the table is
 * destroyed first and the directory is removed last.
 */
#include "channels/open_close.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "support/faulty_file_system.h"

namespace qv::channels {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Remembers what each open asked the file system for.
class RecordingFileSystem final : public FileSystem {
 public:
  struct Open {
    std::string path;
    Disposition disposition;
    bool read_only;
  };
  int open(const std::string& path, Disposition disposition, bool read_only,
           std::unique_ptr<File>* file) override {
    // Recorded before the call is forwarded, so an open that the platform refuses is listed as
    // well.
    opens.push_back({path, disposition, read_only});
    return platform_file_system().open(path, disposition, read_only, file);
  }
  int remove(const std::string& path) override { return platform_file_system().remove(path); }
  std::vector<Open> opens;
};

TEST(OpenFile, KindsGetTheirRecordLengthAndAccess) {
  ScratchDir dir;
  struct Case {
    FileKind kind;
    std::int32_t opt2;
    std::int32_t record_length;
    bool read_only;
  };
  // With opt2 1 a store or program becomes read-only, while its record length stays 256 or 800. A
  // source is read-only with either opt2 and has record length -1.
  const Case cases[] = {
      {FileKind::kStore, 0, 256, false},   {FileKind::kStore, 1, 256, true},
      {FileKind::kProgram, 0, 800, false}, {FileKind::kProgram, 1, 800, true},
      {FileKind::kSource, 0, -1, true},    {FileKind::kSource, 1, -1, true},
  };
  for (const Case& c : cases) {
    // A new recorder and table for each row keep unit 5 free and make opens[0] this row's own
    // request. The file itself stays: the first row creates it and the later ones find it.
    RecordingFileSystem fs;
    UnitTable units(fs);
    ASSERT_EQ(open_file(units, c.kind, 5, dir.file("f"), 0, c.opt2), kOk);
    EXPECT_EQ(units.record_length(5), c.record_length);
    ASSERT_EQ(fs.opens.size(), 1u);
    EXPECT_EQ(fs.opens[0].read_only, c.read_only);
    EXPECT_EQ(fs.opens[0].disposition, Disposition::kOpenOrCreate);
  }
}

TEST(OpenFile, NameEndsAtItsLastNonBlank) {
  ScratchDir dir;
  RecordingFileSystem fs;
  UnitTable units(fs);
  const std::string name = dir.file("prog.qvi");
  ASSERT_EQ(open_file(units, FileKind::kProgram, 1, name + "      ", 0, 0), kOk);
  // The blank starts the last path component, not the whole string, so it must survive in the
  // middle of the path.
  ASSERT_EQ(open_file(units, FileKind::kProgram, 2, dir.file(" lead"), 0, 0), kOk);
  // The recorded path lacks the six blanks passed in, which shows they are cut before the file
  // system is asked.
  EXPECT_EQ(fs.opens[0].path, name);
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_TRUE(std::filesystem::exists(dir.file(" lead")));  // leading blanks belong to it
}

// The file's status option and access, against a file that exists or not.
TEST(OpenFile, OptionsAndSystemErrors) {
  struct Case {
    const char* what;
    FileKind kind;
    std::int32_t opt1, opt2;
    bool exists;
    Status status;
    const char* content_after;  // nullptr: no file afterwards
  };
  // opt1 0 opens or creates, 1 needs an existing file, 2 needs a missing one, and 3 empties or
  // creates. Any other opt1, or an opt2 outside 0 and 1, gives kInvalidOpen. In the last row opt1
  // 3 would empty the file, yet "old" remains because the bad opt2 is refused first.
  const Case cases[] = {
      {"0 opens existing", FileKind::kStore, 0, 0, true, 0, "old"},
      {"0 creates missing", FileKind::kStore, 0, 0, false, 0, ""},
      {"1 opens existing", FileKind::kProgram, 1, 0, true, 0, "old"},
      {"1 needs the file", FileKind::kProgram, 1, 0, false, ENOENT, nullptr},
      {"2 refuses existing", FileKind::kStore, 2, 0, true, EEXIST, "old"},
      {"2 creates missing", FileKind::kStore, 2, 1, false, 0, ""},
      {"3 truncates", FileKind::kProgram, 3, 0, true, 0, ""},
      {"3 creates", FileKind::kProgram, 3, 0, false, 0, ""},
      {"3 truncates read-only", FileKind::kStore, 3, 1, true, 0, ""},
      {"3 truncates a source", FileKind::kSource, 3, 0, true, 0, ""},
      {"1 source needs the file", FileKind::kSource, 1, 1, false, ENOENT, nullptr},
      {"opt1 4", FileKind::kStore, 4, 0, true, kInvalidOpen, "old"},
      {"opt1 -1", FileKind::kSource, -1, 0, false, kInvalidOpen, nullptr},
      {"opt2 2", FileKind::kStore, 0, 2, false, kInvalidOpen, nullptr},
      {"opt2 2 on a source", FileKind::kSource, 0, 2, true, kInvalidOpen, "old"},
      {"opt2 -1", FileKind::kProgram, 3, -1, true, kInvalidOpen, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.file("f");
    // Known content tells an open that keeps the file from one that truncates it.
    if (c.exists) write_file(path, "old");
    UnitTable units;
    EXPECT_EQ(open_file(units, c.kind, 3, path, c.opt1, c.opt2), c.status);
    EXPECT_EQ(units.is_open(3), c.status == kOk);
    if (c.content_after == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      EXPECT_EQ(read_file(path), c.content_after);
    }
  }
}

TEST(OpenFile, BadNamesAndPaths) {
  using namespace std::string_literals;
  ScratchDir dir;
  write_file(dir.file("plain"), "x");
  struct Case {
    // A std::string, since some names hold a NUL that a C string would end at.
    std::string name;
    std::int32_t opt2;
    Status status;
  };
  // A NUL is refused even when only blanks follow it: cutting the blanks from "a\0  " still leaves
  // the NUL at the end. A directory gives EISDIR for read-only access too.
  const Case cases[] = {
      {"", 0, kInvalidOpen},
      {"      ", 0, kInvalidOpen},
      {dir.file("a\0b"s), 0, kInvalidOpen},
      {dir.file("a") + "\0  "s, 0, kInvalidOpen},
      {dir.path().string(), 0, EISDIR},
      {dir.path().string(), 1, EISDIR},
      {dir.file("missing/f"), 0, ENOENT},
      {dir.file("plain/f"), 0, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitTable units;
    EXPECT_EQ(open_file(units, FileKind::kStore, 1, c.name, 0, c.opt2), c.status);
    EXPECT_FALSE(units.is_open(1));
  }
}

TEST(OpenFile, PermissionDeniedIsThirteen) {
  ScratchDir dir;
  const std::string path = dir.file("locked");
  write_file(path, "x");
  namespace fs = std::filesystem;
  // Only the write bits go; the read bits stay for the read-only open at the end.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Append mode probes write access without changing the content.
  if (std::ofstream(path, std::ios::app)) GTEST_SKIP() << "permissions do not bind this user (the superuser)";
  UnitTable units;
  EXPECT_EQ(open_file(units, FileKind::kStore, 1, path, 0, 0), EACCES);
  // Read-only access succeeds on the same unit, so the refused open before it left unit 1 free.
  EXPECT_EQ(open_file(units, FileKind::kStore, 1, path, 0, 1), kOk);
}

// A pipe without a writer is refused at once, as every device and pipe
// is, by each of the three opens and each disposition that may find it.
TEST(OpenFile, DevicesAndPipesAreRefusedWithTwentyTwoWithoutWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no named pipes among the files of a folder";
#else
  ScratchDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  UnitTable units;
  for (const std::string& path : {pipe, std::string("/dev/null"), std::string("/dev/zero")}) {
    for (FileKind kind : {FileKind::kStore, FileKind::kProgram, FileKind::kSource}) {
      for (std::int32_t disposition : {0, 1}) {
        SCOPED_TRACE(path + " " + std::to_string(static_cast<int>(kind)) + " " + std::to_string(disposition));
        // A plain POSIX open of a pipe waits for the other end, which nobody opens here, so an
        // open that waited would hang the test.
        EXPECT_EQ(open_file(units, kind, 1, path, disposition, kind == FileKind::kSource ? 1 : 0), kInvalidOpen);
        EXPECT_FALSE(units.is_open(1));
      }
    }
  }
#endif
}

TEST(OpenFile, RefusedUnitIsFiftyNineBeforeAnythingElse) {
  ScratchDir dir;
  UnitTable units;
  ASSERT_EQ(open_file(units, FileKind::kSource, 8, dir.file("s"), 0, 0), kOk);
  // Zero and negative numbers are never valid units; 8 is refused because the source above
  // occupies it.
  const std::int32_t refused[] = {0, -1, INT32_MIN, 8};
  for (FileKind kind : {FileKind::kStore, FileKind::kProgram, FileKind::kSource}) {
    for (std::int32_t unit : refused) {
      SCOPED_TRACE(unit);
      EXPECT_EQ(open_file(units, kind, unit, dir.file("other"), 0, 0), kUnitRejected);
      // The blank name and the options 9 are both invalid by themselves, so kUnitRejected shows
      // that the unit is checked first.
      EXPECT_EQ(open_file(units, kind, unit, "   ", 9, 9), kUnitRejected);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("other")));
  // The largest 32-bit number is still a valid unit.
  EXPECT_EQ(open_file(units, FileKind::kStore, INT32_MAX, dir.file("top"), 0, 0), kOk);
}

TEST(CloseFile, KeepsOrDeletes) {
  for (std::int32_t mode : {kCloseKeep, kCloseDelete}) {
    ScratchDir dir;
    const std::string path = dir.file("f");
    UnitTable units;
    // A source is open read-only, yet closing with kCloseDelete must still remove its file.
    ASSERT_EQ(open_file(units, FileKind::kSource, 2, path, 0, 0), kOk);
    EXPECT_EQ(close_file(units, 2, mode), kOk);
    EXPECT_FALSE(units.is_open(2));
    EXPECT_EQ(std::filesystem::exists(path), mode == kCloseKeep);
  }
}

TEST(CloseFile, BadModeClosesNothing) {
  ScratchDir dir;
  UnitTable units;
  ASSERT_EQ(open_file(units, FileKind::kProgram, 2, dir.file("f"), 0, 0), kOk);
  for (std::int32_t mode : {0, 3, -1, INT32_MAX}) {
    EXPECT_EQ(close_file(units, 2, mode), kBadCloseMode);
    // The unit must survive each refusal, as the next mode is tried on the same one.
    EXPECT_TRUE(units.is_open(2));
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("f")));
  // Unit 9 is not open, which with a valid mode would give kCloseUnitFailed.
  EXPECT_EQ(close_file(units, 9, 3), kBadCloseMode);  // the mode is looked at first
}

TEST(CloseFile, FailuresAreSixtyTwo) {
  ScratchDir dir;
  qv::testing::FaultyFileSystem fs;
  UnitTable units(fs);
  EXPECT_EQ(close_file(units, 2, kCloseKeep), kCloseUnitFailed);  // nothing open
  EXPECT_EQ(close_file(units, 0, kCloseDelete), kCloseUnitFailed);

  ASSERT_EQ(open_file(units, FileKind::kProgram, 2, dir.file("f"), 0, 0), kOk);
  EXPECT_EQ(close_file(units, 2, kCloseKeep), kOk);
  EXPECT_EQ(close_file(units, 2, kCloseKeep), kCloseUnitFailed);  // already closed

  ASSERT_EQ(open_file(units, FileKind::kProgram, 3, dir.file("g"), 0, 0), kOk);
  fs.fail_closes(EIO);
  // The injected EIO is not passed on; the caller gets the one close status, and the unit is
  // released all the same.
  EXPECT_EQ(close_file(units, 3, kCloseKeep), kCloseUnitFailed);
  EXPECT_FALSE(units.is_open(3));
  // Without this the next close would fail before the delete is put to the test.
  fs.clear_faults();

  // A file that could not be deleted is not reported as deleted.
  ASSERT_EQ(open_file(units, FileKind::kProgram, 4, dir.file("h"), 0, 0), kOk);
  fs.fail_removes(EACCES);
  // Here the close works and only the delete fails: the unit is free afterwards, but the file is
  // still there.
  EXPECT_EQ(close_file(units, 4, kCloseDelete), kCloseUnitFailed);
  EXPECT_FALSE(units.is_open(4));
  EXPECT_TRUE(std::filesystem::exists(dir.file("h")));
}

}  // namespace
}  // namespace qv::channels
