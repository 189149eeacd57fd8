// A host session through the C interface for tests: a source compiled
// with qvs1p1 into an intermediate file, a fresh store attached, qva2pk
// stepped, variables read and set between the calls. Each test uses its own
// units, as the library's state is process-wide.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "channels/scratch_dir.h"
#include "qv.h"

namespace qv::exports::testing {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

constexpr qv_len kCommandLength = 128;

// Writes the source to src, opens it on source_unit and a new intermediate
// file bin on program_unit, and compiles: 0, or the first failing status.
// Both units stay open.
inline qv_int compile_source(const std::string& src, const std::string& bin, qv_int source_unit, qv_int program_unit,
                             const std::string& source) {
  write_file(src, source);
  qv_int one = 1, three = 3, zero = 0, status = -1, lines = 0;
  qvboqu(&source_unit, src.data(), &one, &zero, &status, src.size());
  if (status != 0) return status;
  qvboex(&program_unit, bin.data(), &three, &zero, &status, bin.size());
  if (status != 0) return status;
  qvs1p1(&source_unit, &program_unit, &lines, &status);
  return status;
}

// Opens, compiles and attaches; closes and detaches (deleting the files)
// at the end.
class HostSession {
 public:
  HostSession(qv_int first_unit, const std::string& source)
      : source_unit_(first_unit), program_unit_(first_unit + 1), store_unit_(first_unit + 2) {
    write_file(dir_.file("prog.src"), source);
    open(qvboqu, source_unit_, dir_.file("prog.src"), 1);
    open(qvboex, program_unit_, dir_.file("prog.bin"), 3);
    open(qvbkos, store_unit_, dir_.file("prog.store"), 3);
    qv_int status = -1;
    qv_int mode = 1;
    qvbkis(&store_unit_, &mode, &status);
    EXPECT_EQ(status, 0);
    qv_int lines = 0;
    qvs1p1(&source_unit_, &program_unit_, &lines, &status);
    EXPECT_EQ(status, 0);
  }

  ~HostSession() {
    qv_int status = -1;
    qv_int mode = 2;
    if (!detached_) qvbkss(&store_unit_, &mode, &status);
    qvbsex(&program_unit_, &mode, &status);
    qvbsqu(&source_unit_, &mode, &status);
  }

  // One call of qva2pk; the command text up to its last non-blank.
  qv_int step(qv_int& counter, std::string& command) {
    char buffer[kCommandLength];
    std::memset(buffer, '?', sizeof buffer);
    qv_int status = -1;
    qva2pk(&program_unit_, &store_unit_, buffer, &counter, &status, sizeof buffer);
    command.assign(buffer, sizeof buffer);
    command.erase(command.find_last_not_of(' ') + 1);
    return status;
  }

  // Detaches the store in mode 1 and gives the store file's bytes.
  std::string detach_and_read_store() {
    qv_int status = -1;
    qv_int mode = 1;
    qvbkss(&store_unit_, &mode, &status);
    EXPECT_EQ(status, 0);
    detached_ = true;
    std::ifstream in(dir_.file("prog.store"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  qv_int get(const char* name, qv_int& value) {
    qv_int type = 0;
    qv_int status = -1;
    qvbkli(&store_unit_, name, &value, &type, &status, std::strlen(name));
    return status;
  }

  qv_int set(const char* name, qv_int value) {
    qv_int status = -1;
    qvbksi(&store_unit_, name, &value, &status, std::strlen(name));
    return status;
  }

 private:
  using OpenRoutine = void (*)(const qv_int*, const char*, const qv_int*, const qv_int*, qv_int*, qv_len);
  static void open(OpenRoutine routine, qv_int unit, const std::string& path, qv_int opt1) {
    qv_int opt2 = 0;
    qv_int status = -1;
    routine(&unit, path.data(), &opt1, &opt2, &status, path.size());
    ASSERT_EQ(status, 0) << path;
  }

  ScratchDir dir_;
  qv_int source_unit_;
  qv_int program_unit_;
  qv_int store_unit_;
  bool detached_ = false;
};

}  // namespace qv::exports::testing
