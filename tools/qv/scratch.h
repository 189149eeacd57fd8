// A private temporary directory for the files of one tool run, removed with
// everything in it when the run ends.
#pragma once

#include <string>

namespace qvtool {

class ScratchDir {
 public:
  ScratchDir();  // throws std::runtime_error when no directory can be made
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  // The path of a file name inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace qvtool
