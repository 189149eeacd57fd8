// The record cache of one direct-access unit: copies of the records that
// the unit has read from its file or written to it, so that a record read
// again is served from memory. It holds only what the file holds (records
// that reached the file or came from it) and is dropped at close; writes
// still go to the file first and reach the cache only when they succeed.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/limits.h"

namespace qv::channels {

// The most bytes of records one unit keeps in memory. A store or program
// file beyond it is still read and written as ever; its records from this
// size on are simply read from the file every time.
inline constexpr std::size_t kRecordCacheBytes = limits::kRecordCacheBytes;

class RecordCache {
 public:
  explicit RecordCache(std::size_t record_length);

  // Copies record n (from 1) into data and returns true when it is held.
  bool read(std::int32_t record, std::uint8_t* data) const;

  // Takes a copy of record n as the file now holds it (ignored for a
  // record beyond what the cache may hold).
  void store(std::int32_t record, const std::uint8_t* data);

  // Replaces record n with data when it is held; a record not held stays
  // so, to be read from the file when it is needed.
  void update(std::int32_t record, const std::uint8_t* data);

  // Forgets record n, or everything.
  void forget(std::int32_t record);
  void clear();

 private:
  // Records are held in chunks allocated as they are first needed.
  static constexpr std::size_t kChunkRecords = limits::kRecordCacheChunkRecords;
  struct Chunk {
    std::bitset<kChunkRecords> held;
    std::unique_ptr<std::uint8_t[]> bytes;
  };

  std::size_t record_length_;
  std::int32_t last_cacheable_;  // highest record number the cache may hold
  std::vector<Chunk> chunks_;
};

}  // namespace qv::channels
