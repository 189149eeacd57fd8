// The program cache: records by number, dropped with their file's generation.
#include "interpreter/program_cache.h"

#include <new>

namespace qv::interpreter {

void ProgramCache::reset(std::int32_t unit, std::uint64_t generation) {
  unit_ = unit;
  generation_ = generation;
  records_.clear();
}

// A failed allocation only means the record is read from the file again.
CachedRecord* ProgramCache::insert(std::int32_t unit, std::uint64_t generation, std::int32_t number,
                                   const compiler::ProgramRecord& record) {
  if (number < 1) return nullptr;
  if (unit != unit_ || generation != generation_) reset(unit, generation);
  try {
    const std::size_t index = static_cast<std::size_t>(number - 1);
    if (records_.size() <= index) records_.resize(index + 1);
    auto cached = std::make_unique<CachedRecord>();
    cached->record = record;
    cached->last_part_end_left = record.last_part_end(1, compiler::kLeftHalfLast);
    cached->last_part_end_all = record.last_part_end(1, compiler::kRecordLength);
    cached->last_nonblank = record.last_nonblank();
    cached->jump_target = record.jump_target();
    records_[index] = std::move(cached);
    return records_[index].get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace qv::interpreter
