// The block fills and copies, through the C library.
#include "compiler/block_fill.h"

#include <cstring>

#include "common/fixed_text.h"

namespace qv::compiler {

// One library fill of blanks.
void fill_blanks(std::uint8_t* data, std::size_t length) { std::memset(data, kBlank, length); }

void fill_blanks(char* data, std::size_t length) { std::memset(data, kBlank, length); }

// One library copy.
void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
  std::memcpy(to, from, length);
}

}  // namespace qv::compiler
