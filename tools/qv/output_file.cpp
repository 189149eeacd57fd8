#include "output_file.h"

#include <filesystem>
#include <stdexcept>

#include "file_checks.h"
#include "system_files.h"

namespace qvtool {

OutputFile::OutputFile(const std::string& target) : target_(target) {
  FileInfo existing;
  std::string reason;
  const bool exists = file_info(target, existing, reason) == FileOutcome::kDone;
  if (exists && existing.kind == FileKind::kDirectory) throw std::runtime_error(target + " is a directory");
  if (exists && existing.kind != FileKind::kRegular)
    throw std::runtime_error("cannot write " + target + ": it is no regular file");
  // A link is followed: the file it leads to is replaced, the link stays.
  std::error_code ec;
  if (exists && std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
    const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
    if (!ec) target_ = resolved.string();
  }
  SystemFile file;
  if (file.create_beside(target_, working_) != FileOutcome::kDone)
    throw std::runtime_error("cannot write " + target + ": " + file.reason());
  // An existing target keeps its permissions (and owner where permitted);
  // a new one gets those of any file the user creates.
  if (exists)
    file.take_owner_and_mode(existing);
  else
    give_new_file_mode(working_, reason);
}

OutputFile::~OutputFile() {
  if (!committed_) remove_file(working_);
}

void OutputFile::commit() {
  SystemFile none;
  std::string reason;
  // The content on disk before the name leads to it.
  if (sync_file(working_, reason) != FileOutcome::kDone) {
    remove_file(working_);
    committed_ = true;
    throw std::runtime_error("cannot write " + target_ + ": " + reason);
  }
  if (replace_file(working_, target_, none, reason) != FileOutcome::kDone) {
    remove_file(working_);
    committed_ = true;
    throw std::runtime_error("cannot write " + target_ + ": " + reason);
  }
  committed_ = true;
}

}  // namespace qvtool
