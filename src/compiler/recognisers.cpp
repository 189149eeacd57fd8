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
Status recognise_comment(const StatementText& statement, ProgramRecord& record, char mark,
                         Status not_this) {
  clear(record);
  if (statement_at(statement, 1) != mark) return not_this;
  record.set_tag(kTagComment);
  record.put(kCommentFirst, statement_range(statement, kCommentTextFirst, kCommentTextLast));
  return kOk;
}

// Shared by the one-word statements: the word at position 1 and nothing
// after it, the statement being length characters long.
Status recognise_word(const StatementText& statement, std::size_t length, ProgramRecord& record,
                      std::string_view word, Status not_this, Status more_text) {
  clear(record);
  if (!starts_with(statement, word)) return not_this;
  if (length > word.size()) return more_text;
  return kOk;
}

// Shared by IF and WHILE once the keyword matched: "(" right after the
// keyword, the closing keyword at its first occurrence from the condition's
// start on, ")" before it, nothing after it, and the condition translated
// into the record's body.
Status recognise_conditional(const StatementText& statement, ProgramRecord& record,
                             std::size_t parenthesis, std::string_view closing_keyword,
                             std::string_view tag, Status faulty) {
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
  if (translate_condition(statement, condition, condition_first, keyword_at - 2) != kOk) {
    return faulty;
  }
  record.set_tag(tag);
  copy_bytes(&record.at(kBodyFirst), condition.data(), kConditionTextLength);
  return kOk;
}

}  // namespace

// Position 1 is "#".
Status recognise_hash_comment(const StatementText& statement, ProgramRecord& record) {
  return recognise_comment(statement, record, kHashComment, kNotHashComment);
}

// Position 1 is "*".
Status recognise_star_comment(const StatementText& statement, ProgramRecord& record) {
  return recognise_comment(statement, record, kStarComment, kNotStarComment);
}

// The name through the scanner of name references, then "(" digits ")".
Status parse_declared_name(const StatementText& statement, std::size_t start, std::size_t& last) {
  const std::string_view text = statement.view();
  std::int32_t name_last = 0;
  if (start < 1 || start > kStatementLength) return kFaultyDeclaration;
  if (names::scan_name(text, static_cast<std::int32_t>(start), name_last) != names::NameScan::kName) {
    return kFaultyDeclaration;
  }
  const std::size_t open = static_cast<std::size_t>(name_last) + 1;
  if (open > kStatementLength || statement_at(statement, open) != kOpenParenthesis) {
    return kFaultyDeclaration;
  }
  std::int32_t digits_last = 0;
  if (open + 1 > kStatementLength ||
      !names::scan_digits(text, static_cast<std::int32_t>(open + 1), digits_last)) {
    return kFaultyDeclaration;
  }
  const std::size_t close = static_cast<std::size_t>(digits_last) + 1;
  if (close > kStatementLength || statement_at(statement, close) != kCloseParenthesis) {
    return kFaultyDeclaration;
  }
  last = close;
  return kOk;
}

// Keyword, one reference, blanks to the end; the reference goes to the
// record as written.
Status recognise_declaration(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  const DeclarationKeyword* match = nullptr;
  for (const DeclarationKeyword& k : kDeclarationKeywords) {
    if (starts_with(statement, k.keyword)) match = &k;
  }
  if (match == nullptr) return kNotDeclaration;
  std::size_t close = 0;
  if (parse_declared_name(statement, kDeclaredNameFirst, close) != kOk) return kFaultyDeclaration;
  if (!statement_blank(statement, close + 1, kStatementLength)) return kFaultyDeclaration;
  record.set_tag(match->tag);
  record.put(kDeclarationReferenceFirst, statement_range(statement, kDeclaredNameFirst, close));
  return kOk;
}

Status recognise_begin(const StatementText& statement, ProgramRecord& record) {
  return recognise_begin(statement, statement_length(statement), record);
}

Status recognise_begin(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  if (Status s = recognise_word(statement, length, record, kKeywordBegin, kNotBegin, kBeginFollowedByText);
      s != kOk) {
    return s;
  }
  record.set_tag(kTagBlockStart);
  return kOk;
}

Status recognise_end(const StatementText& statement, ProgramRecord& record) {
  return recognise_end(statement, statement_length(statement), record);
}

Status recognise_end(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  if (Status s = recognise_word(statement, length, record, kKeywordEnd, kNotEnd, kEndFollowedByText);
      s != kOk) {
    return s;
  }
  record.set_tag(kTagBlockEnd);
  return kOk;
}

// Everything after the three letters, as normalised, is the command.
Status recognise_run(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  if (!starts_with(statement, kKeywordRun)) return kNotRun;
  record.set_tag(kTagCommand);
  record.put(kCommandFirst, statement_range(statement, kCommandFirst, kCommandLast));
  return kOk;
}

Status recognise_if(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  if (!starts_with(statement, kKeywordIf)) return kNotIf;
  return recognise_conditional(statement, record, kIfParenthesis, kKeywordThen, kTagIf, kFaultyIf);
}

Status recognise_endif(const StatementText& statement, ProgramRecord& record) {
  return recognise_endif(statement, statement_length(statement), record);
}

Status recognise_endif(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  return recognise_word(statement, length, record, kKeywordEndif, kNotEndif, kEndifFollowedByText);
}

Status recognise_while(const StatementText& statement, ProgramRecord& record) {
  clear(record);
  if (!starts_with(statement, kKeywordWhile)) return kNotWhile;
  return recognise_conditional(statement, record, kWhileParenthesis, kKeywordDo, kTagWhile,
                               kFaultyWhile);
}

Status recognise_enddo(const StatementText& statement, ProgramRecord& record) {
  return recognise_enddo(statement, statement_length(statement), record);
}

Status recognise_enddo(const StatementText& statement, std::size_t length, ProgramRecord& record) {
  return recognise_word(statement, length, record, kKeywordEnddo, kNotEnddo, kEnddoFollowedByText);
}

bool starts_with_declaration_keyword(std::string_view text) {
  return std::any_of(kDeclarationKeywords.begin(), kDeclarationKeywords.end(),
                     [text](const DeclarationKeyword& k) { return text.starts_with(k.keyword); });
}

}  // namespace qv::compiler
