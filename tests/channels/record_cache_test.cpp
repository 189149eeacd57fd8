// The record cache of direct-access units: a record read or written once
// is read again from memory, and every write on the file, through any unit,
// keeps what is served the same as what the file holds.
#include "channels/record_cache.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"

namespace qv::channels {
namespace {

using testing::ScratchDir;
using testing::write_file;

// The platform's files, counting reads and failing writes on request; it
// passes the files' identity on, so the units keep caches.
class CountingFileSystem final : public FileSystem {
 public:
  int reads = 0;
  int fail_next_writes = 0;  // how many of the next writes fail with EIO

  int open(const std::string& path, Disposition d, bool read_only, std::unique_ptr<File>* file) override {
    std::unique_ptr<File> inner;
    const int s = platform_file_system().open(path, d, read_only, &inner);
    if (s == 0) *file = std::make_unique<CountingFile>(*this, std::move(inner));
    return s;
  }
  int remove(const std::string& path) override { return platform_file_system().remove(path); }

 private:
  class CountingFile final : public File {
   public:
    CountingFile(CountingFileSystem& fs, std::unique_ptr<File> inner) : fs_(fs), inner_(std::move(inner)) {}
    int read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t* done) override {
      ++fs_.reads;
      return inner_->read_at(offset, data, size, done);
    }
    int write_at(std::uint64_t offset, const void* data, std::size_t size) override {
      if (fs_.fail_next_writes > 0) {
        --fs_.fail_next_writes;
        return EIO;
      }
      return inner_->write_at(offset, data, size);
    }
    int sync() override { return inner_->sync(); }
    int size(std::uint64_t* bytes) override { return inner_->size(bytes); }
    int close() override { return inner_->close(); }
    int identity(FileIdentity* id) override { return inner_->identity(id); }

   private:
    CountingFileSystem& fs_;
    std::unique_ptr<File> inner_;
  };
};

std::vector<std::uint8_t> filled(char c, std::size_t n = kStoreRecordLength) {
  return std::vector<std::uint8_t>(n, static_cast<std::uint8_t>(c));
}

// The record as the unit reads it now ("" when the read fails).
std::string read_back(UnitTable& units, std::int32_t unit, std::int32_t record,
                      std::size_t n = kStoreRecordLength) {
  std::vector<std::uint8_t> data(n, 0);
  if (units.read_record(unit, record, data.data(), n) != kOk) return "";
  return std::string(data.begin(), data.end());
}

TEST(RecordCache, RecordsReadOrWrittenOnceAreReadAgainWithoutTheFile) {
  ScratchDir dir;
  const std::string path = dir.file("store");
  write_file(path, std::string(kStoreRecordLength, 'A') + std::string(kStoreRecordLength, 'B'));
  CountingFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, path, kStoreRecordLength, 0, 0), kOk);

  EXPECT_EQ(read_back(units, 1, 2), std::string(kStoreRecordLength, 'B'));
  EXPECT_EQ(read_back(units, 1, 2), std::string(kStoreRecordLength, 'B'));
  EXPECT_EQ(fs.reads, 1);

  const auto c = filled('C');
  ASSERT_EQ(units.write_record(1, 3, c.data(), c.size()), kOk);
  EXPECT_EQ(read_back(units, 1, 3), std::string(kStoreRecordLength, 'C'));
  EXPECT_EQ(fs.reads, 1);
  // A record outside the file is still refused by the file every time.
  EXPECT_EQ(read_back(units, 1, 4), "");
  EXPECT_EQ(read_back(units, 1, 4), "");
  EXPECT_EQ(fs.reads, 3);
}

// A record read from the file brings the records after it along, up to
// kReadAheadBytes in one read, so that a store is read back in a few reads.
TEST(RecordCache, AReadBringsTheFollowingRecordsInOneTransfer) {
  ScratchDir dir;
  const std::string path = dir.file("store");
  const auto per_read = static_cast<std::int32_t>(kReadAheadBytes / kStoreRecordLength);
  std::string bytes;
  for (std::int32_t r = 1; r <= per_read + 10; ++r) bytes += std::string(kStoreRecordLength, static_cast<char>('a' + r % 26));
  write_file(path, bytes);
  CountingFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, path, kStoreRecordLength, 0, 0), kOk);
  for (std::int32_t r = 1; r <= per_read + 10; ++r) {
    EXPECT_EQ(read_back(units, 1, r), std::string(kStoreRecordLength, static_cast<char>('a' + r % 26))) << r;
  }
  EXPECT_EQ(fs.reads, 2);
}

TEST(RecordCache, AFailedWriteIsReadFromTheFileAgain) {
  ScratchDir dir;
  const std::string path = dir.file("store");
  write_file(path, std::string(kStoreRecordLength, 'A'));
  CountingFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, path, kStoreRecordLength, 0, 0), kOk);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'A'));

  const auto z = filled('Z');
  fs.fail_next_writes = 1;
  EXPECT_EQ(units.write_record(1, 1, z.data(), z.size()), EIO);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'A'));
  EXPECT_EQ(fs.reads, 2);
}

// Two units on one file, with the same or another record length: a write
// through either is what the other reads next, and an open that empties the
// file empties the other's cache.
TEST(RecordCache, UnitsOnOneFileServeWhatTheFileHolds) {
  ScratchDir dir;
  const std::string path = dir.file("shared");
  write_file(path, std::string(kProgramRecordLength, 'A'));
  CountingFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, path, kStoreRecordLength, 0, 0), kOk);
  ASSERT_EQ(units.open(2, path, kStoreRecordLength, 0, 0), kOk);
  ASSERT_EQ(units.open(3, path, kProgramRecordLength, 0, 0), kOk);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'A'));
  EXPECT_EQ(read_back(units, 3, 1, kProgramRecordLength), std::string(kProgramRecordLength, 'A'));

  const auto b = filled('B');
  ASSERT_EQ(units.write_record(2, 1, b.data(), b.size()), kOk);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'B'));
  EXPECT_EQ(read_back(units, 3, 1, kProgramRecordLength),
            std::string(kStoreRecordLength, 'B') + std::string(kProgramRecordLength - kStoreRecordLength, 'A'));

  const auto p = filled('P', kProgramRecordLength);
  ASSERT_EQ(units.write_record(3, 1, p.data(), p.size()), kOk);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'P'));
  EXPECT_EQ(read_back(units, 2, 2), std::string(kStoreRecordLength, 'P'));

  ASSERT_EQ(units.open(4, path, kStoreRecordLength, 3, 0), kOk);  // replace: the file is empty now
  EXPECT_EQ(read_back(units, 1, 1), "");
  EXPECT_EQ(read_back(units, 3, 1, kProgramRecordLength), "");

  // A source open that replaces the file empties it under the units too.
  ASSERT_EQ(units.write_record(1, 1, b.data(), b.size()), kOk);
  EXPECT_EQ(read_back(units, 2, 1), std::string(kStoreRecordLength, 'B'));
  const std::uint64_t before = units.generation(2);
  ASSERT_EQ(units.open(5, path, kSequential, 3, 0), kOk);
  EXPECT_EQ(read_back(units, 2, 1), "");
  EXPECT_NE(units.generation(2), before);
}

// A run of records in one transfer: every unit on the file serves what
// single writes would have left, and a failed run is read from the file.
TEST(RecordCache, ARunWrittenAtOnceIsServedAsSingleWrites) {
  ScratchDir dir;
  const std::string path = dir.file("shared");
  write_file(path, std::string(4 * kStoreRecordLength, 'A'));
  CountingFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, path, kStoreRecordLength, 0, 0), kOk);
  ASSERT_EQ(units.open(2, path, kStoreRecordLength, 0, 0), kOk);
  ASSERT_EQ(units.open(3, path, kProgramRecordLength, 0, 0), kOk);
  for (std::int32_t r = 1; r <= 4; ++r) EXPECT_EQ(read_back(units, 1, r), std::string(kStoreRecordLength, 'A'));
  const std::uint64_t before = units.generation(1);

  // Records 4 and 5 go out in one transfer; 4 was held, 5 was held by no
  // cache and comes from the file, once.
  const std::string d(kStoreRecordLength, 'D'), e(kStoreRecordLength, 'E');
  std::string run = d + e;
  ASSERT_EQ(units.write_records(2, 4, reinterpret_cast<const std::uint8_t*>(run.data()), 2), kOk);
  EXPECT_NE(units.generation(1), before);
  const int reads_before = fs.reads;
  EXPECT_EQ(read_back(units, 1, 4), d);
  EXPECT_EQ(fs.reads, reads_before);
  EXPECT_EQ(read_back(units, 1, 5), e);
  EXPECT_EQ(read_back(units, 1, 5), e);
  EXPECT_EQ(fs.reads, reads_before + 1);

  run = std::string(kStoreRecordLength, 'B') + std::string(kStoreRecordLength, 'C');
  ASSERT_EQ(units.write_records(2, 2, reinterpret_cast<const std::uint8_t*>(run.data()), 2), kOk);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'A'));
  EXPECT_EQ(read_back(units, 1, 2), std::string(kStoreRecordLength, 'B'));
  EXPECT_EQ(read_back(units, 1, 3), std::string(kStoreRecordLength, 'C'));
  EXPECT_EQ(read_back(units, 3, 1, kProgramRecordLength),
            std::string(kStoreRecordLength, 'A') + run + d.substr(0, kProgramRecordLength - 3 * kStoreRecordLength));

  const int reads = fs.reads;
  fs.fail_next_writes = 1;
  run = std::string(2 * kStoreRecordLength, 'X');
  EXPECT_EQ(units.write_records(1, 1, reinterpret_cast<const std::uint8_t*>(run.data()), 2), EIO);
  EXPECT_EQ(read_back(units, 2, 1), std::string(kStoreRecordLength, 'A'));
  EXPECT_EQ(read_back(units, 2, 2), std::string(kStoreRecordLength, 'B'));
  EXPECT_EQ(fs.reads, reads + 1);  // one read brings both back

  const auto* data = reinterpret_cast<const std::uint8_t*>(run.data());
  EXPECT_EQ(units.write_records(1, 0, data, 1), kBadRecord);
  EXPECT_EQ(units.write_records(1, INT32_MAX, data, 2), kBadRecord);
  EXPECT_EQ(units.write_records(1, 1, data, 0), kOk);
  EXPECT_EQ(units.write_records(9, 1, data, 1), kNoSuchUnit);
  ASSERT_EQ(units.open(4, path, kSequential, 0, 1), kOk);
  EXPECT_EQ(units.write_records(4, 1, data, 1), kBadRecord);
  EXPECT_EQ(read_back(units, 2, 1), std::string(kStoreRecordLength, 'A'));
}

TEST(RecordCache, TheCacheIsDroppedAtClose) {
  ScratchDir dir;
  const std::string path = dir.file("store");
  write_file(path, std::string(kStoreRecordLength, 'A'));
  CountingFileSystem fs;
  UnitTable units(fs);
  ASSERT_EQ(units.open(1, path, kStoreRecordLength, 0, 0), kOk);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'A'));
  ASSERT_EQ(units.close(1, false), kOk);
  write_file(path, std::string(kStoreRecordLength, 'N'));
  ASSERT_EQ(units.open(1, path, kStoreRecordLength, 0, 0), kOk);
  EXPECT_EQ(read_back(units, 1, 1), std::string(kStoreRecordLength, 'N'));
  EXPECT_EQ(fs.reads, 2);
}

TEST(RecordCache, HoldsRecordsUpToItsSizeAndForgetsOnRequest) {
  constexpr std::size_t kLength = 256;
  RecordCache cache(kLength);
  std::vector<std::uint8_t> out(kLength, 0);
  const auto a = filled('A', kLength);
  const auto last = static_cast<std::int32_t>(kRecordCacheBytes / kLength);
  for (std::int32_t r : {1, 64, 65, 1000, last}) {
    cache.store(r, a.data());
    EXPECT_TRUE(cache.read(r, out.data())) << r;
  }
  EXPECT_EQ(out, a);
  for (std::int32_t r : {0, -1, last + 1, INT32_MAX}) {
    cache.store(r, a.data());
    EXPECT_FALSE(cache.read(r, out.data())) << r;
  }
  EXPECT_FALSE(cache.read(2, out.data()));
  cache.forget(64);
  EXPECT_FALSE(cache.read(64, out.data()));
  EXPECT_TRUE(cache.read(65, out.data()));
  cache.clear();
  EXPECT_FALSE(cache.read(1, out.data()));
}

}  // namespace
}  // namespace qv::channels
