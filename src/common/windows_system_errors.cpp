// The words for the shared system error numbers on Windows, where the C
// run-time's own numbers and texts differ from them (its 36 is not "File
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
    {kNoSuchFile, "No such file or directory"},
    {kIo, "Input/output error"},
    {kBadHandle, "Bad file descriptor"},
    {kNoMemory, "Cannot allocate memory"},
    {kPermissionDenied, "Permission denied"},
    {kExists, "File exists"},
    {kNotDirectory, "Not a directory"},
    {kIsDirectory, "Is a directory"},
    {kInvalid, "Invalid argument"},
    {kTooManyOpen, "Too many open files"},
    {kFileTooLarge, "File too large"},
    {kNoSpace, "No space left on device"},
    {kReadOnlyFileSystem, "Read-only file system"},
    {kNameTooLong, "File name too long"},
};

}  // namespace

std::string_view text(Status number) {
  for (const Words& w : kWords) {
    if (w.number == number) return w.text;
  }
  return std::string_view();
}

}  // namespace qv::system_error
