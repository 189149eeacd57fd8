// The words for the system's error numbers on POSIX systems, and the check
// that its numbers are the shared ones. The system's texts begin with a
// capital ("No such file or directory"); the library's messages are lower
// case throughout, so each text is taken once with its first letter
// lowered ("no such file or directory") and kept unchanged from then on.
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/system_errors.h"

namespace qv::system_error {
namespace {

static_assert(kIo == EIO && kNoSuchFile == ENOENT && kBadHandle == EBADF && kNoMemory == ENOMEM &&
              kPermissionDenied == EACCES && kExists == EEXIST && kNotDirectory == ENOTDIR &&
              kIsDirectory == EISDIR && kInvalid == EINVAL && kTooManyOpen == EMFILE &&
              kFileTooLarge == EFBIG && kNoSpace == ENOSPC && kReadOnlyFileSystem == EROFS &&
              kNameTooLong == ENAMETOOLONG,
              "a failed open reports this system's errno numbers, which must be the shared ones");

// Error numbers of the table: every errno of Linux lies below it.
constexpr int kNumbers = 256;

using Texts = std::array<std::string, kNumbers>;

Texts lowered_texts() {
  Texts texts;
  for (int number = 1; number < kNumbers; ++number) {
    const char* words = std::strerror(number);
    if (words == nullptr) continue;
    std::string text(words);
    // An unknown number's text ("Unknown error 300") is none.
    if (text.empty() || text.starts_with("Unknown error")) continue;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) text[0] = static_cast<char>(std::tolower(first));
    texts[static_cast<std::size_t>(number)] = std::move(text);
  }
  return texts;
}

}  // namespace

std::string_view text(Status number) {
  static const Texts texts = lowered_texts();
  if (number <= 0 || number >= kNumbers) return std::string_view();
  return texts[static_cast<std::size_t>(number)];
}

}  // namespace qv::system_error
