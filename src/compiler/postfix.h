// Postfix text: the compiled form of an arithmetic expression inside an
// intermediate record. A text is a sequence of items in postfix order, each
// but the last followed by one blank; the first byte of an item decides its
// kind and length. Constant items carry raw value bytes (which may be blanks,
// ";" or marker bytes), so a reader steps over them by their length and
// never looks for separators inside them.
//
// Two other forms stand where a postfix text may: the character constant
// text (byte 8 and the literal's characters, nothing else) and the percent
// text "%". Neither begins with a postfix item's first byte.
//
// The writing side (item assembly) is used by the expression translator;
// the reading side (PostfixReader) by the expression evaluator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/operators.h"
#include "values/typed_value.h"

namespace qv::compiler {

// The translator's output buffer: a postfix text never passes 800 bytes,
// the length of the record it is stored in.
inline constexpr std::size_t kPostfixLength = limits::kProgramRecordLength;
using PostfixText = FixedBytes<kPostfixLength>;

// First bytes of reference items and of the character constant text.
inline constexpr std::uint8_t kVariableMarker = 1;   // plain name
inline constexpr std::uint8_t kElementMarker = 2;    // name(index)
inline constexpr std::uint8_t kCharacterMarker = values::kCharacter;  // 8

// The percent text: a right-hand side of exactly "%".
inline constexpr std::uint8_t kPercentText = '%';

inline constexpr std::uint8_t kItemSeparator = ' ';

// Operator items: a binary operator's character, or a prefix operator's
// three-letter mark (common/operators.h).

// A variable or element item is at most 30 bytes: the marker and at most 29
// characters of reference text. One item is assembled in an ItemBuffer.
inline constexpr std::size_t kItemBufferLength = limits::kReferenceItemLength;
inline constexpr std::size_t kReferenceItemMax = kItemBufferLength - 1;
using ItemBuffer = FixedBytes<kItemBufferLength>;

// Constant items: the type code and 4 value bytes (codes 3, 4, 5) or 8
// (codes 6, 7).
inline constexpr std::size_t kShortValueBytes = 4;
inline constexpr std::size_t kLongValueBytes = 8;

// Length of a constant item of the type code: 5, 9, or 0 when the code
// begins no constant item.
std::size_t constant_item_length(std::uint8_t type_code);

// Assembles the constant item of value (type code 3 to 7) at the start of
// item. Returns its length, 0 when the type code is not a constant's.
std::size_t build_constant_item(const values::TypedValue& value, ItemBuffer& item);

// The marker that leads a reference's item: 2 (element) when the reference
// holds "(", 1 (variable) otherwise.
inline std::uint8_t reference_marker(std::string_view reference) {
  return reference.find('(') != std::string_view::npos ? kElementMarker : kVariableMarker;
}

// Assembles the variable item (marker 1) or, when reference holds "(", the
// element item (marker 2) at the start of item. Returns its length, 0 when
// the reference is empty or longer than 29 characters.
std::size_t build_reference_item(std::string_view reference, ItemBuffer& item);

// True for a text that is one variable or element
// item: it begins with byte 1 or 2 and holds no blank.
bool is_single_reference(std::span<const std::uint8_t> text);

enum class ItemKind {
  kVariable,        // marker 1 and a name
  kElement,         // marker 2 and name(index)
  kConstant,        // type code and value bytes
  kBinaryOperator,  // a binary operator's character
  kNegate,          // the mark of operators::UnaryOperator::kNegate
  kUnaryPlus,       // the mark of operators::UnaryOperator::kPlus
  kNotAnItem,       // a byte that begins no item, or an item cut off by the end
};

// One item as split from a text. Positions are 1-based within the span the
// reader was given.
struct PostfixItem {
  ItemKind kind = ItemKind::kNotAnItem;
  std::size_t first = 0;  // the item's first byte
  std::size_t last = 0;   // its last byte
  // kVariable, kElement: the reference text (without the marker).
  std::string_view reference;
  // kConstant: the typed value; the bytes a short constant does not use
  // are blanks.
  values::TypedValue constant{};
  // kBinaryOperator: the operator character.
  char op = kBlank;
};

// Splits positions first..last of text into items, left to right. Never
// reads outside first..last (nor outside the span).
class PostfixReader {
 public:
  PostfixReader(std::span<const std::uint8_t> text, std::size_t first, std::size_t last);

  // True when the next item would start beyond last.
  bool done() const { return next_ > last_; }

  // The item at the current position; steps to the next item. After a
  // kNotAnItem the reader is done.
  PostfixItem next();

 private:
  std::span<const std::uint8_t> text_;
  std::size_t next_;
  std::size_t last_;
};

}  // namespace qv::compiler
