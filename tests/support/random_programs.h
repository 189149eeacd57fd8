// Random source programs for tests that compare two ways of telling what
// is wrong with a program: statements sound and faulty, with the blanks,
// tabs, cases, continuations and odd bytes that warnings are about.
#pragma once

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

namespace qv::testing {

// Random programs: statements sound and faulty, in blocks that mostly
// close, with the blanks, tabs, cases, continuations and odd bytes that
// the warnings are about.
class RandomPrograms {
 public:
  // The engine's sequence is fixed by the seed and below() takes a plain remainder, so within one
  // build a seed gives the same programs again. The order in which the operands of a + draw their
  // numbers is left to the compiler.
  explicit RandomPrograms(unsigned seed) : rng_(seed) {}

  std::string next() {
    std::string text;
    const int statements = 1 + below(12);
    // A rough count of open blocks, BEGIN included, that only steers the choices below: ELSE
    // lowers it too, and an opener raises it even when its THEN or DO is left out.
    int open = 0;
    if (chance(90)) text += "BEGIN\n", ++open;
    for (int i = 0; i < statements; ++i) {
      const int r = below(100);
      // A branch whose open test fails hands its share to the next one. With 5 blocks open, r = 4
      // closes a block instead of opening one; with none open, r = 12 gives a declaration.
      if (r < 10 && open < 5) {
        text += pick({"IF (", "if (", "WHILE (", "IF(", "WHILE  ("}) + condition() +
                pick({") THEN", ")THEN", ") DO", ") then", ")", ") THEN X"}) + "\n";
        ++open;
      } else if (r < 18 && open > 0) {
        text += pick({"ENDIF", "ENDDO", "END", "endif", "ELSE"}) + "\n";
        --open;
      } else if (r < 24) {
        text += pick({"DIMI4 A(3)", "DIMR8 B(0)", "DIMCH C(-3)", "DIMI4 VERYLONGNAME12(2)", "DIMR4 D(2) X",
                      "dimcx e(4)"}) + "\n";
      } else if (r < 30) {
        text += pick({"RUN 'ls -l'", "RUN ls -l", "RUNX = 1", "RUN", "RUN 'open"}) + "\n";
      } else if (r < 36) {
        text += pick({"# a comment", "* a star comment &", "  # indented", "#\ttab"}) + "\n";
      } else if (r < 40) {
        text += pick({"X = 1 &", "Y = A + &", "&"}) + "\n" + pick({"  + 2", "B", "", "& &"}) + "\n";
      } else {
        text += target() + pick({" = ", " := ", "=", " =", " : = "}) + expression(2) + "\n";
      }
      if (chance(3)) text += std::string(1 + below(3), '\n');
    }
    while (open > 0 && chance(90)) text += "END\n", --open;
    if (chance(5)) text += std::string(90, 'Y') + "\n";
    if (chance(3)) text.insert(0, "\xEF\xBB\xBF");
    if (chance(3)) text += "\r";
    // Each statement has added at least a newline, so the size is never 0 here. The byte replaced
    // may be a newline, which joins two lines.
    if (chance(5)) text[below(static_cast<int>(text.size()))] = pick_char("\t\r\x1a\xc2\xa0'&(");
    return text;
  }

 private:
  // n must be above 0, as it is the divisor. The result runs from 0 to n - 1.
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  std::string pick(std::initializer_list<const char*> options) {
    return *(options.begin() + below(static_cast<int>(options.size())));
  }
  // strlen leaves out the closing NUL, so that byte is never picked.
  char pick_char(const char* options) { return options[below(static_cast<int>(std::strlen(options)))]; }

  std::string target() {
    return pick({"X", "Y", "COUNT", "A(1)", "a(2)", "VERYLONGNAME123", "X Y", "3", "A(I)", "AND", "B_2"});
  }
  std::string operand() {
    return pick({"X", "1", "2.5", "1E-50", "1D-400", "1 000", "(1,2)", "'text'", "A(2)", "-3", "Q", "1.",
                 ".5", "99999999999", "3.5E40", "NOT", "X Y", "2*(-5)", "1\t"});
  }
  // depth bounds the recursion: expression(2) has at most four operands. Each level that splits
  // may add its own stray ending, so one can also land in the middle of the text.
  std::string expression(int depth) {
    if (depth == 0 || chance(40)) return operand();
    return expression(depth - 1) + pick({" + ", "-", " * ", "/", " ** ", " & "}) + expression(depth - 1) +
           (chance(5) ? pick({")", "Z", "!"}) : "");
  }
  std::string condition() {
    return expression(1) + pick({" = ", " <> ", " != ", " < ", " >= ", " == ", " AND ", " OR "}) + expression(1) +
           (chance(10) ? pick({" AND B = 1", " OR X < 2", "THEN"}) : "");
  }

  std::mt19937 rng_;
};

}  // namespace qv::testing
