// What the store tests share: a scratch directory, a fault-injecting file
// system under a unit table, a Store on top, and helpers to open store
// files and look at their bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "channels/scratch_dir.h"
#include "store/store.h"
#include "store/store_header.h"
#include "support/faulty_file_system.h"

namespace qv::store::testing {

using channels::testing::read_file;
using channels::testing::write_file;

// The bytes of a file as a string, one record of 256 bytes at a time.
inline std::string record_bytes(const std::string& file, std::int32_t record) {
  return file.substr(std::size_t(record - 1) * kRecordSize, kRecordSize);
}

inline std::string slot_bytes(const std::string& file, std::int32_t slot) {
  return file.substr(std::size_t(slot) * kSlotSize, kSlotSize);
}

inline std::string bytes_of(const Slot& slot) { return {reinterpret_cast<const char*>(slot.data()), slot.size()}; }

inline Slot slot_of(const std::string& bytes) {
  Slot slot = Slot::blank();
  for (std::size_t i = 0; i < bytes.size() && i < slot.size(); ++i) slot[i] = static_cast<std::uint8_t>(bytes[i]);
  return slot;
}

inline std::int32_t i32_at(const std::string& bytes, std::size_t offset) {
  return load_i32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

inline std::string i32_bytes(std::int32_t v) {
  std::uint8_t b[4];
  store_i32(b, v);
  return {reinterpret_cast<const char*>(b), 4};
}

// A header image as the bytes of a file's first slot.
inline std::string header_bytes(const StoreHeader& h) { return bytes_of(header_image(h)); }

class StoreTest : public ::testing::Test {
 protected:
  static constexpr std::int32_t kUnit = 10;

  // Opens (creating when missing) the named file on the unit for a store.
  void open_store_file(std::int32_t unit, const std::string& name) {
    ASSERT_EQ(units.open(unit, dir.file(name), channels::kStoreRecordLength, 0, 0), kOk);
  }
  // Opens the file on the unit and attaches it in the mode.
  void attach(std::int32_t unit, const std::string& name, std::int32_t mode = 1) {
    open_store_file(unit, name);
    ASSERT_EQ(store.attach(unit, mode), kOk);
  }
  std::string file(const std::string& name) const { return read_file(dir.file(name)); }

  channels::testing::ScratchDir dir;
  qv::testing::FaultyFileSystem fs;
  channels::UnitTable units{fs};
  Store store{units};
};

}  // namespace qv::store::testing
