// Status codes. Every routine reports its outcome as a 32-bit status, 0 for
// success; a number can mean different things in different routines. Every
// status the library gives is a row of the registry (status_registry.h),
// which names it here as qv::statuses::kName; a subsystem's header takes
// the names of the statuses it sets from there. The ones below cross
// subsystem boundaries.
#pragma once

#include <cstdint>

#include "common/status_registry.h"

namespace qv {

using Status = std::int32_t;

inline constexpr Status kOk = 0;

namespace statuses {
#define QV_STATUS_CONSTANT(name, number, routines, message) inline constexpr Status name = number;
#define QV_STATUS_NO_CONSTANT(name, routines, message)
QV_STATUS_REGISTRY(QV_STATUS_CONSTANT, QV_STATUS_NO_CONSTANT)
#undef QV_STATUS_CONSTANT
#undef QV_STATUS_NO_CONSTANT
}  // namespace statuses

// Stores: a record could not be written; a write to a read-only store; a
// record too far past the end; the store file attached elsewhere; the
// store unit not attached; a store inherited across a fork; a store file
// whose name leads elsewhere.
using statuses::kAttachedElsewhere;
using statuses::kForkedStore;
using statuses::kStoreMoved;
using statuses::kNotAttached;
using statuses::kReadOnlyStore;
using statuses::kRecordTooFar;
using statuses::kWriteFailed;

// qvxmsg, qvxvar.
using statuses::kNoVariableAtPosition;
using statuses::kUnknownRoutine;
using statuses::kUnknownStatus;

// Runtimes (qvxrtn, qvxrtu, qvxrtd and every routine).
using statuses::kNoRuntimeMade;
using statuses::kNoSuchRuntime;
using statuses::kProcessRuntime;
using statuses::kRuntimeBusy;
using statuses::kRuntimeCurrent;

// The line table of qvxlin.
using statuses::kNoLineTable;
using statuses::kRecordNotCompiled;
// The diagnostics of qvxdgn and qvxdgi.
using statuses::kNoDiagnostic;

}  // namespace qv
