// A file the tool writes for the user (qv compile's output, run --keep's
// file) that never half-exists: it is written under a hidden name in the
// target's folder and renamed into place only once it is complete, so a
// failure leaves no output and an existing target untouched.
#pragma once

#include <string>

namespace qvtool {

class OutputFile {
 public:
  // Makes the hidden file beside target; throws std::runtime_error naming
  // target when it cannot be made there, or when target is a directory or
  // no regular file (a device or FIFO is not replaced by a rename).
  explicit OutputFile(const std::string& target);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the hidden file unless it was committed.
  ~OutputFile();

  // Where the output is to be written meanwhile.
  const std::string& path() const { return working_; }
  // Renames the written file to the target; throws std::runtime_error
  // naming the target when that fails (the hidden file is then removed).
  void commit();

 private:
  std::string target_;
  std::string working_;
  bool committed_ = false;
};

}  // namespace qvtool
