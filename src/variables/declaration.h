// Declaring arrays and describing variables. Arrays exist only once they
// are declared: a host declares one with a text NAME(dimension) and a type
// code, a compiled program with a declaration record; both end in the same
// 800-character declaration text and the same operation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/status.h"
#include "store/store.h"

namespace qv::variables {

// The declaration text: "D", the type code as one digit, ":", then the
// array's reference text NAME(dimension), blank-padded to 800 characters.
// 1-based positions.
inline constexpr std::int32_t kDeclarationLength = limits::kProgramRecordLength;
inline constexpr std::int32_t kDeclarationTagPosition = 1;
inline constexpr std::int32_t kDeclarationTypePosition = 2;
inline constexpr std::int32_t kDeclarationColonPosition = 3;
inline constexpr std::int32_t kDeclarationReferenceFirst = 4;
// The most characters of a host's text that the declaration text holds.
inline constexpr std::int32_t kDeclarationReferenceMax =
    kDeclarationLength - kDeclarationReferenceFirst + 1;  // 797
using DeclarationText = FixedText<kDeclarationLength>;

// Statuses of declaring.
inline constexpr Status kBadDeclarationType = statuses::kBadDeclarationType;  // the host's type is not 3, 4, 6, 7 or 8
inline constexpr Status kAlreadyExists = statuses::kAlreadyExists;            // a variable of that name exists
inline constexpr Status kBadTypeDigit = statuses::kBadTypeDigit;              // position 2 is not a type digit 3..8

// Describes the variable named by the first 12 characters of name (not
// parsed: A(3) is looked up as that text): a scalar gives dimension 0 and
// its type code, an array its dimension and element type code. Both are 0
// on any failure: the store's status for the unit (84), 1 not found.
Status describe_variable(store::Store& store, std::int32_t unit, std::string_view name,
                         std::int32_t& dimension, std::int32_t& type);

// The position-th variable of the unit's store (from 1, in the order
// names are searched: the global region oldest first, then the open
// blocks' region): its name and, as describe_variable gives them, its
// dimension and type. name receives exactly name.size() characters, the
// 12 of the name cut or blank-padded. On failure name is blank and both
// numbers 0: 172 fewer variables (or a position below 1), 85 a damaged
// store; on the store's status for the unit (84) nothing is set.
Status list_variable(store::Store& store, std::int32_t unit, std::int32_t position, std::span<char> name,
                     std::int32_t& dimension, std::int32_t& type);
// The store's block level (position 0) or the one the variable at a
// position was made at (qvxlvl): 172 and level 0 when there is none.
Status block_level_at(store::Store& store, std::int32_t unit, std::int32_t position, std::int32_t& level);

// Makes the unit's store current and declares the array of text
// NAME(dimension) with element type code type (see build_declaration).
Status declare_array(store::Store& store, std::int32_t unit, std::string_view text,
                     std::int32_t type);

// Declares the array of the host's text NAME(dimension) in the current
// store: 10 a type other than 3, 4, 6, 7, 8; 65 a text that is not an
// element reference; otherwise the statuses of declare_from_record. Only
// the first 797 characters of the text count.
Status build_declaration(store::Store& store, std::string_view text, std::int32_t type);

// Declares the array of a declaration text (800 characters; a shorter view
// counts as blank-padded) at the current block level, every element
// holding its type's undefined value: 13 the dimension cannot be read;
// 19 the name exists; 20 position 2 is not a digit 3..8; 3 the global
// region is full; 57 a dimension the entry cannot hold; 150 a write
// failed. A declaration refused for its text, name, type or dimension
// creates nothing.
Status declare_from_record(store::Store& store, std::string_view declaration);

}  // namespace qv::variables
