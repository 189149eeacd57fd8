// A careless or malicious host at the C interface: empty and overlong
// texts, texts without trailing blanks, control and non-ASCII bytes, units
// that were never opened, every mode from -1 to 4. Each call must set its
// status and write nothing outside the buffers whose lengths it was given
// (guard bytes around every buffer tell).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "channels/scratch_dir.h"
#include "qv.h"

namespace {

using qv::channels::testing::ScratchDir;
using qv::channels::testing::write_file;

// A status no routine sets: a call that leaves it has set no status.
constexpr qv_int kUnset = 0x7eadbeef;
// Units no test of this program opens, and the first of this file's own.
constexpr qv_int kNeverOpened = 4711;
constexpr qv_int kFirstUnit = 900;

// A buffer of n bytes with guard bytes on both sides.
class Guarded {
 public:
  static constexpr std::size_t kGuard = 32;
  static constexpr char kGuardByte = '\x5a';

  explicit Guarded(std::size_t n, char fill = ' ') : bytes_(kGuard + n + kGuard, kGuardByte), n_(n) {
    std::memset(data(), fill, n);
  }
  explicit Guarded(const std::string& text) : Guarded(text.size()) {
    if (!text.empty()) std::memcpy(data(), text.data(), text.size());
  }
  char* data() { return bytes_.data() + kGuard; }
  qv_len size() const { return n_; }
  std::string text() const { return std::string(bytes_.data() + kGuard, n_); }
  bool intact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (bytes_[i] != kGuardByte || bytes_[kGuard + n_ + i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  std::vector<char> bytes_;
  std::size_t n_;
};

// Names and texts a host might pass, valid ones included.
std::vector<std::string> hostile_names() {
  return {
      "",                        // length 0
      std::string(1000, 'A'),    // far beyond 12 characters
      std::string(1000, ' '),    // all blanks
      "X",                       // no trailing blank at all
      "ABCDEFGHIJKL",            // exactly 12, no blank after it
      "ABCDEFGHIJKLM",           // 13
      "A\x01" "B",               // a control byte
      std::string("N\0M", 3),    // a NUL byte
      "\xc3\xa9t\xc3\xa9",       // UTF-8 letters
      "\xff\xfe\x80",            // bytes that are no text
      "A(",                      // an index cut short
      "A(0)",                    // index 0
      "A(-1)",                   // a sign
      "A(99999999999999999999)", // more digits than any integer holds
      "A(3",                     // no closing parenthesis
      "A(3)X",                   // something after the index
      "(3)",                     // no name
      "1A",                      // a digit first
      std::string(500, '(') + std::string(500, ')'),
  };
}

class BadInputTest : public ::testing::Test {
 protected:
  // A unit of this test alone: tests share the library's state.
  static qv_int fresh_unit() {
    static qv_int next = kFirstUnit;
    return next++;
  }

  // Opens a store file on a fresh unit and attaches it as a new store.
  qv_int attached_store() {
    const qv_int unit = fresh_unit();
    const std::string path = dir_.file("store" + std::to_string(unit));
    qv_int opt1 = 3, opt2 = 0, status = kUnset, mode = 1;
    qvbkos(&unit, path.data(), &opt1, &opt2, &status, path.size());
    EXPECT_EQ(status, 0);
    qvbkis(&unit, &mode, &status);
    EXPECT_EQ(status, 0);
    attached_.push_back(unit);
    return unit;
  }

  void TearDown() override {
    for (qv_int unit : attached_) {
      qv_int mode = 2, status = kUnset;
      qvbkss(&unit, &mode, &status);
    }
  }

  ScratchDir dir_;
  std::vector<qv_int> attached_;
};

using OpenRoutine = void (*)(const qv_int*, const char*, const qv_int*, const qv_int*, qv_int*, qv_len);
using CloseRoutine = void (*)(const qv_int*, const qv_int*, qv_int*);

TEST_F(BadInputTest, OpeningWithHostileNamesOptionsAndUnits) {
  const std::vector<std::pair<const char*, OpenRoutine>> routines = {
      {"qvbkos", qvbkos}, {"qvboex", qvboex}, {"qvboqu", qvboqu}};
  for (const auto& [routine_name, open] : routines) {
    SCOPED_TRACE(routine_name);
    // Hostile names inside the scratch directory, and on their own those
    // that can create nothing outside it.
    std::vector<std::string> paths = {"", std::string(1000, ' '), std::string(1000, 'A')};
    for (const std::string& name : hostile_names()) paths.push_back(dir_.file(name));
    for (const std::string& path : paths) {
      {
        const qv_int unit = fresh_unit();
        Guarded text(path);
        qv_int opt1 = 0, opt2 = 0, status = kUnset;
        open(&unit, text.data(), &opt1, &opt2, &status, text.size());
        EXPECT_NE(status, kUnset) << path.size();
        EXPECT_TRUE(text.intact());
        EXPECT_EQ(text.text(), path) << "the name was changed";
        qv_int keep = 1, ignored = kUnset;
        if (status == 0) qvbsex(&unit, &keep, &ignored);  // closes any kind of file
      }
    }
    // Every option from -1 to 4, bad units, a null name of length 0.
    const std::string path = dir_.file("opened");
    for (qv_int opt1 = -1; opt1 <= 4; ++opt1) {
      for (qv_int opt2 = -1; opt2 <= 4; ++opt2) {
        for (qv_int unit : {-1, 0, fresh_unit()}) {
          qv_int status = kUnset;
          open(&unit, path.data(), &opt1, &opt2, &status, path.size());
          EXPECT_NE(status, kUnset);
          if (unit <= 0) {
            EXPECT_NE(status, 0) << "unit " << unit;
          }
          if (opt1 < 0 || opt1 > 3 || opt2 < 0 || opt2 > 1) {
            EXPECT_NE(status, 0) << opt1 << "," << opt2;
          }
          qv_int keep = 1, ignored = kUnset;
          if (status == 0) qvbsex(&unit, &keep, &ignored);
        }
      }
    }
    qv_int unit = fresh_unit(), opt = 0, status = kUnset;
    open(&unit, nullptr, &opt, &opt, &status, 0);
    EXPECT_NE(status, kUnset);
    EXPECT_NE(status, 0);
  }
}

TEST_F(BadInputTest, ClosingUnitsNeverOpenedInEveryMode) {
  for (CloseRoutine close : {qvbsex, qvbsqu}) {
    for (qv_int mode = -1; mode <= 4; ++mode) {
      for (qv_int unit : {-1, 0, kNeverOpened}) {
        qv_int status = kUnset;
        close(&unit, &mode, &status);
        EXPECT_NE(status, kUnset);
        EXPECT_NE(status, 0) << "closing unit " << unit << " in mode " << mode << " reported success";
      }
    }
  }
}

TEST_F(BadInputTest, AttachingAndDetachingInEveryMode) {
  for (qv_int mode = -1; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    // A unit with no file: attaching may be refused or accepted, detaching
    // must not claim that a file was closed.
    qv_int unit = fresh_unit(), status = kUnset;
    qvbkis(&unit, &mode, &status);
    EXPECT_NE(status, kUnset);
    if (mode != 1 && mode != 2) {
      EXPECT_NE(status, 0);
    }
    if (mode == 2) {
      EXPECT_NE(status, 0) << "a store with no file was attached as an existing one";
    }
    if (status == 0) {
      qv_int keep = 3;
      status = kUnset;
      qvbkss(&unit, &keep, &status);
      EXPECT_NE(status, 0);
    }
    status = kUnset;
    qvbkss(&unit, &mode, &status);
    EXPECT_NE(status, kUnset);
    EXPECT_NE(status, 0);

    // An attached store: attaching again is refused in every mode; a
    // refused detach mode leaves it attached.
    unit = attached_store();
    status = kUnset;
    qvbkis(&unit, &mode, &status);
    EXPECT_NE(status, kUnset);
    EXPECT_NE(status, 0);
    if (mode < 1 || mode > 3) {
      status = kUnset;
      qvbkss(&unit, &mode, &status);
      EXPECT_NE(status, 0);
      qv_int value = 5;
      status = kUnset;
      qvbksi(&unit, "K", &value, &status, 1);
      EXPECT_EQ(status, 0) << "a refused detach detached the store";
    }
    qv_int discard = 2;
    qvbkss(&unit, &discard, &status);
    EXPECT_EQ(status, 0);
    attached_.pop_back();
  }
}

TEST_F(BadInputTest, VariableRoutinesWithHostileNames) {
  const qv_int store = attached_store();
  qv_int status = kUnset;
  qv_int type = 3;
  qvbkdm(&store, "ARR(3)", &type, &status, 6);
  ASSERT_EQ(status, 0);
  type = 8;
  qvbkdm(&store, "TXT(2)", &type, &status, 6);
  ASSERT_EQ(status, 0);

  for (const qv_int unit : {store, kNeverOpened, 0, -1}) {
    for (const std::string& name : hostile_names()) {
      SCOPED_TRACE(::testing::Message() << "unit " << unit << " name of " << name.size() << " bytes");
      Guarded text(name);
      auto check = [&](const char* routine) {
        EXPECT_NE(status, kUnset) << routine;
        if (unit != store) {
          EXPECT_NE(status, 0) << routine << " on a unit without a store";
        }
        EXPECT_TRUE(text.intact()) << routine;
        EXPECT_EQ(text.text(), name) << routine << " changed its name argument";
        status = kUnset;
      };
      qv_int dimension = kUnset;
      type = kUnset;
      qvbkdh(&unit, text.data(), &dimension, &type, &status, text.size());
      check("qvbkdh");
      for (qv_int t = -1; t <= 9; ++t) {
        qvbkdm(&unit, text.data(), &t, &status, text.size());
        check("qvbkdm");
      }
      qv_int i = 1;
      qvbksi(&unit, text.data(), &i, &status, text.size());
      check("qvbksi");
      qv_real r = 1.5f;
      qvbksr(&unit, text.data(), &r, &status, text.size());
      check("qvbksr");
      Guarded value("\x01\xff;'");
      qvbksc(&unit, text.data(), value.data(), &status, text.size(), value.size());
      check("qvbksc");
      qvbkli(&unit, text.data(), &i, &type, &status, text.size());
      check("qvbkli");
      qvbklr(&unit, text.data(), &r, &type, &status, text.size());
      check("qvbklr");
      for (std::size_t n : {0, 1, 127, 128, 129, 1000}) {
        Guarded out(n, '?');
        qvbklc(&unit, text.data(), out.data(), &type, &status, text.size(), out.size());
        check("qvbklc");
        EXPECT_TRUE(out.intact()) << "qvbklc wrote past a buffer of " << n;
      }
    }
  }
}

TEST_F(BadInputTest, ValuesOfEveryLengthAndByte) {
  const qv_int unit = attached_store();
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  qv_int type = 8, status = kUnset;
  qvbkdm(&unit, "T(2)", &type, &status, 4);
  ASSERT_EQ(status, 0);
  for (const std::string& value : {std::string(), std::string(1000, 'v'), all_bytes, std::string("a\0b", 3)}) {
    for (const char* name : {"S", "T(2)"}) {
      SCOPED_TRACE(::testing::Message() << name << " from " << value.size() << " bytes");
      Guarded in(value);
      status = kUnset;
      qvbksc(&unit, name, in.data(), &status, std::strlen(name), in.size());
      ASSERT_EQ(status, 0);
      EXPECT_TRUE(in.intact());
      EXPECT_EQ(in.text(), value);
      // The first 128 characters come back, blank-padded; never more than
      // the buffer's length.
      for (std::size_t n : {0, 5, 128, 300}) {
        Guarded out(n, '?');
        status = kUnset;
        qvbklc(&unit, name, out.data(), &type, &status, std::strlen(name), out.size());
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(out.intact());
        std::string expected = value.substr(0, 128);
        expected.resize(128, ' ');
        expected.resize(n, ' ');
        EXPECT_EQ(out.text(), expected.substr(0, n));
      }
    }
  }
}

TEST_F(BadInputTest, CompilingAndRunningOnBadUnitsAndShortBuffers) {
  // Compiling from and into units that hold no file, or the wrong kind.
  const qv_int store = attached_store();
  for (const auto& [source, program] : std::vector<std::pair<qv_int, qv_int>>{
           {kNeverOpened, kNeverOpened}, {-1, 0}, {store, store}, {kNeverOpened, store}}) {
    qv_int lines = kUnset, status = kUnset;
    qvs1p1(&source, &program, &lines, &status);
    EXPECT_NE(status, kUnset);
    EXPECT_NE(status, 0) << source << " into " << program;
  }

  // A program with one long command, run with buffers of every short
  // length: nothing may land past the passed length.
  const qv_int source = fresh_unit(), program = fresh_unit();
  const std::string src = dir_.file("cmd.src"), bin = dir_.file("cmd.bin");
  write_file(src, "BEGIN\nRUN 'a command of some forty characters, or so'\nEND\n");
  qv_int opt1 = 1, opt2 = 0, status = kUnset;
  qvboqu(&source, src.data(), &opt1, &opt2, &status, src.size());
  ASSERT_EQ(status, 0);
  opt1 = 3;
  qvboex(&program, bin.data(), &opt1, &opt2, &status, bin.size());
  ASSERT_EQ(status, 0);
  qv_int lines = 0;
  qvs1p1(&source, &program, &lines, &status);
  ASSERT_EQ(status, 0);
  for (std::size_t n : {0, 1, 10, 127, 128, 200}) {
    SCOPED_TRACE(n);
    Guarded command(n, '?');
    qv_int counter = 0;
    status = kUnset;
    qva2pk(&program, &store, command.data(), &counter, &status, command.size());
    EXPECT_NE(status, kUnset);
    EXPECT_TRUE(command.intact());
    if (n >= 128) {
      EXPECT_EQ(status, 0);
    }
  }
  // Units that hold no program or no store, counters anywhere.
  for (const auto& [prog, st] : std::vector<std::pair<qv_int, qv_int>>{
           {kNeverOpened, store}, {program, kNeverOpened}, {store, store}, {-1, 0}}) {
    for (qv_int counter : {-5, 0, 1, 2, 1000, 2147483647}) {
      Guarded command(128, '?');
      const qv_int before = counter;
      status = kUnset;
      qva2pk(&prog, &st, command.data(), &counter, &status, command.size());
      EXPECT_NE(status, kUnset);
      EXPECT_TRUE(command.intact());
      if (prog != program || st != store) {
        EXPECT_NE(status, 0) << prog << "," << st << " from " << before;
      }
    }
  }
  // Record limits from -1 to 4 (and the extremes): a negative one is
  // refused, the others stop the program after that many records.
  for (qv_int limit : {-2147483647 - 1, -1, 0, 1, 2, 3, 4, 2147483647}) {
    status = kUnset;
    qvxstp(&limit, &status);
    EXPECT_EQ(status == 0, limit >= 0) << limit;
    Guarded command(128, '?');
    qv_int counter = 0;
    status = kUnset;
    qva2pk(&program, &store, command.data(), &counter, &status, command.size());
    EXPECT_NE(status, kUnset);
    EXPECT_TRUE(command.intact());
  }
  qv_int no_limit = 0;
  qvxstp(&no_limit, &status);
  EXPECT_EQ(status, 0);
  qv_int keep = 2;
  qvbsex(&program, &keep, &status);
  qvbsqu(&source, &keep, &status);
}

}  // namespace
