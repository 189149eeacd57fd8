// The lexical classes of a source text, statement by statement, as the
// compiler reads it.

#include "compiler/lexical_classes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/operators.h"
#include "compiler/compiler.h"
#include "compiler/numeric_literal.h"
#include "compiler/recognisers.h"
#include "compiler/statement.h"
#include "names/name_reference.h"

namespace qv::compiler {
namespace {

namespace lx = lexical;

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kAssignmentColon = ':';

// The lower-case form of a class letter: the class of a token's later bytes.
char continuing(char cls) { return static_cast<char>(cls - 'A' + 'a'); }

// One statement as the compiler joins it: every byte it reads, with the
// offset in the source text it came from.
struct JoinedStatement {
  std::vector<std::size_t> offsets;
  std::string bytes;
  void clear() {
    offsets.clear();
    bytes.clear();
  }
};

// Gives one class to a run of bytes of the normalised statement, the first
// byte upper case and the rest lower case.
class ClassWriter {
 public:
  ClassWriter(const std::vector<std::size_t>& offsets, std::span<char> classes)
      : offsets_(offsets), classes_(classes) {}
  void mark(std::size_t first, std::size_t last, char cls) {
    for (std::size_t i = first; i <= last; ++i) put(offsets_[i], i == first ? cls : continuing(cls));
  }
  void put(std::size_t offset, char cls) {
    if (offset < classes_.size()) classes_[offset] = cls;
  }

 private:
  const std::vector<std::size_t>& offsets_;
  std::span<char> classes_;
};

// The last position (0-based) of the number that starts with a digit at
// `at` of the normalised text: the compiler's own scanner where the text
// lies within a statement's 400 characters, else its run of digits.
std::size_t number_end(const std::string& text, const StatementText& statement, std::size_t at) {
  if (at < kStatementLength) {
    std::int32_t last = 0;
    LiteralClass cls;
    if (scan_unsigned_number(statement, static_cast<std::int32_t>(at + 1), last, cls) == LiteralScan::kFound) {
      return static_cast<std::size_t>(last - 1);
    }
  }
  std::size_t end = at;
  while (end + 1 < text.size() && names::is_digit(text[end + 1])) ++end;
  return end;
}

// Cuts text[first, stop) of a normalised statement into expression tokens.
void mark_expression(const std::string& text, const StatementText& statement, std::size_t first,
                     std::size_t stop, ClassWriter& out) {
  std::size_t i = first;
  while (i < stop) {
    const char c = text[i];
    std::size_t last = i;
    char cls = lx::kOther;
    if (c == kApostrophe) {
      const std::size_t close = text.find(kApostrophe, i + 1);
      last = close == std::string::npos || close >= stop ? stop - 1 : close;
      cls = lx::kText;
    } else if (names::is_letter(c)) {
      while (last + 1 < stop && names::is_name_character(text[last + 1])) ++last;
      cls = lx::kName;
    } else if (names::is_digit(c)) {
      last = std::min(number_end(text, statement, i), stop - 1);
      cls = lx::kNumber;
    } else if (c == kAssignmentColon && i + 1 < stop && text[i + 1] == '=') {
      last = i + 1;
      cls = lx::kOperator;
    } else if (operators::is_comparison_character(c)) {
      const auto comparison = operators::comparison_at(std::string_view(text).substr(i, stop - i));
      if (comparison) last = i + operators::spelling(*comparison).size() - 1;
      cls = lx::kOperator;
    } else if (operators::is_binary_operator(c) || operators::is_unary_operator(c)) {
      cls = lx::kOperator;
    } else if (c == '(' || c == ')' || c == ',') {
      cls = lx::kPunctuation;
    }
    out.mark(i, last, cls);
    i = last + 1;
  }
}

// A RUN command's text after its keyword: literals, and the runs between
// them as command text.
void mark_command(const std::string& text, std::size_t first, ClassWriter& out) {
  std::size_t i = first;
  while (i < text.size()) {
    std::size_t last;
    char cls;
    if (text[i] == kApostrophe) {
      const std::size_t close = text.find(kApostrophe, i + 1);
      last = close == std::string::npos ? text.size() - 1 : close;
      cls = lx::kText;
    } else {
      const std::size_t quote = text.find(kApostrophe, i);
      last = (quote == std::string::npos ? text.size() : quote) - 1;
      cls = lx::kCommand;
    }
    out.mark(i, last, cls);
    i = last + 1;
  }
}

// IF (...) THEN and WHILE (...) DO: the statement's keyword, its first
// closing keyword after the "(", the rest as expressions.
void mark_conditional(const std::string& text, const StatementText& statement, std::string_view keyword,
                      std::string_view closing, ClassWriter& out) {
  out.mark(0, keyword.size() - 1, lx::kKeyword);
  const std::size_t condition_first = keyword.size() + 1;
  const std::size_t found = condition_first <= text.size() ? text.find(closing, condition_first) : std::string::npos;
  if (found == std::string::npos) {
    mark_expression(text, statement, keyword.size(), text.size(), out);
    return;
  }
  mark_expression(text, statement, keyword.size(), found, out);
  out.mark(found, found + closing.size() - 1, lx::kKeyword);
  mark_expression(text, statement, found + closing.size(), text.size(), out);
}

// Classes one joined statement: blanks outside apostrophes are dropped and
// letters folded, then the statement is recognised by how it begins, in the
// compiler's order.
void classify_statement(const JoinedStatement& joined, std::span<char> classes) {
  ClassWriter raw(joined.offsets, classes);
  std::size_t first = 0;
  while (first < joined.bytes.size() && joined.bytes[first] == kBlank) raw.put(joined.offsets[first++], lx::kBlank);
  if (first == joined.bytes.size()) return;
  if (joined.bytes[first] == kHashComment || joined.bytes[first] == kStarComment) {
    for (std::size_t i = first; i < joined.bytes.size(); ++i)
      raw.put(joined.offsets[i], i == first ? lx::kComment : continuing(lx::kComment));
    return;
  }
  std::string text;
  std::vector<std::size_t> offsets;
  bool in_quote = false;
  for (std::size_t i = first; i < joined.bytes.size(); ++i) {
    const char c = joined.bytes[i];
    if (c == kApostrophe) in_quote = !in_quote;
    if (c == kBlank && !in_quote) {
      raw.put(joined.offsets[i], lx::kBlank);
      continue;
    }
    text.push_back(c == kApostrophe || in_quote ? c : to_upper_letter(c));
    offsets.push_back(joined.offsets[i]);
  }
  StatementText statement = StatementText::from(std::string_view(text).substr(0, std::min(text.size(), kStatementLength)));
  ClassWriter out(offsets, classes);
  const std::string_view view = text;
  auto is_word = [view](std::string_view word) { return view == word; };
  if (starts_with_declaration_keyword(view)) {
    out.mark(0, kDeclarationKeywordLength - 1, lx::kKeyword);
    mark_expression(text, statement, kDeclarationKeywordLength, text.size(), out);
  } else if (is_word(kKeywordBegin) || is_word(kKeywordEnd) || is_word(kKeywordEndif) || is_word(kKeywordEnddo)) {
    out.mark(0, text.size() - 1, lx::kKeyword);
  } else if (view.starts_with(kKeywordRun)) {
    out.mark(0, kKeywordRun.size() - 1, lx::kKeyword);
    mark_command(text, kKeywordRun.size(), out);
  } else if (view.starts_with(kKeywordIf)) {
    mark_conditional(text, statement, kKeywordIf, kKeywordThen, out);
  } else if (view.starts_with(kKeywordWhile)) {
    mark_conditional(text, statement, kKeywordWhile, kKeywordDo, out);
  } else {
    mark_expression(text, statement, 0, text.size(), out);
  }
}

}  // namespace

// Line by line as read_statement reads them: each line cut at 80 columns,
// a CR before its LF dropped, blank lines skipped, a last non-blank "&"
// joining the next line.
void classify_source(std::string_view text, std::span<char> classes) {
  std::fill(classes.begin(), classes.end(), lx::kBlank);
  JoinedStatement joined;
  bool continued = false;
  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find(kLineFeed, line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::size_t content_end = line_end;
    if (line_end < text.size() && content_end > line_start && text[content_end - 1] == kCarriageReturn) --content_end;
    const std::size_t read_end = std::min(content_end, line_start + limits::kSourceColumns);
    for (std::size_t o = read_end; o < content_end && o < classes.size(); ++o) classes[o] = lx::kIgnored;
    std::size_t last = read_end;
    while (last > line_start && text[last - 1] == kBlank) --last;
    if (last > line_start) {
      const bool continues = text[last - 1] == kContinuationMark;
      if (continues && last - 1 < classes.size()) classes[last - 1] = lx::kContinuation;
      const std::size_t copy_end = continues ? last - 1 : last;
      for (std::size_t o = line_start; o < copy_end; ++o) {
        joined.offsets.push_back(o);
        joined.bytes.push_back(text[o]);
      }
      if (!continues) {
        classify_statement(joined, classes);
        joined.clear();
      }
      continued = continues;
    }
    line_start = line_end + 1;
  }
  if (continued) classify_statement(joined, classes);
}

}  // namespace qv::compiler
