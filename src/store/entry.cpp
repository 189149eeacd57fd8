// Entry fields and the two-byte entry count.
#include "store/entry.h"

#include <cstring>

namespace qv::store {
namespace {

constexpr int kCountLow = entry_field::kCount;       // count mod 256
constexpr int kCountHigh = entry_field::kCount + 1;  // count / 256; a blank reads as 0
constexpr std::int32_t kByteValues = 256;

// Counts whose second byte would be a blank and so read back 8192 less.
constexpr std::int32_t kFirstBlankHighCount = kBlank * kByteValues;
constexpr std::int32_t kLastBlankHighCount = kFirstBlankHighCount + kByteValues - 1;

}  // namespace

bool count_fits(std::int32_t count) {
  if (count < 0 || count > kMaxCount) return false;
  return count < kFirstBlankHighCount || count > kLastBlankHighCount;
}

Name Entry::name() const {
  Name name;
  std::memcpy(name.chars.data(), slot.data() + entry_field::kName, Name::size());
  return name;
}

values::ValueBytes Entry::value() const {
  values::ValueBytes value;
  std::memcpy(value.data(), slot.data() + entry_field::kValue, value.size());
  return value;
}

std::int16_t entry_count(const Entry& entry) {
  const std::uint8_t low = entry.slot[kCountLow];
  const std::uint8_t high = entry.slot[kCountHigh] == static_cast<std::uint8_t>(kBlank) ? 0 : entry.slot[kCountHigh];
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void put_entry_count(Entry& entry, std::int32_t count) {
  const auto v = static_cast<std::uint32_t>(count);
  entry.slot[kCountLow] = static_cast<std::uint8_t>(v % kByteValues);
  entry.slot[kCountHigh] = static_cast<std::uint8_t>((v / kByteValues) % kByteValues);
}

}  // namespace qv::store
