// The fast paths of the executor: an assignment or a condition of the
// common shapes (instruction.h's FastForm) run in registers on the one
// numeric type, reading and writing its variables through the handles
// that the store's door gave for them, so that a record run again touches
// the store without searching its directory. What stands is store.h's
// invariants 4 and 5, so that the names outside a block keep their
// handles while the block is entered and left.
//
// A fast path gives up, with nothing changed, whenever anything is not as
// it expects (a name read but not found, or not a numeric scalar, a
// complex ordering, a failure of any kind); the executor then runs the
// record from its start by the general routine (handlers.h), which gives
// every status. A target not found it creates itself, as the general
// routine would, with the status of the creation. What a fast path
// computes is what the general routine computes, byte for byte: the same
// arithmetic, the same conversions, the same entry written.
#pragma once

#include <array>
#include <cstdint>

#include "common/status.h"
#include "interpreter/evaluation_stack.h"
#include "interpreter/instruction.h"
#include "store/store.h"

namespace qv::interpreter {

class FastPaths {
 public:
  explicit FastPaths(store::Store& store) : store_(store) {}

  // Runs an assignment of the fast form: true when it did the whole record
  // (its status in status), false when nothing was changed and the general
  // routine must.
  bool assign(Instruction& instruction, Status& status);
  // Evaluates a condition of the fast form: true with the outcome, false
  // when the general routine must.
  bool test(Instruction& instruction, bool& holds);

 private:
  bool evaluate(FastForm& fast, const FastExpression& e, Number& value);
  [[gnu::noinline]] bool evaluate_on_stack(FastForm& fast, const FastExpression& e, Number& value);
  bool operand(FastForm& fast, const FastItem& item, Number& value);
  bool with_right(FastForm& fast, const FastItem& op, Number& value);
  // The numeric scalar a memo names, as find_entry finds it: its value, or
  // false (not found, not a numeric scalar, a failure).
  bool read(NameMemo& memo, Number& value);
  [[gnu::noinline]] bool read_again(NameMemo& memo, Number& value);
  // assign's work for a target whose handle does not stand.
  [[gnu::noinline]] bool assign_found_again(NameMemo& target, const Number& value, Status& status);
  // The value converted to the held target's type, written through its
  // handle; false, with nothing written, when the conversion fails.
  bool store_value(NameMemo& target, const Number& value);
  // The 32 bytes of the entry that the memo names, as find_entry would
  // find them now, copied into scratch; nullptr when the lookup gives no
  // entry (last_search_ tells why).
  const std::uint8_t* entry_of(NameMemo& memo, store::Slot& scratch);
  // Keeps the slot find_entry just gave for the memo's name, with a handle
  // when it holds a numeric scalar in a page; forget drops what it keeps.
  void remember(NameMemo& memo, std::int32_t slot);
  static void forget(NameMemo& memo);

  store::Store& store_;
  std::array<Number, kStackCapacity> stack_{};
  Status last_search_ = kOk;
};

}  // namespace qv::interpreter
