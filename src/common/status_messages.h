// The words for every status of every routine of the C interface: one
// table, written into a host's buffer by qvxmsg and used through it by
// qv.hpp and the qv tool. A status number means different things in
// different routines, so the routine is part of the key.
#pragma once

#include <string_view>

#include "common/status.h"

namespace qv {

// The message for a status that routine (a name of qv.h, with or without
// the trailing underscore of its Fortran alias, in either case, trailing
// blanks ignored) reports: kOk and the message ("success" for 0; for a
// failed open the system's words for its error number, valid until the
// next call); kUnknownRoutine or kUnknownStatus and an empty message.
Status find_status_message(std::string_view routine, Status status, std::string_view& message);

}  // namespace qv
