/*
 * Checks classify_source, which gives one class character per source byte, against strings written
 * out by hand. In these a capital opens a token and its lower case continues it, also across
 * blanks: "end if" is one keyword, "Kkk kk". Later tests cover joined lines and buffers whose
 * length differs from the source's.
 */
#include "compiler/lexical_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::compiler {
namespace {

// The buffer starts as question marks, so a byte left unwritten shows up in the comparison.
std::string classes_of(const std::string& text) {
  std::string classes(text.size(), '?');
  classify_source(text, classes);
  return classes;
}

struct Case {
  const char* source;
  const char* classes;
};

// Each source beside the class of every byte, as the compiler reads it.
TEST(LexicalClasses, ClassEveryByteAsTheCompilerReadsIt) {
  // Keywords count inside other text too: in WHILE (N<>'DONE') DO the DO of DONE is classed Kk,
  // and the closing quote opens a new string that runs to the end.
  const std::vector<Case> cases = {
      {"BEGIN", "Kkkkk"},
      {"end if", "Kkk kk"},
      {"X = A + 1", "N O N O D"},
      {"X := -1.5E-2*B", "N Oo ODdddddON"},
      {"IF (I <> 3) THEN", "Kk PN Oo DP Kkkk"},
      {"WHILE (N<>'DONE') DO", "Kkkkk PNOoSKkNnSs ss"},
      {"IF (ATHENA = 1) THEN", "Kk PNKkkkN O DP Nnnn"},
      {"RUN 'say two'", "Kkk Sssssssss"},
      {"RUN copy a b", "Kkk Tttt t t"},
      {"DIMI4 N(12)", "Kkkkk NPDdP"},
      {"# a comment", "Ccccccccccc"},
      {"  * star", "  Cccccc"},
      {"X = 1 2", "N O D d"},
      {"MY VAR = 'a''b'", "Nn nnn O SssSss"},
      {"X = 2*(-5)", "N O DOPODP"},
      {"X = (1,2)", "N O PDPDP"},
      {"X = 3D-2 + 5.", "N O Dddd O DX"},
      {"\tX = 1", "XN O D"},
      {"X = I!", "N O NX"},
      {"X = 'open", "N O Sssss"},
  };
  for (const Case& c : cases) EXPECT_EQ(classes_of(c.source), c.classes) << c.source;
}

// Continued lines, blank lines inside a statement, CR LF, columns past 80.
TEST(LexicalClasses, JoinLinesAsTheCompilerDoes) {
  const std::vector<Case> cases = {
      {"X = 'a &\n  b'\n", "N O Sss&\nssss\n"},
      {"X = AB&\n\n  CD\n", "N O Nn&\n\n  nn\n"},
      {"# note &\nX = 1\n", "Ccccccc&\nccccc\n"},
      {"END\r\nBEGIN\r\n", "Kkk  Kkkkk  "},
      {"A\rB = 1", "NXN O D"},
  };
  for (const Case& c : cases) {
    std::string expected = c.classes;
    // Line ends are classed as blanks.
    for (char& ch : expected) if (ch == '\n') ch = ' ';
    EXPECT_EQ(classes_of(c.source), expected) << c.source;
  }
  // The opening quote is column 5, so 74 x's and the closing quote end at column 80; index 80 is
  // column 81, the first one classed I.
  const std::string long_line = "RUN '" + std::string(74, 'x') + "' too long";
  const std::string classes = classes_of(long_line);
  EXPECT_EQ(classes.substr(0, 4), "Kkk ");
  EXPECT_EQ(classes.substr(80), std::string(long_line.size() - 80, 'I'));
}

TEST(LexicalClasses, FillsOnlyTheBufferAndBlanksItsRest) {
  std::string classes(3, '?');
  classify_source("BEGIN", classes);
  EXPECT_EQ(classes, "Kkk");
  classes.assign(8, '?');
  classify_source("END", classes);
  EXPECT_EQ(classes, "Kkk     ");
}

}  // namespace
}  // namespace qv::compiler
