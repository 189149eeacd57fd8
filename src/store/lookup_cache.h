// The one-entry lookup cache of the name directory: the unit, the name and
// the slot of the last search, and whether that search found the name.
#pragma once

#include <cstdint>

#include "common/fixed_text.h"

namespace qv::store {

struct LookupCache {
  std::int32_t unit = 0;
  Name name = Name::blank();
  std::int32_t slot = 0;
  bool found = false;

  // Forgets the last search (its store was attached or detached).
  void clear() { *this = LookupCache{}; }
};

}  // namespace qv::store
