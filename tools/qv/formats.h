// The store file, which the tool still reads byte by byte (store_reading.cpp);
// offsets inside slots are 0-based. Intermediate records come decoded from
// the library (qvxrec).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvtool::format {

// ---- Store file ------------------------------------------------------------------

inline constexpr std::size_t kStoreRecordLength = 256;
inline constexpr std::size_t kSlotLength = 32;  // slot n lies at byte n x 32 of the file
inline constexpr std::size_t kTextSlots = 4;    // a 128-character value fills four slots
inline constexpr std::size_t kTextLength = kTextSlots * kSlotLength;

// Header, slot 0: 32-bit little-endian fields at these offsets.
inline constexpr std::size_t kHeaderBlockLevel = 0;
inline constexpr std::size_t kHeaderBlockBase = 4;
inline constexpr std::size_t kHeaderGlobalFree = 8;
inline constexpr std::size_t kHeaderBlockFree = 12;
inline constexpr std::size_t kHeaderGlobalLast = 16;
inline constexpr std::size_t kHeaderBlockLast = 20;
inline constexpr std::size_t kHeaderHighestRecord = 24;

// Entry, one slot.
inline constexpr std::size_t kEntryKind = 0;
inline constexpr std::size_t kEntryCount = 1;  // 2 bytes: low, then high (a blank high byte counts as 0)
inline constexpr std::size_t kEntryLevel = 3;
inline constexpr std::size_t kEntryName = 4;
inline constexpr std::size_t kNameLength = 12;
inline constexpr std::size_t kEntryValue = 16;  // 8 value bytes of a numeric scalar
inline constexpr std::size_t kEntryPrevious = 24;
inline constexpr std::size_t kEntryNext = 28;

// Entry kinds: 10 + type code for a scalar, 20 + type code for an array.
inline constexpr int kScalarKindBase = 10;
inline constexpr int kArrayKindBase = 20;

// Type codes.
inline constexpr int kInteger = 3;
inline constexpr int kReal = 4;
inline constexpr int kRealExponent = 5;
inline constexpr int kDouble = 6;
inline constexpr int kComplex = 7;
inline constexpr int kCharacter = 8;

// Undefined values that mark array elements never assigned.
inline constexpr std::int32_t kUndefinedInteger = -2000000;
inline constexpr float kUndefinedReal = -1e30f;
inline constexpr double kUndefinedDouble = 9e29;

}  // namespace qvtool::format
