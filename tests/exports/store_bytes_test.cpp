// Store files byte for byte: a few sessions of host calls and programs,
// each ending in mode-1 detaches, must leave exactly the bytes described in
// tests/exports/fixtures/. The fixtures were written when every changed
// record went to the file at each switch between records and stores; the
// store now keeps changed records in memory until a mode-1 detach, and the
// file it leaves must not differ by one byte.
//
// To write the fixtures afresh (only when the file format changes on
// purpose), run the test with QV_WRITE_STORE_FIXTURES=1.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "channels/scratch_dir.h"
#include "host_session.h"
#include "qv.h"

namespace qv::exports {
namespace {

using channels::testing::ScratchDir;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fixture_path(const std::string& name) {
  const char* root = std::getenv("QV_TEST_SOURCE_DIR");
  return std::string(root == nullptr ? "." : root) + "/tests/exports/fixtures/" + name;
}

// Calls of the C interface on the units of one test, each status checked.
class Calls {
 public:
  explicit Calls(ScratchDir& dir) : dir_(dir) {}

  void open_store(qv_int unit, const std::string& name, qv_int opt1) {
    const std::string path = dir_.file(name);
    qv_int opt2 = 0, status = -1;
    qvbkos(&unit, path.data(), &opt1, &opt2, &status, path.size());
    ASSERT_EQ(status, 0) << name;
  }
  void attach(qv_int unit, qv_int mode) {
    qv_int status = -1;
    qvbkis(&unit, &mode, &status);
    ASSERT_EQ(status, 0);
  }
  void detach(qv_int unit, qv_int mode) {
    qv_int status = -1;
    qvbkss(&unit, &mode, &status);
    ASSERT_EQ(status, 0);
  }
  void set_int(qv_int unit, const std::string& name, qv_int value) {
    qv_int status = -1;
    qvbksi(&unit, name.data(), &value, &status, name.size());
    ASSERT_EQ(status, 0) << name;
  }
  void set_real(qv_int unit, const std::string& name, qv_real value) {
    qv_int status = -1;
    qvbksr(&unit, name.data(), &value, &status, name.size());
    ASSERT_EQ(status, 0) << name;
  }
  void set_text(qv_int unit, const std::string& name, const std::string& value) {
    qv_int status = -1;
    qvbksc(&unit, name.data(), value.data(), &status, name.size(), value.size());
    ASSERT_EQ(status, 0) << name;
  }
  void declare(qv_int unit, const std::string& text, qv_int type) {
    qv_int status = -1;
    qvbkdm(&unit, text.data(), &type, &status, text.size());
    ASSERT_EQ(status, 0) << text;
  }
  // Compiles the source onto the program unit and runs it to its end,
  // setting TICKS at every RUN command it hands back.
  void run(qv_int source_unit, qv_int program_unit, qv_int store_unit, const std::string& source) {
    const std::string name = "p" + std::to_string(program_unit);
    qv_int status = testing::compile_source(dir_.file(name + ".src"), dir_.file(name + ".bin"), source_unit,
                                            program_unit, source);
    ASSERT_EQ(status, 0);
    qv_int counter = 0;
    qv_int ticks = 0;
    for (int guard = 0; guard < 10000; ++guard) {
      char command[64];
      qva2pk(&program_unit, &store_unit, command, &counter, &status, sizeof command);
      const std::string text(command, sizeof command);
      ASSERT_EQ(status, 0) << text;
      if (text.find_first_not_of(' ') == std::string::npos) break;
      set_int(store_unit, "TICKS", ++ticks);
    }
    qv_int keep = 1;
    qvbsex(&program_unit, &keep, &status);
    qvbsqu(&source_unit, &keep, &status);
  }

 private:
  ScratchDir& dir_;
};

// A store file as text: its size, then every record that is not all
// blanks as its number and its 256 bytes in hex, so that a file of mostly
// blank gap records makes a small fixture.
std::string describe_store_file(const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "size " + std::to_string(bytes.size()) + "\n";
  for (std::size_t at = 0; at < bytes.size(); at += 256) {
    const std::string record = bytes.substr(at, 256);
    if (record.find_first_not_of(' ') == std::string::npos) continue;
    out += "record " + std::to_string(at / 256 + 1) + "\n";
    for (std::size_t i = 0; i < record.size(); ++i) {
      const auto b = static_cast<unsigned char>(record[i]);
      out += kHex[b >> 4];
      out += kHex[b & 15];
      if (i % 32 == 31) out += '\n';
    }
  }
  return out;
}

// Compares the file with its fixture, or writes the fixture when asked.
void expect_fixture(const std::string& produced, const std::string& fixture) {
  const std::string bytes = slurp(produced);
  ASSERT_FALSE(bytes.empty()) << produced;
  const std::string described = describe_store_file(bytes);
  if (std::getenv("QV_WRITE_STORE_FIXTURES") != nullptr) {
    std::ofstream(fixture_path(fixture), std::ios::binary) << described;
    return;
  }
  const std::string expected = slurp(fixture_path(fixture));
  ASSERT_FALSE(expected.empty()) << "no fixture " << fixture_path(fixture);
  std::size_t first = 0;
  while (first < described.size() && first < expected.size() && described[first] == expected[first]) ++first;
  EXPECT_EQ(described, expected) << fixture << " differs first at character " << first << " of its description";
}

// Two stores set in turn, so that every call switches the current store
// and most switch the record: scalars of every numeric kind, texts and
// arrays, then a second session on each through a mode-2 attach.
TEST(StoreBytesTest, TwoStoresSetInTurnAcrossSessions) {
  ScratchDir dir;
  Calls c(dir);
  constexpr qv_int kA = 7101, kB = 7102;
  c.open_store(kA, "a.qvs", 3);
  c.open_store(kB, "b.qvs", 3);
  c.attach(kA, 1);
  c.attach(kB, 1);
  for (int i = 0; i < 40; ++i) {
    c.set_int(kA, "IA" + std::to_string(i), i * 7);
    c.set_real(kB, "RB" + std::to_string(i), 0.25f * static_cast<float>(i));
    if (i % 9 == 0) c.set_text(kA, "TA" + std::to_string(i), "text " + std::to_string(i));
  }
  c.declare(kA, "ARR(30)", 3);
  c.declare(kB, "DBL(9)", 6);
  c.declare(kB, "TXT(3)", 8);
  for (int i = 1; i <= 30; i += 4) c.set_int(kA, "ARR(" + std::to_string(i) + ")", -i);
  c.set_text(kB, "TXT(2)", "middle");
  c.set_int(kA, "IA3", 333);  // back to the first record
  c.detach(kA, 1);
  c.detach(kB, 1);

  c.open_store(kA, "a.qvs", 1);
  c.attach(kA, 2);
  c.open_store(kB, "b.qvs", 1);
  c.attach(kB, 2);
  for (int i = 0; i < 40; i += 3) {
    c.set_int(kA, "IA" + std::to_string(i), 1000 + i);
    c.set_int(kB, "NEW" + std::to_string(i), i);
  }
  c.detach(kB, 1);
  c.detach(kA, 1);
  expect_fixture(dir.file("a.qvs"), "two_stores_a.txt");
  expect_fixture(dir.file("b.qvs"), "two_stores_b.txt");
}

// A program whose variables lie in several records, a block variable
// beside := globals, with the host setting a variable at every command;
// then a second run on the same store after a mode-2 attach.
TEST(StoreBytesTest, ProgramsWithBlockAndGlobalVariables) {
  ScratchDir dir;
  Calls c(dir);
  constexpr qv_int kSource = 7111, kProgram = 7112, kStore = 7113;
  c.open_store(kStore, "p.qvs", 3);
  c.attach(kStore, 1);
  const std::string program =
      "BEGIN\n"
      "I := 0\n"
      "A1 := 1\nA2 := 2\nA3 := 3\nA4 := 4\nA5 := 5\nA6 := 6\nA7 := 7\nA8 := 8\n"
      "S := 0.0D0\n"
      "K = 0\n"
      "WHILE (I < 25) DO\n"
      "  I = I + 1\n"
      "  K = K + 2\n"
      "  S = S + I * 0.5\n"
      "  IF (I = 10) THEN\n"
      "    RUN TEN\n"
      "  ENDIF\n"
      "ENDDO\n"
      "RUN DONE\n"
      "END\n";
  c.run(kSource, kProgram, kStore, program);
  c.detach(kStore, 1);

  c.open_store(kStore, "p.qvs", 1);
  c.attach(kStore, 2);
  c.set_int(kStore, "A4", 44);
  c.run(kSource, kProgram, kStore,
        "BEGIN\nI = 0\nWHILE (I < 5) DO\n  I = I + 1\n  A8 = A8 + I\n  B := I\nENDDO\nEND\n");
  c.detach(kStore, 1);
  expect_fixture(dir.file("p.qvs"), "program_store.txt");
}

}  // namespace
}  // namespace qv::exports
