// What a recogniser made of a statement: an outcome of its own, never a
// status. The driver turns kFaulty into the status of the recogniser's kind
// (a faulty IF, WHILE, declaration or assignment).
#pragma once

#include <cstdint>

namespace qv::compiler {

enum class Recognition : std::uint8_t {
  kBuilt,           // the statement is of the kind; the record holds it
  kNotOfKind,       // another kind: the driver offers it to the next recogniser
  kFollowedByText,  // the keyword and more text (BEGINX = 1): another kind as well
  kFaulty,          // of the kind, but faulty
};

// Whether the driver hands the statement on to the next recogniser.
constexpr bool passes_on(Recognition r) {
  return r == Recognition::kNotOfKind || r == Recognition::kFollowedByText;
}

}  // namespace qv::compiler
