/*
 * Builds the language server's picture of a program in one pass when a document is constructed,
 * and answers position and name queries from it. The lexical class of each byte first cuts the
 * text into tokens, and the tokens are grouped into statements across continued lines. The
 * statements are then walked with a stack of open blocks, which yields the nested outline, the
 * names made and the places of assignment operators. Two free functions convert between byte
 * columns and UTF-16 columns, since the document itself counts in bytes.
 */
#include "lsp_document.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "format.h"

namespace qvtool::lsp {
namespace {

// Blocks nested deeper than this are left out of the outline: a program
// that compiles opens at most 21 at once, and the outline is walked by
// recursion.
constexpr std::size_t kOutlineDepth = 100;

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
// Folds ASCII letters only and leaves other bytes alone. It serves both the text and the class
// letters.
char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

bool before_or_at(Place a, Place b) { return a.line < b.line || (a.line == b.line && a.column <= b.column); }

// The bytes a UTF-8 sequence that starts with lead takes, and the UTF-16
// units it makes; a byte that begins no sequence counts as one of each.
void sequence_of(unsigned char lead, int& bytes, int& units) {
  if (lead >= 0xF0 && lead <= 0xF7) bytes = 4, units = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) bytes = 3, units = 1;
  else if (lead >= 0xC0 && lead <= 0xDF) bytes = 2, units = 1;
  else bytes = 1, units = 1;
}

// Leading and trailing blanks go, and each inner run of blanks and tabs becomes one blank.
std::string collapsed(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// A sequence counts in full as soon as the column lies past its first byte. A four-byte character
// followed by "=" puts the "=" at byte column 4 and UTF-16 column 2. Columns past the end of the
// line add one unit each.
int utf16_column(std::string_view line, int byte_column) {
  int units = 0;
  for (std::size_t i = 0; i < line.size() && static_cast<int>(i) < byte_column;) {
    int b = 1, u = 1;
    sequence_of(static_cast<unsigned char>(line[i]), b, u);
    i += static_cast<std::size_t>(b);
    units += u;
  }
  if (byte_column > static_cast<int>(line.size())) units += byte_column - static_cast<int>(line.size());
  return units;
}

// A column between the two units of a pair moves on to the byte after the whole character, and a
// column past the end gives the line's length.
int byte_column(std::string_view line, int utf16) {
  int units = 0;
  std::size_t i = 0;
  while (i < line.size() && units < utf16) {
    int b = 1, u = 1;
    sequence_of(static_cast<unsigned char>(line[i]), b, u);
    // A sequence cut off by the end of the line must not carry the result past it.
    i = std::min(line.size(), i + static_cast<std::size_t>(b));
    units += u;
  }
  return static_cast<int>(i);
}

// The text has to be in place before analyse() runs, because the lines are views into it.
// analyse() only appends to the members, so it runs once per document.
Document::Document(std::string text) : text_(std::move(text)) { analyse(); }

std::string_view Document::line(std::size_t n) const { return n < lines_.size() ? lines_[n] : std::string_view(); }

const TokenAt* Document::token_at(Place place) const {
  // Tokens are in text order: the last one that begins at or before the place.
  auto it = std::upper_bound(tokens_.begin(), tokens_.end(), place,
                             [](Place p, const TokenAt& t) { return !before_or_at(t.first, p); });
  if (it == tokens_.begin()) return nullptr;
  const TokenAt& t = *(it - 1);
  // One column past the last byte still counts: a token on columns 4 to 6 is found from 7 but not
  // from 8. If another token begins at 7, the search above has already chosen that one.
  Place after = t.last;
  ++after.column;
  if (before_or_at(place, after)) return &t;
  return nullptr;
}

const NameMade* Document::first_made(const std::string& name) const {
  for (const NameMade& n : names_)
    if (n.name == name) return &n;
  return nullptr;
}

bool Document::is_assignment(const TokenAt& token) const {
  for (const Place& p : assignments_)
    if (p.line == token.first.line && p.column == token.first.column) return true;
  return false;
}

void Document::analyse() {
  classes_ = lexical_classes(text_);
  lines_ = source_lines(text_);
  std::size_t start = 0;
  for (std::string_view l : lines_) {
    // Starts are rebuilt from the line lengths plus one LF or CR LF each, so that classes_, which
    // is indexed over the whole text, can be read line by line.
    line_starts_.push_back(start);
    start += l.size();
    if (start < text_.size() && text_[start] == '\r') ++start;
    ++start;  // the LF
  }
  // Tokens, and the statements they make (a statement goes on after a
  // line that ends in "&").
  std::vector<std::vector<std::size_t>> statements;
  bool continued = false;
  for (std::size_t n = 0; n < lines_.size(); ++n) {
    const std::size_t base = line_starts_[n];
    bool line_has_token = false;
    bool ends_continued = false;
    for (std::size_t o = base; o < base + lines_[n].size(); ++o) {
      const char c = classes_[o];
      if (c == ' ' || c == 'I') continue;
      const Place here{static_cast<int>(n), static_cast<int>(o - base)};
      // A lower-case class letter carries on the token whose class is the same letter in upper
      // case; an upper-case letter begins a new token even right after one of its own class.
      if (is_lower(c) && !tokens_.empty() && tokens_.back().cls == upper(c)) {
        tokens_.back().last = here;
        tokens_.back().text += text_[o];
        tokens_.back().folded += upper(text_[o]);
        continue;
      }
      ends_continued = c == '&';
      if (c == '&') continue;
      if (!line_has_token && !continued) statements.emplace_back();
      line_has_token = true;
      TokenAt t;
      t.cls = upper(c);
      t.first = t.last = here;
      t.text = std::string(1, text_[o]);
      t.folded = std::string(1, upper(text_[o]));
      tokens_.push_back(t);
      // Needed when the text opens with a line holding just "&": the next line then counts as
      // continued although no statement exists yet.
      if (statements.empty()) statements.emplace_back();
      statements.back().push_back(tokens_.size() - 1);
    }
    // A "&" ends the line when nothing but blanks follows it.
    if (line_has_token || ends_continued) continued = ends_continued;
  }
  // Blocks and names, statement by statement.
  std::vector<Block> open;
  std::set<std::string> global_seen;
  // Kept in step with open: both grow and shrink together, so one index serves both.
  std::vector<std::set<std::string>> block_seen;  // per open block, names made in it
  // Only BEGIN makes a scope for names. A name first assigned inside an IF or WHILE therefore
  // belongs to the BEGIN around it, or to the global names when this gives -1.
  auto innermost_begin = [&]() -> int {
    for (int k = static_cast<int>(open.size()) - 1; k >= 0; --k)
      if (open[static_cast<std::size_t>(k)].keyword == "BEGIN") return k;
    return -1;
  };
  auto visible = [&](const std::string& name) {
    if (global_seen.count(name)) return true;
    for (const auto& s : block_seen)
      if (s.count(name)) return true;
    return false;
  };
  auto close = [&](Place end) {
    Block b = std::move(open.back());
    open.pop_back();
    block_seen.pop_back();
    b.end = end;
    // A finished block moves into its parent, or to the top level when none is open, so siblings
    // end up in text order.
    if (open.empty()) blocks_.push_back(std::move(b));
    else open.back().children.push_back(std::move(b));
  };
  auto make = [&](NameMade made) {
    const int home = made.global ? -1 : innermost_begin();
    if (home < 0) {
      // A declaration is recorded even when the name is already known, an assignment only the
      // first time. An assignment outside every BEGIN becomes global here, even when written with
      // "=".
      if (!made.declaration.empty() || !global_seen.count(made.name)) {
        global_seen.insert(made.name);
        made.global = true;
        names_.push_back(made);
        global_names_.push_back(made);
      }
      return;
    }
    // Assigning a name that is already visible changes it and makes nothing new. After BEGIN, A =
    // 1 and A = 2 give one entry; once that block has closed its set is gone, and a later A = 3
    // makes a new one.
    if (made.declaration.empty() && visible(made.name)) return;
    block_seen[static_cast<std::size_t>(home)].insert(made.name);
    names_.push_back(made);
    open[static_cast<std::size_t>(home)].names.push_back(made);
  };
  for (const auto& statement : statements) {
    if (statement.empty()) continue;
    const TokenAt& first = tokens_[statement.front()];
    const TokenAt& last = tokens_[statement.back()];
    const std::string keyword = first.cls == 'K' ? first.folded : "";
    if (keyword == "BEGIN" || keyword == "IF" || keyword == "WHILE") {
      if (open.size() >= kOutlineDepth) continue;
      Block b;
      b.keyword = keyword;
      b.opener = first;
      b.end = last.last;
      // The title: the statement's text up to its THEN or DO.
      std::size_t stop = statement.size();
      // The closing THEN or DO is recognised as a last token of class K, and the size test keeps a
      // lone IF or WHILE from losing its own keyword.
      if (keyword != "BEGIN" && statement.size() > 1 && tokens_[statement.back()].cls == 'K') stop = statement.size() - 1;
      std::string title;
      for (std::size_t k = 0; k < stop; ++k) {
        const TokenAt& t = tokens_[statement[k]];
        const char before = k > 0 ? tokens_[statement[k - 1]].cls : ' ';
        // Blanks come from the token classes and not from the source, so "IF (I=2) THEN" gives the
        // title "IF (I = 2)".
        if (k > 0 && t.cls != 'X' && before != 'X' && (t.cls == 'O' || before == 'O' || before == 'K'))
          title += ' ';
        title += t.cls == 'K' ? t.folded : t.text;
      }
      b.title = collapsed(title);
      open.push_back(std::move(b));
      block_seen.emplace_back();
      continue;
    }
    if (keyword == "END" || keyword == "ENDIF" || keyword == "ENDDO") {
      // The innermost block is closed whatever keyword opened it, and a closing keyword with
      // nothing open is ignored.
      if (!open.empty()) close(last.last);
      continue;
    }
    if (keyword.rfind("DIM", 0) == 0 && statement.size() > 1 && tokens_[statement[1]].cls == 'N') {
      NameMade made;
      made.name = tokens_[statement[1]].folded;
      made.token = tokens_[statement[1]];
      made.declaration = keyword;
      if (statement.size() > 3 && tokens_[statement[3]].cls == 'D') {
        const std::string& digits = tokens_[statement[3]].folded;
        // The dimension stays 0 when the digits do not fit an int, since from_chars then leaves
        // its target untouched.
        std::from_chars(digits.data(), digits.data() + digits.size(), made.dimension);
      }
      made.global = innermost_begin() < 0;
      make(made);
      continue;
    }
    if (first.cls != 'N' || statement.size() < 2) continue;
    const TokenAt& second = tokens_[statement[1]];
    if (second.cls != 'O' || (second.folded != "=" && second.folded != ":=")) {
      // An element's assignment: A(3) = ...
      for (std::size_t k = 1; k + 1 < statement.size(); ++k) {
        const TokenAt& t = tokens_[statement[k]];
        // Only the first operator decides, so a "=" further on in the statement is not taken for
        // the assignment. The operator's place is all that is kept: assigning an element makes no
        // name.
        if (t.cls == 'O') {
          if (t.folded == "=" || t.folded == ":=") assignments_.push_back(t.first);
          break;
        }
      }
      continue;
    }
    assignments_.push_back(second.first);
    NameMade made;
    made.name = first.folded;
    made.token = first;
    made.global = second.folded == ":=";
    for (std::size_t k = 2; k < statement.size(); ++k) {
      const TokenAt& t = tokens_[statement[k]];
      if (t.cls == 'N' || t.cls == 'X') {
        // A value that depends on a variable is dropped whole, including the part gathered so far.
        // A = 2 + 3 keeps "2+3", while A = 2 + B keeps nothing.
        made.value.clear();
        break;
      }
      made.value += t.text;
    }
    make(made);
  }
  // Blocks still open in an unfinished program are closed at the end of the text, innermost first;
  // otherwise they would be missing from the outline.
  Place end_of_text{static_cast<int>(lines_.empty() ? 0 : lines_.size() - 1),
                    static_cast<int>(lines_.empty() ? 0 : lines_.back().size())};
  while (!open.empty()) close(end_of_text);
}

}  // namespace qvtool::lsp
