// What a compilation found wrong or doubtful in its source, each told at its
// place: errors (why it failed), warnings (source that compiles but almost
// certainly does not say what its writer meant) and notes (a place that
// belongs to the error or warning before them). The compiler keeps the list
// of every compilation beside its line table; hosts read it by position
// (qvxdgn, qvxdgi) and print it as they like; the library never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::diagnostics {

// The numbers are those of qv.h's QV_SEVERITY_ defines.
enum class Severity : std::int32_t { kError = 1, kWarning = 2, kNote = 3 };

// Characters that hold every message and every warning name; a message
// that would be longer is cut to fit and ends in "...".
inline constexpr std::size_t kMessageLength = 256;
inline constexpr std::size_t kNameLength = 32;

struct Diagnostic {
  std::int32_t line = 0;          // 1-based; 0 when no line can be told
  std::int32_t first_column = 0;  // 1-based, in bytes of the line; 0 when no column can be told
  std::int32_t last_column = 0;   // inclusive; 0 with first_column 0
  Severity severity = Severity::kError;
  std::string name;               // a warning's stable name ("tabs"); empty for errors and notes
  std::string message;            // what is wrong, in a few words

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// A place in the source file: line and column, both 1-based; column counts
// bytes.
struct SourcePlace {
  std::int32_t line = 0;
  std::int32_t column = 0;
};

// The diagnostics of one compilation, in the order they were found.
class DiagnosticList {
 public:
  void clear() noexcept { items_.clear(); }
  std::size_t size() const noexcept { return items_.size(); }
  const Diagnostic& operator[](std::size_t i) const noexcept { return items_[i]; }
  const std::vector<Diagnostic>& items() const noexcept { return items_; }

  // Adds one at a place (column 0: the whole line; line 0: no place), with
  // the message cut to kMessageLength.
  void add(SourcePlace at, Severity severity, std::string_view name, std::string message);
  // The same for a place that spans columns at.column to last_column of
  // its line (a last column before the first is taken as the first).
  void add(SourcePlace at, std::int32_t last_column, Severity severity, std::string_view name, std::string message);
  // Adds every one of other after those already here.
  void append(const DiagnosticList& other);

 private:
  std::vector<Diagnostic> items_;
};

}  // namespace qv::diagnostics
