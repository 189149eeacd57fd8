// The canonical layout of a source program, built on the library's lexical
// classes: the tool decides where blanks go, the library what every byte is.

#include "format.h"

#include <cstddef>
#include <string>
#include <vector>

#include "qv.h"

namespace qvtool {
namespace {

constexpr std::size_t kColumns = 80;          // the compiler reads no further on a line
constexpr std::size_t kIndentStep = 2;        // per open IF, WHILE or nested BEGIN
constexpr std::size_t kContinuationIndent = 4; // a continued line, past its statement's indent

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

struct Line {
  std::size_t start = 0;
  std::size_t length = 0;
  std::string_view end;  // "\n", "\r\n" or "" for the last line
};

// One token's bytes on one line.
struct Token {
  char cls = ' ';
  std::size_t first = 0;
  std::size_t last = 0;
  bool continued = false;  // goes on from the line before
  std::size_t group = 0;   // the whole token it is part of, across lines
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    Line line;
    line.start = start;
    if (lf == std::string_view::npos) {
      line.length = text.size() - start;
      lines.push_back(line);
      break;
    }
    line.length = lf - start;
    line.end = text.substr(lf, 1);
    if (line.length > 0 && text[lf - 1] == '\r') {
      --line.length;
      line.end = text.substr(lf - 1, 2);
    }
    lines.push_back(line);
    start = lf + 1;
  }
  return lines;
}

std::vector<Token> line_tokens(std::string_view text, const std::string& classes, const Line& line) {
  std::vector<Token> tokens;
  for (std::size_t o = line.start; o < line.start + line.length; ++o) {
    const char c = classes[o];
    // Blanks past column 80 are never read, as trailing blanks are not.
    if (c == ' ' || (c == 'I' && text[o] == ' ')) continue;
    if (is_lower(c) && !tokens.empty() && tokens.back().cls == upper(c)) {
      tokens.back().last = o;
      continue;
    }
    // A single-byte class (P, X, &, I) is a token of its own each time.
    tokens.push_back(Token{upper(c), o, o, is_lower(c), 0});
  }
  return tokens;
}

// A whole token across the lines of its statement.
struct Group {
  char cls = ' ';
  std::string text;  // its non-blank bytes (blanks inside a literal or comment kept)
  bool prefix = false;  // a sign where an operand begins
};

class Formatter {
 public:
  Formatter(std::string_view text) : text_(text), classes_(lexical_classes(text)), lines_(split_lines(text)) {}

  std::string run() {
    std::string out;
    out.reserve(text_.size() + text_.size() / 8);
    std::size_t i = 0;
    while (i < lines_.size()) {
      std::vector<Token> first = line_tokens(text_, classes_, lines_[i]);
      if (first.empty()) {
        emit(out, i, std::string());
        ++i;
        continue;
      }
      // The statement's lines: on while a line ends in "&".
      std::vector<std::size_t> rows{i};
      std::vector<std::vector<Token>> tokens{first};
      std::size_t next = i + 1;
      while (ends_continued(tokens.back()) && next < lines_.size()) {
        rows.push_back(next);
        tokens.push_back(line_tokens(text_, classes_, lines_[next]));
        ++next;
        // A blank line inside a continued statement is skipped by the compiler.
        while (tokens.back().empty() && next < lines_.size()) {
          rows.push_back(next);
          tokens.push_back(line_tokens(text_, classes_, lines_[next]));
          ++next;
        }
      }
      format_statement(out, rows, tokens);
      i = next;
    }
    return out;
  }

 private:
  static bool ends_continued(const std::vector<Token>& tokens) {
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
      if (t->cls == 'I') continue;
      return t->cls == '&';
    }
    return false;
  }

  std::string_view raw(std::size_t first, std::size_t last) const { return text_.substr(first, last - first + 1); }

  std::string_view line_text(std::size_t row) const { return text_.substr(lines_[row].start, lines_[row].length); }

  // The line without its trailing blanks, which the compiler never reads.
  std::string trimmed(std::size_t row) const {
    std::string_view s = line_text(row);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
  }

  void emit(std::string& out, std::size_t row, const std::string& line) const {
    out += line;
    out += lines_[row].end;
  }

  // Joins the pieces of each token across the statement's lines.
  std::vector<Group> group(std::vector<std::vector<Token>>& tokens) const {
    std::vector<Group> groups;
    for (auto& line : tokens) {
      for (Token& t : line) {
        if (t.cls == 'I') continue;
        if (!(t.continued && !groups.empty() && groups.back().cls == t.cls)) groups.push_back(Group{t.cls, {}, false});
        t.group = groups.size() - 1;
        for (std::size_t o = t.first; o <= t.last; ++o) {
          const char c = classes_[o];
          if (c != ' ') groups.back().text += text_[o];
        }
      }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
      Group& x = groups[g];
      if (x.cls != 'O' || (x.text != "+" && x.text != "-")) continue;
      std::size_t b = g;
      while (b > 0 && groups[b - 1].cls == '&') --b;
      if (b == 0) {
        x.prefix = true;
        continue;
      }
      const Group& before = groups[b - 1];
      x.prefix = before.cls == 'K' || before.cls == 'O' ||
                 (before.cls == 'P' && (before.text == "(" || before.text == ","));
    }
    return groups;
  }

  // Whether every character literal of the statement is closed: then no
  // blank between two tokens lies inside apostrophes, and the blanks there
  // are the compiler's to drop.
  static bool literals_closed(const std::vector<Group>& groups) {
    for (const Group& g : groups) {
      if (g.cls == 'S' && (g.text.size() < 2 || g.text.front() != '\'' || g.text.back() != '\'')) return false;
    }
    return true;
  }

  // The keyword that begins the statement, or "".
  static std::string leading_keyword(const std::vector<Group>& groups) {
    if (groups.empty() || groups[0].cls != 'K') return "";
    std::string k;
    for (char c : groups[0].text) k += upper(c);
    return k;
  }

  std::size_t indent_of(const std::string& keyword) {
    if (keyword == "END" || keyword == "ENDIF" || keyword == "ENDDO") {
      if (!blocks_.empty()) {
        const bool outer = blocks_.size() == 1 && blocks_.back() == "BEGIN";
        blocks_.pop_back();
        if (outer) return 0;
      }
      return depth();
    }
    const std::size_t here = depth();
    if (keyword == "BEGIN" || keyword == "IF" || keyword == "WHILE") blocks_.push_back(keyword);
    return here;
  }

  // The indent of the statements inside the open blocks: the outermost
  // BEGIN's body is not indented.
  std::size_t depth() const {
    std::size_t levels = blocks_.size();
    if (!blocks_.empty() && blocks_.front() == "BEGIN") --levels;
    return levels * kIndentStep;
  }

  std::string token_text(const Token& t) const {
    std::string s;
    if (t.cls == 'K' || t.cls == 'O') {
      for (std::size_t o = t.first; o <= t.last; ++o)
        if (classes_[o] != ' ') s += upper(text_[o]);
      return s;
    }
    return std::string(raw(t.first, t.last));
  }

  // The text between two tokens of a line.
  static std::string separator(const Token& a, const Group& ga, const Token& b, const Group& gb,
                               bool a_goes_on) {
    const bool had_gap = b.first > a.last + 1;
    if (b.cls == '&') return a_goes_on ? "" : " ";
    // A byte the compiler takes for a character of its own (a tab, "!")
    // keeps its place: "!=" stays as written, for the warning that explains it.
    if (a.cls == 'X' || b.cls == 'X') return had_gap ? " " : "";
    if (a.cls == 'K' || b.cls == 'K') {
      // A keyword the compiler finds inside a word (the THEN of ATHENA)
      // stays inside it; a declaration's keyword is set off from its name.
      const Token& other = a.cls == 'K' ? b : a;
      const bool declaration = a.cls == 'K' && ga.text.size() > 3 && upper(ga.text[0]) == 'D' && b.cls == 'N';
      return had_gap || declaration || other.cls == 'P' || other.cls == 'O' || other.cls == 'S' ? " " : "";
    }
    if (a.cls == 'P' && (ga.text == "(" || ga.text == ",")) return "";
    if (b.cls == 'P' && (gb.text == ")" || gb.text == ",")) return "";
    if (a.cls == 'O') return ga.prefix ? "" : " ";
    if (b.cls == 'O') return " ";
    if (b.cls == 'P' && gb.text == "(" && a.cls == 'N') return "";
    return had_gap ? " " : "";
  }

  void format_statement(std::string& out, const std::vector<std::size_t>& rows,
                        std::vector<std::vector<Token>>& tokens) {
    const std::vector<Group> groups = group(tokens);
    const bool comment = !groups.empty() && groups[0].cls == 'C';
    const bool plain = !comment && literals_closed(groups);
    const std::size_t indent = indent_of(leading_keyword(groups));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::size_t row = rows[r];
      const std::vector<Token>& line = tokens[r];
      bool past_columns = false;
      for (const Token& t : line) past_columns = past_columns || t.cls == 'I';
      if (past_columns) {
        emit(out, row, std::string(line_text(row)));
        continue;
      }
      if (line.empty()) {
        emit(out, row, std::string());
        continue;
      }
      if (!plain) {
        // Only the first line's indent is outside every literal for sure.
        if (r == 0) {
          std::string s(indent, ' ');
          s += trimmed(row).substr(line.front().first - lines_[row].start);
          emit(out, row, s.size() <= kColumns ? s : trimmed(row));
        } else {
          emit(out, row, trimmed(row));
        }
        continue;
      }
      std::string s;
      const bool literal_goes_on = line.front().continued && line.front().cls == 'S';
      if (!literal_goes_on) s.assign(indent + (r == 0 ? 0 : kContinuationIndent), ' ');
      for (std::size_t k = 0; k < line.size(); ++k) {
        if (k > 0) {
          // A token that goes on over the "&" keeps the bytes up to it.
          const bool goes_on = line[k].cls == '&' && r + 1 < rows.size() && goes_on_after(tokens, r, line[k - 1]);
          s += separator(line[k - 1], groups[line[k - 1].group], line[k], groups[line[k].group], goes_on);
        }
        s += token_text(line[k]);
      }
      emit(out, row, s.size() <= kColumns ? s : trimmed(row));
    }
  }

  // Whether the token before a line's "&" goes on at the start of the next
  // line with tokens.
  static bool goes_on_after(const std::vector<std::vector<Token>>& tokens, std::size_t r, const Token& before) {
    for (std::size_t n = r + 1; n < tokens.size(); ++n) {
      if (tokens[n].empty()) continue;
      return tokens[n].front().continued && tokens[n].front().group == before.group;
    }
    return false;
  }

  std::string_view text_;
  std::string classes_;
  std::vector<Line> lines_;
  std::vector<std::string> blocks_;
};

}  // namespace

std::string lexical_classes(std::string_view text) {
  std::string classes(text.size(), ' ');
  qv_int status = 0;
  qvxlex(text.data(), classes.data(), &status, text.size(), classes.size());
  return classes;
}

std::vector<std::string_view> source_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (const Line& line : split_lines(text)) lines.push_back(text.substr(line.start, line.length));
  return lines;
}

std::string format_source(std::string_view text) { return Formatter(text).run(); }

}  // namespace qvtool
