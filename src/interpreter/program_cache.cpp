// The program cache: instructions by record number, dropped with their
// file's generation.
#include "interpreter/program_cache.h"

#include <algorithm>
#include <new>

#include "interpreter/decoder.h"

namespace qv::interpreter {

namespace {

// The table of records by place may always grow to this many places, and
// beyond it to this many places per record held.
constexpr std::size_t kFirstPlaces = 4096;
constexpr std::size_t kPlacesPerRecord = 4;

}  // namespace

void ProgramCache::reset(std::int32_t unit, std::uint64_t generation) {
  unit_ = unit;
  generation_ = generation;
  ++drops_;
  records_.clear();
  far_.clear();
  held_ = 0;
}

// A failed allocation only means the record is decoded again when it is
// next run.
Instruction* ProgramCache::insert(std::int32_t unit, std::uint64_t generation, std::int32_t number,
                                   const compiler::ProgramRecord& record) {
  if (number < 1) return nullptr;
  if (unit != unit_ || generation != generation_) reset(unit, generation);
  try {
    auto cached = std::make_unique<Instruction>();
    decode(record, *cached);
    cached->number = number;
    const std::size_t index = static_cast<std::size_t>(number - 1);
    const std::size_t places = std::max(kFirstPlaces, (held_ + 1) * kPlacesPerRecord);
    Instruction* kept = cached.get();
    if (index < records_.size() || index < places) {
      if (records_.size() <= index) records_.resize(index + 1);
      if (records_[index] == nullptr) ++held_;
      records_[index] = std::move(cached);
    } else {
      auto& place = far_[number];
      if (place == nullptr) ++held_;
      place = std::move(cached);
    }
    return kept;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace qv::interpreter
