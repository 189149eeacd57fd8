// How the prompt of qv turns what is typed into programs the library
// compiles: each entry (a statement, or an IF, WHILE or BEGIN with the lines
// up to its end) becomes a small program of its own, run against the
// session's store.
//
// The prompt stands outside every block, as the declarations and :=
// assignments of a program do: what is typed there lives on in the store.
// So a declaration typed at the prompt goes before the program's BEGIN, and
// an assignment "X = v" typed outside any BEGIN of the entry runs as
// "X := v". Inside a BEGIN ... END typed at the prompt everything is as in
// a program.
#pragma once

#include <string>
#include <vector>

namespace qvtool {

// One entry as a program, and where its lines came from.
struct EntryProgram {
  std::string text;  // the program's source
  int first_line = 1;  // the program's line that holds the entry's first line
  // For each line of the entry, the column (1-based) before which a ':'
  // was put to make its = a :=, or 0.
  std::vector<int> inserted;
};

// The program for the lines of one entry.
EntryProgram entry_program(const std::vector<std::string>& lines);

// The entry's line (0-based) of a line of the program, clamped to the
// entry's lines (the BEGIN and END around them belong to its first and
// last line).
int entry_line_of(const EntryProgram& program, std::size_t entry_lines, int program_line);

// A column of a program line as the user typed it (the inserted ':'
// taken away again).
int typed_column(const EntryProgram& program, int entry_line, int column);

}  // namespace qvtool
