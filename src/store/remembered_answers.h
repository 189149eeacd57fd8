// What the name directory remembers of its searches: the last search (the
// unit, the name and the slot it found), and a small table of answers kept
// by name with the store's clock value (see store.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/fixed_text.h"
#include "common/limits.h"

namespace qv::store {

struct LastSearch {
  std::int32_t unit = 0;
  Name name = Name::blank();
  std::int32_t slot = 0;
  bool found = false;
  std::uint64_t clock = 0;  // the store's clock at the search

  // Forgets the last search (its store was attached or detached).
  void clear() { *this = LastSearch{}; }
};

// Slots that find_entry found, by name, each with the store's clock value
// it was found under; such an answer stands as store.h's invariants 4 and 5 say,
// so a host that reads and sets a few names in turn finds them without a
// search. A name it did not find is kept too, with the marks of invariant
// 6. A cell holds one name; another name of the same cell replaces it.
class RememberedAnswers {
 public:
  // Enough cells for the names a host or a program goes round between
  // commands; small enough that a miss costs next to nothing.
  static constexpr std::size_t kCells = limits::kLookupCells;

  struct Cell {
    Name name = Name::blank();
    std::int32_t slot = 0;    // 0 for a name not found
    std::uint64_t clock = 0;  // as store.h's FoundSlot's clock; 0: empty
    std::uint64_t scope = 0;  // as a FoundSlot's; for a name not found, the regions' ends
  };

  Cell& cell(const Name& name) { return cells_[cell_of(name)]; }

 private:
  static std::size_t cell_of(const Name& name) {
    std::uint64_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, name.chars.data(), sizeof head);
    std::memcpy(&tail, name.chars.data() + sizeof head, sizeof tail);
    const std::uint64_t h = (head ^ (std::uint64_t{tail} << 29)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 58);  // the top 6 bits: 64 cells
  }
  static_assert(kCells == 64);

  std::array<Cell, kCells> cells_{};
};

}  // namespace qv::store
