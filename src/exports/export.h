// What every exported entry shares: the C interface, default visibility
// (everything else in the library is hidden), the Fortran alias with a
// trailing underscore, which is the name gfortran calls, and the runtime it
// works on. Every entry's body is one
//   *status = qv::on_current_runtime([&](qv::Runtime& rt) { return ...; });
// which runs on the calling thread's current runtime and refuses the call
// with status 183 when another thread's call holds that runtime.
#pragma once

#include <span>
#include <string_view>

#include "qv.h"
#include "runtime/runtimes.h"

#ifdef _WIN32
// In the DLL the module definition file generated from qv.h names what is
// exported: each routine undecorated, with a trailing underscore and in
// upper case, the last two as aliases the linker makes, so no alias is
// declared here.
#define QV_EXPORT extern "C"
#define QV_FORTRAN_ALIAS(name) static_assert(true, "no alias of " #name " in a DLL")
#else
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

// Declares NAME_ as a second exported name of NAME.
#define QV_FORTRAN_ALIAS(name) \
  extern "C" __attribute__((visibility("default"), alias(#name))) decltype(name) name##_
#endif

static_assert(qv::kRuntimeBusy == QV_STATUS_RUNTIME_BUSY && qv::kWriteFailed == QV_STATUS_WRITE_FAILED);

namespace qv::exports {

// A host's character argument as a view of exactly its passed length.
inline std::string_view host_text(const char* text, qv_len length) {
  return length == 0 || text == nullptr ? std::string_view() : std::string_view(text, length);
}

// A host's character buffer of its passed length, empty when there is none.
inline std::span<char> host_buffer(char* buffer, qv_len length) {
  return length == 0 || buffer == nullptr ? std::span<char>() : std::span<char>(buffer, length);
}

}  // namespace qv::exports
