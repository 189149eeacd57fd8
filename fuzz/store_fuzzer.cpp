// Store harness: the input's first bytes become a store file, attached in
// mode 2 as a host continuing an old store would, either as they stand or
// under a header made of fields from the input, which may claim any free
// slot, last entry, block base and highest record; the rest is a sequence
// of host calls (declare, describe, read and set scalars and elements,
// blocks, detaching and attaching again, a second store). Every call must
// give a status; a read must stay within its buffer; an integer set and
// read straight back must be the same; a store detached in mode 1 must
// attach again; and no call makes a store file longer than the records up
// to the end of the largest entry it may create at its store's free slot
// (a header that claims more than its file holds is refused at the attach,
// so no header can send a write far past the file). Every input runs twice,
// with the caches on and with them off (write-back aside, which changes
// when records reach a file): every status, every value read and every
// byte of both store files must be the same.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "variables/assignment.h"
#include "variables/declaration.h"
#include "variables/reading.h"
#include "store/store_header.h"
#include "input_reader.h"

namespace qv::fuzz {
namespace {

// First slot of the block region of the store used when the input holds
// none.
constexpr std::int32_t kSmallBlockBase = 1024;

// Host calls decoded from one input, at most.
constexpr int kMaxOperations = 256;

// An image size with this bit set asks for a header made of fields; the
// other bits give the size of the file's bytes after the header.
constexpr std::uint16_t kCraftedHeader = 0x8000;

// The most slots one host call may create: a declared array of character
// elements of the largest count, with its entry slot; any other call
// creates at most a character scalar.
constexpr std::int64_t kLargestEntrySlots =
    std::int64_t{store::kMaxCount} * (Text128::size() / store::kSlotSize) + 1;
constexpr std::int64_t kLargestScalarSlots = Text128::size() / store::kSlotSize + 1;
constexpr int kDeclareCall = 0;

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
  StoreSession(InputReader& in, bool cached) : in_(in) {
    if (!cached) {
      CacheOptions options = CacheOptions::all_off();
      options.write_back = true;
      rt().set_cache_options(options);
    }
  }

  // The statuses and values of the calls, then both store files' bytes.
  std::string run() {
    const std::uint16_t image_size = in_.u16();
    if ((image_size & kCraftedHeader) != 0) {
      const store::Slot header = store::header_image(crafted_header());
      std::string file(in_.bytes(image_size & ~kCraftedHeader));
      file.resize(std::max(file.size(), std::size_t{channels::kStoreRecordLength}), ' ');
      std::copy(header.bytes.begin(), header.bytes.end(), file.begin());
      host_.fs.put(std::string(kStoreFile), file);
    } else {
      host_.fs.put(std::string(kStoreFile), in_.bytes(image_size));
    }
    require(host_.open_store(kStoreUnit, kStoreFile, kMustExist) == kOk, "the store file did not open");
    if (attach_existing(kStoreUnit, kStoreFile) != kOk) {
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
    for (const std::string_view f : {kStoreFile, kSecondStoreFile}) {
      const testing::MemoryFileSystem::Bytes bytes = host_.fs.contents(std::string(f));
      trace_ += "|" + std::string(bytes.begin(), bytes.end());
    }
    return trace_;
  }

 private:
  Runtime& rt() { return host_.runtime; }
  // A call's status, and the value it read, into the trace.
  void note(Status status, const std::string& value = "") {
    trace_ += std::to_string(status) + (value.empty() ? "" : "=" + value) + ",";
  }
  std::int32_t unit() const { return on_second_ ? kSecondStoreUnit : kStoreUnit; }
  std::string_view file() const { return on_second_ ? kSecondStoreFile : kStoreFile; }

  // A header whose every field may take any value; mostly near what a
  // store holds, so that many pass the consistency test.
  store::StoreHeader crafted_header() {
    store::StoreHeader h;
    const std::uint8_t pick = in_.byte();
    const auto near = [](std::int32_t from, int below) {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(from) - static_cast<std::uint32_t>(below));
    };
    h.block_level = pick & 3;
    if ((pick & 0x0C) == 0x04) h.block_base = kSmallBlockBase;
    if ((pick & 0x0C) >= 0x08) h.block_base = in_.i32();
    h.global_free = (pick & 0x10) != 0 ? in_.i32() : 1 + in_.u16();
    h.block_free = (pick & 0x20) != 0 ? in_.i32() : near(h.block_base, -static_cast<int>(in_.byte() % 64));
    const std::uint8_t lasts = in_.byte();
    h.global_last = (lasts & 1) != 0 ? in_.i32() : h.global_free == 1 ? 0 : near(h.global_free, 1 + lasts % 8);
    h.block_last = (lasts & 2) != 0 ? in_.i32() : h.block_free == h.block_base ? 0 : near(h.block_free, 1 + lasts % 4);
    h.highest_record = (pick & 0x80) != 0 ? in_.i32() : in_.u16() % 64;
    return h;
  }

  // A mode-2 attach, and what must then hold.
  Status attach_existing(std::int32_t unit, std::string_view file) {
    const Status s = rt().store.attach(unit, kExistingStore);
    if (s == kOk) require_fits(unit, file);
    return s;
  }

  // An attached store's header claims no slot past its file's end but a
  // new store's block base (and the one data slot, never written, of an
  // array of count 0 as a region's newest entry), so no write can be sent
  // far past the file. Told from the file's size, not from the header's
  // highest record.
  void require_fits(std::int32_t unit, std::string_view file) {
    if (rt().store.make_store_current(unit) != kOk) return;
    const store::StoreHeader& h = rt().store.header();
    const std::int64_t held =
        static_cast<std::int64_t>(host_.fs.size_of(std::string(file)) / channels::kStoreRecordLength) *
        store::kSlotsPerRecord + 1;
    const bool global = h.global_free == store::kFirstGlobalSlot || h.global_free <= held;
    const bool block = h.block_free == h.block_base || h.block_free <= held;
    const bool base = h.block_base <= store::StoreHeader{}.block_base || h.block_base <= held;
    require(global && block && base, "an attached store's header claims slots past its file's end");
  }

  // The bytes up to the end of an entry of the given slots at the free
  // slot of the current store's current region.
  std::uint64_t region_reach(std::int64_t entry_slots) {
    const store::StoreHeader& h = rt().store.header();
    const std::int64_t free = h.block_level == 0 ? h.global_free : std::max(h.global_free, h.block_free);
    const std::int64_t last_record = (free + entry_slots - 1) / store::kSlotsPerRecord + 1;
    return static_cast<std::uint64_t>(last_record) * channels::kStoreRecordLength;
  }

  // One host call, and the bound on what it may add to the files: its own
  // store's file may grow to the end of the largest entry the call may
  // create at the free slot, or to where the regions reached before (a
  // pending record may lie in a block left since); the other store's file
  // may take its pending record, within where its regions reached.
  void step() {
    const int call = in_.byte() % 16;
    const std::int32_t own_unit = unit();
    const std::string own(file());
    const std::string other(on_second_ ? kStoreFile : kSecondStoreFile);
    const std::uint64_t other_bound = std::max(host_.fs.size_of(other), allowed_[other]);
    std::uint64_t bound = std::max(host_.fs.size_of(own), allowed_[own]);
    if (rt().store.make_store_current(own_unit) == kOk) {
      bound = std::max(bound, region_reach(call == kDeclareCall ? kLargestEntrySlots : kLargestScalarSlots));
    }
    host_call(call);
    require(host_.fs.size_of(own) <= bound, "a store file grew past its regions and the largest new entry");
    require(host_.fs.size_of(other) <= other_bound, "a store file grew past its regions while not current");
    if (rt().store.current_unit() == own_unit) allowed_[own] = std::max(allowed_[own], region_reach(0));
  }

  void host_call(int call) {
    Runtime& r = rt();
    switch (call) {
      case 0: {
        const std::int32_t type = kTypes[in_.byte() % kTypes.size()];
        note(variables::declare_array(r.store, unit(), reference(in_), type));
        break;
      }
      case 1: {
        std::int32_t dimension = -1, type = -1;
        const Status s = variables::describe_variable(r.store, unit(), reference(in_), dimension, type);
        note(s, std::to_string(dimension) + ":" + std::to_string(type));
        break;
      }
      case 2: {
        std::int32_t value = 0, type = 0;
        const Status s = variables::read_as_integer(r.store, unit(), reference(in_), value, type);
        note(s, std::to_string(value) + ":" + std::to_string(type));
        break;
      }
      case 3: {
        float value = 0;
        std::int32_t type = 0;
        const Status s = variables::read_as_real(r.store, unit(), reference(in_), value, type);
        note(s, std::to_string(std::bit_cast<std::uint32_t>(value)) + ":" + std::to_string(type));
        break;
      }
      case 4: read_text(); break;
      case 5: set_and_read_back(); break;
      case 6: note(variables::set_number(r.store, unit(), reference(in_), values::TypedValue::real(in_.real()))); break;
      case 7: {
        const std::string ref = reference(in_);
        note(variables::set_characters(r.store, unit(), ref, in_.text()));
        break;
      }
      case 8:
        reattach(host_, unit(), file());
        require_fits(unit(), file());
        break;
      case 9: reopen(kKeepAsIs); break;
      case 10:
        if (r.store.make_store_current(unit()) == kOk) note(r.store.enter_block());
        break;
      case 11:
        if (r.store.make_store_current(unit()) == kOk) note(r.store.leave_block());
        break;
      case 12: reopen(kExistingStore); break;  // detach mode 2 deletes the file
      case 13: switch_store(); break;
      case 14: {
        const std::int32_t mode = static_cast<std::int8_t>(in_.byte());
        if (r.store.attach(unit(), mode) == kOk && mode == kExistingStore) require_fits(unit(), file());
        break;
      }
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
    const Status set = variables::set_number(rt().store, unit(), ref, values::TypedValue::integer(value));
    note(set);
    if (set != kOk) return;
    std::int32_t back = 0, type = 0;
    const Status read = variables::read_as_integer(rt().store, unit(), ref, back, type);
    note(read, std::to_string(back) + ":" + std::to_string(type));
    if (read != kOk || type != values::kInteger) return;
    require(back == value, "an integer read back differs from the one just set");
  }

  // qvbklc into a buffer of a length from the input, guarded on both sides.
  void read_text() {
    const std::string ref = reference(in_);
    const std::size_t length = in_.byte();
    std::string buffer(kGuard + length + kGuard, kGuardByte);
    std::int32_t type = 0;
    const Status s = variables::read_as_text(rt().store, unit(), ref, std::span<char>(buffer.data() + kGuard, length), type);
    note(s, buffer.substr(kGuard, length) + ":" + std::to_string(type));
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
    if (attach_existing(unit(), file()) != kOk) r.store.attach(unit(), kNewStore);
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
  std::string trace_;
  bool on_second_ = false;
  // The bytes up to the furthest region end each store file's store had.
  std::map<std::string, std::uint64_t> allowed_;
};

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::InputReader cached(data, size);
  qv::fuzz::InputReader uncached(data, size);
  const std::string with_caches = qv::fuzz::StoreSession(cached, true).run();
  qv::fuzz::require(with_caches == qv::fuzz::StoreSession(uncached, false).run(),
                    "the store's caches gave other statuses, values or files than the store without them");
  return 0;
}
