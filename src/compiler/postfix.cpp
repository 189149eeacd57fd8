#include "compiler/postfix.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace qv::compiler {

namespace {

constexpr std::uint8_t kBlankByte = static_cast<std::uint8_t>(kBlank);

}  // namespace

// 5 for the short numeric codes, 9 for double and complex.
std::size_t constant_item_length(std::uint8_t type_code) {
  switch (type_code) {
    case values::kInteger:
    case values::kReal:
    case values::kRealE:
      return 1 + kShortValueBytes;
    case values::kDouble:
    case values::kComplex:
      return 1 + kLongValueBytes;
    default:
      return 0;
  }
}

// Type code, then the value bytes the type uses.
std::size_t build_constant_item(const values::TypedValue& value, ItemBuffer& item) {
  const std::size_t n = constant_item_length(value.type);
  if (n == 0) return 0;
  item[0] = value.type;
  std::memcpy(item.data() + 1, value.bytes.data(), n - 1);
  return n;
}

// The marker, then the reference text as written.
std::size_t build_reference_item(std::string_view reference, ItemBuffer& item) {
  if (reference.empty() || reference.size() > kReferenceItemMax) return 0;
  item[0] = reference_marker(reference);
  std::memcpy(item.data() + 1, reference.data(), reference.size());
  return 1 + reference.size();
}

// A reference marker first and no separator anywhere.
bool is_single_reference(std::span<const std::uint8_t> text) {
  if (text.empty() || (text[0] != kVariableMarker && text[0] != kElementMarker)) return false;
  return std::find(text.begin(), text.end(), kBlankByte) == text.end();
}

PostfixReader::PostfixReader(std::span<const std::uint8_t> text, std::size_t first, std::size_t last)
    : text_(text), next_(first < 1 ? 1 : first), last_(std::min(last, text.size())) {}

// Looks at the first byte, in the order: reference markers, constant codes,
// binary operators, the prefix operators' marks.
PostfixItem PostfixReader::next() {
  PostfixItem item;
  const std::size_t p = next_;
  item.first = p;
  if (p > last_) {
    next_ = last_ + 1;
    return item;
  }
  const std::size_t i = p - 1;  // offset of the item's first byte
  const std::uint8_t b = text_[i];
  const std::size_t remaining = last_ - p + 1;

  if (b == kVariableMarker || b == kElementMarker) {
    // The reference runs to the byte before the next blank, or to last.
    std::size_t end = p;  // position of the reference's last byte
    while (end + 1 <= last_ && text_[end] != kBlankByte) ++end;
    item.kind = b == kVariableMarker ? ItemKind::kVariable : ItemKind::kElement;
    item.last = end;
    item.reference = std::string_view(reinterpret_cast<const char*>(text_.data()) + p, end - p);
    next_ = end + 2;
    return item;
  }

  if (const std::size_t n = constant_item_length(b); n != 0) {
    if (remaining < n) {
      next_ = last_ + 1;
      return item;
    }
    item.kind = ItemKind::kConstant;
    item.last = p + n - 1;
    item.constant.type = b;
    item.constant.bytes = values::ValueBytes::blank();
    std::memcpy(item.constant.bytes.data(), text_.data() + p, n - 1);
    next_ = p + n + 1;
    return item;
  }

  if (operators::is_binary_operator(static_cast<char>(b))) {
    item.kind = ItemKind::kBinaryOperator;
    item.last = p;
    item.op = static_cast<char>(b);
    next_ = p + 2;
    return item;
  }

  if (remaining >= operators::kMarkLength) {
    const std::string_view letters(reinterpret_cast<const char*>(text_.data()) + i, operators::kMarkLength);
    if (const std::optional<operators::UnaryOperator> op = operators::unary_operator_marked(letters)) {
      item.kind = *op == operators::UnaryOperator::kNegate ? ItemKind::kNegate : ItemKind::kUnaryPlus;
      item.last = p + operators::kMarkLength - 1;
      next_ = p + operators::kMarkLength + 1;
      return item;
    }
  }

  next_ = last_ + 1;
  return item;
}

}  // namespace qv::compiler
