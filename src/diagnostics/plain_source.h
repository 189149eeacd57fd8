// The quick answer for the common case: a source that certainly draws no
// warning. A successful compilation of such a source keeps an empty list
// without the full checks (source_warnings.h), which look at every
// statement and would cost far more than compiling it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv::diagnostics {

// The scan as the bytes come, buffer after buffer. It flags the source
// unless every byte is a letter, digit, blank, LF (a CR right before it
// included) or one of _ + - * / ( ) = < > . : and the lines hold none of
// the sequences a warning is about: a blank between two characters of
// names or numbers (a declaration's keyword aside), a digit followed by a
// letter other than an exponent's with a digit or "+" after it, ")"
// followed by anything but a last THEN or DO, "(" followed by neither an
// operand's first character nor "(", or by 0, "." followed by no digit,
// ":" followed by no "=", more than one comparison on a line or one not of
// the language, and a statement beginning with RUN. A flag is no verdict:
// the full checks then decide. The lengths of the lines are not its
// business: whoever splits the lines tells a line longer than 80 columns
// (has_long_line, or the unit table's reader, see FetchObserver).
class PlainScan {
 public:
  PlainScan() noexcept;
  void feed(const char* bytes, std::size_t n) noexcept;
  // After the last bytes: whether the source may draw a warning.
  bool finish() noexcept;
  bool flagged() const noexcept { return flagged_; }

 private:
  std::uint32_t at_;  // the state's row in the table
  bool flagged_ = false;
};

// Whether a line (without a CR right before its LF) is longer than 80.
bool has_long_line(std::string_view source) noexcept;

// The whole scan over one source, line lengths included.
bool may_draw_warnings(std::string_view source) noexcept;

}  // namespace qv::diagnostics
