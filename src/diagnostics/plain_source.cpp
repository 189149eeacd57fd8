// The plain-source scan: one pass over the bytes through a table of states,
// one load a byte and no branch, so that a source without warnings costs a
// small part of compiling it.

#include "diagnostics/plain_source.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/limits.h"

namespace qv::diagnostics {

namespace {

// What the scan has seen on the line so far. kFlag holds once reached.
enum State : std::uint8_t {
  kFlag,        // the source may draw a warning
  kLf,          // a line ends: the next starts at kStart
  kLfAfterCr,   // a line ends in CR LF: the same
  kStart,       // blanks at most
  kR, kRu,      // R, RU first on the line (RUN begins a command)
  kDim1, kDim2, kDim3, kDim4, kDim5,  // D, DI, DIM, DIMx, DIMxy first on the line
  kDimBlank,    // a declaration's keyword and blanks
  kWord,        // after a letter or "_"
  kDigit,       // after a digit
  kWordBlank,   // after a name's or number's character and blanks
  kExponent,    // after a digit and E or D
  kExponentPlus,
  kPoint,       // after "."
  kOpen,        // after "(" (and blanks)
  kClose,       // after ")" (and blanks)
  kT, kTh, kThe, kD,  // the first letters of a THEN or DO after ")"
  kTail,        // after that THEN or DO: blanks only
  kOperator,    // after + - * / (and blanks)
  kColon,       // after ":" (and blanks)
  kLess,        // after "<" (and blanks)
  kGreater,     // after ">" (and blanks)
  kComparison,  // after a whole comparison: "=", "<=", ">=" or "<>" (and blanks)
  kCr,          // after a CR: only an LF may follow
  kStates
};

// Each state twice: before and after the line's comparison.
constexpr std::size_t kRows = 2 * kStates;

constexpr bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_operator(unsigned char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }
constexpr bool is_comparison(unsigned char c) { return c == '=' || c == '<' || c == '>'; }
constexpr bool is_word(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.'; }
constexpr unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// The state a comparison's first character leads to.
constexpr State comparison_begun(unsigned char c) { return c == '<' ? kLess : c == '>' ? kGreater : kComparison; }

// What follows any character that leaves no sequence open.
constexpr State after_any(unsigned char c) {
  if (is_letter(c) || c == '_') return kWord;
  if (is_digit(c)) return kDigit;
  if (c == '(') return kOpen;
  if (c == ')') return kClose;
  if (is_operator(c)) return kOperator;
  if (is_comparison(c)) return comparison_begun(c);
  if (c == '.') return kPoint;
  if (c == ':') return kColon;
  if (c == '\n') return kLf;
  if (c == '\r') return kCr;
  return kFlag;
}

// After a character of a name or a number: a blank opens kWordBlank.
constexpr State after_word(unsigned char c) { return c == ' ' ? kWordBlank : after_any(c); }

constexpr State step(State s, unsigned char c) {
  const unsigned char u = upper(c);
  switch (s) {
    case kStart:
      if (c == ' ') return kStart;
      if (u == 'R') return kR;
      if (u == 'D') return kDim1;
      return after_any(c);
    case kR: return u == 'U' ? kRu : after_word(c);
    case kRu: return u == 'N' ? kFlag : after_word(c);
    case kDim1: return u == 'I' ? kDim2 : after_word(c);
    case kDim2: return u == 'M' ? kDim3 : after_word(c);
    case kDim3: return is_letter(c) ? kDim4 : after_word(c);
    case kDim4: return is_letter(c) || is_digit(c) ? kDim5 : after_word(c);
    case kDim5:
      if (c == ' ') return kDimBlank;
      return is_word(c) ? kFlag : after_any(c);
    case kDimBlank:
      if (c == ' ') return kDimBlank;
      return is_letter(c) ? kWord : kFlag;
    case kWord: return after_word(c);
    case kDigit:
      if (u == 'E' || u == 'D') return kExponent;
      if (is_letter(c)) return kFlag;
      return after_word(c);
    case kWordBlank:
      if (c == ' ') return kWordBlank;
      return is_word(c) ? kFlag : after_any(c);
    case kExponent:
      if (is_digit(c)) return kDigit;
      return c == '+' ? kExponentPlus : kFlag;
    case kExponentPlus: return is_digit(c) ? kDigit : kFlag;
    case kPoint: return is_digit(c) ? kDigit : kFlag;
    case kOpen:
      if (c == ' ' || c == '(') return kOpen;
      if (is_letter(c)) return kWord;
      if (is_digit(c) && c != '0') return kDigit;
      return c == '+' || c == '-' ? kOperator : kFlag;
    case kClose:
      if (c == ' ' || c == ')') return kClose;
      if (u == 'T') return kT;
      if (u == 'D') return kD;
      return is_word(c) ? kFlag : after_any(c);
    case kT: return u == 'H' ? kTh : kFlag;
    case kTh: return u == 'E' ? kThe : kFlag;
    case kThe: return u == 'N' ? kTail : kFlag;
    case kD: return u == 'O' ? kTail : kFlag;
    case kTail:
      if (c == ' ') return kTail;
      return c == '\n' ? kLf : c == '\r' ? kCr : kFlag;
    case kOperator: return c == ' ' ? kOperator : after_any(c);
    case kColon:
      if (c == ' ') return kColon;
      return c == '=' ? kComparison : kFlag;
    case kLess:
      if (c == ' ') return kLess;
      if (c == '=' || c == '>') return kComparison;
      return c == '<' ? kFlag : after_any(c);
    case kGreater:
      if (c == ' ') return kGreater;
      if (c == '=') return kComparison;
      return is_comparison(c) ? kFlag : after_any(c);
    case kComparison:
      if (c == ' ') return kComparison;
      return is_comparison(c) ? kFlag : after_any(c);
    case kCr: return c == '\n' ? kLfAfterCr : kFlag;
    case kFlag: return kFlag;
    case kLf:
    case kLfAfterCr:
    case kStates: break;
  }
  return kFlag;
}

// A line may not end in the middle of a sequence.
constexpr bool may_end_line(State s) {
  switch (s) {
    case kExponent:
    case kExponentPlus:
    case kPoint:
    case kOpen:
    case kColon:
    case kT:
    case kTh:
    case kThe:
    case kD:
    case kDimBlank: return false;
    default: return true;
  }
}

constexpr bool begins_comparison(State from, State to) {
  const bool inside = from == kLess || from == kGreater || from == kComparison;
  return !inside && (to == kLess || to == kGreater || to == kComparison);
}

// The next row of every row and byte, each row at its offset (row x 256),
// so that a step is one load: next[row + byte]. Rows kStates and above are
// the states after the line's comparison, where a second one flags.
struct Table {
  std::array<std::uint16_t, kRows * 256> next{};
  constexpr Table() {
    for (std::size_t r = 0; r < kRows; ++r)
      for (std::size_t c = 0; c < 256; ++c) {
        const auto from = static_cast<State>(r % kStates);
        const bool compared = r >= kStates;
        State to = step(from, static_cast<unsigned char>(c));
        if ((to == kLf || to == kCr) && !may_end_line(from)) to = kFlag;
        const bool begins = begins_comparison(from, to);
        if (begins && compared) to = kFlag;
        const bool line_ends = to == kLf || to == kLfAfterCr;
        if (line_ends) to = kStart;  // and the line's comparison is forgotten
        const bool after = (compared || begins) && to != kFlag && !line_ends;
        next[r * 256 + c] = static_cast<std::uint16_t>((after ? to + kStates : to) * 256);
      }
  }
};
// Built before main: 64 K steps, past some compilers' limit for a constant.
const Table kTable;
constexpr std::uint32_t row(State s) { return static_cast<std::uint32_t>(s) * 256; }

}  // namespace

PlainScan::PlainScan() noexcept : at_(row(kStart)) {}

void PlainScan::feed(const char* bytes, std::size_t n) noexcept {
  if (flagged_) return;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const auto* const end = p + n;
  std::size_t at = at_;
  // kFlag holds once reached, so it is looked for after each eight bytes.
  while (end - p >= 8) {
    at = kTable.next[at + p[0]];
    at = kTable.next[at + p[1]];
    at = kTable.next[at + p[2]];
    at = kTable.next[at + p[3]];
    at = kTable.next[at + p[4]];
    at = kTable.next[at + p[5]];
    at = kTable.next[at + p[6]];
    at = kTable.next[at + p[7]];
    p += 8;
    if (at == row(kFlag)) break;
  }
  for (; p < end; ++p) at = kTable.next[at + *p];
  at_ = static_cast<std::uint32_t>(at);
  if (at == row(kFlag)) flagged_ = true;
}

bool PlainScan::finish() noexcept {
  if (flagged_) return true;
  // The source's end ends its last line; a CR there ends none.
  if (at_ % (kStates * 256) == row(kCr)) return flagged_ = true;
  if (kTable.next[at_ + '\n'] == row(kFlag)) flagged_ = true;
  return flagged_;
}

bool has_long_line(std::string_view source) noexcept {
  for (std::size_t start = 0; start < source.size();) {
    std::size_t lf = source.find('\n', start);
    const bool last = lf == std::string_view::npos;
    if (last) lf = source.size();
    const std::size_t length = lf - start - (!last && lf > start && source[lf - 1] == '\r' ? 1 : 0);
    if (length > limits::kSourceColumns) return true;
    start = lf + 1;
  }
  return false;
}

bool may_draw_warnings(std::string_view source) noexcept {
  PlainScan scan;
  scan.feed(source.data(), source.size());
  return scan.finish() || has_long_line(source);
}

}  // namespace qv::diagnostics
