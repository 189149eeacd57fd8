/*
 * Creates the folder below the system's temporary directory, or below /tmp when that lookup fails.
 */
#include "scratch.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "system_files.h"

namespace qvtool {

ScratchDir::ScratchDir() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  path_ = make_private_folder(base.string());
  if (path_.empty()) throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal is ignored instead of throwing out of a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qvtool
