// The system's words for its error numbers on POSIX systems, and the check
// that its numbers are the shared ones.
#include <cerrno>
#include <cstring>

#include "common/system_errors.h"

namespace qv::system_error {

static_assert(kIo == EIO && kNoSuchFile == ENOENT && kBadHandle == EBADF && kNoMemory == ENOMEM &&
              kPermissionDenied == EACCES && kExists == EEXIST && kNotDirectory == ENOTDIR &&
              kIsDirectory == EISDIR && kInvalid == EINVAL && kTooManyOpen == EMFILE &&
              kFileTooLarge == EFBIG && kNoSpace == ENOSPC && kReadOnlyFileSystem == EROFS &&
              kNameTooLong == ENAMETOOLONG,
              "a failed open reports this system's errno numbers, which must be the shared ones");

std::string_view text(Status number) {
  const char* words = std::strerror(number);
  return words == nullptr ? std::string_view() : std::string_view(words);
}

}  // namespace qv::system_error
