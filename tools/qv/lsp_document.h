// What the language server knows of one program text: its lines, the
// lexical class of every byte (from the library), its statements with the
// keyword each begins with, its blocks, and the names it declares and
// assigns. Positions are 0-based lines and byte columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvtool::lsp {

struct Place {
  int line = 0;
  int column = 0;  // a byte of the line
};

// A token, as the lexical classes cut the text (its first piece when it
// goes on over a continued line).
struct TokenAt {
  char cls = ' ';       // the upper-case class letter
  Place first;
  Place last;           // inclusive
  std::string text;     // as written, the dropped blanks left out
  std::string folded;   // upper case (names and keywords as the compiler sees them)
};

// A name the program creates or declares.
struct NameMade {
  std::string name;     // as the compiler sees it
  TokenAt token;
  std::string declaration;  // "DIMI4" ... for a declared array, "" for an assignment
  bool global = false;      // ":=" or a declaration before the first BEGIN
  int dimension = 0;        // of a declared array
  std::string value;        // an assignment's value, its tokens as written, when it names no variable
};

// A BEGIN, IF or WHILE and its body, with the names first made in it.
struct Block {
  std::string keyword;
  std::string title;        // "IF (I = 2)", as written, blanks folded
  TokenAt opener;
  Place end;                // the last byte of the closing statement, or of the text
  std::vector<Block> children;
  std::vector<NameMade> names;
};

class Document {
 public:
  explicit Document(std::string text = "");

  const std::string& text() const { return text_; }
  std::size_t line_count() const { return lines_.size(); }
  std::string_view line(std::size_t n) const;

  // The token on whose bytes the place lies (or just after, as a cursor
  // at the end of a word), if any.
  const TokenAt* token_at(Place place) const;

  // The first declaration or assignment of the name, if any.
  const NameMade* first_made(const std::string& name) const;
  const std::vector<NameMade>& names() const { return names_; }

  // Whether the token is the "=" or ":=" of an assignment.
  bool is_assignment(const TokenAt& token) const;

  // The blocks at the top, and the names made outside every block.
  const std::vector<Block>& blocks() const { return blocks_; }
  const std::vector<NameMade>& global_names() const { return global_names_; }

 private:
  void analyse();

  std::string text_;
  std::vector<std::string_view> lines_;
  std::vector<std::size_t> line_starts_;
  std::string classes_;
  std::vector<TokenAt> tokens_;
  std::vector<NameMade> names_;
  std::vector<Block> blocks_;
  std::vector<NameMade> global_names_;
  std::vector<Place> assignments_;  // where each assignment's operator begins
};

// Byte columns and the client's UTF-16 columns of one line.
int utf16_column(std::string_view line, int byte_column);
int byte_column(std::string_view line, int utf16_column);

}  // namespace qvtool::lsp
