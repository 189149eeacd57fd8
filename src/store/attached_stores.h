// The table of attached stores: four positions, each free (unit 0) or
// holding the unit of an attached store with the header image saved while
// that store is not current.
#pragma once

#include <array>
#include <cstdint>

#include "common/limits.h"
#include "store/entry.h"

namespace qv::store {

inline constexpr int kMaxAttachedStores = limits::kAttachedStores;
// The current position when no store is current.
inline constexpr int kNoPosition = 0;

class AttachedStores {
 public:
  struct Position {
    std::int32_t unit = 0;              // 0 for a free position
    Slot saved_header = Slot::blank();  // valid while attached and not current
    // The header image that a mode-2 attach read (blank after mode 1), to
    // tell whether a read-only store's mode-1 detach has anything to write.
    Slot attached_header = Slot::blank();
  };

  // The position (1 to 4) holding the unit, or kNoPosition. A free
  // position holds 0, so unit 0 finds the first free position.
  int find(std::int32_t unit) const;
  // A free position, or kNoPosition when all four are taken.
  int free_position() const { return find(0); }

  Position& at(int position) { return positions_[position - 1]; }
  const Position& at(int position) const { return positions_[position - 1]; }

  // Takes the unit at the position, with the header image its attach read.
  void occupy(int position, std::int32_t unit, const Slot& attached) {
    at(position) = Position{unit, Slot::blank(), attached};
  }
  void release(int position) { at(position) = Position{}; }

  int current() const { return current_; }
  void set_current(int position) { current_ = position; }
  // The unit of the current store; 0 when none is current.
  std::int32_t current_unit() const { return current_ == kNoPosition ? 0 : at(current_).unit; }

 private:
  std::array<Position, kMaxAttachedStores> positions_{};
  int current_ = kNoPosition;
};

}  // namespace qv::store
