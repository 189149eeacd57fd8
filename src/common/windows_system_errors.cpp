// The words for the shared system error numbers on Windows, where the C
// run-time's own numbers and texts differ from them (its 36 is not "file
// name too long"): the same words as on Linux, for the numbers the file
// layer maps the system's errors onto.
#include "common/system_errors.h"

namespace qv::system_error {
namespace {

struct Words {
  Status number;
  std::string_view text;
};

constexpr Words kWords[] = {
    {kNoSuchFile, "no such file or directory"},
    {kIo, "input/output error"},
    {kBadHandle, "bad file descriptor"},
    {kNoMemory, "cannot allocate memory"},
    {kPermissionDenied, "permission denied"},
    {kExists, "file exists"},
    {kNotDirectory, "not a directory"},
    {kIsDirectory, "is a directory"},
    {kInvalid, "invalid argument"},
    {kTooManyOpen, "too many open files"},
    {kFileTooLarge, "file too large"},
    {kNoSpace, "no space left on device"},
    {kReadOnlyFileSystem, "read-only file system"},
    {kNameTooLong, "file name too long"},
};

}  // namespace

std::string_view text(Status number) {
  for (const Words& w : kWords) {
    if (w.number == number) return w.text;
  }
  return std::string_view();
}

}  // namespace qv::system_error
