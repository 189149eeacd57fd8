// The system error numbers that a failed open reports as its status. They
// are the errno numbers of Linux on every platform, so a host sees one
// number for one condition everywhere: the POSIX build passes errno on
// (and checks here that its numbers are these), the Windows build maps its
// system's error codes onto them.
#pragma once

#include <string_view>

#include "common/status.h"

namespace qv::system_error {

inline constexpr Status kIo = 5;               // input/output error; any other failure
inline constexpr Status kNoSuchFile = 2;       // no such file or directory
inline constexpr Status kBadHandle = 9;        // bad file descriptor
inline constexpr Status kNoMemory = 12;        // cannot allocate memory
inline constexpr Status kPermissionDenied = 13;
inline constexpr Status kExists = 17;          // the file exists
inline constexpr Status kNotDirectory = 20;    // a part of the path is a file
inline constexpr Status kIsDirectory = 21;
inline constexpr Status kInvalid = 22;         // invalid argument: a device, pipe or bad name
inline constexpr Status kTooManyOpen = 24;     // too many open files
inline constexpr Status kFileTooLarge = 27;
inline constexpr Status kNoSpace = 28;         // no space left on device
inline constexpr Status kReadOnlyFileSystem = 30;
inline constexpr Status kNameTooLong = 36;     // a name or the whole path too long

// The system's words for a system error number, empty for a number that
// is none.
std::string_view text(Status number);

}  // namespace qv::system_error
