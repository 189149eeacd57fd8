// The value of a variable of an attached store as people read it, asked of
// the library by name (no detach): for the debugger's watches and the
// values a trace shows.
#pragma once

#include <optional>
#include <string>

#include "qv.hpp"

namespace qvtool {

// The value of NAME or NAME(index), as qv get prints it: a number in its
// shortest exact form, a text in apostrophes, an array in brackets,
// "undefined" for an element never set; nothing when there is no such
// variable or element.
std::optional<std::string> live_value(const qv::Store& store, const std::string& reference);

}  // namespace qvtool
