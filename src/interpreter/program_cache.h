// The program cache: the instructions decoded from the records of the
// program being run, kept by record number. Everything is dropped as soon
// as the file may have changed (the unit table's generation of the unit
// moved on) or another unit is run. The step loop links the instructions
// it keeps to one another (Instruction::next, jump_to, after); they are
// dropped all together, and drops() tells when.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "compiler/program_record.h"
#include "interpreter/instruction.h"

namespace qv::interpreter {

class ProgramCache {
 public:
  // The instruction held for number, when the cache holds the unit's file at
  // this generation; a cache of another unit or generation is dropped.
  Instruction* find(std::int32_t unit, std::uint64_t generation, std::int32_t number) {
    if (unit != unit_ || generation != generation_) {
      reset(unit, generation);
      return nullptr;
    }
    if (number < 1) return nullptr;
    const auto index = static_cast<std::size_t>(number - 1);
    if (index < records_.size() && records_[index] != nullptr) return records_[index].get();
    if (far_.empty()) return nullptr;
    const auto far = far_.find(number);
    return far == far_.end() ? nullptr : far->second.get();
  }

  // Whether the cache holds the unit's file at this generation.
  bool holds(std::int32_t unit, std::uint64_t generation) const {
    return unit == unit_ && generation == generation_ && generation != 0;
  }

  // How many times the cache was dropped: the instructions and links of
  // one count are alive until the next.
  std::uint64_t drops() const { return drops_; }

  // Keeps the record just read, decoded; nullptr when it cannot be kept.
  Instruction* insert(std::int32_t unit, std::uint64_t generation, std::int32_t number,
                       const compiler::ProgramRecord& record);

 private:
  void reset(std::int32_t unit, std::uint64_t generation);

  std::int32_t unit_ = 0;
  std::uint64_t generation_ = 0;
  // Records by number - 1. The table grows to a record's place only while
  // it stays within a few places per record held (or within a small first
  // size), so that its memory follows the records really read and never a
  // record number read from the file: a jump far beyond the records held
  // puts its target into far_.
  std::vector<std::unique_ptr<Instruction>> records_;
  std::unordered_map<std::int32_t, std::unique_ptr<Instruction>> far_;  // by number
  std::size_t held_ = 0;
  std::uint64_t drops_ = 0;
};

}  // namespace qv::interpreter
