// The plain-source scan against the full warning checks: whatever the scan
// lets through without a look draws no warning.
#include <gtest/gtest.h>

#include "diagnostics/plain_source.h"
#include "diagnostics/source_text.h"
#include "diagnostics/source_warnings.h"
#include "support/random_programs.h"

namespace qv::diagnostics {
namespace {

std::size_t warnings_of(const std::string& source) {
  DiagnosticList list;
  check_source(ProgramSource(source), list);
  return list.size();
}

TEST(PlainSource, WhatItPassesDrawsNoWarning) {
  qv::testing::RandomPrograms random(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string source = random.next();
    if (!may_draw_warnings(source)) {
      EXPECT_EQ(warnings_of(source), 0u) << source;
    }
  }
}

// Each of these draws a warning; the scan must not let one through. The
// plain programs are what it exists for: they skip the full checks.
TEST(PlainSource, TellsTheSourcesThatMayWarn) {
  const char* const warned[] = {
      "BEGIN\nX = 2A\nEND\n",           "BEGIN\nX = I + 1,\nEND\n",      "BEGIN\nX = 1 2\nEND\n",
      "BEGIN\nX = 1. 5\nEND\n",         "BEGIN\nX = 1E-50\nEND\n",       "BEGIN\nMY VAR = 1\nEND\n",
      "BEGIN\nIF (NOT A = 1) THEN\nENDIF\nEND\n", "BEGIN\nIF (I != 3) THEN\nENDIF\nEND\n",
      "BEGIN\nRUN copy a b\nEND\n",     "BEGIN\nRUNNING = 1\nEND\n",     "BEGIN\n\tX = 1\nEND\n",
      "BEGIN\nX = (A)B\nEND\n",         "BEGIN\nX = 1.\nEND\n",          "BEGIN\nX = 1:\nEND\n",
      "BEGIN\nX = 1<\nEND\n",           "BEGIN\nX = 1(\nEND\n",          "DIMI4 A(0)\nBEGIN\nEND\n",
      "BEGIN\nIF (A = 2A) THEN\nENDIF\nEND\n", "BEGIN\nX = 1\r\nY = 2\rEND\n",
  };
  for (const char* source : warned) EXPECT_TRUE(may_draw_warnings(source)) << source;
  const char* const plain[] = {
      "BEGIN\nA1 = 3\nB1 = A1 * 2 + 3.5\nC1 = (A1 + B1) / 4 - 1.25E1\nIF (A1 < B1) THEN\n  D1 = A1\nENDIF\n"
      "WHILE (A1 < 100) DO\n  A1 = A1 + 10\nENDDO\nEND\n",
      "DIMR8 B(4)\nBEGIN\nB(2) := -1.5D+3\nEND\r\n",
      "begin\nx = y\nif (x <= 2) then\nendif\nend\n",
  };
  for (const char* source : plain) {
    EXPECT_FALSE(may_draw_warnings(source)) << source;
    EXPECT_EQ(warnings_of(source), 0u) << source;
  }
}

}  // namespace
}  // namespace qv::diagnostics
