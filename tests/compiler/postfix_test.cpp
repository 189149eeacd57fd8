/*
 * Checks the reader that splits a postfix expression into items, and the functions that assemble
 * such items or recognise a lone reference. An item is a marker byte with a name or a raw value
 * behind it, or an operator; blanks stand between items. A reader gets a byte range by its first
 * and last positions, counted from 1, and is stepped with done and next until the range is used up
 * or an item fails.
 */
#include "compiler/postfix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::compiler {
namespace {

// The span borrows the text, which must outlive any reader made on it.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<PostfixItem> split(std::string_view text) {
  std::vector<PostfixItem> items;
  PostfixReader reader(bytes_of(text), 1, text.size());
  while (!reader.done()) items.push_back(reader.next());
  return items;
}

// The text is given its length of 18 because the constant holds zero bytes, and the first marker
// stands in a literal of its own, since the A behind it would be read as a hex digit. The constant
// fills 7 to 11, marker included.
TEST(PostfixReader, SplitsTheWorkedExampleIntoItsFiveItems) {
  // A(2), 3.5, B, "*", "+"
  const std::string text("\x02" "A(2) \x04\x00\x00\x60\x40 \x01" "B * +", 18);
  const auto items = split(text);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].kind, ItemKind::kElement);
  EXPECT_EQ(items[0].reference, "A(2)");
  EXPECT_EQ(items[1].kind, ItemKind::kConstant);
  EXPECT_EQ(items[1].constant.type, values::kReal);
  EXPECT_EQ(items[1].constant.as_real(), 3.5f);
  EXPECT_EQ(items[1].first, 7u);
  EXPECT_EQ(items[1].last, 11u);
  EXPECT_EQ(items[2].kind, ItemKind::kVariable);
  EXPECT_EQ(items[2].reference, "B");
  EXPECT_EQ(items[3].kind, ItemKind::kBinaryOperator);
  EXPECT_EQ(items[3].op, '*');
  EXPECT_EQ(items[4].op, '+');
}

// The marker fixes how many bytes follow: four for 3 and 5, eight for 6 and 7. A search for the
// next blank would cut the first constant right after its marker.
TEST(PostfixReader, ConstantsAreSteppedOverWhateverTheirBytes) {
  // 32 (a blank byte), 59 (a ";"), 1 and 2 (marker bytes), a complex, a
  // double holding blanks; then the unary operators.
  const std::string text(
      "\x03\x20\x00\x00\x00 \x03\x3b\x00\x00\x00 \x05\x01\x02\x20\x20 "
      "\x07\x00\x00\x80\x3f\x00\x00\x00\x40 \x06\x20\x20\x20\x20\x20\x20\x20\x20 NEG ADD",
      5 + 1 + 5 + 1 + 5 + 1 + 9 + 1 + 9 + 1 + 3 + 1 + 3);
  const auto items = split(text);
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].constant.as_integer(), 32);
  EXPECT_EQ(items[1].constant.as_integer(), 59);
  EXPECT_EQ(items[2].constant.type, values::kRealE);
  // The bytes a short constant does not use are blanks.
  EXPECT_EQ(items[0].constant.bytes[4], ' ');
  EXPECT_EQ(items[0].constant.bytes[7], ' ');
  EXPECT_EQ(items[3].constant.as_real(), 1.0f);
  EXPECT_EQ(items[3].constant.imaginary(), 2.0f);
  EXPECT_EQ(items[4].constant.type, values::kDouble);
  EXPECT_EQ(items[5].kind, ItemKind::kNegate);
  EXPECT_EQ(items[6].kind, ItemKind::kUnaryPlus);
}

TEST(PostfixReader, ReferenceAtTheEndRunsToTheLastPosition) {
  const auto items = split("\x01" "TOTAL");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].reference, "TOTAL");
  EXPECT_EQ(items[0].last, 6u);
}

TEST(PostfixReader, StrayOrCutItemsEndTheReaderWithinItsRange) {
  struct Case {
    std::string text;
    std::size_t good_items;
  };
  // The cut constant starts at 4 and would need to reach 8, but the text ends at 6. In the fourth
  // row "?" stops the reader, so the "+" behind it is not returned.
  const Case cases[] = {
      {"%", 0},
      {std::string("\x01" "A \x03\x01\x00", 6), 1},  // constant cut off by the end
      {std::string("\x01" "A NE", 5), 1},             // "NEG" cut off
      {"\x01" "A ? +", 1},
      {"NEX", 0},
  };
  for (const Case& c : cases) {
    // The span is exactly the text, so any read past it shows under ASan.
    std::vector<std::uint8_t> exact(c.text.begin(), c.text.end());
    PostfixReader reader(std::span<const std::uint8_t>(exact), 1, exact.size());
    std::size_t good = 0;
    // Kept outside the loop so that the item which stopped it can be checked afterwards.
    PostfixItem item;
    while (!reader.done() && (item = reader.next()).kind != ItemKind::kNotAnItem) ++good;
    EXPECT_EQ(good, c.good_items) << c.text;
    EXPECT_EQ(item.kind, ItemKind::kNotAnItem) << c.text;
    EXPECT_TRUE(reader.done());
  }
}

TEST(PostfixReader, ReadsOnlyTheGivenRange) {
  // Items 2..3 of a record-like buffer: the reader starts at position 4.
  const std::string text("\x01" "A \x01" "B;\x01X", 8);
  // The ";" at 6 lies outside the range, so the name has to end with the range, not at a blank.
  PostfixReader reader(bytes_of(text), 4, 5);
  const PostfixItem item = reader.next();
  EXPECT_EQ(item.reference, "B");
  EXPECT_TRUE(reader.done());
}

TEST(PostfixItems, AreAssembledWithTheirMarkersAndLengths) {
  ItemBuffer item = ItemBuffer::blank();
  EXPECT_EQ(build_reference_item("B", item), 2u);
  EXPECT_EQ(item[0], kVariableMarker);
  EXPECT_EQ(build_reference_item("A(3)", item), 5u);
  EXPECT_EQ(item[0], kElementMarker);
  // Marker and name together may take 30 bytes; a longer or an empty name gives length 0.
  EXPECT_EQ(build_reference_item(std::string(29, 'N'), item), 30u);
  EXPECT_EQ(build_reference_item(std::string(30, 'N'), item), 0u);
  EXPECT_EQ(build_reference_item("", item), 0u);

  // -12 is 0xFFFFFFF4, stored least significant byte first behind the marker.
  EXPECT_EQ(build_constant_item(values::TypedValue::integer(-12), item), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.data()), 5), std::string("\x03\xf4\xff\xff\xff"));
  EXPECT_EQ(build_constant_item(values::TypedValue::complex(1, 2), item), 9u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.data()), 9),
            std::string("\x07\x00\x00\x80\x3f\x00\x00\x00\x40", 9));
  values::TypedValue character;
  character.type = values::kCharacter;
  EXPECT_EQ(build_constant_item(character, item), 0u);
}

TEST(PostfixItems, SingleReferenceHasAMarkerAndNoBlank) {
  EXPECT_TRUE(is_single_reference(bytes_of("\x01" "I")));
  EXPECT_TRUE(is_single_reference(bytes_of("\x02" "A(1)")));
  EXPECT_FALSE(is_single_reference(bytes_of("\x01" "I \x01" "J +")));
  // This one has no blank either, but its marker is that of a constant.
  EXPECT_FALSE(is_single_reference(bytes_of(std::string_view("\x03\x01\x00\x00\x00", 5))));
  EXPECT_FALSE(is_single_reference(bytes_of("")));
}

}  // namespace
}  // namespace qv::compiler
