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

// The store file is attached elsewhere: on another unit of this process,
// by another runtime of it, or by another process. Its lock (one writer
// per store file) is held there, so it is not attached again. Public as
// QV_STATUS_ATTACHED_ELSEWHERE in qv.h.
inline constexpr Status kAttachedElsewhere = 160;

// The store unit named by a variable routine or the interpreter is not
// attached.
inline constexpr Status kNotAttached = 84;

// The routine name given to qvxmsg is none of the library's routines.
// Public as QV_STATUS_UNKNOWN_ROUTINE in qv.h.
inline constexpr Status kUnknownRoutine = 170;

// The status given to qvxmsg is none that the named routine reports.
// Public as QV_STATUS_UNKNOWN_STATUS in qv.h.
inline constexpr Status kUnknownStatus = 171;

// qvxvar: the store holds no variable at the position asked for (fewer
// variables, or a position below 1). Public as QV_STATUS_NO_VARIABLE.
inline constexpr Status kNoVariableAtPosition = 172;

// ---- Runtimes (qvxrtn, qvxrtu, qvxrtd and every routine) ----
// No runtime has the handle: never created, deleted, or below 0.
inline constexpr Status kNoSuchRuntime = 180;
// qvxrtu: the runtime is current in another thread; qvxrtd: it is current
// in a thread, the calling one included.
inline constexpr Status kRuntimeCurrent = 181;
// qvxrtd of handle 0: the process-wide runtime is never deleted.
inline constexpr Status kProcessRuntime = 182;
// Any routine: another thread is inside a call on the calling thread's
// current runtime at this moment (only the process-wide runtime can be
// shared by threads); the call did nothing. Public as
// QV_STATUS_RUNTIME_BUSY in qv.h.
inline constexpr Status kRuntimeBusy = 183;
// qvxrtn: no runtime could be made (no memory, or every handle used up).
inline constexpr Status kNoRuntimeMade = 184;

// The line table of qvxlin: no compilation onto the file open on the unit
// (or no file open there), and no record of that number in it.
inline constexpr Status kNoLineTable = 190;
inline constexpr Status kRecordNotCompiled = 191;

}  // namespace qv
