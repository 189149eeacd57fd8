// Every capacity and size of the library, each with the reason for its
// number in one line. The subsystems name these under their own names where
// they use them; none spells the number again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::limits {

// ---- Files ----

// Store record: eight 32-byte slots, the unit of every store transfer.
inline constexpr std::int32_t kStoreRecordLength = 256;
// Program record: twice a statement text, so a condition keeps each operand in a half of its own.
inline constexpr std::int32_t kProgramRecordLength = 800;
// Store slot: one entry (kind, count, level, name, 8 value bytes, two links) or a piece of elements.
inline constexpr std::int32_t kSlotSize = 32;
// Columns of a source line that count: a card's width; the rest of a longer line is ignored.
inline constexpr std::size_t kSourceColumns = 80;

// ---- Names, values and texts ----

// Name: the width of an entry's name field, over which names are compared blank-padded.
inline constexpr std::int32_t kNameLength = 12;
// Index or integer literal: ten digits and a sign cover the whole 32-bit signed range.
inline constexpr std::int32_t kIntegerWidthMax = 11;
// Real literal or complex part: the most the conversion reads; a longer one is refused, not cut.
inline constexpr std::size_t kRealWidthMax = 40;
// Character value: four store slots, one element of a character variable or array.
inline constexpr std::size_t kCharacterValueLength = 128;
// Command text a RUN statement hands to the host: as wide as a character value.
inline constexpr std::size_t kCommandLength = 128;

// ---- Store ----

// Stores attached at once: one per program a host runs, in a fixed table searched by unit.
inline constexpr int kAttachedStores = 4;
// Deepest block nesting in a store: an entry keeps its level in one unsigned byte.
inline constexpr std::int32_t kBlockLevelMax = 255;
// Largest array dimension: above it, or at 8192..8447 (a blank second byte), a count reads back wrong.
inline constexpr std::int32_t kDimensionMax = 32767;
// A new store's block base: a global region of 131071 slots (4 MiB) below the blocks' region.
inline constexpr std::int32_t kNewStoreBlockBase = 131072;
// Changed records one store keeps in memory before all go out, in eight of the largest writes.
inline constexpr std::size_t kPendingBytes = std::size_t{8} << 20;  // 8 MiB
// One file call when pages go out: past this, longer transfers no longer write faster.
inline constexpr std::size_t kLargestWriteBytes = std::size_t{1} << 20;  // 1 MiB
// Answers kept by name: the names a host or program goes round; small, so a miss costs nothing.
inline constexpr std::size_t kLookupCells = 64;
// The name index's first table: it doubles when half full, so a small store stays small.
inline constexpr std::size_t kNameIndexFirstCells = 64;

// ---- Files in memory ----

// Records one unit keeps in memory; a larger file's records past this are read every time.
inline constexpr std::size_t kRecordCacheBytes = std::size_t{256} << 20;  // 256 MiB
// Records of one piece of the record cache: a small file takes little memory, a large one few allocations.
inline constexpr std::size_t kRecordCacheChunkRecords = 64;
// A read that misses the record cache reads this much, so a store is read back in a few large reads.
inline constexpr std::size_t kReadAheadBytes = std::size_t{256} << 10;  // 256 KiB
// One read or write call; larger requests are looped, as some systems refuse larger counts.
inline constexpr std::size_t kLargestFileTransfer = std::size_t{1} << 30;  // 1 GiB

// ---- Compiler ----

// Non-blank lines of a statement: 4 continued lines of 79 columns and one of 80 make 396 characters.
inline constexpr std::int32_t kStatementLinesMax = 5;
// Statement text: the 396 characters of five lines and room to spare, the recognisers' width.
inline constexpr std::size_t kStatementLength = 400;
// BEGIN, IF and WHILE blocks open at once: a fixed table, as every work area; a 22nd is refused.
inline constexpr std::size_t kBlockStackCapacity = 21;
// Jumps pending: more than the blocks (each open IF and WHILE holds one), so this never fills first.
inline constexpr std::size_t kJumpStackCapacity = 24;
// Pending operators: any expression nested about a hundred levels; a deeper one is refused.
inline constexpr std::size_t kOperatorStackCapacity = 202;
// Reference item of a postfix text: its marker and up to 29 characters, a name and a long index.
inline constexpr std::size_t kReferenceItemLength = 30;
// Program records gathered before they go out (800 KiB): longer writes are no faster.
inline constexpr std::size_t kRecordWindowRecords = 1024;

// ---- Interpreter ----

// Pending values of one expression: the compiler's stay far below; more fails, the stack never grows.
inline constexpr std::size_t kEvaluationStackCapacity = 100;

}  // namespace qv::limits
