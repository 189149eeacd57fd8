// The compiler driver: statement reading, the recogniser chain, the block
// and jump stacks, and the end check.

#include "compiler/compiler.h"

#include <algorithm>
#include <limits>

#include "compiler/block_fill.h"
#include "compiler/expression_translator.h"
#include "compiler/recognisers.h"
#include "diagnostics/source_collector.h"

namespace qv::compiler {
namespace {

// Adds n to a count without passing the largest 32-bit value: a source of
// more lines than that still reports a count, never a wrapped one.
void add_lines(std::int32_t& count, std::int32_t n) {
  const std::int32_t room = std::numeric_limits<std::int32_t>::max() - count;
  count = n > room ? std::numeric_limits<std::int32_t>::max() : count + n;
}

}  // namespace

// Up to five non-blank lines; blank lines are skipped and counted, also
// inside a continued statement.
Status read_statement(channels::UnitTable& units, std::int32_t source_unit,
                      StatementText& statement, std::int32_t& line_count) {
  std::size_t length = 0;
  std::int32_t first_line = 0;
  bool ended = false;
  return read_statement(units, source_unit, statement, line_count, length, kStatementLength, first_line, ended);
}

// As above, keeping the length normalise_statement found and blanking only
// the used positions.
Status read_statement(channels::UnitTable& units, std::int32_t source_unit,
                      StatementText& statement, std::int32_t& line_count, std::size_t& length,
                      std::size_t used, std::int32_t& first_line, bool& ended) {
  length = 0;
  first_line = 0;
  ended = false;
  fill_blanks(statement.chars.data(), std::min(used, kStatementLength));
  line_count = 0;
  std::size_t fill = 0;
  std::int32_t taken = 0;
  channels::SourceLine line;
  for (;;) {
    ++taken;
    if (taken > kStatementLinesMax) return kTooManyLines;
    const Status s = units.read_line(source_unit, line);
    if (s == channels::kEndOfFile) {
      if (taken > 1) return kUnfinishedStatement;
      ended = true;
      return kOk;
    }
    if (s != kOk) return kSourceReadFailed;
    const std::size_t last = trimmed_size(line.view());
    if (last == 0) {
      add_lines(line_count, 1);
      --taken;
      continue;
    }
    if (taken == 1) {
      first_line = line_count;
      add_lines(first_line, 1);
    }
    // The length limit keeps every copy inside the 400 characters; the
    // line limit above already guarantees it.
    // The blanks after a line's last character are in the statement
    // already, as the rest of its 400 positions are.
    const bool continued = line[last - 1] == kContinuationMark;
    const std::size_t columns = continued ? last - 1 : last;
    const std::size_t n = std::min(columns, kStatementLength - fill);
    std::copy_n(line.chars.data(), n, statement.chars.data() + fill);
    fill += n;
    if (continued) continue;
    length = normalise_statement(statement, fill);
    add_lines(line_count, taken);
    return kOk;
  }
}

// The diagnostics from the bytes the compilation read; after a failure the
// rest of the source is read for its warnings too.
Status Compiler::compile(std::int32_t source_unit, std::int32_t program_unit,
                         std::int32_t& line_count, LineTable* lines, diagnostics::DiagnosticList* diagnostics) {
  if (diagnostics == nullptr) return compile_source(source_unit, program_unit, line_count, lines);
  diagnostics::SourceCollector source(units_, source_unit);
  const Status s = compile_source(source_unit, program_unit, line_count, lines);
  if (s != kOk && s != kSourceIsProgram && s != kSourceReadFailed) {
    channels::SourceLine rest;
    while (units_.read_line(source_unit, rest) == kOk) {
    }
  }
  source.finish(s, line_count, *diagnostics);
  return s;
}

// Statement after statement until the source ends or a statement fails.
Status Compiler::compile_source(std::int32_t source_unit, std::int32_t program_unit,
                                std::int32_t& line_count, LineTable* lines) {
  line_count = 0;
  if (units_.same_file(source_unit, program_unit)) return kSourceIsProgram;
  lines_ = lines;
  if (lines_ != nullptr) lines_->clear();
  statement_line_ = 0;
  program_unit_ = program_unit;
  statement_ = StatementText::blank();
  statement_length_ = 0;
  record_ = ProgramRecord::blank();
  next_record_ = 1;
  block_depth_ = 0;
  jump_depth_ = 0;
  program_begun_ = false;
  line_count_ = &line_count;
  gathering_ = units_.distinct_files(program_unit, source_unit) && window_.begin(units_, program_unit, lines_);
  const Status s = compile_statements(source_unit, line_count);
  if (!gathering_) return s;
  gathering_ = false;
  std::int32_t failed_lines = 0;
  if (window_.flush(failed_lines) != kOk) {
    line_count = failed_lines;
    return kRecordWriteFailed;
  }
  return s;
}

// Reads and compiles statements until the source ends or one fails.
Status Compiler::compile_statements(std::int32_t source_unit, std::int32_t& line_count) {
  for (;;) {
    std::int32_t lines = 0;
    // statement_ holds only blanks after the last statement's length (all
    // blanks before the first).
    const std::size_t used = statement_length_;
    std::int32_t first_line = 0;
    bool ended = false;
    const Status read =
        read_statement(units_, source_unit, statement_, lines, statement_length_, used, first_line, ended);
    if (read == kOk && !ended) {
      statement_line_ = line_count;
      add_lines(statement_line_, first_line);
    }
    add_lines(line_count, lines);
    if (read == kOk && ended) return finish();
    if (read != kOk) return read;
    if (Status s = compile_statement(); s != kOk) return s;
  }
}

// The recogniser chain. A pass-on code hands the statement on; the first
// recogniser that accepts it decides. A recogniser whose keyword or mark
// does not start the statement would only pass it on, so it is not asked:
// each recogniser that accepts builds its record from blanks, so the
// record comes out the same.
Status Compiler::compile_statement() {
  const char first = statement_at(statement_, 1);
  const std::string_view text = statement_.view();
  auto may_be = [text](std::string_view keyword) { return text.starts_with(keyword); };
  if (first == kHashComment && recognise_hash_comment(statement_, record_) == Recognition::kBuilt) return kOk;
  if (first == kStarComment && recognise_star_comment(statement_, record_) == Recognition::kBuilt) return kOk;

  if (may_be(kDeclarationPrefix)) {
    if (Recognition r = recognise_declaration(statement_, record_); !passes_on(r)) {
      return r == Recognition::kBuilt ? write_next() : kFaultyDeclaration;
    }
  }

  if (may_be(kKeywordBegin) && recognise_begin(statement_, statement_length_, record_) == Recognition::kBuilt) {
    if (block_depth_ == kBlockStackCapacity) return kNestingTooDeep;
    if (Status s = write_next(); s != kOk) return s;
    blocks_[block_depth_++] = BlockTag::from(kTagBlockStart);
    program_begun_ = true;
    return kOk;
  }
  if (!program_begun_) return kStatementBeforeBegin;

  if (may_be(kKeywordEnd) && recognise_end(statement_, statement_length_, record_) == Recognition::kBuilt) {
    if (Status s = write_next(); s != kOk) return s;
    if (!top_is(kTagBlockStart)) return kEndOutsideBegin;
    --block_depth_;
    return kOk;
  }

  if (may_be(kKeywordRun) && recognise_run(statement_, record_) == Recognition::kBuilt) return write_next();

  if (may_be(kKeywordIf)) {
    if (Recognition r = recognise_if(statement_, record_); !passes_on(r)) {
      return r == Recognition::kBuilt ? open_conditional(kTagIf) : kFaultyIf;
    }
  }
  if (may_be(kKeywordEndif) && recognise_endif(statement_, statement_length_, record_) == Recognition::kBuilt) return close_if();

  if (may_be(kKeywordWhile)) {
    if (Recognition r = recognise_while(statement_, record_); !passes_on(r)) {
      return r == Recognition::kBuilt ? open_conditional(kTagWhile) : kFaultyWhile;
    }
  }
  if (may_be(kKeywordEnddo) && recognise_enddo(statement_, statement_length_, record_) == Recognition::kBuilt) return close_while();

  switch (translate_assignment(statement_, statement_length_, record_)) {
    case Recognition::kBuilt: return write_next();
    case Recognition::kFaulty: return kFaultyAssignment;
    case Recognition::kNotOfKind:
    case Recognition::kFollowedByText: break;
  }
  return kUnknownStatement;
}

// Every block closed and END last: the end record after the last record.
Status Compiler::finish() {
  if (block_depth_ != 0 || jump_depth_ != 0) return kBlockStillOpen;
  if (!record_.has_tag(kTagBlockEnd)) return kNoFinalEnd;
  record_.clear();  // written as the end record "PE:"
  return write_at(next_record_, statement_line_);
}

Status Compiler::write_next() {
  if (Status s = write_at(next_record_, statement_line_); s != kOk) return s;
  ++next_record_;
  return kOk;
}

// A program too long for 32-bit record numbers cannot be written. A
// gathered record reaches the file at the latest when the compilation ends.
// The line table holds only the records that reached the file.
Status Compiler::write_at(std::int32_t record_number, std::int32_t line) {
  if (record_number > kLastRecordNumber) return kRecordWriteFailed;
  if (!gathering_) {
    const Status s = write_record(units_, program_unit_, record_, record_number);
    if (s == kOk && lines_ != nullptr) lines_->note(record_number, line);
    return s;
  }
  std::int32_t failed_lines = 0;
  if (window_.put(record_, record_number, *line_count_, line, failed_lines) != kOk) {
    *line_count_ = failed_lines;
    return kRecordWriteFailed;
  }
  return kOk;
}

// Condition record at n, n + 1 reserved for its jump, the body from n + 2.
Status Compiler::open_conditional(std::string_view tag) {
  if (block_depth_ == kBlockStackCapacity || jump_depth_ == kJumpStackCapacity) {
    return kNestingTooDeep;
  }
  const std::int32_t condition_record = next_record_;
  if (Status s = write_at(condition_record, statement_line_); s != kOk) return s;
  jump_lines_[jump_depth_] = statement_line_;
  jumps_[jump_depth_++] = condition_record;
  blocks_[block_depth_++] = BlockTag::from(tag);
  next_record_ = condition_record + 2;
  return kOk;
}

// The reserved record after the IF's condition jumps past the body.
Status Compiler::close_if() {
  if (!top_is(kTagIf)) return kEndifOutsideIf;
  --block_depth_;
  const std::int32_t condition_record = jumps_[--jump_depth_];
  set_jump(next_record_);
  return write_at(condition_record + 1, jump_lines_[jump_depth_]);
}

// The reserved record jumps past the backward jump, which follows the body
// and leads back to the condition.
Status Compiler::close_while() {
  if (!top_is(kTagWhile)) return kEnddoOutsideWhile;
  --block_depth_;
  const std::int32_t condition_record = jumps_[--jump_depth_];
  set_jump(next_record_ + 1);
  if (Status s = write_at(condition_record + 1, jump_lines_[jump_depth_]); s != kOk) return s;
  set_jump(condition_record);
  return write_next();
}

// The jump record built in place in the record buffer.
void Compiler::set_jump(std::int32_t target) {
  record_.clear();
  record_.set_tag(kTagJump);
  record_.set_jump_target(target);
}

// An empty stack has no top and matches no tag.
bool Compiler::top_is(std::string_view tag) const {
  return block_depth_ > 0 && blocks_[block_depth_ - 1].view() == tag;
}

Status compile_program(channels::UnitTable& units, std::int32_t source_unit,
                       std::int32_t program_unit, std::int32_t& line_count, LineTable* lines,
                       diagnostics::DiagnosticList* diagnostics) {
  Compiler compiler(units);
  return compiler.compile(source_unit, program_unit, line_count, lines, diagnostics);
}

}  // namespace qv::compiler
