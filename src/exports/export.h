// What every exported entry shares: the C interface, default visibility
// (everything else in the library is hidden), and the Fortran alias with a
// trailing underscore, which is the name gfortran calls.
#pragma once

#include <string_view>

#include "qv.h"
#include "runtime/runtime.h"

#define QV_EXPORT extern "C" __attribute__((visibility("default")))

// Declares NAME_ as a second exported name of NAME.
#define QV_FORTRAN_ALIAS(name) \
  extern "C" __attribute__((visibility("default"), alias(#name))) decltype(name) name##_

namespace qv::exports {

// A host's character argument as a view of exactly its passed length.
inline std::string_view host_text(const char* text, qv_len length) {
  return length == 0 || text == nullptr ? std::string_view() : std::string_view(text, length);
}

}  // namespace qv::exports
