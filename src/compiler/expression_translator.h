// Expression translation: an assignment statement into an assignment
// record, and an infix arithmetic expression (a range of a normalised
// statement) into postfix text. One left-to-right pass driven by a small
// state machine, with an operator stack that orders operators by precedence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "compiler/postfix.h"
#include "compiler/program_record.h"
#include "compiler/recognition.h"
#include "compiler/statement.h"

namespace qv::compiler {

// What a translation made of its range: an outcome of its own, never a
// status. Every failure makes the statement faulty; the kinds say why.
enum class Translation : std::uint8_t {
  kTranslated,
  kFault,                  // a character no state accepts, unbalanced parentheses,
                           // a range ending after an operator
  kTextFull,               // an item or operator would pass the text's 800 bytes, a
                           // reference too long for an item, or more than 202
                           // pending operators
  kLiteralTooLong,         // a number literal empty or too wide for its class
  kLiteralNotConvertible,  // a number literal its type cannot hold
};

// The status of a faulty assignment.
inline constexpr Status kFaultyAssignment = statuses::kFaultyAssignment;

// Operator tokens on the stack, three characters each: a binary operator's
// character and two blanks, a prefix operator's mark (common/operators.h),
// or one of these. A closing parenthesis is never stored; "END" empties
// the stack.
using OperatorToken = FixedText<3>;
inline constexpr std::string_view kTokenOpen = "(  ";
inline constexpr std::string_view kTokenClose = ")  ";
inline constexpr std::string_view kTokenEnd = "END";

// Translator states: what the last thing read was.
inline constexpr std::string_view kStateOpen = "KOF";           // "(" or the range's start
inline constexpr std::string_view kStateBinary = "ZOP";         // a binary operator
inline constexpr std::string_view kStatePrefix = "EOP";         // a prefix operator
inline constexpr std::string_view kStateReference = "VAR";      // a name reference
inline constexpr std::string_view kStateSignedNumber = "NKO";   // a number where a sign was allowed
inline constexpr std::string_view kStateNumber = "ZOZ";         // a number after a binary operator
inline constexpr std::string_view kStateComplex = "KKO";        // a complex literal
inline constexpr std::string_view kStateClose = "KZU";          // a ")"
using TranslatorState = FixedText<3>;

// Operators pending at once. The statement's 400 characters could open
// nearly 400 parentheses; 202 is enough for any expression nested about a
// hundred levels, and a deeper one is refused rather than overrun.
inline constexpr std::size_t kOperatorStackCapacity = limits::kOperatorStackCapacity;

// Literal class "CH" given by scan_quoted_string for an opening apostrophe.
inline constexpr std::string_view kClassCharacter = "CH";

// The operator's precedence from the operator table: a prefix operator's
// by its whole mark, a binary operator's by the token's first character; 0
// for any other token.
int operator_precedence(const OperatorToken& token);

// Appends characters first..last (1-based) of item and one blank at the
// output position, advancing it. kTranslated, or kTextFull without writing
// when the item and its blank would pass position 800.
Translation append_item(const ItemBuffer& item, std::int32_t first, std::int32_t last, PostfixText& text,
                   std::int32_t& output_position);

// At an apostrophe at position, finds the next apostrophe (up to position
// 400): closing is its position and cls "CH". False when the character is
// no apostrophe (cls left blank) or no closing one follows.
bool scan_quoted_string(const StatementText& text, std::int32_t position, std::int32_t& closing,
                          FixedText<2>& cls);

// A name reference from start: a name of 1 to 12 characters, optionally
// followed directly by "(" digits ")". last is the position of its last
// character. False when there is none (a 13th name character, "(" without
// digits and ")", no letter at start).
bool parse_name_reference(const StatementText& text, std::int32_t start, std::int32_t& last);

// The translator's working state: the operator stack, the state and the
// output position. Every translate_expression starts it afresh, so nothing
// left from an earlier call has any effect.
class ExpressionTranslator {
 public:
  // Translates positions start..end of the statement into text (filled with
  // blanks first) and sets length to the text's length, the blank after the
  // last item not counted.
  Translation translate_expression(const StatementText& statement, PostfixText& text, std::int32_t start,
                              std::int32_t end, std::int32_t& length);
  // The same without the blank fill: text's bytes past the translated
  // text (length and the blank after it) keep what they held, for callers
  // that read only the first length bytes.
  Translation translate_unpadded(const StatementText& statement, PostfixText& text, std::int32_t start,
                            std::int32_t end, std::int32_t& length);

  // Applies one operator token, or "END", to the stack, appending the
  // operators that leave it to text. kTranslated, kFault (a ")" or "END"
  // that finds the parentheses unbalanced) or kTextFull (text or stack full).
  Translation push_operator(std::string_view token, PostfixText& text, std::int32_t& output_position);

  // Stack depth, for tests.
  std::size_t depth() const { return depth_; }

 private:
  Translation push_token(const OperatorToken& token, PostfixText& text, std::int32_t& output_position);
  Translation emit_top(PostfixText& text, std::int32_t& output_position);
  Translation append_operand(const StatementText& statement, std::int32_t& p, PostfixText& text,
                        std::int32_t& output_position, bool& matched, bool signs_allowed,
                        bool numbers_allowed);

  // Only the entries below depth_ are ever read, so the stack is left
  // uninitialised: a translator is made for every expression.
  std::array<OperatorToken, kOperatorStackCapacity> stack_;
  std::size_t depth_ = 0;
  TranslatorState state_ = TranslatorState::from(kStateOpen);
  bool operand_ = false;
};

// translate_expression with a translator of its own.
Translation translate_expression(const StatementText& statement, PostfixText& text, std::int32_t start,
                            std::int32_t end, std::int32_t& length);
// translate_unpadded with a translator of its own.
Translation translate_expression_unpadded(const StatementText& statement, PostfixText& text,
                                     std::int32_t start, std::int32_t end, std::int32_t& length);

// Translates target=value or target:=value into a "ZU:" or "ZG:" record
// (filled with blanks first). kBuilt, kNotOfKind (no "=") or kFaulty (any
// fault, including a record too small for the value and the target: status
// kFaultyAssignment is due).
Recognition translate_assignment(const StatementText& statement, ProgramRecord& record);
// The same for a statement known to be length characters long.
Recognition translate_assignment(const StatementText& statement, std::size_t length,
                            ProgramRecord& record);

}  // namespace qv::compiler
