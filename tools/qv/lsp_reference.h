// What the language server says about keywords and warnings, read from the
// user documentation the tool is built with: the one-line meaning of each
// statement (docs/language.md, its Statements table) and of each warning
// (docs/tool.md, its Warnings table).
#pragma once

#include <string>
#include <vector>

namespace qvtool::lsp {

struct StatementMeaning {
  std::string form;                   // "IF (condition) THEN ... ENDIF"
  std::string meaning;                // "run the body when the condition holds"
  std::vector<std::string> keywords;  // "IF", "THEN", "ENDIF"
};

const std::vector<StatementMeaning>& statement_meanings();

// The statement row that names the keyword (or holds the assignment
// operator "=" or ":=", or the comment mark "#"), or nullptr.
const StatementMeaning* meaning_of(const std::string& keyword);

// What the warning of this -W name warns about, or "".
std::string warning_explanation(const std::string& name);

}  // namespace qvtool::lsp
