// Status codes shared by several subsystems. Every routine reports its
// outcome as a 32-bit status, 0 for success; a number can mean different
// things in different routines, so most codes live next to the routine that
// sets them. The ones here cross subsystem boundaries.
#pragma once

#include <cstdint>

namespace qv {

using Status = std::int32_t;

inline constexpr Status kOk = 0;

// A store record could not be written (disk full, file size limit,
// read-only file). Chosen above every system error number so that it never
// collides with the open status of a file routine. Public as
// QV_STATUS_WRITE_FAILED in qv.h.
inline constexpr Status kWriteFailed = 150;

// A write to a store whose file is open read-only: refused before anything
// changes. QV_STATUS_READ_ONLY_STORE in qv.h.
inline constexpr Status kReadOnlyStore = 153;

// A write whose record lies further past the end of the store file than
// the longest gap of blank records a store's layout can need: refused
// before anything changes. QV_STATUS_RECORD_TOO_FAR in qv.h.
inline constexpr Status kRecordTooFar = 154;

// The store unit named by a variable routine or the interpreter is not
// attached.
inline constexpr Status kNotAttached = 84;

}  // namespace qv
