// qvxlex through the C interface, under both its names: the class of every
// byte within the lengths given, blanks past the text.

#include <gtest/gtest.h>

#include <string>

#include "qv.h"

extern "C" void qvxlex_(const char*, char*, qv_int*, std::size_t, std::size_t);

namespace {

std::string classes_of(const std::string& text, std::size_t length, decltype(&qvxlex) routine = qvxlex) {
  std::string classes(length, '?');
  qv_int status = -1;
  routine(text.data(), classes.data(), &status, text.size(), classes.size());
  EXPECT_EQ(status, 0);
  return classes;
}

TEST(Lexical, ClassesEveryByteWithinBothLengths) {
  const std::string program = "BEGIN\nIF (i<>3) THEN\n  RUN 'x'\nENDIF\nEND\n";
  const std::string expected = "Kkkkk Kk PNOoDP Kkkk   Kkk Sss Kkkkk Kkk ";
  EXPECT_EQ(classes_of(program, program.size()), expected);
  EXPECT_EQ(classes_of(program, program.size(), qvxlex_), expected);
  EXPECT_EQ(classes_of(program, 3), "Kkk");
  EXPECT_EQ(classes_of(program, program.size() + 4), expected + "    ");
  EXPECT_EQ(classes_of("", 2), "  ");
  qv_int status = -1;
  qvxlex(nullptr, nullptr, &status, 0, 0);
  EXPECT_EQ(status, 0);
}

}  // namespace
