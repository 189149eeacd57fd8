// Compiling a program text held in memory (an editor's buffer, a file
// before and after formatting) through the C interface: the text goes to
// a scratch source file, qvs1p1 compiles it onto a scratch program file,
// and what the compiler said comes back with the compiled records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qv.h"
#include "scratch.h"

namespace qvtool {

// One diagnostic of a compilation, as the library gives it.
struct SourceDiagnostic {
  int line = 0;          // 1-based
  int first_column = 0;  // 1-based, inclusive; 0 when no single place
  int last_column = 0;
  int severity = 0;      // 1 error, 2 warning, 3 note
  std::string name;      // a warning's -W name, "" otherwise
  std::string message;
};

struct TextCompilation {
  qv_int status = 0;  // of qvs1p1, or of the routine named
  std::string routine = "qvs1p1";
  qv_int lines = 0;
  std::string program;  // the records written, every byte
  std::vector<SourceDiagnostic> diagnostics;
};

class TextCompiler {
 public:
  // The scratch folder is made once and removed with the object.
  TextCompiler() = default;
  TextCompilation compile(std::string_view text);
  // The type code (3 to 8) of the value an expression of literals alone
  // gives, found by compiling and running "V := value" on a scratch store;
  // 0 when it does not compile or run, or names a variable.
  qv_int value_type(std::string_view value);

 private:
  ScratchDir scratch_;
};

// The words of a status of a routine (qvxmsg).
std::string status_words(const std::string& routine, qv_int status);

}  // namespace qvtool
