// The statement recognisers. Each takes a normalised statement text, fills
// the record buffer with blanks and either builds the statement's record
// (kBuilt) or reports that the statement is not of its kind (kNotOfKind,
// kFollowedByText), after which the driver offers it to the next
// recogniser. Only IF, WHILE and declarations find their kind faulty
// (kFaulty): every statement that starts with their keyword is theirs.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/status.h"
#include "compiler/program_record.h"
#include "compiler/recognition.h"
#include "compiler/statement.h"

namespace qv::compiler {

// The statuses due when a recogniser finds its kind faulty.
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

// "#" at position 1: the comment record "KN:". kBuilt or kNotOfKind.
Recognition recognise_hash_comment(const StatementText& statement, ProgramRecord& record);

// "*" at position 1: the comment record "KN:". kBuilt or kNotOfKind.
Recognition recognise_star_comment(const StatementText& statement, ProgramRecord& record);

// A name, "(", digits and ")" from position start, all within the
// statement; last receives the position of the ")". False when there is
// none.
bool parse_declared_name(const StatementText& statement, std::size_t start, std::size_t& last);

// DIMI4, DIMR4, DIMR8, DIMCX or DIMCH and one array NAME(digits), nothing
// after it: "D3:", "D4:", "D6:", "D7:" or "D8:" with the reference text.
// kBuilt, kFaulty or kNotOfKind.
Recognition recognise_declaration(const StatementText& statement, ProgramRecord& record);

// Whether the normalised text begins with one of the five declaration
// keywords (each kDeclarationKeywordLength characters).
bool starts_with_declaration_keyword(std::string_view text);

// Exactly BEGIN: "BE:". kBuilt, kNotOfKind or kFollowedByText.
Recognition recognise_begin(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Recognition recognise_begin(const StatementText& statement, std::size_t length, ProgramRecord& record);

// Exactly END: "EN:". kBuilt, kNotOfKind or kFollowedByText.
Recognition recognise_end(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Recognition recognise_end(const StatementText& statement, std::size_t length, ProgramRecord& record);

// RUN and any text: "RU:" with the text after RUN. kBuilt or kNotOfKind.
Recognition recognise_run(const StatementText& statement, ProgramRecord& record);

// IF(condition)THEN: "IF:" with the condition text. kBuilt, kNotOfKind or
// kFaulty.
Recognition recognise_if(const StatementText& statement, ProgramRecord& record);

// Exactly ENDIF; the record stays blank (the driver builds the jump).
// kBuilt, kNotOfKind or kFollowedByText.
Recognition recognise_endif(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Recognition recognise_endif(const StatementText& statement, std::size_t length, ProgramRecord& record);

// WHILE(condition)DO: "WH:" with the condition text. kBuilt, kNotOfKind
// or kFaulty.
Recognition recognise_while(const StatementText& statement, ProgramRecord& record);

// Exactly ENDDO; the record stays blank (the driver builds the jumps).
// kBuilt, kNotOfKind or kFollowedByText.
Recognition recognise_enddo(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Recognition recognise_enddo(const StatementText& statement, std::size_t length, ProgramRecord& record);

}  // namespace qv::compiler
