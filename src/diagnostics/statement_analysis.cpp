// Statements taken apart for their diagnostics.

#include "diagnostics/statement_analysis.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "common/operators.h"
#include "compiler/recognisers.h"

namespace qv::diagnostics {

namespace {

namespace ops = qv::operators;

// Reads a normalised statement by 1-based position and reports either its parts or the first fault
// with a status, a position and a reason. kind_of picks the kind, and the caller then chooses the
// matching scan; a conditional goes through scan_condition to scan_expression, an assignment
// straight to the latter. On the way up the position and reason of a fault are kept while its
// status is replaced by that of the enclosing statement. Looking ahead needs no bounds checks,
// since Statement::at gives a blank past the end.
constexpr std::size_t kNameLengthMax = limits::kNameLength;
constexpr std::size_t kIntegerWidthMax = limits::kIntegerWidthMax;
constexpr std::size_t kRealWidthMax = limits::kRealWidthMax;

// scan_declaration and the empty-array warning expect the name at position 6, so each keyword here
// must have five characters.
constexpr std::string_view kDeclarationKeywords[] = {"DIMI4", "DIMR4", "DIMR8", "DIMCX", "DIMCH"};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
// The sign of a number or of its exponent.
bool is_sign(char c) { return c == '+' || c == '-'; }

// words joined by ", ", the last two by last_joiner (" or ", " and ").
std::string listed(const std::vector<std::string>& words, std::string_view last_joiner) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Three words a, b, c with " or " give "a, b or c"; a single word gets no joiner.
    if (i > 0) list += i + 1 == words.size() ? last_joiner : ", ";
    list += words[i];
  }
  return list;
}

// The comparisons as a statement spells them, in the table's order.
std::string comparisons_listed(std::string_view last_joiner) {
  std::vector<std::string> words;
  // Taken from the operator table, so the messages follow it when it changes.
  for (const ops::ComparisonRow& r : ops::kComparisons) words.emplace_back(ops::spelling(r.comparison));
  return listed(words, last_joiner);
}

// The characters that begin a comparison, each once, in the table's order.
std::string comparison_characters_listed(std::string_view last_joiner) {
  std::vector<std::string> words;
  for (const ops::ComparisonRow& r : ops::kComparisons)
    if (std::find(words.begin(), words.end(), std::string(1, r.text[0])) == words.end())
      words.emplace_back(1, r.text[0]);
  return listed(words, last_joiner);
}

// The character for a message: itself in apostrophes, or its code.
std::string shown(char c) {
  // Without the cast a byte above 127 could be negative and index kHex out of range. The value 26
  // shows as "the byte 0x1A".
  const auto u = static_cast<unsigned char>(c);
  if (u < 32 || u >= 127) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "the byte 0x";
    text += kHex[u >> 4];
    text += kHex[u & 15];
    return text;
  }
  return std::string("'") + c + "'";
}

bool exactly(const Statement& s, std::string_view word) { return s.text == word; }
// A text shorter than the word compares unequal, so no length check is needed.
bool begins(const Statement& s, std::string_view word) { return s.text.compare(0, word.size(), word) == 0; }

// The last position of a digit run starting at p, or nothing.
std::optional<std::size_t> digits_at(const Statement& s, std::size_t p) {
  if (!is_digit(s.at(p))) return std::nullopt;
  while (is_digit(s.at(p + 1))) ++p;
  return p;
}

struct Number {
  std::size_t last = 0;
  char cls = 'I';  // 'I' integer, 'F' real, 'E' real with E, 'D' double
};

// Reads the longest number at p and gives nothing when its tail is broken: 5. and 1E are no
// numbers, rather than 5 or 1 with something left over. For 1.5E-3 at position 1 the fraction ends
// at 3, the sign at 5 is skipped, and the result is last 6, class 'E'. A character that cannot
// belong to a number, as the X of 5X, is left to the caller.
std::optional<Number> unsigned_number(const Statement& s, std::size_t p) {
  std::optional<std::size_t> run = digits_at(s, p);
  if (!run) return std::nullopt;
  Number n{*run, 'I'};
  if (s.at(n.last + 1) == '.') {
    run = digits_at(s, n.last + 2);
    if (!run) return std::nullopt;
    n = {*run, 'F'};
  }
  const char letter = s.at(n.last + 1);
  if (letter != 'E' && letter != 'D') return n;
  std::size_t q = n.last + 2;
  if (is_sign(s.at(q))) ++q;
  run = digits_at(s, q);
  if (!run) return std::nullopt;
  return Number{*run, letter};
}

std::optional<Number> signed_number(const Statement& s, std::size_t p) {
  return unsigned_number(s, is_sign(s.at(p)) ? p + 1 : p);
}

// "(" signed number "," signed number ")": the position of the ")".
std::optional<std::size_t> complex_literal(const Statement& s, std::size_t p) {
  // Both parts must be plain numbers. Anything else gives nothing, and scan_expression then takes
  // the "(" as an ordinary parenthesis.
  if (s.at(p) != '(') return std::nullopt;
  std::optional<Number> re = signed_number(s, p + 1);
  if (!re || s.at(re->last + 1) != ',') return std::nullopt;
  std::optional<Number> im = signed_number(s, re->last + 2);
  if (!im || s.at(im->last + 1) != ')') return std::nullopt;
  return im->last + 1;
}

// A name, optionally with a digit index: the position of its last
// character.
std::optional<std::size_t> name_reference(const Statement& s, std::size_t p) {
  if (!is_letter(s.at(p))) return std::nullopt;
  std::size_t q = p + 1;
  while (is_name_char(s.at(q))) ++q;
  // A name that is too long gives nothing, just like a bad index; operand_fault tells the two
  // apart afterwards.
  if (q - p > kNameLengthMax) return std::nullopt;
  if (s.at(q) != '(') return q - 1;
  // Only digits directly followed by ")" make an index. A(12) at position 1 ends at 5, while A(I)
  // is no reference at all.
  std::optional<std::size_t> run = digits_at(s, q + 1);
  if (!run || s.at(*run + 1) != ')') return std::nullopt;
  return *run + 1;
}

// Why no operand could be read at p.
std::string operand_fault(const Statement& s, std::size_t p, bool sign_allowed) {
  // Called once every reader has failed at p, so it looks for the reason and not for a valid
  // operand: a letter here means a name that is too long or has a bad index. The order of the
  // tests picks the message.
  const char c = s.at(p);
  if (is_letter(c)) {
    std::size_t q = p + 1;
    while (is_name_char(s.at(q))) ++q;
    if (q - p > kNameLengthMax)
      return "the name " + s.range(p, q - 1) + " is longer than " + std::to_string(kNameLengthMax) + " characters";
    return "an index is digits in parentheses, as in " + s.range(p, q - 1) + "(3); computed indexes do not exist";
  }
  if (is_digit(c)) {
    std::size_t q = *digits_at(s, p);
    if (s.at(q + 1) == '.' && !is_digit(s.at(q + 2)))
      return s.range(p, q + 1) + " is not a number: digits must follow the '.' (" + s.range(p, q) + ".0)";
    if (s.at(q + 1) == 'E' || s.at(q + 1) == 'D') return "an exponent needs digits, as in 1E5";
    return "a number cannot follow a sign here";
  }
  if (c == kApostrophe) return "an apostrophe that is never closed";
  if (c == '.') return "a number must begin with a digit (0.5, not .5)";
  if (ops::is_unary_operator(c) && !sign_allowed)
    return "a sign after an operator is written in parentheses, as in 2*(-5)";
  if (c == ')') return "')' where an operand is expected";
  if (c == kBlank) return "the expression ends where an operand is expected";
  return shown(c) + " where an operand is expected";
}

double to_double(std::string text) {
  // strtod knows no D exponent and would stop there, reading 1D5 as 1. The text is passed by
  // value, so the statement keeps its D.
  for (char& c : text)
    if (c == 'D') c = 'E';
  return std::strtod(text.c_str(), nullptr);
}

// Converts a literal as the compiler would; a fault of status 44 or 45.
Fault convert(const Statement& s, std::size_t first, std::size_t last, char cls, Operand& operand) {
  const std::string text = s.range(first, last);
  auto fault = [first](int status, std::string reason) { return Fault{status, first, std::move(reason)}; };
  if (cls == 'I') {
    // The sign belongs to the text, so it counts towards the width here and for reals below.
    if (text.size() > kIntegerWidthMax)
      return fault(44, "the integer " + text + " has more than " + std::to_string(kIntegerWidthMax) + " characters");
    // strtoll clamps a value beyond 8 bytes to its own limits, which still lie outside the 4-byte
    // range, so the test below catches it.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < INT32_MIN || v > INT32_MAX)
      return fault(45, text + " lies outside the integers of 4 bytes (-2147483648 to 2147483647)");
    return {};
  }
  if (text.size() > kRealWidthMax)
    return fault(44, "the number " + text + " has more than " + std::to_string(kRealWidthMax) + " characters");
  // strtod sets errno on a range error but never clears it; an old ERANGE would make a plain 0.0
  // look like an underflow.
  errno = 0;
  if (cls == 'D') {
    const double v = to_double(text);
    if (std::isinf(v)) return fault(45, text + " is beyond the largest 8-byte real (about 1.8E308)");
    // ERANGE tells a literal that vanished, such as 1D-400, from one written as zero.
    operand.becomes_zero = v == 0 && errno == ERANGE;
    return {};
  }
  const double v = to_double(text);
  if (std::isinf(static_cast<float>(v)) || std::isinf(v))
    return fault(45, text + " is beyond the largest 4-byte real (about 3.4E38); a double is written with D, as in 1D50");
  // Covers a value that an 8-byte real can hold and a 4-byte one cannot: 1E-50 is not zero as a
  // double but is as a float. The next line covers 1E-400, which is zero already as a double.
  operand.becomes_zero = v != 0 && static_cast<float>(v) == 0;
  if (v == 0 && errno == ERANGE) operand.becomes_zero = true;
  return {};
}

Fault convert_complex(const Statement& s, std::size_t open, std::size_t close) {
  // Finds the comma as a position. In (1.5,-2) from position 1 it is 5, so the parts are positions
  // 2 to 4 and 6 to 7. complex_literal has already made sure that it exists.
  const std::size_t comma = s.text.find(',', open) + 1;
  for (auto [first, last] : {std::pair{open + 1, comma - 1}, std::pair{comma + 1, close - 1}}) {
    const std::string part = s.range(first, last);
    if (part.size() > kRealWidthMax)
      return {44, first, "a part of a complex number has more than " + std::to_string(kRealWidthMax) + " characters"};
    const double v = to_double(part);
    if (std::isinf(v) || std::isinf(static_cast<float>(v)))
      return {45, first, part + " is beyond the largest 4-byte real (about 3.4E38) of a complex part"};
  }
  return {};
}

}  // namespace

// The number of single-character edits that turn a into b.
namespace {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Holds one row of the distance table, overwritten for each character of a; it starts as the
  // cost of building each prefix of b from nothing.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, since the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

// " (did you mean WHILE?)" when the statement's first word is a keyword
// misspelt by a character or two; empty otherwise.
std::string keyword_hint(const Statement& s) {
  namespace c = qv::compiler;
  static constexpr std::string_view kKeywords[] = {c::kKeywordBegin, c::kKeywordEnd,   c::kKeywordRun,
                                                   c::kKeywordIf,    c::kKeywordEndif, c::kKeywordWhile,
                                                   c::kKeywordEnddo};
  // Only the leading letters are compared, so WHLIE(A=1)DO is judged by WHLIE.
  std::size_t n = 0;
  while (n < s.text.size() && is_letter(s.text[n])) ++n;
  const std::string_view word = std::string_view(s.text).substr(0, n);
  if (word.size() < 3) return {};
  std::string_view best;
  // One more than the largest distance allowed, so any first match is taken; on a tie the earlier
  // keyword stays.
  std::size_t best_distance = 3;
  for (std::string_view k : kKeywords) {
    // A misspelling keeps most of the word: one edit in a short word, two in a longer one.
    const std::size_t allowed = k.size() <= 4 ? 1 : 2;
    const std::size_t d = edit_distance(word, k);
    // A distance of 0 is skipped: a correctly spelt keyword needs no hint.
    if (d > 0 && d <= allowed && d < best_distance) {
      best = k;
      best_distance = d;
    }
  }
  return best.empty() ? std::string() : " (did you mean " + std::string(best) + "?)";
}

// Words matched by their beginning claim names too: RUNTIME=5 is a run statement and IFX=1 a
// conditional, while ENDX=1 is an assignment because END must match whole. Whatever fits nothing
// is called an assignment, so scan_assignment is the one to report an unknown statement.
StatementKind kind_of(const Statement& s) {
  if (s.comment) return StatementKind::kComment;
  for (std::string_view k : kDeclarationKeywords)
    if (begins(s, k)) return StatementKind::kDeclaration;
  if (exactly(s, "BEGIN")) return StatementKind::kBegin;
  if (exactly(s, "END")) return StatementKind::kEnd;
  if (begins(s, "RUN")) return StatementKind::kRun;
  if (begins(s, "IF")) return StatementKind::kIf;
  if (exactly(s, "ENDIF")) return StatementKind::kEndif;
  if (begins(s, "WHILE")) return StatementKind::kWhile;
  if (exactly(s, "ENDDO")) return StatementKind::kEnddo;
  return StatementKind::kAssignment;
}

std::string keyword_of(StatementKind kind) {
  switch (kind) {
    case StatementKind::kDeclaration: return "DIM";
    case StatementKind::kBegin: return "BEGIN";
    case StatementKind::kEnd: return "END";
    case StatementKind::kRun: return "RUN";
    case StatementKind::kIf: return "IF";
    case StatementKind::kEndif: return "ENDIF";
    case StatementKind::kWhile: return "WHILE";
    case StatementKind::kEnddo: return "ENDDO";
    case StatementKind::kComment:
    case StatementKind::kAssignment: break;
  }
  return "";
}

ExpressionScan scan_expression(const Statement& s, std::size_t start, std::size_t end) {
  // What was read last decides what may follow. kOpen is the start or just after "(", the only
  // place for a sign; kAfterOperator takes an unsigned operand; kAfterPrefix, after a separate
  // sign, takes no number; kAfterOperand takes an operator or ")".
  enum class State { kOpen, kAfterOperator, kAfterPrefix, kAfterOperand };
  ExpressionScan scan;
  std::vector<std::size_t> open;  // positions of the "(" not yet closed
  State state = State::kOpen;
  // Remembers the last operator, sign or "(", so that an expression that ends too early can be
  // blamed on it.
  std::size_t last_operator = start;
  auto fail = [&scan](int status, std::size_t p, std::string reason) {
    scan.fault = {status, p, std::move(reason)};
    return scan;
  };
  // Records an operand and returns its last position. The caller assigns that to p and the loop's
  // increment then steps past it. A literal that does not convert leaves its fault in scan, which
  // the loop checks after each step.
  auto take = [&](Operand::Kind kind, std::size_t p, std::size_t last, char cls) {
    Operand operand{kind, p, last};
    if (kind == Operand::Kind::kNumber) scan.fault = convert(s, p, last, cls, operand);
    if (kind == Operand::Kind::kComplex) scan.fault = convert_complex(s, p, last);
    scan.operands.push_back(operand);
    state = State::kAfterOperand;
    return last;
  };
  for (std::size_t p = start; p <= end; ++p) {
    const char c = s.at(p);
    if (state == State::kAfterOperand) {
      if (ops::is_binary_operator(c)) {
        ++scan.operators;
        scan.binary_operators.push_back(p);
        last_operator = p;
        state = State::kAfterOperator;
      } else if (c == ')') {
        if (open.empty()) return fail(10, p, "')' without a matching '('");
        open.pop_back();
      } else if (p < end) {
        return fail(10, p, shown(c) + " cannot follow " + s.range(scan.operands.back().first, p - 1) +
                               ": an operator is missing");
      } else {
        // As the very last character it is only noted and dropped, which Checker turns into a
        // warning.
        scan.ignored = p;
      }
      continue;
    }
    // Must come before the test for "(", which would otherwise swallow the start of a complex
    // literal.
    if (std::optional<std::size_t> last = complex_literal(s, p)) {
      // The state decides on signs. At the start -5 is one number with no operator, while in 2*-5
      // the sign is refused and 2*(-5) works because "(" goes back to kOpen. -A is a sign followed
      // by a name and counts one operator, which scan_condition relies on.
      p = take(Operand::Kind::kComplex, p, *last, 'C');
    } else if (std::optional<Number> n = state == State::kAfterPrefix ? std::nullopt
                                         : state == State::kOpen      ? signed_number(s, p)
                                                                      : unsigned_number(s, p)) {
      p = take(Operand::Kind::kNumber, p, n->last, n->cls);
    } else if (state == State::kOpen && ops::is_unary_operator(c)) {
      ++scan.operators;
      last_operator = p;
      state = State::kAfterPrefix;
    } else if (c == '(') {
      open.push_back(p);
      last_operator = p;
      state = State::kOpen;
    } else if (std::optional<std::size_t> name = name_reference(s, p)) {
      p = take(Operand::Kind::kName, p, *name, 'N');
    } else {
      return fail(10, p, operand_fault(s, p, state == State::kOpen));
    }
    if (scan.fault.status != 0) return scan;
  }
  if (state != State::kAfterOperand) {
    if (s.at(last_operator) == '(') return fail(10, last_operator, "nothing follows '('");
    return fail(10, last_operator, "the expression ends after the operator " + shown(s.at(last_operator)));
  }
  // Of several open parentheses the innermost is reported.
  if (!open.empty()) return fail(10, open.back(), "'(' is never closed");
  return scan;
}

ConditionScan scan_condition(const Statement& s, std::size_t first, std::size_t last) {
  ConditionScan c;
  auto fail = [&c](std::size_t p, std::string reason) {
    c.fault = {12, p, std::move(reason)};
    return c;
  };
  // Takes the first comparison character even inside apostrophes, which is why a constant on the
  // left must not hold one: in 'A<B'=C the search stops at the "<".
  std::size_t p = first;
  while (p <= last && !ops::is_comparison_character(s.at(p))) ++p;
  if (p > last)
    return fail(first, "no comparison: a condition compares two operands with " + comparisons_listed(" or "));
  c.operator_position = p;
  if (p == first) return fail(p, "nothing before the comparison " + shown(s.at(p)));
  c.left_first = first;
  c.left_last = p - 1;
  if (s.at(first) == kApostrophe) {
    // As an index, first is the character after the opening apostrophe, so this finds the closing
    // one; it has to stand right before the comparison.
    const std::size_t close = s.text.find(kApostrophe, first) + 1;
    if (close == 0 || close != p - 1)
      return fail(first, "a constant on the left must stand alone and must not hold " +
                             comparison_characters_listed(" or "));
    c.left_text = true;
  } else {
    c.left = scan_expression(s, first, p - 1);
    if (c.left.fault.status != 0) return fail(c.left.fault.position, c.left.fault.reason);
  }
  if (p == last) return fail(p, "nothing after the comparison " + shown(s.at(p)));
  std::size_t r = p + 1;
  // The longest comparison at p, as the translator takes it: "<=" rather than "<".
  const std::optional<ops::Comparison> comparison = ops::comparison_at(s.range(p, p + 1));
  c.op = comparison ? std::string(ops::spelling(*comparison)) : std::string(1, s.at(p));
  // A two-character operator moves the right side on by one: with the operator at position 5 the
  // operand starts at 7.
  if (c.op.size() == 2) {
    r = p + 2;
    if (r > last) return fail(p, "nothing after the comparison " + c.op);
  }
  c.right_first = r;
  c.right_last = last;
  if (s.at(r) == kApostrophe) {
    const std::size_t close = s.text.find(kApostrophe, r) + 1;
    if (close == 0 || close != last) return fail(r, "a constant on the right must stand alone");
    c.right_text = true;
  } else {
    // A further comparison character after the one recognised means the pair is not in the table,
    // so the message shows what was written.
    if (ops::is_comparison_character(s.at(r)))
      return fail(p, "'" + s.range(p, r) + "' is no comparison: the operators are " + comparisons_listed(" and "));
    c.right = scan_expression(s, r, last);
    if (c.right.fault.status != 0) return fail(c.right.fault.position, c.right.fault.reason);
  }
  auto numeric = [](const ExpressionScan& e) {
    // False only for a single name without operators, as such a name may hold characters; A+1, -A
    // and 5 are arithmetic. Parentheses are not counted, so (A) is still a lone name.
    return !(e.operands.size() == 1 && e.operators == 0 && e.operands[0].kind == Operand::Kind::kName);
  };
  if ((c.left_text && numeric(c.right)) || (c.right_text && numeric(c.left)))
    return fail(first, "a character constant is compared with an arithmetic expression");
  return c;
}

ConditionalStatement scan_conditional(const Statement& s, StatementKind kind) {
  const bool is_if = kind == StatementKind::kIf;
  const std::string keyword = is_if ? "IF" : "WHILE";
  const std::string closing = is_if ? "THEN" : "DO";
  const int status = is_if ? 14 : 16;
  ConditionalStatement st;
  auto fail = [&](std::size_t p, std::string reason) {
    st.fault = {status, p, std::move(reason)};
    return st;
  };
  // The position right after the keyword: 3 for IF, 6 for WHILE.
  const std::size_t open = keyword.size() + 1;
  if (s.at(open) != '(') return fail(open, "'(' must follow " + keyword + " (" + keyword + " (condition) " + closing + ")");
  // The first occurrence is taken wherever it stands, even inside a name or a constant.
  const std::size_t found = s.text.find(closing, open);
  if (found == std::string::npos) return fail(s.text.size() + 1, "no " + closing + " after the condition");
  const std::size_t p = found + 1;
  // Set before the checks below, because check_conditional needs the position when the scan fails.
  st.keyword_position = p;
  if (s.at(p - 1) != ')') {
    std::string where;
    if (is_name_char(s.at(p - 1)) || is_name_char(s.at(p + closing.size()))) where = " (inside a name)";
    if (std::count(s.text.begin(), s.text.begin() + static_cast<std::ptrdiff_t>(p - 1), kApostrophe) % 2 == 1)
      where = " (inside a character constant)";
    return fail(p, "the first " + closing + where + " ends the condition, and no ')' stands before it");
  }
  // With IF(A=1)THEN the keyword starts at 8 and the text has 11 characters; one more character
  // makes 8 + 4 <= 12 true.
  if (p + closing.size() <= s.text.size())
    return fail(p + closing.size(), "text after " + closing);
  // Leaves out both parentheses. For IF()THEN the range is 4 to 3, which scan_condition reports as
  // having no comparison.
  ConditionScan c = scan_condition(s, open + 1, p - 2);
  st.condition = c;
  // The status becomes that of the IF or WHILE; position and reason stay those of the inner fault.
  if (c.fault.status != 0) return fail(c.fault.position, c.fault.reason);
  return st;
}

AssignmentStatement scan_assignment(const Statement& s) {
  AssignmentStatement a;
  const std::size_t eq = s.text.find('=') + 1;
  if (eq == 0) {
    if (s.text == "ELSE")
      a.fault = {34, 1,
                 "the language has no ELSE: end the IF with ENDIF and follow it with a second IF that tests the "
                 "opposite condition"};
    else
      a.fault = {34, 1, "it is no statement of the language, and no assignment (it has no '=')" + keyword_hint(s)};
    return a;
  }
  auto fail = [&a](std::size_t p, std::string reason) {
    a.fault = {18, p, std::move(reason)};
    return a;
  };
  // ":=" is accepted beside "=", and the target then ends one position earlier.
  const std::size_t target_end = eq >= 2 && s.at(eq - 1) == ':' ? eq - 2 : eq - 1;
  std::optional<std::size_t> target = name_reference(s, 1);
  // The reference must fill the whole target. In A(3)=5 the "=" is at 5 and the reference ends at
  // 4, so they agree; anything left between them is a fault.
  if (!target || *target != target_end) {
    if (target_end == 0) return fail(1, "nothing before '='");
    std::size_t name_end = 1;
    while (is_name_char(s.at(name_end))) ++name_end;
    if (is_letter(s.at(1)) && name_end - 1 > kNameLengthMax)
      return fail(1, "the name " + s.range(1, name_end - 1) + " is longer than " + std::to_string(kNameLengthMax) +
                         " characters, the most a name may have");
    return fail(1, "the target " + s.range(1, target_end) +
                       " is no name or element (a name, or a name with a digit index such as A(3))" +
                       keyword_hint(s));
  }
  a.target_last = target_end;
  a.value_first = eq + 1;
  const std::size_t last = s.text.size();
  if (eq == last) return fail(eq, "nothing after '='");
  // A lone "%" is a value of its own; neither value nor text_value is set for it.
  if (eq + 1 == last && s.at(last) == '%') return a;
  if (s.at(eq + 1) == kApostrophe) {
    const std::size_t close = s.text.find(kApostrophe, eq + 1) + 1;
    // An unclosed constant falls through to scan_expression, whose fault names the apostrophe.
    if (close != 0) {
      a.text_value = true;
      if (close != last) return fail(close + 1, "text after the character constant");
      return a;
    }
  }
  a.value = scan_expression(s, eq + 1, last);
  if (a.value->fault.status != 0) return fail(a.value->fault.position, a.value->fault.reason);
  return a;
}

Fault scan_declaration(const Statement& s) {
  const std::size_t first = 6;
  auto fail = [](std::size_t p, std::string reason) { return Fault{36, p, std::move(reason)}; };
  if (!is_letter(s.at(first))) return fail(first, "a declaration names one array: DIMI4 NAME(n)");
  std::size_t q = first + 1;
  while (is_name_char(s.at(q))) ++q;
  if (q - first > kNameLengthMax)
    return fail(first, "the name " + s.range(first, q - 1) + " is longer than " + std::to_string(kNameLengthMax) +
                           " characters");
  if (s.at(q) != '(') return fail(q, "the array needs its dimension, as in " + s.range(first, q - 1) + "(10)");
  // Checks that digits are there, not what they amount to.
  std::optional<std::size_t> run = digits_at(s, q + 1);
  if (!run) {
    std::string given;
    for (std::size_t p = q + 1; s.at(p) != ')' && s.at(p) != kBlank; ++p) given += s.at(p);
    return fail(q + 1, "the dimension is a whole number from 1 to " + std::to_string(limits::kDimensionMax) +
                           " written in digits" + (given.empty() ? std::string() : ", not " + given));
  }
  if (s.at(*run + 1) != ')') return fail(*run + 1, "')' must follow the dimension");
  // The text must end at the ")". DIMI4A(10) has its last digit at 9 and ten characters, so
  // nothing follows.
  if (*run + 1 < s.text.size()) return fail(*run + 2, "text after the declaration (one array per declaration)");
  return {};
}

}  // namespace qv::diagnostics
