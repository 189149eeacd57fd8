/*
 * Tells whether two names lead to one file and whether a file is a regular one, with the reason in
 * words when it is not. kind_problem supplies the wording for both not_a_regular_file, which looks
 * a path up, and open_regular_file, which examines the file it has opened.
 */
#include "file_checks.h"

#include <filesystem>
#include <system_error>

namespace qvtool {

std::string kind_problem(const std::string& path, FileKind kind) {
  switch (kind) {
    case FileKind::kRegular: return "";
    case FileKind::kDirectory: return path + " is a directory";
    case FileKind::kFifo: return path + " is a FIFO, not a regular file";
    case FileKind::kSocket: return path + " is a socket, not a regular file";
    case FileKind::kDevice: break;
  }
  return path + " is a device, not a regular file";
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  // With an error code equivalent gives false on failure, so false may also mean that a file is
  // missing; the next line tells the two apart.
  if (std::filesystem::equivalent(a, b, ec)) return true;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) return false;
  // One of them is still to be written: the same place is the same file.
  auto place = [&ec](const std::string& p) {
    const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    return ec ? std::filesystem::path(p) : std::filesystem::weakly_canonical(absolute, ec);
  };
  const std::filesystem::path pa = place(a);
  // Tested before the second call, which sets ec anew.
  if (ec) return false;
  const std::filesystem::path pb = place(b);
  return !ec && pa == pb;
}

bool is_standard_input(const std::string& path) {
  FileInfo input, named;
  std::string reason;
  // A terminal or a pipe as standard input matches no name.
  if (standard_input_info(input, reason) != FileOutcome::kDone || input.kind != FileKind::kRegular) return false;
  return file_info(path, named, reason) == FileOutcome::kDone && named.same_file_as(input);
}

std::optional<std::string> not_a_regular_file(const std::string& path) {
  FileInfo info;
  std::string reason;
  if (file_info(path, info, reason) != FileOutcome::kDone) return "cannot open " + path + ": " + reason;
  std::string problem = kind_problem(path, info.kind);
  if (problem.empty()) return std::nullopt;
  return problem;
}

bool open_regular_file(const std::string& path, SystemFile& file, std::string& error) {
  FileInfo info;
  // The kind is asked of the opened file, not of the path, so it describes the very file the
  // caller will read.
  if (file.open_existing(path) != FileOutcome::kDone || file.info(info) != FileOutcome::kDone) {
    error = "cannot open " + path + ": " + file.reason();
    file.close();
    return false;
  }
  // An empty text means a regular file, which stays open for the caller.
  error = kind_problem(path, info.kind);
  if (!error.empty()) {
    file.close();
    return false;
  }
  return true;
}

}  // namespace qvtool
