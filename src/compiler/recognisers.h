// The statement recognisers. Each takes a normalised statement text, fills
// the record buffer with blanks and either builds the statement's record
// (status 0) or reports that the statement is not of its kind with a
// pass-on code, after which the driver offers it to the next recogniser.
// Only IF, WHILE and declarations have error codes of their own: every
// statement that starts with their keyword is theirs.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/status.h"
#include "compiler/program_record.h"
#include "compiler/statement.h"

namespace qv::compiler {

// Pass-on codes: the statement is not of the recogniser's kind.
inline constexpr Status kNotIf = 13;
inline constexpr Status kNotWhile = 15;
inline constexpr Status kNotHashComment = 22;
inline constexpr Status kNotStarComment = 23;
inline constexpr Status kNotRun = 24;
inline constexpr Status kNotBegin = 25;
inline constexpr Status kNotEnd = 26;
inline constexpr Status kNotEndif = 27;
inline constexpr Status kNotEnddo = 28;
inline constexpr Status kNotDeclaration = 37;
inline constexpr Status kBeginFollowedByText = 39;
inline constexpr Status kEnddoFollowedByText = 39;
inline constexpr Status kEndFollowedByText = 40;
inline constexpr Status kEndifFollowedByText = 41;

// Error codes: the statement is of the kind but faulty.
inline constexpr Status kFaultyIf = statuses::kFaultyIf;
inline constexpr Status kFaultyWhile = statuses::kFaultyWhile;
inline constexpr Status kFaultyDeclaration = statuses::kFaultyDeclaration;

// Keywords, as they stand after normalisation.
inline constexpr std::string_view kKeywordBegin = "BEGIN";
inline constexpr std::string_view kKeywordEnd = "END";
inline constexpr std::string_view kKeywordRun = "RUN";
inline constexpr std::string_view kKeywordIf = "IF";
inline constexpr std::string_view kKeywordThen = "THEN";
inline constexpr std::string_view kKeywordEndif = "ENDIF";
inline constexpr std::string_view kKeywordWhile = "WHILE";
inline constexpr std::string_view kKeywordDo = "DO";
inline constexpr std::string_view kKeywordEnddo = "ENDDO";

// The characters every declaration keyword starts with.
inline constexpr std::string_view kDeclarationPrefix = "DIM";

// A declaration keyword is five characters; the declared name starts after it.
inline constexpr std::size_t kDeclarationKeywordLength = 5;
inline constexpr std::size_t kDeclaredNameFirst = kDeclarationKeywordLength + 1;

// Comment record: the comment statement's positions 2-398 go to record
// positions 4-400.
inline constexpr std::size_t kCommentTextFirst = 2;
inline constexpr std::size_t kCommentTextLast = 398;

// "#" at position 1: the comment record "KN:". 0 or 22.
Status recognise_hash_comment(const StatementText& statement, ProgramRecord& record);

// "*" at position 1: the comment record "KN:". 0 or 23.
Status recognise_star_comment(const StatementText& statement, ProgramRecord& record);

// A name, "(", digits and ")" from position start, all within the
// statement; last receives the position of the ")". 0 or 36.
Status parse_declared_name(const StatementText& statement, std::size_t start, std::size_t& last);

// DIMI4, DIMR4, DIMR8, DIMCX or DIMCH and one array NAME(digits), nothing
// after it: "D3:", "D4:", "D6:", "D7:" or "D8:" with the reference text.
// 0, 36 or 37.
Status recognise_declaration(const StatementText& statement, ProgramRecord& record);

// Whether the normalised text begins with one of the five declaration
// keywords (each kDeclarationKeywordLength characters).
bool starts_with_declaration_keyword(std::string_view text);

// Exactly BEGIN: "BE:". 0, 25 or 39.
Status recognise_begin(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Status recognise_begin(const StatementText& statement, std::size_t length, ProgramRecord& record);

// Exactly END: "EN:". 0, 26 or 40.
Status recognise_end(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Status recognise_end(const StatementText& statement, std::size_t length, ProgramRecord& record);

// RUN and any text: "RU:" with the text after RUN. 0 or 24.
Status recognise_run(const StatementText& statement, ProgramRecord& record);

// IF(condition)THEN: "IF:" with the condition text. 0, 13 or 14.
Status recognise_if(const StatementText& statement, ProgramRecord& record);

// Exactly ENDIF; the record stays blank (the driver builds the jump).
// 0, 27 or 41.
Status recognise_endif(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Status recognise_endif(const StatementText& statement, std::size_t length, ProgramRecord& record);

// WHILE(condition)DO: "WH:" with the condition text. 0, 15 or 16.
Status recognise_while(const StatementText& statement, ProgramRecord& record);

// Exactly ENDDO; the record stays blank (the driver builds the jumps).
// 0, 28 or 39.
Status recognise_enddo(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Status recognise_enddo(const StatementText& statement, std::size_t length, ProgramRecord& record);

}  // namespace qv::compiler
