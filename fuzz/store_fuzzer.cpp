// Store harness: the input's first bytes become a store file, attached in
// mode 2 as a host continuing an old store would; the rest is a sequence
// of host calls (declare, describe, read and set scalars and elements,
// blocks, detaching and attaching again, a second store). Every call must
// give a status; a read must stay within its buffer; an integer set and
// read straight back must be the same; a store detached in mode 1 must
// attach again.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "hostapi/assignment.h"
#include "hostapi/declaration.h"
#include "hostapi/reading.h"
#include "store/store_header.h"
#include "input_reader.h"

namespace qv::fuzz {
namespace {

// First slot of the block region of the store used when the input holds
// none.
constexpr std::int32_t kSmallBlockBase = 1024;

// Host calls decoded from one input, at most.
constexpr int kMaxOperations = 256;

// Names the references are mostly built from, so that calls meet each
// other's variables; the last is the longest a name may be.
constexpr std::array<std::string_view, 6> kNames = {"A", "B", "TOTAL", "X_1", "c", "ABCDEFGHIJKL"};

// Type codes a declaration is given: the five it accepts and some it
// refuses.
constexpr std::array<std::int32_t, 8> kTypes = {3, 4, 6, 7, 8, 5, 0, 9};

// Bytes around a read buffer that must stay untouched.
constexpr std::size_t kGuard = 8;
constexpr char kGuardByte = '\x77';

// A reference: a known name, alone or with an index, or raw bytes.
std::string reference(InputReader& in) {
  const std::uint8_t pick = in.byte();
  if (pick >= 0xE0) return std::string(in.text());
  std::string ref(kNames[pick % kNames.size()]);
  switch ((pick / kNames.size()) % 4) {
    case 0: break;
    case 1: ref += "(" + std::to_string(in.byte()) + ")"; break;
    case 2: ref += "(" + std::to_string(in.u16()) + ")"; break;
    default: ref += "(" + std::to_string(static_cast<std::uint32_t>(in.i32())) + ")"; break;
  }
  return ref;
}

class StoreSession {
 public:
  explicit StoreSession(InputReader& in) : in_(in) {}

  void run() {
    const std::uint16_t image_size = in_.u16();
    host_.fs.put(std::string(kStoreFile), in_.bytes(image_size));
    require(host_.open_store(kStoreUnit, kStoreFile, kMustExist) == kOk, "the store file did not open");
    if (rt().store.attach(kStoreUnit, kExistingStore) != kOk) {
      // Not a store: go on with an empty one whose block region starts
      // near the file's start (a new store's starts 4 MB into the file,
      // which would make every block variable cost a thousand records).
      store::StoreHeader h;
      h.block_base = h.block_free = kSmallBlockBase;
      h.highest_record = 1;
      const store::Slot image = store::header_image(h);
      std::string file(channels::kStoreRecordLength, ' ');
      std::copy(image.bytes.begin(), image.bytes.end(), file.begin());
      rt().units.close(kStoreUnit, false);
      host_.fs.put(std::string(kStoreFile), file);
      require(host_.open_store(kStoreUnit, kStoreFile, kMustExist) == kOk, "the store file did not open");
      const Status attached = rt().store.attach(kStoreUnit, kExistingStore);
      require(attached == kOk, "an empty store could not be attached", attached);
    }
    for (int op = 0; op < kMaxOperations && !in_.empty(); ++op) step();
    reattach(host_, kStoreUnit, kStoreFile);
    require_only_host_files(host_);
  }

 private:
  Runtime& rt() { return host_.runtime; }
  std::int32_t unit() const { return on_second_ ? kSecondStoreUnit : kStoreUnit; }
  std::string_view file() const { return on_second_ ? kSecondStoreFile : kStoreFile; }

  // One host call.
  void step() {
    Runtime& r = rt();
    switch (in_.byte() % 16) {
      case 0: {
        const std::int32_t type = kTypes[in_.byte() % kTypes.size()];
        hostapi::declare_array(r.store, unit(), reference(in_), type);
        break;
      }
      case 1: {
        std::int32_t dimension = -1, type = -1;
        hostapi::describe_variable(r.store, unit(), reference(in_), dimension, type);
        break;
      }
      case 2: {
        std::int32_t value = 0, type = 0;
        hostapi::read_as_integer(r.store, unit(), reference(in_), value, type);
        break;
      }
      case 3: {
        float value = 0;
        std::int32_t type = 0;
        hostapi::read_as_real(r.store, unit(), reference(in_), value, type);
        break;
      }
      case 4: read_text(); break;
      case 5: set_and_read_back(); break;
      case 6: hostapi::set_variable(r.store, unit(), reference(in_), hostapi::tag_real(in_.real())); break;
      case 7: {
        const std::string ref = reference(in_);
        hostapi::set_variable(r.store, unit(), ref, hostapi::tag_characters(in_.text()));
        break;
      }
      case 8: reattach(host_, unit(), file()); break;
      case 9: reopen(kKeepAsIs); break;
      case 10:
        if (r.store.make_store_current(unit()) == kOk) r.store.enter_block();
        break;
      case 11:
        if (r.store.make_store_current(unit()) == kOk) r.store.leave_block();
        break;
      case 12: reopen(kExistingStore); break;  // detach mode 2 deletes the file
      case 13: switch_store(); break;
      case 14: r.store.attach(unit(), static_cast<std::int8_t>(in_.byte())); break;
      default: {
        const std::int32_t mode = static_cast<std::int8_t>(in_.byte());
        if (mode >= 1 && mode <= 3) break;  // only the refused modes here
        require(r.store.detach(unit(), mode) != kOk, "a refused detach mode reported success");
        break;
      }
    }
  }

  // Sets an integer; an integer variable read straight after must give
  // it back (a lookup that found another entry than the set did would not).
  void set_and_read_back() {
    const std::string ref = reference(in_);
    const std::int32_t value = in_.i32();
    if (hostapi::set_variable(rt().store, unit(), ref, hostapi::tag_integer(value)) != kOk) return;
    std::int32_t back = 0, type = 0;
    if (hostapi::read_as_integer(rt().store, unit(), ref, back, type) != kOk || type != values::kInteger) return;
    require(back == value, "an integer read back differs from the one just set");
  }

  // qvbklc into a buffer of a length from the input, guarded on both sides.
  void read_text() {
    const std::string ref = reference(in_);
    const std::size_t length = in_.byte();
    std::string buffer(kGuard + length + kGuard, kGuardByte);
    std::int32_t type = 0;
    hostapi::read_as_text(rt().store, unit(), ref, std::span<char>(buffer.data() + kGuard, length), type);
    for (std::size_t i = 0; i < kGuard; ++i) {
      require(buffer[i] == kGuardByte && buffer[kGuard + length + i] == kGuardByte,
              "a text read wrote outside its buffer");
    }
  }

  // Detaches in the given mode and carries on with the file attached again
  // (mode 2 after a keep, a new store after a delete or a refusal).
  void reopen(std::int32_t mode) {
    Runtime& r = rt();
    r.store.detach(unit(), mode);
    if (r.units.is_open(unit())) r.units.close(unit(), false);
    if (host_.open_store(unit(), file(), kOpenOrCreate) != kOk) return;
    if (r.store.attach(unit(), kExistingStore) != kOk) r.store.attach(unit(), kNewStore);
  }

  // Moves the following calls to the other store, attaching a new second
  // store the first time.
  void switch_store() {
    on_second_ = !on_second_;
    if (on_second_ && !rt().units.is_open(kSecondStoreUnit)) {
      if (host_.open_store(kSecondStoreUnit, kSecondStoreFile, kReplace) == kOk) {
        rt().store.attach(kSecondStoreUnit, kNewStore);
      }
    }
  }

  InputReader& in_;
  FuzzHost host_;
  bool on_second_ = false;
};

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::InputReader in(data, size);
  qv::fuzz::StoreSession(in).run();
  return 0;
}
