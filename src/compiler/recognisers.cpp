// The statement recognisers: prefix tests on the normalised statement text
// and the records they build.

#include "compiler/recognisers.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "compiler/block_fill.h"
#include "compiler/condition_translator.h"
#include "names/name_reference.h"

namespace qv::compiler {
namespace {

constexpr char kOpenParenthesis = '(';
constexpr char kCloseParenthesis = ')';

// Where the "(" of IF(...)THEN and WHILE(...)DO stands; the condition
// begins right after it.
constexpr std::size_t kIfParenthesis = kKeywordIf.size() + 1;        // 3
constexpr std::size_t kWhileParenthesis = kKeywordWhile.size() + 1;  // 6

struct DeclarationKeyword {
  std::string_view keyword;
  std::string_view tag;
};
constexpr std::array<DeclarationKeyword, 5> kDeclarationKeywords = {{
    {"DIMI4", kTagDeclareInteger},
    {"DIMR4", kTagDeclareReal},
    {"DIMR8", kTagDeclareDouble},
    {"DIMCX", kTagDeclareComplex},
    {"DIMCH", kTagDeclareCharacter},
}};
static_assert(std::all_of(kDeclarationKeywords.begin(), kDeclarationKeywords.end(),
                          [](const DeclarationKeyword& k) { return k.keyword.starts_with(kDeclarationPrefix); }));

// True when the statement starts with word at position 1.
bool starts_with(const StatementText& statement, std::string_view word) {
  return statement_range(statement, 1, word.size()) == word;
}

// A recogniser's start: the record buffer all blanks.
void clear(ProgramRecord& record) { record.clear(); }

// Shared by the comment recognisers: "KN:" and the comment's text.
Recognition recognise_comment(const StatementText& statement, ProgramRecord& record, char mark) {
  clear(record);
  if (statement_at(statement, 1) != mark) return Recognition::kNotOfKind;
  record.set_tag(kTagComment);
  record.put(kCommentFirst, statement_range(statement, kCommentTextFirst, kCommentTextLast));
  return Recognition::kBuilt;
}

// Shared by the one-word statements: the word at position 1 and nothing
// after it, the statement being length characters long.
Recognition recognise_word(const StatementText& statement, std::size_t length, ProgramRecord& record,
                           std::string_view word) {
  clear(record);
  if (!starts_with(statement, word)) return Recognition::kNotOfKind;
  if (length > word.size()) return Recognition::kFollowedByText;
  return Recognition::kBuilt;
}

// Shared by IF and WHILE once the keyword matched: "(" right after the
// keyword, the closing keyword at its first occurrence from the condition's
// start on, ")" before it, nothing after it, and the condition translated
// into the record's body.
Recognition recognise_conditional(const StatementText& statement, ProgramRecord& record,
                             std::size_t parenthesis, std::string_view closing_keyword,
                             std::string_view tag) {
  constexpr Recognition faulty = Recognition::kFaulty;
  if (statement_at(statement, parenthesis) != kOpenParenthesis) return faulty;
  const std::size_t condition_first = parenthesis + 1;
  const std::size_t found =
      statement_range(statement, condition_first, kStatementLength).find(closing_keyword);
  if (found == std::string_view::npos) return faulty;
  const std::size_t keyword_at = condition_first + found;
  if (statement_at(statement, keyword_at - 1) != kCloseParenthesis) return faulty;
  if (!statement_blank(statement, keyword_at + closing_keyword.size(), kStatementLength)) {
    return faulty;
  }
  // keyword_at - 2 may lie before condition_first: an empty condition, which
  // the translator refuses.
  ConditionBuffer condition;
  if (translate_condition(statement, condition, condition_first, keyword_at - 2) != ConditionTranslation::kTranslated) {
    return faulty;
  }
  record.set_tag(tag);
  copy_bytes(&record.at(kBodyFirst), condition.data(), kConditionTextLength);
  return Recognition::kBuilt;
}

}  // namespace

// Position 1 is "#".
Recognition recognise_hash_comment(const StatementText& statement, ProgramRecord& record) {
  return recognise_comment(statement, record, kHashComment);
}

// Position 1 is "*".
Recognition recognise_star_comment(const StatementText& statement, ProgramRecord& record) {
  return recognise_comment(statement, record, kStarComment);
}

// The name through the scanner of name references, then "(" digits ")".
bool parse_declared_name(const StatementText& statement, std::size_t start, std::size_t& last) {
  const std::string_view text = statement.view();
  std::int32_t name_last = 0;
  if (start < 1 || start > kStatementLength) return false;
  if (names::scan_name(text, static_cast<std::int32_t>(start), name_last) != names::NameScan::kName) {
    return false;
  }
  const std::size_t open = static_cast<std::size_t>(name_last) + 1;
  if (open > kStatementLength || statement_at(statement, open) != kOpenParenthesis) {
    return false;
  }
  std::int32_t digits_last = 0;
  if (open + 1 > kStatementLength ||
      !names::scan_digits(text, static_cast<std::int32_t>(open + 1), digits_last)) {
    return false;
  }
  const std::size_t close = static_cast<std::size_t>(digits_last) + 1;
  if (close > kStatementLength || statement_at(statement, close) != kCloseParenthesis) {
    return false;
  }
  last = close;
  return true;
}

// Keyword, one reference, blanks to the end; the reference goes to the
// record as written.
Recognition recognise_declaration(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  const DeclarationKeyword* match = nullptr;
  for (const DeclarationKeyword& k : kDeclarationKeywords) {
    if (starts_with(statement, k.keyword)) match = &k;
  }
  if (match == nullptr) return Recognition::kNotOfKind;
  std::size_t close = 0;
  if (!parse_declared_name(statement, kDeclaredNameFirst, close)) return Recognition::kFaulty;
  if (!statement_blank(statement, close + 1, kStatementLength)) return Recognition::kFaulty;
  record.set_tag(match->tag);
  record.put(kDeclarationReferenceFirst, statement_range(statement, kDeclaredNameFirst, close));
  return Recognition::kBuilt;
}

Recognition recognise_begin(const StatementText& statement, ProgramRecord& record) {
  return recognise_begin(statement, statement_length(statement), record);
}

Recognition recognise_begin(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  if (Recognition r = recognise_word(statement, length, record, kKeywordBegin); r != Recognition::kBuilt) {
    return r;
  }
  record.set_tag(kTagBlockStart);
  return Recognition::kBuilt;
}

Recognition recognise_end(const StatementText& statement, ProgramRecord& record) {
  return recognise_end(statement, statement_length(statement), record);
}

Recognition recognise_end(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  if (Recognition r = recognise_word(statement, length, record, kKeywordEnd); r != Recognition::kBuilt) {
    return r;
  }
  record.set_tag(kTagBlockEnd);
  return Recognition::kBuilt;
}

// Everything after the three letters, as normalised, is the command.
Recognition recognise_run(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  if (!starts_with(statement, kKeywordRun)) return Recognition::kNotOfKind;
  record.set_tag(kTagCommand);
  record.put(kCommandFirst, statement_range(statement, kCommandFirst, kCommandLast));
  return Recognition::kBuilt;
}

Recognition recognise_if(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  if (!starts_with(statement, kKeywordIf)) return Recognition::kNotOfKind;
  return recognise_conditional(statement, record, kIfParenthesis, kKeywordThen, kTagIf);
}

Recognition recognise_endif(const StatementText& statement, ProgramRecord& record) {
  return recognise_endif(statement, statement_length(statement), record);
}

Recognition recognise_endif(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  return recognise_word(statement, length, record, kKeywordEndif);
}

Recognition recognise_while(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  if (!starts_with(statement, kKeywordWhile)) return Recognition::kNotOfKind;
  return recognise_conditional(statement, record, kWhileParenthesis, kKeywordDo, kTagWhile);
}

Recognition recognise_enddo(const StatementText& statement, ProgramRecord& record) {
  return recognise_enddo(statement, statement_length(statement), record);
}

Recognition recognise_enddo(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  return recognise_word(statement, length, record, kKeywordEnddo);
}

bool starts_with_declaration_keyword(std::string_view text) {
  return std::any_of(kDeclarationKeywords.begin(), kDeclarationKeywords.end(),
                     [text](const DeclarationKeyword& k) { return text.starts_with(k.keyword); });
}

}  // namespace qv::compiler
