// Takes a fuzzer's input apart into the small pieces a harness decodes:
// bytes, integers and texts. Reading past the end gives zeros and empty
// texts, so every input decodes to something.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv::fuzz {

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return size_ - pos_; }

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint16_t u16() {
    const std::uint16_t lo = byte();
    return static_cast<std::uint16_t>(lo | (std::uint16_t{byte()} << 8));
  }

  std::int32_t i32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{byte()} << (8 * i);
    return static_cast<std::int32_t>(v);
  }

  float real() {
    const std::int32_t bits = i32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

  // The next n bytes (fewer at the end of the input).
  std::string_view bytes(std::size_t n) {
    n = std::min(n, left());
    std::string_view piece(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return piece;
  }

  // A text whose length is the next byte.
  std::string_view text() { return bytes(byte()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace qv::fuzz
