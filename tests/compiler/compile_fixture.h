// Compiling a source text in a scratch directory and reading back the
// intermediate records, for the driver's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "compiler/compiler.h"
#include "compiler/program_record.h"
#include "support/faulty_file_system.h"

namespace qv::compiler::testing {

inline constexpr std::int32_t kSourceUnit = 11;
inline constexpr std::int32_t kProgramUnit = 12;

struct CompileResult {
  Status status = -1;
  std::int32_t line_count = -1;
};

// A source file and an intermediate file on their units, opened through a
// file system that tests can make fail.
class CompileFixture : public ::testing::Test {
 protected:
  // Writes the source, opens both files (the intermediate file emptied) and
  // compiles.
  CompileResult compile(const std::string& source) {
    open_files(source);
    return compile_open_files();
  }

  void open_files(const std::string& source) {
    channels::testing::write_file(source_path(), source);
    units_.close(kSourceUnit, false);
    units_.close(kProgramUnit, false);
    ASSERT_EQ(units_.open(kSourceUnit, source_path(), channels::kSequential, 1, 1), kOk);
    ASSERT_EQ(units_.open(kProgramUnit, program_path(), channels::kProgramRecordLength,
                          keep_program_ ? 0 : 3, 0),
              kOk);
  }

  CompileResult compile_open_files() {
    CompileResult r;
    r.line_count = -1;
    r.status = compile_program(units_, kSourceUnit, kProgramUnit, r.line_count);
    return r;
  }

  // Number of whole records in the intermediate file.
  std::int32_t record_count() const {
    return static_cast<std::int32_t>(std::filesystem::file_size(program_path()) / kRecordLength);
  }

  ProgramRecord record(std::int32_t n) {
    ProgramRecord r;
    EXPECT_EQ(read_program_record(units_, kProgramUnit, r, n), kOk) << "record " << n;
    return r;
  }

  std::string source_path() const { return dir_.file("program.src"); }
  std::string program_path() const { return dir_.file("program.int"); }

  channels::testing::ScratchDir dir_;
  qv::testing::FaultyFileSystem fs_;
  channels::UnitTable units_{fs_};
  bool keep_program_ = false;  // open the intermediate file without emptying it
};

// A record built from its tag and body bytes, blank elsewhere.
inline ProgramRecord record_of(std::string_view tag, std::string_view body = {}) {
  ProgramRecord r = ProgramRecord::tagged(tag);
  r.put(kBodyFirst, body);
  return r;
}

// Bytes of a postfix item or text written as a string (value bytes may be
// any byte, so build with std::string(..., n) where needed).
inline std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

}  // namespace qv::compiler::testing
