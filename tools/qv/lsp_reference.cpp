#include "lsp_reference.h"

#include <string_view>

#include "lsp_docs.inc"

namespace qvtool::lsp {
namespace {

// The rows of the table that follows the heading in a Markdown text, each
// as its cells with their backticks removed.
std::vector<std::vector<std::string>> table_after(std::string_view doc, std::string_view heading) {
  std::vector<std::vector<std::string>> rows;
  std::size_t at = doc.find(heading);
  if (at == std::string_view::npos) return rows;
  bool in_table = false;
  while (at < doc.size()) {
    std::size_t end = doc.find('\n', at);
    if (end == std::string_view::npos) end = doc.size();
    const std::string_view line = doc.substr(at, end - at);
    at = end + 1;
    if (line.rfind("|", 0) != 0) {
      if (in_table) break;
      if (line.rfind("## ", 0) == 0 && rows.empty() && line != heading) break;
      continue;
    }
    in_table = true;
    if (line.find("---") != std::string_view::npos) continue;
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '|' && line[i - 1] != '\\') {
        while (!cell.empty() && cell.back() == ' ') cell.pop_back();
        std::size_t lead = cell.find_first_not_of(' ');
        cells.push_back(lead == std::string::npos ? "" : cell.substr(lead));
        cell.clear();
      } else if (line[i] != '`') {
        cell += line[i];
      }
    }
    rows.push_back(cells);
  }
  if (!rows.empty()) rows.erase(rows.begin());  // the heading row
  return rows;
}

bool is_keyword_character(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

const std::vector<StatementMeaning>& statement_meanings() {
  static const std::vector<StatementMeaning> meanings = [] {
    std::vector<StatementMeaning> out;
    for (const auto& row : table_after(kLanguageDoc, "## Statements")) {
      if (row.size() < 2) continue;
      StatementMeaning m{row[0], row[1], {}};
      // The upper-case words of the form are its keywords (NAME is a placeholder).
      for (std::size_t i = 0; i < m.form.size();) {
        if (m.form[i] >= 'A' && m.form[i] <= 'Z') {
          std::size_t j = i;
          while (j < m.form.size() && is_keyword_character(m.form[j])) ++j;
          const std::string word = m.form.substr(i, j - i);
          if (word != "NAME" && word.size() > 1) m.keywords.push_back(word);
          i = j;
        } else {
          ++i;
        }
      }
      out.push_back(m);
    }
    return out;
  }();
  return meanings;
}

const StatementMeaning* meaning_of(const std::string& keyword) {
  for (const StatementMeaning& m : statement_meanings()) {
    if (keyword == "#") {
      if (m.form.rfind("#", 0) == 0) return &m;
      continue;
    }
    if (keyword == "=" || keyword == ":=") {
      if (m.keywords.empty() && m.form.find(" " + keyword + " ") != std::string::npos) return &m;
      continue;
    }
    for (const std::string& k : m.keywords)
      if (k == keyword) return &m;
  }
  return nullptr;
}

std::string warning_explanation(const std::string& name) {
  static const std::vector<std::vector<std::string>> rows = table_after(kToolDoc, "## Warnings");
  for (const auto& row : rows)
    if (row.size() >= 2 && row[0] == name) return row[1];
  return "";
}

}  // namespace qvtool::lsp
