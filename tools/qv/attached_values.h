// The values of a store the tool has attached, read through the library
// and written as people read them: what --show prints after a run, before
// the run's store is committed or rolled back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qv.hpp"

namespace qvtool {

// The value a reference NAME or NAME(index) names (a whole array as
// "[1, undefined, 3]"), or the routine and status the library refused it
// with.
struct AttachedReading {
  std::optional<std::string> text;
  std::string routine;
  qv_int status = 0;
};
AttachedReading read_attached(const qv::Store& store, std::string_view reference);

}  // namespace qvtool
