// A failed compilation told at the statement that caused it.

#include "diagnostics/compile_errors.h"

#include <optional>

#include "common/limits.h"
#include "common/status.h"
#include "compiler/program_record.h"
#include "common/status_messages.h"
#include "diagnostics/statement_analysis.h"

namespace qv::diagnostics {

namespace {

// The statuses of qvs1p1 that this file explains, by their registry names.
using namespace statuses;

// Whether bytes look like an intermediate file: whole records, the first
// beginning with a record tag.
bool is_compiled_program(std::string_view bytes) {
  namespace c = qv::compiler;
  // An intermediate file is recognised by its opening record, so the table lists each tag accepted
  // there, not only the one a program would usually begin with.
  static constexpr std::string_view kTags[] = {
      c::kTagDeclareInteger, c::kTagDeclareReal, c::kTagDeclareRealE, c::kTagDeclareDouble, c::kTagDeclareComplex,
      c::kTagDeclareCharacter, c::kTagBlockStart, c::kTagBlockEnd, c::kTagCommand, c::kTagIf, c::kTagWhile,
      c::kTagJump, c::kTagAssign, c::kTagAssignGlobal, c::kTagProgramEnd};
  // Only the total length and the first tag are examined. Later records are not looked at, so a
  // match is a likeness, no validation.
  if (bytes.empty() || bytes.size() % static_cast<std::size_t>(limits::kProgramRecordLength) != 0) return false;
  for (std::string_view tag : kTags)
    if (bytes.starts_with(tag)) return true;
  return false;
}

// The compiler's words for its status.
std::string compile_message(Status status) {
  std::string_view message;
  // A failed lookup still yields words, so an error never consists of its status number alone.
  if (find_status_message("qvs1p1", status, message) != kOk) return "compilation failed";
  return std::string(message);
}

// An opener not yet closed. The pointer leads into the source's own statement list, so it holds
// only while that list stays unchanged.
struct OpenBlock {
  const Statement* statement;
  StatementKind kind;
};

// Works on borrowed data: the source and the list are held by reference and must outlive the
// object. explain chooses place and reason by status; error, note and plain put them into the
// list.
class Explainer {
 public:
  Explainer(const ProgramSource& source, Status status, DiagnosticList& found)
      : source_(source), status_(status), found_(found) {}

  // The order of the tests matters: NUL bytes rule out reading the source as text, then come the
  // statuses told from the source as a whole, and only the rest need the statement that ends at
  // line_count. Each path adds exactly one error; the mismatched closer adds a note after it.
  void explain(int line_count) {
    const std::string message = compile_message(status_);
    // A file with NUL bytes is no program text; its "lines" are not shown.
    if (source_.bytes().find('\0') != std::string::npos) {
      error({0, 0}, message + (is_compiled_program(source_.bytes())
                                   ? ": the file is a compiled program (the records of an intermediate file), "
                                     "not source text"
                                   : ": the file holds NUL bytes, so it is no source text"));
      return;
    }
    if (status_ == kTooManyLines || status_ == kUnfinishedStatement) {
      if (source_.end() == ReadEnd::kComplete) return plain(line_count, message);
      SourcePlace at = source_.end_place();
      // The excess line is marked at its first character that is not blank, not at the place where
      // reading ended.
      if (status_ == kTooManyLines) at.column = first_column(at.line);
      error(at, status_ == kTooManyLines ? message + ": this one goes on past its fifth line"
                                         : message + ": this line ends in '&'");
      return;
    }
    if (status_ == kBlockStillOpen) {
      open_blocks(source_.statements().size());
      if (blocks_.empty()) return plain(line_count, message);
      // The innermost block is blamed: after BEGIN, IF, WHILE, ENDDO the stack holds BEGIN and IF,
      // and the IF is told.
      unclosed(blocks_.back(), "the source ends");
      return;
    }
    if (status_ == kNoFinalEnd) {
      if (source_.statements().empty()) return plain(0, message + ": the source holds no statement");
      const Statement& last = source_.statements().back();
      // One END anywhere separates text left after a block from a source without any block.
      bool any_end = false;
      for (const Statement& s : source_.statements()) any_end = any_end || kind_of(s) == StatementKind::kEnd;
      error(last.place(1), message + (any_end ? ": only blank lines may follow the last END"
                                              : ": the source holds no BEGIN ... END block"));
      return;
    }
    std::optional<std::size_t> index = statement_ending_at(line_count);
    if (!index) return plain(line_count, message);
    const Statement& s = source_.statements()[*index];
    const StatementKind kind = kind_of(s);
    Fault fault;
    switch (status_) {
      case kFaultyIf:
      case kFaultyWhile: fault = scan_conditional(s, kind).fault; break;
      case kFaultyAssignment:
      case kUnknownStatement: fault = scan_assignment(s).fault; break;
      case kFaultyDeclaration: fault = scan_declaration(s); break;
      case kEndOutsideBegin:
      case kEndifOutsideIf:
      case kEnddoOutsideWhile:
        open_blocks(*index);
        if (!blocks_.empty() && blocks_.back().kind != StatementKind::kBegin) {
          unclosed(blocks_.back(), keyword_of(kind) + " on line " + std::to_string(s.first_line) + " comes");
          note(s.place(1), keyword_of(kind) + " is here");
          return;
        }
        break;
      default: break;
    }
    // The scan's finding counts only if it agrees with the compiler's status; otherwise the
    // compiler's word stands, told at the statement's first character without a reason.
    if (fault.status != status_) fault = {status_, 1, ""};
    // From here on later findings win: a leading tab replaces the scan's reason, a keyword hint
    // only fills an empty one, and a byte-order mark replaces either, but for the first statement
    // alone.
    if (s.at(1) == '\t' && (status_ == kFaultyAssignment || status_ == kUnknownStatement || status_ == kStatementBeforeBegin))
      fault = {status_, 1, "it begins with a tab, which the compiler takes for a character, not for a blank"};
    if (status_ == kStatementBeforeBegin && fault.reason.empty() && !keyword_hint(s).empty())
      fault.reason = "it is no comment or declaration" + keyword_hint(s);
    if (status_ == kStatementBeforeBegin && *index == 0 && source_.bytes().starts_with(kByteOrderMark))
      fault.reason = "the file's byte-order mark is read as the beginning of the first statement";
    // fault.position counts in the statement's text; place turns it into a line and column of the
    // source, which may lie on a continuation line.
    error(s.place(fault.position), fault.reason.empty() ? message : message + ": " + fault.reason);
    return;
  }

 private:
  void error(SourcePlace at, const std::string& text) {
    found_.add(at, Severity::kError, {}, text + " (status " + std::to_string(status_) + ")");
  }
  void note(SourcePlace at, const std::string& text) { found_.add(at, Severity::kNote, {}, text); }

  void plain(int line, const std::string& message) { error({line, 0}, message); }

  int first_column(int line) const {
    const std::string_view text = source_.line(line);
    const std::size_t c = text.find_first_not_of(kBlank);
    // A line of blanks only, or an empty one, gives column 1, so the result is always a valid
    // 1-based column.
    return c == std::string::npos ? 1 : static_cast<int>(c) + 1;
  }

  // The statement whose last line is the compiler's line count.
  std::optional<std::size_t> statement_ending_at(int line_count) const {
    const std::vector<Statement>& all = source_.statements();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].last_line == line_count) return i;
    return std::nullopt;
  }

  // The blocks still open before statement `count`.
  void open_blocks(std::size_t count) {
    // Replays the openers and closers from the start, so blocks_ depends on this call alone. The
    // statement at index count is left out: a failing closer must not pop the block it is compared
    // with.
    blocks_.clear();
    const std::vector<Statement>& all = source_.statements();
    for (std::size_t i = 0; i < count && i < all.size(); ++i) {
      const StatementKind kind = kind_of(all[i]);
      switch (kind) {
        case StatementKind::kBegin:
        case StatementKind::kIf:
        case StatementKind::kWhile: blocks_.push_back({&all[i], kind}); break;
        case StatementKind::kEnd:
        case StatementKind::kEndif:
        case StatementKind::kEnddo:
          // A closer pops the innermost block whatever its kind, and one with nothing open is
          // passed over.
          if (!blocks_.empty()) blocks_.pop_back();
          break;
        default: break;
      }
    }
  }

  // An error at the block's opening statement: it is still open when
  // `what` comes.
  void unclosed(const OpenBlock& block, const std::string& what) {
    const std::string opener = keyword_of(block.kind);
    const std::string closer = block.kind == StatementKind::kIf      ? "ENDIF"
                               : block.kind == StatementKind::kWhile ? "ENDDO"
                                                                     : "END";
    error(block.statement->place(1), "this " + opener + " has no " + closer + ": " + what + " while it is open");
  }

  const ProgramSource& source_;
  Status status_;
  DiagnosticList& found_;
  // Innermost block last; filled by open_blocks and meaningful only after it has run.
  std::vector<OpenBlock> blocks_;
};

}  // namespace

void explain_compile_error(const ProgramSource& source, Status status, std::int32_t line_count,
                           DiagnosticList& list) {
  Explainer(source, status, list).explain(line_count);
}

}  // namespace qv::diagnostics
