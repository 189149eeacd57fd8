#include "compiler/expression_translator.h"

#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#include "compiler/block_fill.h"
#include "compiler/numeric_literal.h"
#include "common/operators.h"
#include "names/name_reference.h"

namespace qv::compiler {

namespace {

constexpr std::int32_t kLast = static_cast<std::int32_t>(kStatementLength);
constexpr std::int32_t kTextLast = static_cast<std::int32_t>(kPostfixLength);

char at(const StatementText& text, std::int32_t p) { return text[static_cast<std::size_t>(p - 1)]; }

// A three-character token or state as a constant, blank-padded. The
// translator copies these whole instead of assembling them character by
// character, which would make every later comparison wait for the pieces.
constexpr FixedText<3> three(std::string_view text) {
  FixedText<3> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t.chars[i] = i < text.size() ? text[i] : kBlank;
  return t;
}

constexpr OperatorToken kOpen = three(kTokenOpen);
constexpr OperatorToken kClose = three(kTokenClose);
constexpr OperatorToken kEnd = three(kTokenEnd);
// The operators' tokens, in the order of their tables; a mark fills a token.
static_assert(operators::kMarkLength == OperatorToken::size());
constexpr auto kBinaryTokens = [] {
  std::array<OperatorToken, std::size(operators::kBinaryOperators)> tokens{};
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i] = three({&operators::kBinaryOperators[i].character, 1});
  return tokens;
}();
constexpr auto kUnaryTokens = [] {
  std::array<OperatorToken, std::size(operators::kUnaryOperators)> tokens{};
  for (std::size_t i = 0; i < tokens.size(); ++i) tokens[i] = three(operators::kUnaryOperators[i].mark);
  return tokens;
}();

constexpr TranslatorState kOpenState = three(kStateOpen);
constexpr TranslatorState kBinaryState = three(kStateBinary);
constexpr TranslatorState kPrefixState = three(kStatePrefix);
constexpr TranslatorState kReferenceState = three(kStateReference);
constexpr TranslatorState kSignedNumberState = three(kStateSignedNumber);
constexpr TranslatorState kNumberState = three(kStateNumber);
constexpr TranslatorState kComplexState = three(kStateComplex);
constexpr TranslatorState kCloseState = three(kStateClose);

// Whether two tokens or states are the same three characters, compared
// one by one (a library compare of three bytes costs more than the test).
inline bool same(const FixedText<3>& a, const FixedText<3>& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The token of a binary operator: its character and two blanks.
const OperatorToken& binary_token(operators::BinaryOperator op) {
  return kBinaryTokens[static_cast<std::size_t>(op)];
}

// The token of a prefix operator: its mark.
const OperatorToken& unary_token(operators::UnaryOperator op) {
  return kUnaryTokens[static_cast<std::size_t>(op)];
}

// The index of the prefix operator whose token (its whole mark) this is,
// or kUnaryTokens.size() when it is none. Written out over the indexes so
// that it compiles to the comparisons with the marks' letters.
template <std::size_t... I>
std::size_t unary_index(const OperatorToken& token, std::index_sequence<I...>) {
  std::size_t index = sizeof...(I);
  (void)((same(token, kUnaryTokens[I]) && (index = I, true)) || ...);
  return index;
}
std::size_t unary_index(const OperatorToken& token) {
  return unary_index(token, std::make_index_sequence<kUnaryTokens.size()>{});
}

// Writes an item of the lead byte and n - 1 further bytes, and one blank,
// at the output position, advancing it; kTextFull without writing when they
// would pass position 800. Every item goes into a text through here,
// append_item's too.
Translation put_item(std::uint8_t lead, const void* rest, std::size_t n, PostfixText& text,
                std::int32_t& output_position) {
  if (output_position < 1 || output_position + static_cast<std::int32_t>(n) > kTextLast) return Translation::kTextFull;
  std::uint8_t* out = text.data() + (output_position - 1);
  out[0] = lead;
  if (n > 1) std::memcpy(out + 1, rest, n - 1);
  out[n] = kItemSeparator;
  output_position += static_cast<std::int32_t>(n) + 1;
  return Translation::kTranslated;
}

}  // namespace

// By the whole token for the prefix operators, by the first character for
// the others.
int operator_precedence(const OperatorToken& token) {
  if (const std::size_t i = unary_index(token); i < kUnaryTokens.size())
    return operators::kUnaryOperators[i].precedence;
  return operators::binary_precedence(token[0]);
}

// The item's characters and a blank, only when both fit within 800.
Translation append_item(const ItemBuffer& item, std::int32_t first, std::int32_t last, PostfixText& text,
                   std::int32_t& output_position) {
  if (first < 1 || last < first || last > static_cast<std::int32_t>(kItemBufferLength))
    return Translation::kTextFull;
  const auto n = static_cast<std::size_t>(last - first + 1);
  return put_item(item[static_cast<std::size_t>(first - 1)], item.data() + first, n, text, output_position);
}

// An apostrophe at position, and the next one after it.
bool scan_quoted_string(const StatementText& text, std::int32_t position, std::int32_t& closing,
                          FixedText<2>& cls) {
  cls = FixedText<2>::blank();
  if (position < 1 || position > kLast || at(text, position) != kApostrophe) return false;
  cls = FixedText<2>::from(kClassCharacter);
  for (std::int32_t p = position + 1; p <= kLast; ++p) {
    if (at(text, p) == kApostrophe) {
      closing = p;
      return true;
    }
  }
  return false;
}

// A name that stays within 12 characters, then optionally "(" digits ")".
bool parse_name_reference(const StatementText& text, std::int32_t start, std::int32_t& last) {
  const std::string_view view = text.view();
  std::int32_t end = 0;
  if (start < 1 || start > kLast) return false;
  if (names::scan_name(view, start, end) != names::NameScan::kName) return false;
  // A 13th name character fails here too, also when it is the statement's
  // last position.
  if (end - start + 1 > names::kNameLength) return false;
  if (end + 1 <= kLast && at(text, end + 1) == '(') {
    std::int32_t digits_end = 0;
    if (end + 2 > kLast || !names::scan_digits(view, end + 2, digits_end)) return false;
    if (digits_end + 1 > kLast || at(text, digits_end + 1) != ')') return false;
    end = digits_end + 1;
  }
  last = end;
  return true;
}

// Appends the top operator (one character or a three-letter mark, and a
// blank) and pops it; refuses with kTextFull, unchanged, when it would pass 800.
Translation ExpressionTranslator::emit_top(PostfixText& text, std::int32_t& output_position) {
  const OperatorToken& top = stack_[depth_ - 1];
  const Translation s = put_item(static_cast<std::uint8_t>(top[0]), top.chars.data() + 1,
                            unary_index(top) < kUnaryTokens.size() ? operators::kMarkLength : 1, text, output_position);
  if (s != Translation::kTranslated) return s;
  --depth_;
  return Translation::kTranslated;
}

Translation ExpressionTranslator::push_operator(std::string_view token_text, PostfixText& text,
                                           std::int32_t& output_position) {
  return push_token(OperatorToken::from(token_text), text, output_position);
}

// Shunting-yard step for one token; see push_operator for the outcomes.
Translation ExpressionTranslator::push_token(const OperatorToken& token, PostfixText& text,
                                        std::int32_t& output_position) {
  const std::string_view t = token.view();
  auto top_is_open = [&] { return stack_[depth_ - 1].view() == kTokenOpen; };
  auto push = [&]() -> Translation {
    if (depth_ == kOperatorStackCapacity) return Translation::kTextFull;
    stack_[depth_++] = token;
    return Translation::kTranslated;
  };
  for (;;) {
    if (t == kTokenEnd) {
      if (depth_ == 0) return Translation::kTranslated;
      if (top_is_open()) return Translation::kFault;  // a "(" never closed
      if (Translation s = emit_top(text, output_position); s != Translation::kTranslated) return s;
      if (depth_ == 0) return Translation::kTranslated;
      continue;
    }
    if (t == kTokenOpen) return push();
    if (t == kTokenClose) {
      if (depth_ == 0) return Translation::kFault;
      if (top_is_open()) {
        --depth_;
        return Translation::kTranslated;
      }
      if (Translation s = emit_top(text, output_position); s != Translation::kTranslated) return s;
      if (depth_ == 0) return Translation::kFault;  // no matching "("
      continue;
    }
    if (depth_ == 0 || top_is_open() || operator_precedence(token) > operator_precedence(stack_[depth_ - 1]))
      return push();
    if (Translation s = emit_top(text, output_position); s != Translation::kTranslated) return s;
  }
}

// Tries the operand alternatives of the current state at p, in the order
// complex literal, number (signed or not, when allowed), name reference.
// On a match appends the item, moves p to the operand's last character and
// sets the state; matched tells whether any alternative applied.
Translation ExpressionTranslator::append_operand(const StatementText& statement, std::int32_t& p,
                                            PostfixText& text, std::int32_t& output_position,
                                            bool& matched, bool signs_allowed,
                                            bool numbers_allowed) {
  matched = false;
  std::int32_t last = 0;
  LiteralClass cls;
  const TranslatorState* next = nullptr;
  if (scan_complex_literal(statement, p, last, cls) == LiteralScan::kFound) {
    next = &kComplexState;
  } else if (numbers_allowed && (signs_allowed ? scan_signed_number(statement, p, last, cls)
                                               : scan_unsigned_number(statement, p, last, cls)) == LiteralScan::kFound) {
    next = signs_allowed ? &kSignedNumberState : &kNumberState;
  } else if (parse_name_reference(statement, p, last)) {
    next = &kReferenceState;
  } else {
    return Translation::kTranslated;
  }
  matched = true;
  // An operand is read whole even when it ends past the range (the ")" of
  // IF(X=A(1)THEN closes the element reference); the pass then ends after
  // it. The scanners never look past the statement's 400 characters.
  // The item goes straight into the text, laid out as build_reference_item
  // and build_constant_item lay it out.
  if (next == &kReferenceState) {
    const std::string_view reference = statement.view().substr(static_cast<std::size_t>(p - 1),
                                                               static_cast<std::size_t>(last - p + 1));
    if (reference.empty() || reference.size() > kReferenceItemMax) return Translation::kTextFull;  // longer than an item holds
    if (Translation s = put_item(reference_marker(reference), reference.data(), 1 + reference.size(), text,
                            output_position);
        s != Translation::kTranslated)
      return s;
  } else {
    values::TypedValue constant;
    switch (convert_literal(statement, p, last, cls.view(), constant)) {
      case LiteralConversion::kConverted: break;
      case LiteralConversion::kTooLong: return Translation::kLiteralTooLong;
      case LiteralConversion::kNotConvertible: return Translation::kLiteralNotConvertible;
    }
    const std::size_t n = constant_item_length(constant.type);
    if (n == 0) return Translation::kTextFull;
    if (Translation s = put_item(constant.type, constant.bytes.data(), n, text, output_position); s != Translation::kTranslated) return s;
  }
  state_ = *next;
  operand_ = true;
  p = last;
  return Translation::kTranslated;
}

// One pass over start..end, then the stack emptied by "END".
Translation ExpressionTranslator::translate_expression(const StatementText& statement, PostfixText& text,
                                                  std::int32_t start, std::int32_t end,
                                                  std::int32_t& length) {
  fill_blanks(text.data(), text.size());
  return translate_unpadded(statement, text, start, end, length);
}

// As translate_expression, writing only the text's own bytes.
Translation ExpressionTranslator::translate_unpadded(const StatementText& statement, PostfixText& text,
                                            std::int32_t start, std::int32_t end, std::int32_t& length) {
  std::int32_t output_position = 1;
  depth_ = 0;
  operand_ = false;
  state_ = kOpenState;
  if (start < 1 || end > kLast || end < start) return Translation::kFault;

  for (std::int32_t p = start; p <= end; ++p) {
    const char c = at(statement, p);
    bool matched = false;
    if (same(state_, kOpenState) || same(state_, kBinaryState) || same(state_, kPrefixState)) {
      const bool signs = same(state_, kOpenState);
      const bool numbers = !same(state_, kPrefixState);
      if (Translation s = append_operand(statement, p, text, output_position, matched, signs, numbers);
          s != Translation::kTranslated)
        return s;
      if (matched) continue;
      if (const std::optional<operators::UnaryOperator> prefix = operators::unary_operator(c); signs && prefix) {
        if (Translation s = push_token(unary_token(*prefix), text, output_position); s != Translation::kTranslated) return s;
        state_ = kPrefixState;
        operand_ = false;
      } else if (c == '(') {
        if (Translation s = push_token(kOpen, text, output_position); s != Translation::kTranslated) return s;
        state_ = kOpenState;
        operand_ = false;
      } else {
        return Translation::kFault;
      }
    } else {  // an operator is expected
      if (const std::optional<operators::BinaryOperator> op = operators::binary_operator(c)) {
        if (Translation s = push_token(binary_token(*op), text, output_position); s != Translation::kTranslated) return s;
        state_ = kBinaryState;
        operand_ = false;
      } else if (c == ')') {
        if (Translation s = push_token(kClose, text, output_position); s != Translation::kTranslated) return s;
        state_ = kCloseState;
        operand_ = true;
      } else if (p < end) {
        return Translation::kFault;
      }
      // One stray character at the very end is dropped.
    }
  }
  if (!operand_) return Translation::kFault;  // ended after an operator or "("
  if (Translation s = push_token(kEnd, text, output_position); s != Translation::kTranslated) return s;
  length = output_position - 2;
  return Translation::kTranslated;
}

Translation translate_expression(const StatementText& statement, PostfixText& text, std::int32_t start,
                            std::int32_t end, std::int32_t& length) {
  ExpressionTranslator translator;
  return translator.translate_expression(statement, text, start, end, length);
}

Translation translate_expression_unpadded(const StatementText& statement, PostfixText& text,
                                     std::int32_t start, std::int32_t end, std::int32_t& length) {
  ExpressionTranslator translator;
  return translator.translate_unpadded(statement, text, start, end, length);
}

// target=value or target:=value into "ZU:" or "ZG:".
Recognition translate_assignment(const StatementText& statement, ProgramRecord& record) {
  return translate_assignment(statement, statement_length(statement), record);
}

Recognition translate_assignment(const StatementText& statement, std::size_t known_length,
                            ProgramRecord& record) {
  record.clear();
  // Only the value part's first length bytes are ever read.
  PostfixText text;

  const std::size_t equals_offset = statement.view().find('=');
  if (equals_offset == std::string_view::npos) return Recognition::kNotOfKind;
  const std::int32_t equals = static_cast<std::int32_t>(equals_offset) + 1;

  std::string_view tag = kTagAssign;
  std::int32_t target_end = equals - 1;
  if (equals > 1 && at(statement, equals - 1) == ':') {
    tag = kTagAssignGlobal;
    target_end = equals - 2;
  }

  std::int32_t target_last = 0;
  if (!parse_name_reference(statement, 1, target_last) || target_last != target_end)
    return Recognition::kFaulty;
  const std::string_view target = statement.view().substr(0, static_cast<std::size_t>(target_end));
  const std::uint8_t marker = target.find('(') != std::string_view::npos ? kElementMarker : kVariableMarker;

  const std::int32_t start = equals + 1;
  const std::int32_t end = static_cast<std::int32_t>(known_length);
  if (end < start) return Recognition::kFaulty;  // nothing after "="

  std::int32_t length = 0;
  std::int32_t closing = 0;
  FixedText<2> cls = FixedText<2>::blank();
  if (start == end && at(statement, start) == static_cast<char>(kPercentText)) {
    text[0] = kPercentText;
    length = 1;
  } else if (scan_quoted_string(statement, start, closing, cls)) {
    if (closing != end) return Recognition::kFaulty;  // more after the literal
    text[0] = kCharacterMarker;
    const std::int32_t chars = closing - start - 1;
    std::memcpy(text.data() + 1, statement.chars.data() + start, static_cast<std::size_t>(chars));
    length = chars + 1;
  } else if (translate_expression_unpadded(statement, text, start, end, length) != Translation::kTranslated) {
    return Recognition::kFaulty;
  }

  // Tag, value part, ";", marker and target must all lie within the record.
  const std::size_t value_last = kValueFirst + static_cast<std::size_t>(length) - 1;
  if (value_last + 2 + target.size() > kRecordLength) return Recognition::kFaulty;
  record.set_tag(tag);
  std::memcpy(&record.at(kValueFirst), text.data(), static_cast<std::size_t>(length));
  record.at(value_last + 1) = kPartEnd;
  record.at(value_last + 2) = marker;
  record.put(value_last + 3, target);
  return Recognition::kBuilt;
}

}  // namespace qv::compiler
