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

// The store unit named by a variable routine or the interpreter is not
// attached.
inline constexpr Status kNotAttached = 84;

// The line table of qvxlin: no compilation onto the file open on the unit
// (or no file open there), and no record of that number in it.
inline constexpr Status kNoLineTable = 190;
inline constexpr Status kRecordNotCompiled = 191;

}  // namespace qv
