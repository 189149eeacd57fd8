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

// The store file is attached elsewhere: on another unit of this process,
// by another runtime of it, or by another process. Its lock (one writer
// per store file) is held there, so it is not attached again. Public as
// QV_STATUS_ATTACHED_ELSEWHERE in qv.h.
inline constexpr Status kAttachedElsewhere = 160;

// The store unit named by a variable routine or the interpreter is not
// attached.
inline constexpr Status kNotAttached = 84;

}  // namespace qv
