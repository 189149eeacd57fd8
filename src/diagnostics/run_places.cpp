// Placing a run-time failure in its statement.

#include "diagnostics/run_places.h"

#include <vector>

#include "diagnostics/statement_analysis.h"

namespace qv::diagnostics {

RunPlace place_of_run_failure(const ProgramSource& source, std::int32_t line, Status status) {
  RunPlace place{line, 0, 0};
  const Statement* statement = nullptr;
  // The loop runs on after a match, so of several statements beginning on the line the last one
  // that is no comment is taken.
  for (const Statement& s : source.statements())
    if (s.first_line == line && !s.comment) statement = &s;
  if (statement == nullptr) return place;
  const Statement& s = *statement;
  std::vector<const ExpressionScan*> expressions;
  std::size_t value_first = 0, value_last = 0;
  const StatementKind kind = kind_of(s);
  // Declared outside the branches because expressions keeps pointers into them until the end.
  AssignmentStatement assignment;
  ConditionalStatement conditional;
  if (kind == StatementKind::kAssignment) {
    assignment = scan_assignment(s);
    if (assignment.fault.status != 0 || !assignment.value) return place;
    expressions.push_back(&*assignment.value);
    value_first = assignment.value_first;
    value_last = s.text.size();
  } else if (kind == StatementKind::kIf || kind == StatementKind::kWhile) {
    conditional = scan_conditional(s, kind);
    if (conditional.fault.status != 0 || !conditional.condition) return place;
    // A side that is text has no arithmetic and is left out, so expressions may stay empty.
    if (!conditional.condition->left_text) expressions.push_back(&conditional.condition->left);
    if (!conditional.condition->right_text) expressions.push_back(&conditional.condition->right);
  } else {
    return place;
  }
  std::vector<std::size_t> candidates;
  for (const ExpressionScan* e : expressions)
    for (std::size_t p : e->binary_operators)
      if (status == statuses::kZeroDivisor ? s.at(p) == '/' : status == statuses::kOutOfRange) candidates.push_back(p);
  std::size_t first = 0, last = 0;
  if (candidates.size() == 1) {
    first = last = candidates[0];
  } else if (candidates.empty() && status == statuses::kOutOfRange && value_first != 0 && expressions[0]->operators == 0) {
    first = value_first;
    last = value_last;
  } else {
    return place;
  }
  const SourcePlace from = s.place(first), to = s.place(last);
  place.line = from.line;
  place.first_column = from.column;
  // RunPlace holds a single line, so a value that runs on to another line is marked at its first
  // column only.
  place.last_column = to.line == from.line ? to.column : from.column;
  return place;
}

}  // namespace qv::diagnostics
