// Entry fields and the two-byte entry count.
#include "store/entry.h"

#include <cstring>

namespace qv::store {
namespace {

constexpr int kCountLow = entry_field::kCount;
constexpr int kCountHigh = entry_field::kCountHigh;  // a blank reads as 0
constexpr auto kByteValues = static_cast<std::int32_t>(kCountByteValues);

// Counts whose second byte would be a blank and so read back 8192 less.
constexpr std::int32_t kFirstBlankHighCount = kBlank * kByteValues;
constexpr std::int32_t kLastBlankHighCount = kFirstBlankHighCount + kByteValues - 1;

}  // namespace

// 0 to 32767 without the counts whose second byte is a blank.
bool count_fits(std::int32_t count) {
  if (count < 0 || count > kMaxCount) return false;
  return count < kFirstBlankHighCount || count > kLastBlankHighCount;
}

// Bytes 4 to 15.
Name Entry::name() const {
  Name name;
  std::memcpy(name.chars.data(), slot.data() + entry_field::kName, Name::size());
  return name;
}

// Bytes 16 to 23.
values::ValueBytes Entry::value() const {
  values::ValueBytes value;
  std::memcpy(value.data(), slot.data() + entry_field::kValue, value.size());
  return value;
}

// Byte 1 + 256 x byte 2 as a signed 16-bit number, a blank byte 2 as 0.
std::int16_t entry_count(const Entry& entry) {
  const std::uint8_t low = entry.slot[kCountLow];
  const std::uint8_t high = entry.slot[kCountHigh] == static_cast<std::uint8_t>(kBlank) ? 0 : entry.slot[kCountHigh];
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// The two count bytes of entry.h's layout.
void put_entry_count(Entry& entry, std::int32_t count) {
  entry.slot[kCountLow] = count_low_byte(count);
  entry.slot[kCountHigh] = count_high_byte(count);
}

}  // namespace qv::store
