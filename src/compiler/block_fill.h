// Blank fills and copies of whole buffers: statements, postfix texts and
// 800-byte records, several of them for every statement compiled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::compiler {

// These live out of line and take their length at run time, so that the
// work goes to the C library's block fill and copy. Written where the
// length is known, the same fill or copy of a record is inlined as a
// string instruction, which takes several times as long for 800 bytes.

// Writes length blanks from data on.
void fill_blanks(std::uint8_t* data, std::size_t length);
void fill_blanks(char* data, std::size_t length);

// Copies length bytes from `from` to `to`; the two must not overlap.
void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t length);

}  // namespace qv::compiler
