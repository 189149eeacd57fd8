// What the compiler makes of one normalised statement, told in enough
// detail to explain it to the program's author: which kind of statement it
// is, the operands of its expressions and where each came from, the
// character it silently drops, and, when it fails, the position and the
// reason. It follows the compiler's recognisers and its expression
// translator step by step, but builds no record. It runs only after a
// compilation, for its diagnostics.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/source_text.h"

namespace qv::diagnostics {

// The kind a statement is claimed as, in the compiler's order of asking.
enum class StatementKind { kComment, kDeclaration, kBegin, kEnd, kRun, kIf, kEndif, kWhile, kEnddo, kAssignment };

StatementKind kind_of(const Statement& s);

// The word that begins a statement of this kind ("IF"); empty for
// comments and assignments.
std::string keyword_of(StatementKind kind);

// One operand of an expression: positions of its first and last character.
struct Operand {
  enum class Kind { kName, kNumber, kComplex } kind = Kind::kName;
  std::size_t first = 0;
  std::size_t last = 0;
  // For a number: it is written as a 4-byte real but is so small that it
  // becomes 0.
  bool becomes_zero = false;
};

// Why a statement fails, where, and the status the compiler gives.
struct Fault {
  int status = 0;            // 0: no fault
  std::size_t position = 1;  // 1-based position in the normalised text
  std::string reason;        // a few words; empty when there is nothing to add
};

struct ExpressionScan {
  Fault fault;  // status 10 (syntax), 44 (literal too long), 45 (literal not convertible)
  std::vector<Operand> operands;
  int operators = 0;  // binary and prefix operators
  std::vector<std::size_t> binary_operators;  // the positions of the binary ones
  // The position of a last character that the translator drops.
  std::optional<std::size_t> ignored;
};

// The expression at positions start to end, read as the translator reads
// it (its first character as after "(").
ExpressionScan scan_expression(const Statement& s, std::size_t start, std::size_t end);

struct ConditionScan {
  Fault fault;  // status 12 when the condition fails
  std::size_t operator_position = 0;
  std::string op;  // the comparison as the statement spells it
  std::size_t left_first = 0, left_last = 0, right_first = 0, right_last = 0;
  bool left_text = false, right_text = false;  // a character constant
  ExpressionScan left, right;                  // for operands that are expressions
};

// The condition at positions first to last of an IF or WHILE statement.
ConditionScan scan_condition(const Statement& s, std::size_t first, std::size_t last);

// An IF or WHILE statement taken apart: its condition's range and the scan.
struct ConditionalStatement {
  Fault fault;  // status 14 or 16
  std::size_t keyword_position = 0;  // the THEN or DO that ends the condition
  std::optional<ConditionScan> condition;
};

ConditionalStatement scan_conditional(const Statement& s, StatementKind kind);

// An assignment taken apart.
struct AssignmentStatement {
  Fault fault;  // status 18, or 34 when there is no "="
  std::size_t target_last = 0;
  std::size_t value_first = 0;
  bool text_value = false;
  std::optional<ExpressionScan> value;
};

AssignmentStatement scan_assignment(const Statement& s);

// " (did you mean WHILE?)" when the statement's first word is a keyword
// misspelt by a character or two; empty otherwise.
std::string keyword_hint(const Statement& s);

// A declaration's fault (status 36), if any.
Fault scan_declaration(const Statement& s);

}  // namespace qv::diagnostics
