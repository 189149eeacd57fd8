// The warnings about a source: its bytes, its lines, its statements.

#include "diagnostics/source_warnings.h"

#include <algorithm>
#include <string_view>

#include "common/limits.h"
#include "common/operators.h"
#include "diagnostics/statement_analysis.h"
#include "diagnostics/warnings.h"

namespace qv::diagnostics {

namespace {

// Looks through a source three times, over its raw bytes, its lines and its statements, and
// gathers what it finds before any of it reaches the caller's list. The line pass takes the role
// of each column from the joined statements, and the statement pass leans on the scans of
// statement_analysis. Findings are sorted by place only at the end, because the passes produce
// them out of file order. A statement whose scan fails gets few warnings or none beyond the open
// quote.
constexpr char kTab = '\t';
constexpr char kCtrlZ = '\x1a';
constexpr char kCarriageReturn = '\r';
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kTypographicQuotes[] = {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D"};
constexpr std::string_view kLogicalWords[] = {"AND", "OR", "NOT"};
// Characters a writer puts before "=" to mean "not equal".
constexpr std::string_view kNotMarks = "!~^";

bool adjacent(const SourcePlace& a, const SourcePlace& b) { return a.line == b.line && a.column + 1 == b.column; }

// Keeps a reference to the source, which must outlive the checker; check_source uses it as a
// temporary for one run.
class Checker {
 public:
  explicit Checker(const ProgramSource& source) : source_(source) {}

  void run(DiagnosticList& list) {
    check_bytes();
    check_lines();
    for (const Statement& s : source_.statements()) check_statement(s);
    // The sort is stable, so findings at the same place keep the order of the passes: bytes,
    // lines, statements.
    std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
      return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
    });
    for (Found& f : found_) list.add(f.at, f.last_column, Severity::kWarning, f.name, std::move(f.text));
  }

 private:
  struct Found {
    SourcePlace at;
    std::int32_t last_column;
    std::string_view name;
    std::string text;
  };

  void warn(SourcePlace at, Warning w, std::string text) { warn(at, at.column, w, std::move(text)); }
  // A place that spans columns up to last_column of its line.
  void warn(SourcePlace at, std::int32_t last_column, Warning w, std::string text) {
    found_.push_back({at, last_column, name_of(w), std::move(text)});
  }
  // The last column of positions first to last of a statement, when both
  // stand on one line; the first's column otherwise.
  static std::int32_t last_column_of(const Statement& s, std::size_t first, std::size_t last) {
    // A finding carries one line and a column span, so a range that crosses a continued line
    // shrinks to its first character.
    const SourcePlace a = s.place(first), b = s.place(last);
    return a.line == b.line ? b.column : a.column;
  }

  // The place of a byte of the file.
  SourcePlace place_of(std::size_t offset) const {
    const std::string& b = source_.bytes();
    const auto before = b.begin() + static_cast<std::ptrdiff_t>(offset);
    const int line = 1 + static_cast<int>(std::count(b.begin(), before, '\n'));
    const std::size_t line_start = offset == 0 ? 0 : b.rfind('\n', offset - 1) + 1;
    return {line, static_cast<int>(offset - line_start) + 1};
  }

  void check_bytes() {
    const std::string& b = source_.bytes();
    if (b.starts_with(kByteOrderMark))
      warn({1, 1}, Warning::kByteOrderMark,
           "the file begins with a UTF-8 byte-order mark, which the compiler reads as three characters of the "
           "first statement; save the file without it");
    for (std::size_t at = b.find(kCtrlZ); at != std::string::npos; at = b.find(kCtrlZ, at + 1))
      warn(place_of(at), Warning::kCtrlZ,
           "Ctrl-Z character: it marks no end of file here, the compiler reads it as part of the program");
    for (std::size_t at = b.find(kCarriageReturn); at != std::string::npos; at = b.find(kCarriageReturn, at + 1)) {
      // The CR of a CR LF pair is an ordinary line end.
      if (at + 1 < b.size() && b[at + 1] == '\n') continue;
      warn(place_of(at), Warning::kCrLineEnds,
           "carriage return without a line feed: only LF (or CR LF) ends a line, so the compiler reads what "
           "follows as the same line");
      break;  // one is enough: a file with CR line ends would give one per line
    }
  }

  // What each line's characters are to the compiler: code, quoted text or
  // comment, for the columns it reads.
  void check_lines() {
    const std::vector<std::string>& lines = source_.lines();
    // Both tables are indexed by the 1-based line number, so entry 0 stays unused.
    std::vector<bool> comment_line(lines.size() + 1, false);
    std::vector<std::vector<CharRole>> roles(lines.size() + 1);
    for (const Statement& s : source_.statements()) {
      for (std::size_t i = 0; i < s.joined.size(); ++i) {
        const SourcePlace p = s.joined_places[i];
        auto& r = roles[static_cast<std::size_t>(p.line)];
        // The row grows only as far as columns are joined. Columns never joined, such as the "&"
        // itself or lines after reading stopped, count as code.
        if (r.size() < static_cast<std::size_t>(p.column)) r.resize(static_cast<std::size_t>(p.column), CharRole::kCode);
        r[static_cast<std::size_t>(p.column) - 1] = s.roles[i];
      }
      if (s.comment)
        for (int l = s.first_line; l <= s.last_line; ++l) comment_line[static_cast<std::size_t>(l)] = true;
    }
    const bool bom = source_.bytes().starts_with(kByteOrderMark);
    for (std::size_t n = 1; n <= lines.size(); ++n) {
      const std::string& line = lines[n - 1];
      const int number = static_cast<int>(n);
      auto role = [&](std::size_t column) {
        const auto& r = roles[n];
        return column <= r.size() ? r[column - 1] : CharRole::kCode;
      };
      // Index 80 is column 81. Blanks and CRs out there do no harm, so only other characters
      // count; a line of 80 columns or fewer gives npos.
      const std::size_t past = line.find_first_not_of(" \r", kSourceColumns);
      if (past != std::string::npos && !comment_line[n])
        warn({number, static_cast<int>(kSourceColumns) + 1},
             static_cast<std::int32_t>(line.find_last_not_of(" \r") + 1), Warning::kLongLines,
             "text past column 80 is ignored: the compiler reads columns 1 to 80 only");
      const std::size_t read = std::min(line.size(), kSourceColumns);
      for (std::size_t c = 1; c <= read; ++c) {
        // Tabs in quoted text or comments are left alone, and one warning a line is enough.
        if (line[c - 1] == kTab && role(c) == CharRole::kCode) {
          warn({number, static_cast<int>(c)}, Warning::kTabs,
               "tab character: the compiler takes a tab for a character, not for a blank; indent with blanks");
          break;
        }
      }
      for (std::size_t c = bom && n == 1 ? 4 : 1; c <= read; ++c) {
        // The cast matters where char is signed: a byte of 0x80 or more would be negative and pass
        // as ASCII.
        if (static_cast<unsigned char>(line[c - 1]) < 0x80 || role(c) != CharRole::kCode) continue;
        // Taken from the whole line, not from the columns read, so a character that straddles
        // column 80 is still recognised.
        const std::string_view rest = std::string_view(line).substr(c - 1);
        std::string text = "non-ASCII character outside apostrophes: only A-Z and a-z are letters to the compiler";
        if (rest.starts_with(kNoBreakSpace)) text = "no-break space: the compiler takes it for a character, not for a blank";
        for (std::string_view q : kTypographicQuotes)
          if (rest.starts_with(q)) text = "typographic quote: only the plain apostrophe ' quotes text";
        // Gives the span its last column: a two-byte character at column 5 ends at 5 - 1 + 2 = 6.
        std::size_t bytes = 1;  // a UTF-8 character's lead byte and its continuation bytes
        while (c - 1 + bytes < line.size() && (static_cast<unsigned char>(line[c - 1 + bytes]) & 0xC0) == 0x80) ++bytes;
        warn({number, static_cast<int>(c)}, static_cast<std::int32_t>(c - 1 + bytes), Warning::kNonAscii, text);
        break;
      }
    }
  }

  void check_statement(const Statement& s) {
    if (s.comment) {
      if (!s.continuations.empty())
        warn(s.continuations.front(), Warning::kContinuedComment,
             "comment ends in '&', so the next line is part of the comment");
      // Nothing in a comment is code, so no other statement check applies.
      return;
    }
    if (s.open_quote)
      warn(*s.open_quote, Warning::kUnclosedQuote,
           "apostrophe never closed: the rest of the statement keeps its blanks and its case");
    const StatementKind kind = kind_of(s);
    if (kind == StatementKind::kDeclaration) check_declaration(s);
    if (kind == StatementKind::kRun) check_command(s);
    if (kind == StatementKind::kIf || kind == StatementKind::kWhile) check_conditional(s, kind);
    if (kind == StatementKind::kAssignment) {
      AssignmentStatement a = scan_assignment(s);
      // A faulty scan may have stopped before target_last and value were set, so nothing after
      // this may use them.
      if (a.fault.status != 0) return;
      check_name_blanks(s, 1, a.target_last);
      // Without an ignored character the 0 - 1 wraps to the largest size and range clips it to the
      // text; the string then goes unused, since check_expression reads it only when a character
      // was ignored. For A=5X the X at position 4 is ignored and the text says the value is 5. No
      // value is set for a character constant or a lone "%".
      if (a.value) check_expression(s, *a.value, "the value is " + s.range(a.value_first, a.value->ignored.value_or(0) - 1));
    }
  }

  void check_expression(const Statement& s, const ExpressionScan& e, const std::string& instead) {
    if (e.ignored)
      warn(s.place(*e.ignored), Warning::kStrayCharacter,
           "the expression's last character '" + std::string(1, s.at(*e.ignored)) + "' is ignored: " + instead);
    for (const Operand& o : e.operands) {
      if (o.kind == Operand::Kind::kName) check_name_blanks(s, o.first, o.last);
      if (o.kind == Operand::Kind::kNumber) {
        // Leading signs are stepped over, so a blank between a sign and its first digit draws no
        // warning.
        std::size_t digit = o.first;
        while (s.at(digit) == '+' || s.at(digit) == '-') ++digit;
        // Compares the places of neighbouring characters, because the normalised text no longer
        // shows the blanks: 1 000 is stored as 1000, but its first two digits are two columns
        // apart. The first gap is enough.
        for (std::size_t p = digit; p < o.last; ++p) {
          if (!adjacent(s.place(p), s.place(p + 1))) {
            warn(s.place(digit), last_column_of(s, digit, o.last), Warning::kBlankInNumber,
                 "blanks inside a number are removed: this is the one number " + s.range(o.first, o.last));
            break;
          }
        }
        // The advice to write D is left out when the literal already has one. The search starts at
        // the literal and may run past it, so a D found later in the statement, or none at all
        // (npos), still brings the advice.
        if (o.becomes_zero)
          warn(s.place(o.first), last_column_of(s, o.first, o.last), Warning::kUnderflow,
               s.range(o.first, o.last) + " is too small for its type and becomes 0" +
                   (s.text.find('D', o.first - 1) <= o.last - 1 ? "" : "; a double is written with D, as in 1D-50"));
      }
    }
  }

  // A name written with blanks inside: one name to the compiler.
  void check_name_blanks(const Statement& s, std::size_t first, std::size_t last) {
    // Stops before the "(" of an index, so blanks inside the parentheses are not taken for blanks
    // in the name.
    std::size_t end = first;
    while (end < last && s.at(end + 1) != '(') ++end;
    // Starts with one empty piece and opens another at each gap. MY VAR gives MY and VAR; a name
    // without gaps leaves a single piece and no warning.
    std::vector<std::string> pieces(1);
    for (std::size_t p = first; p <= end; ++p) {
      if (p > first && !adjacent(s.place(p - 1), s.place(p))) pieces.emplace_back();
      pieces.back() += s.at(p);
    }
    if (pieces.size() < 2) return;
    const std::string name = s.range(first, end);
    for (const std::string& piece : pieces)
      for (std::string_view word : kLogicalWords)
        if (piece == word) {
          // Takes precedence over the warning about blanks: A AND B is read as the one name AANDB,
          // and the piece AND shows what was meant. The pieces come from folded text, so lower
          // case matches too.
          warn(s.place(first), last_column_of(s, first, end), Warning::kLogicalOperator,
               "the language has no AND, OR or NOT: " + std::string(word) + " and the words beside it are read as the one name " +
                   name);
          return;
        }
    warn(s.place(first), last_column_of(s, first, end), Warning::kBlankInName,
         "blanks inside a name are removed: this is the one name " + name);
  }

  // DIMI4 A(0): an array that the store keeps without elements.
  void check_declaration(const Statement& s) {
    // Passes a dimension of zero, as the scan looks at the form of the digits and not at their
    // value.
    if (scan_declaration(s).status != 0) return;
    // Adding 1 turns an index into a position and npos into 0, which is why 0 means "not found"
    // two lines down.
    const std::size_t open = s.text.find('(') + 1;
    const std::size_t close = s.text.find(')', open) + 1;
    if (open == 0 || close == 0) return;
    const std::string dimension = s.range(open + 1, close - 1);
    // Only a dimension made entirely of zeros goes on, so 0 and 000 warn while 10 does not.
    if (dimension.find_first_not_of('0') != std::string::npos) return;
    // Each declaration keyword has five characters, so the name starts at position 6.
    const std::string name = s.range(6, open - 1);
    warn(s.place(open + 1), Warning::kEmptyArray,
         name + "(" + dimension + ") declares an array of no elements, so every " + name +
             "(index) fails (an index to a name that is not an array); give a dimension from 1 to " +
             std::to_string(limits::kDimensionMax));
  }

  // AND or OR written between two comparisons, which the language does not
  // have: the condition fails to compile at the second comparison.
  void check_logical_words(const Statement& s) {
    // Works on the joined text, because only there do blanks still separate words; that text is
    // not folded, hence the upper-casing below.
    const std::string& j = s.joined;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    auto separates = [&](std::size_t i) { return i >= j.size() || j[i] == kBlank || j[i] == '(' || j[i] == ')'; };
    for (std::string_view word : {std::string_view("AND"), std::string_view("OR")}) {
      // Starting at 1 keeps i - 1 valid, and the strict bound demands a character after the word.
      // In IF (A=1 AND B=2) THEN the word sits at index 8, between two blanks, and the warning
      // covers columns 9 to 11.
      for (std::size_t i = 1; i + word.size() < j.size(); ++i) {
        if (s.roles[i] != CharRole::kCode || !separates(i - 1) || !separates(i + word.size())) continue;
        bool same = true;
        for (std::size_t k = 0; k < word.size(); ++k) same = same && upper(j[i + k]) == word[k];
        if (!same) continue;
        warn(s.joined_places[i], s.joined_places[i].column + static_cast<std::int32_t>(word.size()) - 1,
             Warning::kLogicalOperator,
             "the language has no AND or OR: a condition is one comparison; for AND put one IF inside the other, "
             "for OR give each comparison an IF of its own");
        return;
      }
    }
  }

  void check_conditional(const Statement& s, StatementKind kind) {
    ConditionalStatement c = scan_conditional(s, kind);
    const std::string closing = kind == StatementKind::kIf ? "THEN" : "DO";
    // Only a condition that failed is searched, so the words cost nothing and warn of nothing
    // where the statement scans.
    if (c.fault.status != 0) check_logical_words(s);
    if (c.fault.status != 0) {
      // A THEN or DO inside a name or a constant, with the real one later.
      const std::size_t last = s.text.rfind(closing);
      // Asks whether the statement would have ended properly with a later keyword. In
      // WHILE(DONE=0)DO the first DO is at position 7, inside DONE; the last has index 13, ends
      // the text and has ")" at position 13 before it. As an index, last is also the position of
      // the character before the keyword.
      if (c.keyword_position != 0 && last != std::string::npos && last + 1 > c.keyword_position &&
          last + closing.size() == s.text.size() && s.at(last) == ')') {
        // An odd number of apostrophes before the keyword means it stands inside a constant.
        const bool quoted = std::count(s.text.begin(), s.text.begin() + static_cast<std::ptrdiff_t>(c.keyword_position - 1),
                                       kApostrophe) % 2 == 1;
        warn(s.place(c.keyword_position), Warning::kKeywordInCondition,
             closing + " inside " + (quoted ? "a character constant" : "a name") + " ends the condition: the first " +
                 closing + " of " + keyword_of(kind) + " always does; choose a " + (quoted ? "constant" : "name") +
                 " without " + closing);
      }
      return;
    }
    // A scan without fault has filled in the condition, so it can be dereferenced here and not
    // earlier.
    const ConditionScan& cond = *c.condition;
    if (!cond.left_text) {
      // The ignored character must touch the operator. In IF(A!=1)THEN the "!" at position 5 is
      // dropped by the scan of the left side and "=" stands at 6, so the test made is A = 1, the
      // reverse of what was meant.
      if (cond.left.ignored && *cond.left.ignored + 1 == cond.operator_position &&
          kNotMarks.find(s.at(*cond.left.ignored)) != std::string_view::npos) {
        // A copy without the ignored character, so that check_expression still looks at the names
        // and numbers but does not report the same character again.
        ExpressionScan rest = cond.left;
        rest.ignored.reset();
        warn(s.place(*cond.left.ignored), last_column_of(s, *cond.left.ignored, cond.operator_position),
             Warning::kConditionOperator,
             "'" + std::string(1, s.at(*cond.left.ignored)) + cond.op + "' is no operator of the language: the '" +
                 std::string(1, s.at(*cond.left.ignored)) + "' is ignored and this tests " +
                 s.range(cond.left_first, cond.left_last - 1) + " " + cond.op + " " +
                 s.range(cond.right_first, cond.right_last) + " (not equal is " +
                 std::string(qv::operators::spelling(qv::operators::Comparison::kNotEqual)) + ")");
        check_expression(s, rest, "");
      } else {
        check_expression(s, cond.left, "the operand is " + s.range(cond.left_first, cond.left.ignored.value_or(0) - 1));
      }
    }
    if (!cond.right_text)
      check_expression(s, cond.right, "the operand is " + s.range(cond.right_first, cond.right.ignored.value_or(0) - 1));
  }

  void check_command(const Statement& s) {
    // The characters of the joined text after the keyword's three letters.
    std::size_t letters = 0, i = 0;
    // Leaves i just past the third non-blank character, since blanks may stand before or within
    // RUN in the joined text.
    for (; i < s.joined.size() && letters < 3; ++i)
      if (s.joined[i] != kBlank) ++letters;
    // The command as normalised, to be held against what was written; a run statement has at least
    // the three letters, so substr stays in range.
    const std::string_view command = std::string_view(s.text).substr(3);
    bool has_assignment = false;
    bool quoted = false;
    for (char c : command) {
      if (c == kApostrophe) quoted = !quoted;
      if (c == '=' && !quoted) has_assignment = true;
    }
    const bool glued = i < s.joined.size() && s.joined[i] != kBlank && s.joined[i] != kApostrophe;
    // Catches an assignment to a name that starts with RUN. For RUNTIME=5, i is 3 and end stops at
    // index 7, so the name shown is positions 1 to 7. An "=" inside apostrophes does not count.
    if (glued && has_assignment) {
      std::size_t end = i;
      while (end < s.joined.size() && s.joined[end] != kBlank && s.joined[end] != '=') ++end;
      warn(s.place(1), Warning::kCommandPrefix,
           "this statement begins with RUN, so it is the command " + std::string(command) +
               ", not an assignment to " + s.range(1, 3 + (end - i)));
      return;
    }
    std::string written = s.joined.substr(i);
    // If only blanks are left, both searches give npos: this erase empties the string and the next
    // one erases from 0.
    written.erase(0, written.find_first_not_of(kBlank));
    written.erase(written.find_last_not_of(kBlank) + 1);
    if (written != command) {
      std::size_t differs = 0;
      while (differs < command.size() && differs < written.size() && command[differs] == written[differs]) ++differs;
      // Points at the first character that differs, 4 being the first position after RUN. For RUN
      // LS -L the command is LS-L; the two agree for two characters, so the warning lands on the
      // "-" at position 6.
      warn(s.place(4 + differs), Warning::kUnquotedCommand,
           "outside apostrophes the command loses its blanks and lower case: the host gets " + std::string(command) +
               "; write it in apostrophes");
    }
  }

  const ProgramSource& source_;
  std::vector<Found> found_;
};

}  // namespace

void check_source(const ProgramSource& source, DiagnosticList& list) {
  // A source with NUL bytes is no program text (a compiled program, say):
  // line by line warnings about it would say nothing useful.
  if (source.bytes().find('\0') != std::string::npos) return;
  Checker(source).run(list);
}

}  // namespace qv::diagnostics
