// Compilations whose records are gathered and written run by run against
// the same compilations writing one record at a time: statuses, line counts
// and every byte of the intermediate file must agree, also when writes fail.
#include "compiler/record_window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "compiler/compiler.h"

namespace qv::compiler {
namespace {

constexpr std::int32_t kSourceUnit = 11;
constexpr std::int32_t kProgramUnit = 12;

// The platform's files, either telling their identity (so the compiler
// gathers records) or not (so it writes each record at once), with writes
// that would reach past a byte limit on one path failing whole, as a
// file size limit refuses them.
class LimitedFileSystem final : public channels::FileSystem {
 public:
  LimitedFileSystem(bool identities, std::string limited_path, std::uint64_t limit)
      : identities_(identities), limited_path_(std::move(limited_path)), limit_(limit) {}

  int open(const std::string& path, channels::Disposition disposition, bool read_only,
           std::unique_ptr<channels::File>* file) override {
    std::unique_ptr<channels::File> inner;
    const int s = channels::platform_file_system().open(path, disposition, read_only, &inner);
    if (s != 0) return s;
    const std::uint64_t limit =
        path == limited_path_ ? limit_ : std::numeric_limits<std::uint64_t>::max();
    *file = std::make_unique<LimitedFile>(std::move(inner), identities_, limit, writes_);
    return 0;
  }
  int remove(const std::string& path) override { return channels::platform_file_system().remove(path); }

  int writes() const { return writes_; }

 private:
  class LimitedFile final : public channels::File {
   public:
    LimitedFile(std::unique_ptr<channels::File> inner, bool identity, std::uint64_t limit, int& writes)
        : inner_(std::move(inner)), identity_(identity), limit_(limit), writes_(writes) {}
    int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) override {
      return inner_->read_at(offset, data, size, done);
    }
    int write_at(std::uint64_t offset, const void* data, std::size_t size) override {
      ++writes_;
      if (offset + size > limit_) return EFBIG;
      return inner_->write_at(offset, data, size);
    }
    int sync() override { return inner_->sync(); }
    int size(std::uint64_t* bytes) override { return inner_->size(bytes); }
    int close() override { return inner_->close(); }
    int identity(channels::FileIdentity* id) override {
      return identity_ ? inner_->identity(id) : kNoIdentity;
    }

   private:
    std::unique_ptr<channels::File> inner_;
    bool identity_;
    std::uint64_t limit_;
    int& writes_;
  };

  bool identities_;
  std::string limited_path_;
  std::uint64_t limit_;
  int writes_ = 0;
};

struct Outcome {
  Status status = -1;
  std::int32_t line_count = -1;
  std::string file;
  int writes = 0;
};

// Compiles source into an intermediate file that holds old_file before
// (opened without emptying it, so records never written keep old bytes).
Outcome compile_once(bool gathered, const std::string& source, const std::string& old_file,
                     std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) {
  channels::testing::ScratchDir dir;
  const std::string source_path = dir.file("p.src"), program_path = dir.file("p.int");
  channels::testing::write_file(source_path, source);
  channels::testing::write_file(program_path, old_file);
  LimitedFileSystem fs(gathered, program_path, limit);
  Outcome out;
  {
    channels::UnitTable units(fs);
    EXPECT_EQ(units.open(kSourceUnit, source_path, channels::kSequential, 1, 1), kOk);
    EXPECT_EQ(units.open(kProgramUnit, program_path, channels::kProgramRecordLength, 0, 0), kOk);
    out.status = compile_program(units, kSourceUnit, kProgramUnit, out.line_count);
    units.close(kSourceUnit, false);
    units.close(kProgramUnit, false);
  }
  out.file = channels::testing::read_file(program_path);
  out.writes = fs.writes();
  return out;
}

// A program of n groups: assignments, an IF, a WHILE holding a block with
// an IF; long_body puts a body longer than the window into one IF.
std::string program(int groups, int long_body = 0, const std::string& tail = "END\n") {
  std::string s = "# generated\nDIMI4 V(3)\nBEGIN\n";
  for (int k = 0; k < groups; ++k) {
    const std::string a = "A" + std::to_string(k);
    s += a + " = " + std::to_string(k) + "\n";
    s += "IF (" + a + " < 5) THEN\n  B = " + a + " * 2\nENDIF\n";
    s += "WHILE (" + a + " < 9) DO\n  BEGIN\n  " + a + " = " + a + " + 1\n";
    s += "  IF (" + a + " > 3) THEN\n    C = 1\n  ENDIF\n  END\nENDDO\n";
  }
  if (long_body > 0) {
    s += "IF (X < 1) THEN\n";
    for (int i = 0; i < long_body; ++i) s += "  X = X + " + std::to_string(i) + "\n";
    s += "ENDIF\n";
  }
  return s + tail;
}

void expect_same(const Outcome& gathered, const Outcome& single, const std::string& what) {
  EXPECT_EQ(gathered.status, single.status) << what;
  EXPECT_EQ(gathered.line_count, single.line_count) << what;
  EXPECT_TRUE(gathered.file == single.file) << what << ": files differ (" << gathered.file.size()
                                            << " and " << single.file.size() << " bytes)";
}

struct Case {
  const char* what;
  std::string source;
};

std::vector<Case> cases() {
  return {
      {"short", program(1)},
      {"many windows", program(60)},
      {"an IF body longer than the window", program(3, int(RecordWindow::kRecords) + 40)},
      {"blocks left open, reserved records unwritten", program(30, 10, "")},
      {"an unknown statement midway", program(20, 0, "X\nEND\n")},
      {"a statement before BEGIN", "DIMI4 V(3)\nX = 1\nBEGIN\nEND\n"},
      {"no final END", program(5, 0, "END\nX = 1\n")},
  };
}

TEST(RecordWindow, GatheredWritesLeaveTheFileAsSingleWrites) {
  const std::string old_file(std::size_t{400} * kRecordLength, 'o');
  for (const Case& c : cases()) {
    for (const std::string& before : {std::string(), old_file}) {
      const Outcome gathered = compile_once(true, c.source, before);
      const Outcome single = compile_once(false, c.source, before);
      expect_same(gathered, single, c.what);
    }
  }
  // Gathering is what makes the writes few.
  const Outcome gathered = compile_once(true, program(60), {});
  const Outcome single = compile_once(false, program(60), {});
  EXPECT_LT(gathered.writes * 10, single.writes);
}

// Limits at record boundaries spread over each program and in the middle
// of records: the gathered compilation stops where the single one does.
TEST(RecordWindow, AFailedWriteStopsWhereASingleWriteWould) {
  for (const Case& c : cases()) {
    const Outcome full = compile_once(false, c.source, {});
    const std::uint64_t records = full.file.size() / kRecordLength;
    for (std::uint64_t r = 0; r <= records; r += 1 + records / 8) {
      for (std::uint64_t extra : {std::uint64_t{0}, std::uint64_t{kRecordLength / 2}}) {
        const std::uint64_t limit = r * kRecordLength + extra;
        const Outcome gathered = compile_once(true, c.source, {}, limit);
        const Outcome single = compile_once(false, c.source, {}, limit);
        expect_same(gathered, single, std::string(c.what) + ", limit " + std::to_string(limit));
      }
    }
  }
}

// Source and intermediate file one file: refused before anything is read
// or written when the files tell their identity; without identities the
// compiler cannot know, and nothing is gathered.
TEST(RecordWindow, OneFileForSourceAndProgramIsRefusedWhenItsIdentityIsKnown) {
  for (bool identities : {true, false}) {
    channels::testing::ScratchDir dir;
    const std::string path = dir.file("both");
    const std::string source = program(40);
    channels::testing::write_file(path, source);
    LimitedFileSystem fs(identities, "", 0);
    Outcome out;
    {
      channels::UnitTable units(fs);
      ASSERT_EQ(units.open(kSourceUnit, path, channels::kSequential, 1, 1), kOk);
      ASSERT_EQ(units.open(kProgramUnit, path, channels::kProgramRecordLength, 0, 0), kOk);
      EXPECT_FALSE(units.distinct_files(kSourceUnit, kProgramUnit));
      EXPECT_EQ(units.same_file(kSourceUnit, kProgramUnit), identities);
      out.status = compile_program(units, kSourceUnit, kProgramUnit, out.line_count);
    }
    if (identities) {
      EXPECT_EQ(out.status, kSourceIsProgram);
      EXPECT_EQ(out.line_count, 0);
      EXPECT_EQ(fs.writes(), 0);
      EXPECT_EQ(channels::testing::read_file(path), source);
    } else {
      EXPECT_NE(out.status, kOk);  // the records written over the text spoil what is read next
      EXPECT_GT(fs.writes(), 0);
    }
  }
}

}  // namespace
}  // namespace qv::compiler
