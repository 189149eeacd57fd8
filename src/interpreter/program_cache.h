// The records of the program being run, kept by record number as they were
// read from the program file, with what the interpreter works out of each
// record once: where its operand parts end and the items of its postfix
// texts. Everything is dropped as soon as the file may have changed (the
// unit table's generation of the unit moved on) or another unit is run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "compiler/postfix.h"
#include "common/fixed_text.h"
#include "compiler/program_record.h"
#include "interpreter/steps.h"

namespace qv::interpreter {

// What a record does, by its tag; worked out once for a cached record.
enum class RecordKind : std::uint8_t {
  kUnknown,  // not yet worked out
  kBlockStart,
  kBlockEnd,
  kDeclaration,
  kAssign,
  kAssignGlobal,
  kCondition,
  kJump,
  kCommand,
  kProgramEnd,
  kOther,  // no tag the interpreter knows
};

struct CachedRecord {
  compiler::ProgramRecord record;
  RecordKind kind = RecordKind::kUnknown;
  // The last ";" of positions 1..399 and 1..800 (0 when there is none): the
  // ends that the operand parts of conditions and assignments search for.
  std::size_t last_part_end_left = 0;
  std::size_t last_part_end_all = 0;
  // The last non-blank position (0 for a blank record): where a command
  // text ends.
  std::size_t last_nonblank = 0;
  // The jump target in positions 4-7, as a jump record gives it.
  std::int32_t jump_target = 0;
  // The items of each postfix text evaluated so far, by its positions.
  struct Items {
    std::size_t first;
    std::size_t last;
    std::vector<compiler::PostfixItem> items;  // up to and with a kNotAnItem
    // The name each variable item looks up (blank for the other items), by
    // the item's place in items.
    std::vector<Name> names;
  };
  std::vector<Items> expressions;
  // The names made of positions first..last (their first 12 characters,
  // blank-padded) that the record looks up alone: lone variable operands
  // and assignment targets.
  struct NameAt {
    std::size_t first;
    std::size_t last;
    Name name;
  };
  std::vector<NameAt> names;
  // Whether an assignment's value part, or a condition's left and right
  // operand, is a numeric expression by its bytes alone (not a character
  // constant, nor a lone variable or element that may hold characters);
  // worked out at the first run of the record.
  // A lone variable item may be a number, which is then its value.
  enum class Shape : std::uint8_t { kUnknown, kExpression, kLoneVariable, kOther };
  Shape value_shape = Shape::kUnknown;
  Shape left_shape = Shape::kUnknown;
  Shape right_shape = Shape::kUnknown;
  // The record as an executable step, worked out at its first run.
  Step step;
};

class ProgramCache {
 public:
  // The record held for number, when the cache holds the unit's file at
  // this generation; a cache of another unit or generation is dropped.
  CachedRecord* find(std::int32_t unit, std::uint64_t generation, std::int32_t number) {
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

  // The records held by place, by number - 1 (empty places are nullptr),
  // when the cache holds the unit's file at this generation; empty
  // otherwise. A record held beyond them is found by find. Valid until the
  // next find or insert.
  std::span<const std::unique_ptr<CachedRecord>> view(std::int32_t unit, std::uint64_t generation) const {
    if (unit != unit_ || generation != generation_ || generation == 0) return {};
    return records_;
  }

  // Keeps a copy of the record just read; nullptr when it cannot be kept.
  CachedRecord* insert(std::int32_t unit, std::uint64_t generation, std::int32_t number,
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
  std::vector<std::unique_ptr<CachedRecord>> records_;
  std::unordered_map<std::int32_t, std::unique_ptr<CachedRecord>> far_;  // by number
  std::size_t held_ = 0;
};

}  // namespace qv::interpreter
