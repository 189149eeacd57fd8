// The record cache: chunks of 64 records, each with the marks of the
// records it holds.
#include "channels/record_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qv::channels {

// A cache for records of record_length bytes (at least 1).
RecordCache::RecordCache(std::size_t record_length)
    : record_length_(record_length),
      last_cacheable_(static_cast<std::int32_t>(
          std::min<std::size_t>(kRecordCacheBytes / record_length, std::numeric_limits<std::int32_t>::max()))) {}

// Served only when the record's mark is set.
bool RecordCache::read(std::int32_t record, std::uint8_t* data) const {
  if (record < 1 || record > last_cacheable_) return false;
  const std::size_t index = static_cast<std::size_t>(record - 1);
  const std::size_t c = index / kChunkRecords;
  if (c >= chunks_.size() || !chunks_[c].held.test(index % kChunkRecords)) return false;
  std::memcpy(data, chunks_[c].bytes.get() + (index % kChunkRecords) * record_length_, record_length_);
  return true;
}

// Allocates the record's chunk when needed; a failed allocation leaves the
// record uncached, which only costs a later file read.
void RecordCache::store(std::int32_t record, const std::uint8_t* data) {
  if (record < 1 || record > last_cacheable_) return;
  const std::size_t index = static_cast<std::size_t>(record - 1);
  const std::size_t c = index / kChunkRecords;
  try {
    if (c >= chunks_.size()) chunks_.resize(c + 1);
    Chunk& chunk = chunks_[c];
    // Only records marked held are ever read: the rest need no filling.
    if (!chunk.bytes) chunk.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkRecords * record_length_);
    std::memcpy(chunk.bytes.get() + (index % kChunkRecords) * record_length_, data, record_length_);
    chunk.held.set(index % kChunkRecords);
  } catch (const std::bad_alloc&) {
    forget(record);
  }
}

void RecordCache::update(std::int32_t record, const std::uint8_t* data) {
  if (record < 1 || record > last_cacheable_) return;
  const std::size_t index = static_cast<std::size_t>(record - 1);
  const std::size_t c = index / kChunkRecords;
  if (c >= chunks_.size() || !chunks_[c].held.test(index % kChunkRecords)) return;
  std::memcpy(chunks_[c].bytes.get() + (index % kChunkRecords) * record_length_, data, record_length_);
}

void RecordCache::forget(std::int32_t record) {
  if (record < 1 || record > last_cacheable_) return;
  const std::size_t index = static_cast<std::size_t>(record - 1);
  const std::size_t c = index / kChunkRecords;
  if (c < chunks_.size()) chunks_[c].held.reset(index % kChunkRecords);
}

void RecordCache::clear() { chunks_.clear(); }

}  // namespace qv::channels
