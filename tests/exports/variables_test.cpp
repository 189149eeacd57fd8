// The variable routines through the C interface: declaring, describing,
// setting and reading every type, a store kept on disk and attached again,
// and character arguments used strictly within their passed lengths.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "channels/scratch_dir.h"
#include "qv.h"

namespace {

using qv::channels::testing::ScratchDir;

// A store file opened and attached as new on its own unit (the library's
// state is process-wide, so every test takes a unit no other test uses).
class HostStore {
 public:
  explicit HostStore(qv_int unit) : unit_(unit), path_(dir_.file("vars.store")) { open_and_attach(1); }
  ~HostStore() { detach(2); }

  qv_int detach(qv_int mode) {
    qv_int status = -1;
    qvbkss(&unit_, &mode, &status);
    return status;
  }
  // Opens the file again and attaches it with the given mode.
  qv_int open_and_attach(qv_int mode) {
    const qv_int opt1 = mode == 1 ? 3 : 1;
    const qv_int opt2 = 0;
    qv_int status = -1;
    qvbkos(&unit_, path_.data(), &opt1, &opt2, &status, path_.size());
    EXPECT_EQ(status, 0);
    qvbkis(&unit_, &mode, &status);
    return status;
  }

  const qv_int* unit() const { return &unit_; }

 private:
  ScratchDir dir_;
  qv_int unit_;
  std::string path_;
};

qv_int declare(const HostStore& s, const std::string& text, qv_int type) {
  qv_int status = -1;
  qvbkdm(s.unit(), text.data(), &type, &status, text.size());
  return status;
}

qv_int set_int(const HostStore& s, const std::string& name, qv_int value) {
  qv_int status = -1;
  qvbksi(s.unit(), name.data(), &value, &status, name.size());
  return status;
}

qv_int set_real(const HostStore& s, const std::string& name, qv_real value) {
  qv_int status = -1;
  qvbksr(s.unit(), name.data(), &value, &status, name.size());
  return status;
}

qv_int set_text(const HostStore& s, const std::string& name, const std::string& value) {
  qv_int status = -1;
  qvbksc(s.unit(), name.data(), value.data(), &status, name.size(), value.size());
  return status;
}

// Every type as a scalar and as an array element, then the store kept on
// disk, attached again and every value read back unchanged.
TEST(VariableRoutines, EveryTypeSurvivesADetachAndReattach) {
  HostStore s(701);
  struct Array {
    const char* text;
    qv_int type;
  };
  const Array arrays[] = {{"AI(3)", 3}, {"AR(3)", 4}, {"AD(3)", 6}, {"AX(3)", 7}, {"AC(3)", 8}};
  for (const auto& a : arrays) ASSERT_EQ(declare(s, a.text, a.type), 0) << a.text;
  ASSERT_EQ(set_int(s, "SI", -12), 0);
  ASSERT_EQ(set_real(s, "SR", 0.5f), 0);
  ASSERT_EQ(set_text(s, "SC", "scalar text"), 0);
  ASSERT_EQ(set_int(s, "AI(2)", 2000000000), 0);
  ASSERT_EQ(set_real(s, "AR(3)", -1.25f), 0);
  ASSERT_EQ(set_int(s, "AD(1)", 123456789), 0);
  ASSERT_EQ(set_real(s, "AX(2)", 4.5f), 0);
  ASSERT_EQ(set_text(s, "AC(3)", "third"), 0);

  ASSERT_EQ(s.detach(1), 0);
  ASSERT_EQ(s.open_and_attach(2), 0);

  struct Numeric {
    const char* name;
    qv_int integer;
    qv_real real;
    qv_int type;
  };
  const Numeric numbers[] = {
      {"SI", -12, -12.0f, 3},          {"SR", 0, 0.5f, 4},
      {"AI(2)", 2000000000, 2e9f, 3},  {"AR(3)", -1, -1.25f, 4},
      {"AD(1)", 123456789, 123456789.0f, 6}, {"AX(2)", 4, 4.5f, 7},
  };
  for (const auto& n : numbers) {
    const std::string name = n.name;
    qv_int value = -1, type = -1, status = -1;
    qvbkli(s.unit(), name.data(), &value, &type, &status, name.size());
    EXPECT_EQ(status, 0) << n.name;
    EXPECT_EQ(value, n.integer) << n.name;
    EXPECT_EQ(type, n.type) << n.name;
    qv_real real = -1.0f;
    qvbklr(s.unit(), name.data(), &real, &type, &status, name.size());
    EXPECT_EQ(status, 0) << n.name;
    EXPECT_FLOAT_EQ(real, n.real) << n.name;
  }
  const std::pair<const char*, const char*> texts[] = {{"SC", "scalar text"}, {"AC(3)", "third"}};
  for (const auto& [name_text, expected] : texts) {
    const std::string name = name_text;
    char value[20];
    qv_int type = -1, status = -1;
    qvbklc(s.unit(), name.data(), value, &type, &status, name.size(), sizeof value);
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(type, 8) << name;
    std::string want = expected;
    want.resize(sizeof value, ' ');
    EXPECT_EQ(std::string(value, sizeof value), want) << name;
  }
  for (const auto& a : arrays) {
    const std::string name(a.text, 2);
    qv_int dimension = -1, type = -1, status = -1;
    qvbkdh(s.unit(), name.data(), &dimension, &type, &status, name.size());
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(dimension, 3) << name;
    EXPECT_EQ(type, a.type) << name;
  }
}

// Character arguments are taken at exactly their length: a one-character
// name with nothing after it, and nothing read or written beyond.
TEST(VariableRoutines, CharacterArgumentsStayWithinTheirLengths) {
  HostStore s(702);
  // The bytes after each argument are ones the routines must not see.
  const char name[] = {'X', '(', '9', ')'};
  const qv_int five = 5;
  qv_int status = -1;
  qvbksi(s.unit(), name, &five, &status, 1);
  ASSERT_EQ(status, 0);

  qv_int value = 0, type = 0;
  qvbkli(s.unit(), name, &value, &type, &status, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(value, 5);

  const char text_name[] = {'T', '#'};
  const char text_value[] = {'a', 'b', 'c', '#', '#'};
  qvbksc(s.unit(), text_name, text_value, &status, 1, 3);
  ASSERT_EQ(status, 0);
  char out[8];
  std::memset(out, '#', sizeof out);
  qvbklc(s.unit(), text_name, out, &type, &status, 1, 5);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(out, sizeof out), "abc  ###");

  // A failure still writes exactly value_len blanks.
  std::memset(out, '#', sizeof out);
  qvbklc(s.unit(), name, out, &type, &status, 1, 4);
  EXPECT_EQ(status, 69);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(std::string(out, sizeof out), "    ####");

  // A zero-length value argument is written not at all.
  qvbklc(s.unit(), text_name, out, &type, &status, 1, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(out, sizeof out), "    ####");
}

TEST(VariableRoutines, StatusesAHostMeets) {
  HostStore s(703);
  ASSERT_EQ(declare(s, "A(10)", 3), 0);
  ASSERT_EQ(set_int(s, "B", 1), 0);
  struct Case {
    const char* name;
    qv_int read_status;   // qvbkli
    qv_int write_status;  // qvbksi
  };
  const Case cases[] = {
      {"A(0)", 7, 49},  {"A(11)", 7, 49}, {"A", 5, 42},   {"B(1)", 8, 44},
      {"Z(1)", 1, 49},  {"A(1X)", 65, 65}, {"A(3)", 9, 0}, {"9A", 65, 65},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    qv_int value = -1, type = -1, status = -1;
    qvbkli(s.unit(), name.data(), &value, &type, &status, name.size());
    EXPECT_EQ(status, c.read_status) << c.name;
    EXPECT_EQ(set_int(s, name, 1), c.write_status) << c.name;
  }
  EXPECT_EQ(declare(s, "A(5)", 4), 19);
  EXPECT_EQ(declare(s, "C(5)", 5), 10);
  EXPECT_EQ(declare(s, "C(40000)", 3), 57);
  const qv_int unattached = 799;
  qv_int dimension = -1, type = -1, status = -1;
  qvbkdh(&unattached, "A", &dimension, &type, &status, 1);
  EXPECT_EQ(status, 84);
}

}  // namespace

// NaN and the infinities that a host hands over as reals. A NaN passes
// every range test: kept as a real or double, it reads back as NaN; set
// into or read as an integer it is 0. An infinity is a value of the reals,
// as real arithmetic makes one without a status: kept as such in a real or
// double, and refused with 18 by an integer, which keeps its value, and
// by a read of a double as a real.
TEST(VariableRoutines, NaNAndInfinitiesFromTheHost) {
  HostStore s(704);
  ASSERT_EQ(declare(s, "D(2)", 6), 0);
  const qv_real nan = std::numeric_limits<qv_real>::quiet_NaN();
  const qv_real inf = std::numeric_limits<qv_real>::infinity();
  qv_int status = -1;
  auto get_int = [&](const char* name) {
    qv_int value = -1, type = -1;
    qvbkli(s.unit(), name, &value, &type, &status, std::strlen(name));
    return value;
  };
  auto get_real = [&](const char* name) {
    qv_real value = -1;
    qv_int type = -1;
    qvbklr(s.unit(), name, &value, &type, &status, std::strlen(name));
    return value;
  };
  for (const char* name : {"R", "D(1)"}) {  // a new real scalar, a double element
    EXPECT_EQ(set_real(s, name, nan), 0) << name;
    EXPECT_TRUE(std::isnan(get_real(name))) << name;
    EXPECT_EQ(status, 0) << name;
    EXPECT_EQ(get_int(name), 0) << name;
    EXPECT_EQ(status, 0) << name;
    for (const qv_real v : {inf, -inf}) {
      EXPECT_EQ(set_real(s, name, v), 0) << name;
      const qv_real back = get_real(name);
      if (std::strcmp(name, "R") == 0) {
        EXPECT_EQ(back, v);
        EXPECT_EQ(status, 0);
      } else {
        EXPECT_EQ(status, 18);  // a double read as a real passes the real range test first
      }
    }
  }
  ASSERT_EQ(set_int(s, "I", 7), 0);
  EXPECT_EQ(set_real(s, "I", nan), 0);
  EXPECT_EQ(get_int("I"), 0);
  ASSERT_EQ(set_int(s, "I", 7), 0);
  for (const qv_real v : {inf, -inf}) {
    EXPECT_EQ(set_real(s, "I", v), 18);
    EXPECT_EQ(get_int("I"), 7);
  }
}
