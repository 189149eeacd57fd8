// The workload programs and the generator of the compile workload.
#include "programs.h"

#include <string>

namespace bench {

namespace {

// The W1 loop in qv with more statements at the end of its body, and
// more variables made before the loop.
std::string qv_loop_with(std::int32_t passes, const std::string& more, const std::string& before = "") {
  // The program is one block; := creates I and S outside it, so that they
  // live in the store like a Lua script's globals and outlast the run.
  return "BEGIN\n"
         "I := 0\n"
         "S := 0.0D0\n" +
         before +
         "WHILE (I < " + std::to_string(passes) + ") DO\n"
         "  I = I + 1\n"
         "  S = S + I * 0.5\n" +
         more +
         "ENDDO\n"
         "END\n";
}

// The same in Lua, its variables declared by decl ("local " or nothing).
std::string lua_loop_with(std::int32_t passes, const std::string& decl, const std::string& more) {
  return decl + "I = 0\n" + decl + "S = 0.0\n" +
         "while I < " + std::to_string(passes) + " do\n"
         "  I = I + 1\n"
         "  S = S + I * 0.5\n" +
         more +
         "end\n"
         "return I, S\n";
}

}  // namespace

std::string qv_loop_program(std::int32_t passes) { return qv_loop_with(passes, ""); }

std::string qv_records_loop_program(std::int32_t passes, bool spread) {
  std::string text = "BEGIN\nI := 0\n";
  if (spread) {
    for (int k = 1; k <= 8; ++k) text += "A" + std::to_string(k) + " := 0\n";
    text += "S := 0.0D0\nK = 0\n";
  } else {
    text += "S := 0.0D0\nK := 0\n";
  }
  return text + "WHILE (I < " + std::to_string(passes) + ") DO\n"
         "  I = I + 1\n"
         "  S = S + I * 0.5\n"
         "  K = K + 1\n"
         "ENDDO\n"
         "END\n";
}

std::string qv_block_loop_program(std::int32_t passes, bool block) {
  if (!block) {
    // The same statements with K made once outside the loop: what the
    // block itself costs is the difference.
    return qv_loop_with(passes, "  K = I + 1\n  S = S - K * 0.125\n", "K := 0\n");
  }
  return qv_loop_with(passes,
                      "  BEGIN\n"
                      "    K = I + 1\n"
                      "    S = S - K * 0.125\n"
                      "  END\n");
}

std::string lua_block_loop_program(std::int32_t passes) {
  return lua_loop_with(passes, "",
                       "  do\n"
                       "    local K = I + 1\n"
                       "    S = S - K * 0.125\n"
                       "  end\n");
}

std::string lua_loop_program(std::int32_t passes, bool locals) {
  return lua_loop_with(passes, locals ? "local " : "", "");
}

std::string tcl_loop_body(std::int32_t passes) {
  return "set I 0\n"
         "set S 0.0\n"
         "while {$I < " + std::to_string(passes) + "} {\n"
         "  incr I\n"
         "  set S [expr {$S + $I * 0.5}]\n"
         "}\n"
         "list $I $S\n";
}

std::string qv_round_trip_program(std::int32_t passes) {
  return "BEGIN\n"
         "I := 0\n"
         "J := 0\n"
         "S := 0.0D0\n"
         "WHILE (I < " + std::to_string(passes) + ") DO\n"
         "  I = I + 1\n"
         "  RUN TICK\n"
         "  S = S + J\n"
         "ENDDO\n"
         "END\n";
}

std::string lua_round_trip_program(std::int32_t passes) {
  return "I = 0\n"
         "J = 0\n"
         "S = 0.0\n"
         "while I < " + std::to_string(passes) + " do\n"
         "  I = I + 1\n"
         "  tick()\n"
         "  S = S + J\n"
         "end\n"
         "return I, S\n";
}

std::string tcl_round_trip_body(std::int32_t passes) {
  return "set I 0\n"
         "set J 0\n"
         "set S 0.0\n"
         "while {$I < " + std::to_string(passes) + "} {\n"
         "  incr I\n"
         "  tick\n"
         "  set S [expr {$S + $J}]\n"
         "}\n"
         "list $I $S\n";
}

namespace {

// One generated group of lines in the three languages; k makes its
// variable names its own.
struct Group {
  std::string qv, lua, tcl;
  std::int32_t lines = 0;

  void line(const std::string& q, const std::string& l, const std::string& t) {
    qv += q + "\n";
    lua += l + "\n";
    tcl += t + "\n";
    ++lines;
  }
};

// Twenty lines: a block holding assignments, an IF block and a WHILE
// block with a nested BEGIN/END inside it.
void add_group(Group& g, std::int32_t k) {
  const std::string a = "A" + std::to_string(k), b = "B" + std::to_string(k),
                    c = "C" + std::to_string(k), d = "D" + std::to_string(k);
  g.line("BEGIN", "do", "if 1 {");
  g.line(a + " = " + std::to_string(k % 97), a + " = " + std::to_string(k % 97),
         "set " + a + " " + std::to_string(k % 97));
  g.line(b + " = " + a + " * 2 + 3.5", b + " = " + a + " * 2 + 3.5",
         "set " + b + " [expr {$" + a + " * 2 + 3.5}]");
  g.line(c + " = (" + a + " + " + b + ") / 4 - 1.25E1", c + " = (" + a + " + " + b + ") / 4 - 1.25E1",
         "set " + c + " [expr {($" + a + " + $" + b + ") / 4 - 1.25E1}]");
  g.line("IF (" + a + " < " + b + ") THEN", "if " + a + " < " + b + " then",
         "if {$" + a + " < $" + b + "} {");
  g.line("  " + d + " = " + a + " + " + b + " * " + c, "  " + d + " = " + a + " + " + b + " * " + c,
         "  set " + d + " [expr {$" + a + " + $" + b + " * $" + c + "}]");
  g.line("  " + c + " = " + d + " - 7", "  " + c + " = " + d + " - 7",
         "  set " + c + " [expr {$" + d + " - 7}]");
  g.line("ENDIF", "end", "}");
  g.line("WHILE (" + a + " < 100) DO", "while " + a + " < 100 do", "while {$" + a + " < 100} {");
  g.line("  " + a + " = " + a + " + 10", "  " + a + " = " + a + " + 10",
         "  set " + a + " [expr {$" + a + " + 10}]");
  g.line("  BEGIN", "  do", "  if 1 {");
  g.line("    " + b + " = " + b + " - " + a + " / 3", "    " + b + " = " + b + " - " + a + " / 3",
         "    set " + b + " [expr {$" + b + " - $" + a + " / 3}]");
  g.line("    IF (" + b + " > 0) THEN", "    if " + b + " > 0 then", "    if {$" + b + " > 0} {");
  g.line("      " + d + " = " + b + " * 0.5", "      " + d + " = " + b + " * 0.5",
         "      set " + d + " [expr {$" + b + " * 0.5}]");
  g.line("    ENDIF", "    end", "    }");
  g.line("  END", "  end", "  }");
  g.line("ENDDO", "end", "}");
  g.line(c + " = " + c + " + 1", c + " = " + c + " + 1", "set " + c + " [expr {$" + c + " + 1}]");
  g.line(d + " = " + c + " * " + c, d + " = " + c + " * " + c, "set " + d + " [expr {$" + c + " * $" + c + "}]");
  g.line("END", "end", "}");
}

}  // namespace

GeneratedProgram generate_compile_program(std::int32_t lines) {
  Group g;
  for (std::int32_t k = 1; g.lines < lines; ++k) add_group(g, k);
  GeneratedProgram p;
  p.qv = std::move(g.qv);
  p.lua = std::move(g.lua);
  p.tcl = std::move(g.tcl);
  p.lines = g.lines;
  return p;
}

}  // namespace bench
