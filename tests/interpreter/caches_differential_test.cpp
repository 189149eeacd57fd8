// The caches against the uncached library: random programs, compiled by the
// compiler, each run in fresh machines with every cache of the runtime's
// switch board off (the reference, on files that cannot even tell their
// identity), with each cache on alone, and with all on. A step remembers
// the slot of every name it looks up together with the store's clock, the
// store keeps answers and changed records in memory, the host's plain
// names take their entries straight from the pages; whatever the program
// and its host do to the store between two passes of a record (blocks
// opened and closed, names created that hide others, level-0 assignments,
// failing records, host reads and writes between commands through
// set_number and set_characters, another store
// made current, the store detached and attached again, pages written out,
// a store file that fills, runs in slices), every machine must give the
// reference's statuses, counters, commands, host readings and store files.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "channels/scratch_dir.h"
#include "channels/unit_table.h"
#include "compiler/compiler.h"
#include "variables/assignment.h"
#include "variables/declaration.h"
#include "variables/reading.h"
#include "interpreter/interpreter.h"
#include "interpreter/statuses.h"
#include "runtime/runtime.h"
#include "store/store.h"
#include "store/store_header.h"
#include "support/memory_file_system.h"

namespace qv::interpreter::testing {
namespace {

constexpr std::int32_t kSourceUnit = 10;
constexpr std::int32_t kProgramUnit = 11;
constexpr std::int32_t kStoreUnit = 20;
constexpr std::int32_t kOtherStoreUnit = 21;
constexpr const char* kStoreFile = "store.qvs";
constexpr const char* kOtherStoreFile = "other.qvs";

// Runs end after this many qva2pk calls however the program goes on; with
// the record limits below this bounds the records one program runs.
constexpr int kMaxCalls = 400;
// The record limit of a program that is not run in slices: far above what
// its bounded loops need, low enough that a run which loops through failed
// records cannot take long.
constexpr std::int32_t kWholeRunLimit = 3000;

// A small deterministic generator (xorshift64*), the same on every
// platform, so that a seed names one program and one host for good.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (state_ == 0) state_ = 1;
  }
  // A number in 0..n-1 (n > 0).
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <typename T>
  const T& pick(const std::vector<T>& v) {
    return v[below(static_cast<std::uint32_t>(v.size()))];
  }

 private:
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  std::uint64_t state_;
};

// ---- Programs ----

// Scalar names the program and the host share; LONGNAME_ABC is also what a
// host's 13-character LONGNAME_ABC? names. The program gives most of them a
// value as it starts, at level 0 or in its first block.
const std::vector<std::string> kScalars = {"I", "J", "K", "X", "Y", "Z", "S", "Q", "LONGNAME_ABC", "LONGNAME_ABX"};
// Names that only blocks create, so that a level-0 assignment to one of
// them makes a global that hides a block's entry of the same name.
const std::vector<std::string> kBlockNames = {"T", "U", "V"};
// Arrays with their declaration keyword and dimension.
struct ArrayName {
  std::string keyword;
  std::string name;
  int dimension;
};
const std::vector<ArrayName> kArrays = {
    {"DIMI4", "AI", 4}, {"DIMR4", "AR", 3}, {"DIMR8", "AD", 3}, {"DIMCX", "AC", 2}, {"DIMCH", "AS", 2},
};

// Numeric literals: small ones of every type, and a few where the types'
// limits and precisions meet (a sum at the range limit, an integer a real
// cannot hold, a real that a double holds otherwise, a zero to divide by).
const std::vector<std::string> kSmallNumbers = {"0", "1",   "2",   "3",      "7",   "10",  "1.5",
                                                "0.5", "0.25", "2E3", "1.25E2", "1.5D0", "3D-2", "0.1"};
const std::vector<std::string> kEdgeNumbers = {
    "16777217", "16777216.0", "2000000000", "1999999999", "1000000000", "46341",  "147483648", "2147483647",
    "8.5E37",   "1.7E38",     "1.6E38",     "8.5D37",     "1.7D38",     "0.1D0",  "1.0E-30",   "0.0",
};
const std::vector<std::string> kComplexes = {"(1,2)", "(1.5E1,-2.25)", "(0,0)", "(3,0)"};
const std::vector<std::string> kCharacters = {"'ABC'", "'X Y'", "'DONE IT'", "'ABC '"};
const std::vector<std::string> kComparisons = {"=", "<>", "<", "<=", ">", ">="};

class ProgramGenerator {
 public:
  explicit ProgramGenerator(std::uint64_t seed) : rng_(seed) {}

  // A program of block_loop_program's shape alone.
  std::string blocks_in_loop() { return block_loop_program(); }

  std::string program() {
    if (rng_.chance(25)) return tight_program();
    if (rng_.chance(15)) return block_loop_program();
    for (const ArrayName& a : kArrays) {
      if (!rng_.chance(70)) continue;
      line(a.keyword + " " + a.name + "(" + std::to_string(a.dimension) + ")");
      declared_.push_back(a);
    }
    line("BEGIN");
    ++depth_;
    prologue();
    body(1, 4 + static_cast<int>(rng_.below(8)));
    --depth_;
    line("END");
    if (rng_.chance(40)) {
      line("BEGIN");
      ++depth_;
      body(1, 2 + static_cast<int>(rng_.below(6)));
      --depth_;
      line("END");
    }
    std::string text;
    for (const std::string& l : lines_) text += l + "\n";
    return text;
  }

 private:
  static constexpr int kMaxDepth = 6;      // open blocks of the generated program, far below 21
  static constexpr int kMaxLoopDepth = 3;  // nested WHILE loops (their passes multiply)
  static constexpr std::size_t kMaxLine = 80;

  // Appends the statement, indented by the open blocks.
  void line(const std::string& text) {
    lines_.push_back(std::string(static_cast<std::size_t>(depth_) * 2, ' ') + text);
  }
  // Whether the text and extra characters fit the line at this depth.
  bool fits(const std::string& text, std::size_t extra = 0) const {
    return static_cast<std::size_t>(depth_) * 2 + text.size() + extra <= kMaxLine;
  }

  // Values for most scalars and some elements, mostly numbers.
  void prologue() {
    for (const std::string& name : names_) {
      if (!rng_.chance(85)) continue;
      const std::uint32_t r = rng_.below(100);
      std::string v = r < 55 ? std::to_string(rng_.below(10))
                      : r < 70 ? rng_.pick(kSmallNumbers)
                      : r < 80 ? rng_.pick(kEdgeNumbers)
                      : r < 88 ? "1.5D0"
                      : r < 94 ? rng_.pick(kComplexes)
                               : rng_.pick(kCharacters);
      line(name + (rng_.chance(50) ? " := " : " = ") + v);
    }
    for (const ArrayName& a : declared_) {
      for (int i = 1; i <= a.dimension; ++i) {
        if (!rng_.chance(50)) continue;
        line(a.name + "(" + std::to_string(i) + ") = " + (a.name == "AS" ? rng_.pick(kCharacters) : rng_.pick(kSmallNumbers)));
      }
    }
  }

  std::string scalar() { return rng_.pick(names_); }
  std::string block_name() { return rng_.pick(kBlockNames); }
  // NAME(index), mostly of a declared array within its dimension.
  std::string element() {
    if (rng_.chance(5)) return scalar() + "(1)";  // an index to a scalar
    const ArrayName& a = declared_.empty() || rng_.chance(10) ? rng_.pick(kArrays) : rng_.pick(declared_);
    // Now and then an index beyond the dimension.
    const std::uint32_t top = static_cast<std::uint32_t>(a.dimension) + (rng_.chance(10) ? 1 : 0);
    return a.name + "(" + std::to_string(1 + rng_.below(top)) + ")";
  }
  std::string number() { return rng_.chance(80) ? rng_.pick(kSmallNumbers) : rng_.pick(kEdgeNumbers); }
  // The counter of a loop made so far (it may be closed already).
  std::string loop_counter() {
    return loops_ == 0 ? scalar() : "W" + std::to_string(1 + rng_.below(static_cast<std::uint32_t>(loops_)));
  }

  // One operand of an expression; signed only where a sign may stand.
  std::string operand(bool sign_allowed) {
    const std::uint32_t r = rng_.below(100);
    std::string o;
    if (r < 52) o = scalar();
    else if (r < 58) o = block_name();
    else if (r < 68) o = loop_counter();
    else if (r < 74) o = element();
    else if (r < 75) o = rng_.pick(kArrays).name;  // an array without index
    else if (r < 77) o = rng_.pick(kComplexes);
    else if (r < 78) o = "NOSUCH";
    else o = number();
    if (sign_allowed && rng_.chance(10)) o = (rng_.chance(50) ? "-" : "+") + o;
    return o;
  }

  // An arithmetic expression of up to depth levels of operators.
  std::string expression(int depth, bool sign_allowed) {
    if (depth <= 0 || rng_.chance(30)) return operand(sign_allowed);
    static const std::vector<std::string> ops = {"+", "+", "+", "-", "-", "*", "*", "/"};
    const std::string left = expression(depth - 1, sign_allowed);
    const std::string right = expression(depth - 1, false);
    std::string e = left + " " + rng_.pick(ops) + " " + right;
    if (rng_.chance(20)) e = (sign_allowed && rng_.chance(30) ? "-(" : "(") + e + ")";
    return e;
  }

  // The value of an assignment: mostly an expression.
  std::string value() {
    const std::uint32_t r = rng_.below(100);
    if (r < 5) return rng_.pick(kCharacters);
    if (r < 10) return element();
    return expression(2, true);
  }

  // What an assignment assigns to: mostly a scalar.
  std::string target() {
    const std::uint32_t r = rng_.below(100);
    if (r < 65) return scalar();
    if (r < 85) return block_name();
    if (r < 97) return element();
    return rng_.pick(kArrays).name;
  }

  // A comparison: expressions, lone variables, constants; characters only
  // against a variable or an element (the compiler takes a character
  // constant against nothing else).
  std::string condition() {
    std::string left, right;
    if (rng_.chance(8)) {
      left = rng_.chance(50) ? scalar() : element();
      right = rng_.pick(kCharacters);
      if (rng_.chance(50)) std::swap(left, right);
    } else {
      left = rng_.chance(40) ? (rng_.chance(75) ? scalar() : block_name()) : expression(1, true);
      right = rng_.chance(40) ? number() : expression(1, true);
    }
    return left + " " + rng_.pick(kComparisons) + " " + right;
  }

  // target = value or target := value, within the line.
  void assignment() {
    const std::string op = rng_.chance(20) ? " := " : " = ";
    std::string text = target() + op + value();
    if (!fits(text)) text = scalar() + op + operand(true);
    line(text);
  }

  // A loop of many passes over a few plain assignments and conditions,
  // the records the steps run, on a handful of level-0 scalars that share
  // the store's first record (so that the pending record, and with it the
  // remembered slots, mostly stays), with commands among them at which the
  // host changes the store under the remembered slots.
  std::string tight_program() {
    line("BEGIN");
    ++depth_;
    line("WL := 0");
    names_ = {"I", "J", "K", "X", "Y", "Z"};
    names_.resize(2 + rng_.below(5));
    for (const std::string& name : names_) {
      const std::uint32_t r = rng_.below(100);
      line(name + (rng_.chance(85) ? " := " : " = ") +
           (r < 60 ? std::to_string(rng_.below(10)) : r < 90 ? rng_.pick(kSmallNumbers) : rng_.pick(kEdgeNumbers)));
    }
    tight_loop();
    --depth_;
    line("END");
    std::string text;
    for (const std::string& l : lines_) text += l + "\n";
    return text;
  }

  // The loop of tight_program, counted by the level-0 scalar WL.
  void tight_loop() {
    open("WHILE (WL < " + std::to_string(10 + rng_.below(30)) + ") DO");
    const int count = 3 + static_cast<int>(rng_.below(6));
    // Half the loops hold nothing else: the clock then stays from pass
    // to pass but for the commands.
    plain_ = rng_.chance(50);
    static const std::vector<std::uint32_t> plain_kinds = {0, 0, 0, 0, 50, 50, 75};  // assignment, IF, RUN
    for (int i = 0; i < count; ++i) {
      const std::uint32_t r = plain_ ? rng_.pick(plain_kinds) : rng_.below(100);
      if (r < 45) {
        simple_assignment();
      } else if (r < 57) {
        open("IF (" + scalar() + " " + rng_.pick(kComparisons) + " " + simple_operand() + ") THEN");
        simple_assignment();
        if (rng_.chance(50)) simple_assignment();
        close("ENDIF");
      } else if (r < 69) {
        open("BEGIN");
        const std::string t = block_name();
        line(t + " = " + simple_operand());
        line(t + " = " + t + " + " + simple_operand());
        if (rng_.chance(50)) simple_assignment();
        close("END");
      } else if (r < 82) {
        line("RUN 'C" + std::to_string(++commands_) + "'");
      } else if (r < 90) {
        // A value the steps leave to the general handlers.
        line(scalar() + " = " + value());
      } else {
        line(block_name() + " := " + simple_operand());
      }
    }
    line("WL = WL + 1");
    close("ENDDO");
  }

  // A loop whose passes enter and leave nested blocks, with the records
  // the steps run inside them: names made in a block and released at its
  // end (often in the slot of one released before, under another name, or
  // after an array that only some passes make),
  // an outer block's names read and assigned in inner blocks, ":=" inside
  // blocks, and a block name given to ":=", which makes a global that the
  // search finds before the block's entry of the same name.
  std::string block_loop_program() {
    line("BEGIN");
    ++depth_;
    line("WL := 0");
    names_ = {"I", "J", "S"};
    for (const std::string& name : names_) line(name + " := " + rng_.pick(kSmallNumbers));
    if (rng_.chance(50)) line(block_name() + " = " + rng_.pick(kSmallNumbers));
    open("WHILE (WL < " + std::to_string(5 + rng_.below(25)) + ") DO");
    block_body(1 + static_cast<int>(rng_.below(3)));
    line("WL = WL + 1");
    close("ENDDO");
    --depth_;
    line("END");
    std::string text;
    for (const std::string& l : lines_) text += l + "\n";
    return text;
  }

  // The statements of block_loop_program, blocks nested up to levels deep.
  void block_body(int levels) {
    const int count = 2 + static_cast<int>(rng_.below(4));
    for (int i = 0; i < count; ++i) {
      const std::uint32_t r = rng_.below(100);
      if (r < 30) {
        simple_assignment();
      } else if (r < 50 && levels > 0) {
        open("BEGIN");
        if (rng_.chance(70)) line(block_name() + " = " + simple_operand());
        block_body(levels - 1);
        close("END");
      } else if (r < 58) {
        line(block_name() + " := " + simple_operand());
      } else if (r < 68) {
        const std::string name = scalar();
        line(name + " := " + name + " + " + simple_operand());
      } else if (r < 76) {
        line("RUN 'C" + std::to_string(++commands_) + "'");
      } else if (r < 88) {
        open("IF (" + simple_operand() + " " + rng_.pick(kComparisons) + " " + simple_operand() + ") THEN");
        simple_assignment();
        close("ENDIF");
      } else if (r < 92) {
        // An array made in some passes only, so that the names made after
        // it lie in the slots of other passes' entries, after others.
        open("IF (" + simple_operand() + " " + rng_.pick(kComparisons) + " " + simple_operand() + ") THEN");
        const ArrayName& a = rng_.pick(kArrays);
        line(a.keyword + " " + block_name() + "(" + std::to_string(1 + rng_.below(12)) + ")");
        close("ENDIF");
      } else {
        const std::string t = block_name();
        line(t + " = " + t + " + " + simple_operand());
      }
    }
  }

  // A name or a small constant.
  std::string simple_operand() {
    const std::uint32_t r = rng_.below(100);
    if (r < 55) return scalar();
    if (r < 65) return block_name();
    return rng_.pick(kSmallNumbers);
  }

  // An assignment of the shapes the steps run: operands joined by one or
  // two operators.
  void simple_assignment() {
    static const std::vector<std::string> ops = {"+", "+", "-", "*", "/"};
    std::string value = simple_operand();
    const int operators = static_cast<int>(rng_.below(3));
    for (int i = 0; i < operators; ++i) value += " " + rng_.pick(ops) + " " + simple_operand();
    const std::string target = rng_.chance(85) ? scalar() : block_name();
    line(target + (!plain_ && rng_.chance(12) ? " := " : " = ") + value);
  }

  // count statements inside depth open blocks.
  void body(int depth, int count) {
    for (int i = 0; i < count; ++i) statement(depth);
  }

  // One statement of any kind, blocks only while depth allows.
  void statement(int depth) {
    const std::uint32_t r = rng_.below(100);
    const bool can_open = depth < kMaxDepth;
    if (r < 8 && can_open) {
      open("BEGIN");
      // A block often makes names of its own first.
      if (rng_.chance(60)) line(block_name() + " = " + number());
      body(depth + 1, 1 + static_cast<int>(rng_.below(5)));
      close("END");
    } else if (r < 18 && can_open) {
      std::string c = condition();
      if (!fits(c, 12)) c = scalar() + " > " + number();
      open("IF (" + c + ") THEN");
      body(depth + 1, 1 + static_cast<int>(rng_.below(4)));
      close("ENDIF");
    } else if (r < 30 && can_open && loop_depth_ < kMaxLoopDepth) {
      // A loop bounded by a counter that nothing else assigns.
      const std::string w = "W" + std::to_string(++loops_);
      static const std::vector<std::string> starts = {"0", "0", "0", "0.5", "0D0", "-1", "1.25E0"};
      line(w + " = " + rng_.pick(starts));
      const std::string bound = std::to_string(1 + rng_.below(4));
      open(rng_.chance(70) ? "WHILE (" + w + " < " + bound + ") DO" : "WHILE (" + bound + " > " + w + ") DO");
      ++loop_depth_;
      body(depth + 1, 1 + static_cast<int>(rng_.below(5)));
      line(w + " = " + w + " + 1");
      --loop_depth_;
      close("ENDDO");
    } else if (r < 38) {
      line("RUN 'C" + std::to_string(++commands_) + "'");
    } else if (r < 41) {
      const ArrayName& a = rng_.pick(kArrays);
      const std::string name = rng_.chance(50) ? a.name : rng_.chance(50) ? block_name() : scalar();
      line(a.keyword + " " + name + "(" + std::to_string(1 + rng_.below(3)) + ")");
    } else {
      assignment();
    }
  }

  // A statement that opens a block, and one that closes it.
  void open(const std::string& text) {
    line(text);
    ++depth_;
  }
  void close(const std::string& text) {
    --depth_;
    line(text);
  }

  Rng rng_;
  std::vector<ArrayName> declared_;  // before the first BEGIN
  std::vector<std::string> names_ = kScalars;  // the scalars the program uses
  bool plain_ = false;  // the loop's body holds plain assignments, conditions and commands only
  std::vector<std::string> lines_;
  int depth_ = 0;
  int loops_ = 0;
  int loop_depth_ = 0;
  int commands_ = 0;
};

// ---- Files ----

// Where a machine keeps its files: a directory of real files, or files in
// memory that tell their identity as real files do, so that the program
// cache and the steps work on them, without a system call per record.
class TestFiles {
 public:
  virtual ~TestFiles() = default;
  virtual channels::FileSystem& file_system() = 0;
  virtual std::string path(const std::string& name) const = 0;
  virtual void put(const std::string& path, const std::string& bytes) = 0;
  // The file's bytes, valid until the next call.
  virtual const std::string& get(const std::string& path) = 0;
  // Makes every write that would take the file beyond bytes fail, as a
  // full disk does, from its next open on (files in memory only).
  virtual void limit_size(const std::string& path, std::uint64_t bytes) {
    (void)path;
    (void)bytes;
  }
};

// Files in a scratch directory of its own.
class DiskFiles final : public TestFiles {
 public:
  channels::FileSystem& file_system() override { return channels::platform_file_system(); }
  std::string path(const std::string& name) const override { return dir_.file(name); }
  void put(const std::string& path, const std::string& bytes) override { channels::testing::write_file(path, bytes); }
  const std::string& get(const std::string& path) override {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    read_.assign(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(read_.data(), static_cast<std::streamsize>(read_.size()));
    return read_;
  }

 private:
  channels::testing::ScratchDir dir_;
  std::string read_;
};

// Files in memory.
class MemoryFiles final : public TestFiles {
 public:
  // Without identity no file gets a record cache, and no program a program
  // cache: every record is read from the file's bytes as it stands.
  explicit MemoryFiles(bool identity = true) { fs_.tell_identity(identity); }

  channels::FileSystem& file_system() override { return fs_; }
  std::string path(const std::string& name) const override { return name; }
  void put(const std::string& path, const std::string& bytes) override { fs_.put(path, bytes); }
  void limit_size(const std::string& path, std::uint64_t bytes) override { fs_.limit_size(path, bytes); }
  const std::string& get(const std::string& path) override {
    const qv::testing::MemoryFileSystem::Bytes bytes = fs_.contents(path);
    read_.assign(bytes.begin(), bytes.end());
    return read_;
  }

 private:
  qv::testing::MemoryFileSystem fs_;
  std::string read_;
};

// ---- Running ----

// How a machine runs a program.
struct RunSetup {
  CacheOptions options;
  // The name index and remembered answers are switched off and on again
  // now and then during the run, when options has them on.
  bool switch_index = true;
  std::int32_t record_limit = kWholeRunLimit;
  int runs = 1;  // runs of the program against the same store
  bool disk = false;  // real files instead of files in memory
  // A new store attached in mode 1; otherwise an empty store with the
  // block region at block_base, attached in mode 2.
  bool fresh_store = false;
  std::int32_t block_base = 1024;
  // Records the store file may grow by before its writes fail (0: no
  // limit).
  std::int32_t spare_records = 0;
  // The host writes the pending record out at every command, before
  // anything else it does there.
  bool flush_at_commands = false;
};

// An empty store whose block region begins at slot block_base: what a
// new store's mode-1 detach leaves, with the block region moved down so
// that a block's first variable does not fill the file with the 16384
// records up to the usual block region (which takes long in memory too).
// A small block_base fills the global region soon.
std::string make_store_image(std::int32_t block_base) {
  MemoryFiles files;
  Runtime rt(files.file_system());
  const std::string path = files.path("empty.qvs");
  EXPECT_EQ(rt.units.open(kStoreUnit, path, channels::kStoreRecordLength, 3, 0), kOk);
  EXPECT_EQ(rt.store.attach(kStoreUnit, 1), kOk);
  EXPECT_EQ(rt.store.detach(kStoreUnit, 1), kOk);
  std::string image = files.get(path);
  EXPECT_GE(image.size(), store::kSlotSize);
  store::Slot header = store::Slot::blank();
  std::memcpy(header.data(), image.data(), store::kSlotSize);
  store::StoreHeader fields = store::parse_header(header);
  fields.block_base = block_base;
  fields.block_free = block_base;
  header = store::header_image(fields);
  EXPECT_TRUE(store::header_is_consistent(fields));
  std::memcpy(image.data(), header.data(), store::kSlotSize);
  return image;
}

// make_store_image, made once for each block base.
const std::string& store_image(std::int32_t block_base) {
  static std::map<std::int32_t, std::string> images;
  auto it = images.find(block_base);
  if (it == images.end()) it = images.emplace(block_base, make_store_image(block_base)).first;
  return it->second;
}

// Names a host reads and sets: the program's own, 13- and 14-character
// names, elements within and beyond arrays. Never a loop counter, so that
// every loop stays bounded.
const std::vector<std::string> kHostNames = {
    "I", "J", "K", "X", "Y", "S", "Q", "LONGNAME_ABC", "LONGNAME_ABCD", "LONGNAME_ABXY", "LONGNAME_ABCDE", "NEWNAME",
    "H1", "AI", "AI(1)", "AI(4)", "AR(2)", "AD(1)", "AC(1)", "AS(1)", "AS(3)", "I(1)",
};

// One machine: a fresh runtime on its own files, a store and another store
// attached, and a host that works on both between the calls.
class Machine {
 public:
  Machine(TestFiles& files, const RunSetup& setup)
      : files_(files),
        rt_(files.file_system()),
        store_path_(files.path(kStoreFile)),
        other_path_(files.path(kOtherStoreFile)),
        program_path_(files.path("program.qvi")),
        setup_(setup) {}

  // Runs the intermediate file's bytes; the trace of every call and every
  // host action. The store files are left detached in mode 1.
  std::string run(const std::string& program, std::uint64_t host_seed) {
    Rng host(host_seed);
    files_.put(program_path_, program);
    EXPECT_EQ(rt_.units.open(kProgramUnit, program_path_, channels::kProgramRecordLength, 1, 0), kOk);
    if (setup_.spare_records > 0) {
      const std::size_t start = setup_.fresh_store ? 0 : store_image(setup_.block_base).size();
      files_.limit_size(store_path_, start + static_cast<std::size_t>(setup_.spare_records) * store::kRecordSize);
    }
    for (const auto& [unit, path] : {std::pair{kStoreUnit, store_path_}, std::pair{kOtherStoreUnit, other_path_}}) {
      if (setup_.fresh_store) {
        EXPECT_EQ(rt_.units.open(unit, path, channels::kStoreRecordLength, 3, 0), kOk);
        EXPECT_EQ(rt_.store.attach(unit, 1), kOk);
      } else {
        files_.put(path, store_image(setup_.block_base));
        EXPECT_EQ(rt_.units.open(unit, path, channels::kStoreRecordLength, 1, 0), kOk);
        EXPECT_EQ(rt_.store.attach(unit, 2), kOk);
      }
    }
    rt_.set_cache_options(setup_.options);
    EXPECT_EQ(rt_.interpreter.set_record_limit(setup_.record_limit), kOk);

    for (int r = 0; r < setup_.runs; ++r) {
      if (r > 0) reattach(kStoreUnit, store_path_, 1);
      run_once(host);
    }
    note("end", rt_.store.detach(kStoreUnit, 1));
    note("end-other", rt_.store.detach(kOtherStoreUnit, 1));
    return trace_;
  }

 private:
  // One run from record 0, with the host's turns at commands, at slice ends
  // and after failures.
  void run_once(Rng& host) {
    std::int32_t counter = 0;
    for (int call = 0; call < kMaxCalls; ++call) {
      std::string command(kCommandLength, '?');
      // Now and then a call runs the program on the other store, as a host
      // that keeps one program's variables in two stores would.
      const std::int32_t store_unit = host.chance(4) ? kOtherStoreUnit : kStoreUnit;
      const Status s = rt_.interpreter.qva2pk(kProgramUnit, store_unit, std::span<char>(command), counter);
      command.erase(command.find_last_not_of(' ') + 1);
      trace_ += "\n" + std::to_string(store_unit) + ":" + std::to_string(s) + "@" + std::to_string(counter) + "[" +
                command + "]";
      if (s == kOk && command.empty()) return;  // the end record
      if (s == kOk || s == kRecordLimitReached) {
        if (s == kOk && setup_.flush_at_commands) {
          note("flush", rt_.store.write_slot(store::Slot::blank(), store::kBufferSlot));
        }
        if (s == kOk || host.chance(20)) host_turn(host);
        continue;
      }
      // A failing record: mostly go on after it, sometimes skip one more,
      // sometimes give up; a record that cannot be read ends the run.
      // A store that could not be attached again ends it too.
      if (s == kRecordUnreadable || s == kUnknownTag || s == kNotAttached) return;
      const std::uint32_t r = host.below(100);
      if (r < 3) return;
      if (r < 10) ++counter;
      if (host.chance(25)) host_turn(host);
    }
  }

  // What a host does between calls: reads and sets variables, declares
  // arrays, works on the other store, detaches and attaches the store.
  void host_turn(Rng& host) {
    const int actions = static_cast<int>(host.below(4));
    for (int a = 0; a < actions; ++a) {
      const std::uint32_t r = host.below(100);
      const std::int32_t unit = host.chance(12) ? kOtherStoreUnit : kStoreUnit;
      const std::string& name = host.pick(kHostNames);
      if (r < 20) {
        std::int32_t value = -1, type = -1;
        const Status s = variables::read_as_integer(rt_.store, unit, name, value, type);
        note("li " + name, s, std::to_string(value) + "/" + std::to_string(type));
      } else if (r < 30) {
        float value = -1;
        std::int32_t type = -1;
        const Status s = variables::read_as_real(rt_.store, unit, name, value, type);
        note("lr " + name, s, std::to_string(std::bit_cast<std::uint32_t>(value)) + "/" + std::to_string(type));
      } else if (r < 36) {
        std::string value(20, '?');
        std::int32_t type = -1;
        const Status s = variables::read_as_text(rt_.store, unit, name, std::span<char>(value), type);
        note("lc " + name, s, value + "/" + std::to_string(type));
      } else if (r < 40) {
        std::int32_t dimension = -1, type = -1;
        const Status s = variables::describe_variable(rt_.store, unit, name, dimension, type);
        note("dh " + name, s, std::to_string(dimension) + "/" + std::to_string(type));
      } else if (r < 58) {
        static const std::vector<std::int32_t> values = {0, 1, -5, 7, 2000000000, 1999999999, 16777217};
        const std::int32_t v = host.pick(values);
        // The draw that once chose between two paths a number took keeps
        // the sequence of operations as it was.
        (void)host.chance(50);
        note("si " + name + "=" + std::to_string(v),
             variables::set_number(rt_.store, unit, name, values::TypedValue::integer(v)));
      } else if (r < 68) {
        static const std::vector<float> values = {0.5f, -2.25f, 1.6e38f, 3.0f, 1e-30f};
        const float v = host.pick(values);
        (void)host.chance(50);  // as for "si"
        note("sr " + name, variables::set_number(rt_.store, unit, name, values::TypedValue::real(v)));
      } else if (r < 74) {
        note("sc " + name, variables::set_characters(rt_.store, unit, name, "HOST TEXT"));
      } else if (r < 80) {
        static const std::vector<std::string> texts = {"AI(3)", "I(2)", "HA(2)", "X(1)", "LONGNAME_ABCD(2)"};
        static const std::vector<std::int32_t> types = {3, 4, 6, 7, 8};
        const std::string& text = host.pick(texts);
        const std::int32_t type = host.pick(types);
        note("dm " + text + "/" + std::to_string(type), variables::declare_array(rt_.store, unit, text, type));
      } else if (r < 85) {
        // The other store made current and this one again, both by host calls.
        std::int32_t value = 0, type = 0;
        note("switch", variables::set_number(rt_.store, kOtherStoreUnit, "I", values::TypedValue::integer(3)));
        note("back", variables::read_as_integer(rt_.store, kStoreUnit, "I", value, type), std::to_string(value));
      } else if (r < 88) {
        // Kept with its header and pending data, or (mode 3) without: the
        // store attached again is then the one of the last mode-1 detach.
        reattach(kStoreUnit, store_path_, host.chance(75) ? 1 : 3);
      } else if (r < 90) {
        reattach(kOtherStoreUnit, other_path_, 1);
      } else if (r < 93) {
        // The pending record written out, as a switch would.
        note("flush", rt_.store.write_slot(store::Slot::blank(), store::kBufferSlot));
      } else if (r < 96) {
        note("limit", rt_.interpreter.set_record_limit(host.chance(50) ? setup_.record_limit
                                                                          : static_cast<std::int32_t>(1 + host.below(30))));
      } else if (r < 98) {
        // The name index dropped or taken up again; the reference keeps
        // to the plain walk.
        const bool on = host.chance(50);
        if (setup_.switch_index && setup_.options.name_index) {
          CacheOptions options = rt_.cache_options();
          options.name_index = options.remembered_answers = on;
          rt_.set_cache_options(options);
        }
      }
      // else: nothing this time.
    }
  }

  // Detaches the store keeping its file, opens the file again and
  // attaches it as an existing store.
  void reattach(std::int32_t unit, const std::string& path, std::int32_t mode) {
    note("detach" + std::to_string(mode), rt_.store.detach(unit, mode));
    note("open", rt_.units.open(unit, path, channels::kStoreRecordLength, 1, 0));
    note("attach", rt_.store.attach(unit, 2));
  }

  // Appends an action's status and what it read to the trace.
  void note(const std::string& what, Status s, const std::string& detail = {}) {
    trace_ += " " + what + ":" + std::to_string(s);
    if (!detail.empty()) trace_ += "=" + detail;
  }

  TestFiles& files_;
  Runtime rt_;
  std::string store_path_, other_path_, program_path_;
  RunSetup setup_;
  std::string trace_;
};

// The first place where two texts differ, with some of both around it.
std::string first_difference(const std::string& a, const char* a_name, const std::string& b, const char* b_name) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = i > 200 ? i - 200 : 0;
  return "at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + "\n" +
         a_name + ": ..." + a.substr(from, 300) + "\n" + b_name + ": ..." + b.substr(from, 300);
}

// The intermediate file the compiler makes of the source.
std::string compiled(const std::string& source) {
  MemoryFiles files;
  channels::UnitTable units(files.file_system());
  files.put(files.path("program.src"), source);
  EXPECT_EQ(units.open(kSourceUnit, files.path("program.src"), channels::kSequential, 1, 1), kOk);
  EXPECT_EQ(units.open(kProgramUnit, files.path("program.qvi"), channels::kProgramRecordLength, 3, 0), kOk);
  std::int32_t lines = 0;
  EXPECT_EQ(compiler::compile_program(units, kSourceUnit, kProgramUnit, lines), kOk) << source;
  units.close(kSourceUnit, false);
  units.close(kProgramUnit, false);
  return files.get(files.path("program.qvi"));
}

// A machine's files after its run, and its trace.
struct Outcome {
  std::unique_ptr<TestFiles> files;
  std::string trace;
};

Outcome run_machine(const std::string& program, std::uint64_t host_seed, const RunSetup& setup, bool identity) {
  Outcome o;
  if (setup.disk && identity) {
    o.files = std::make_unique<DiskFiles>();
  } else {
    o.files = std::make_unique<MemoryFiles>(identity);
  }
  o.trace = Machine(*o.files, setup).run(program, host_seed);
  return o;
}

// Whether the two outcomes agree on the trace and both store files.
bool expect_same(const Outcome& a, const char* a_name, const Outcome& b, const char* b_name,
                 const std::string& what, const std::string& source) {
  bool alike = true;
  if (a.trace != b.trace) {
    ADD_FAILURE() << what << ": " << a_name << " and " << b_name << " traces differ "
                  << first_difference(a.trace, a_name, b.trace, b_name) << "\n" << source;
    alike = false;
  }
  for (const char* name : {kStoreFile, kOtherStoreFile}) {
    const std::string& x = a.files->get(a.files->path(name));
    const std::string& y = b.files->get(b.files->path(name));
    if (x != y) {
      std::size_t i = 0;
      while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
      ADD_FAILURE() << what << ": " << a_name << " and " << b_name << " " << name << " differ from byte " << i
                    << " (slot " << i / store::kSlotSize << "), sizes " << x.size() << "/" << y.size() << "\n"
                    << source;
      alike = false;
    }
  }
  return alike;
}

// The configurations of the switch board that are run against the
// reference: each cache on alone; the interpreter's decoded instructions
// kept with the handles of their fast paths, and nothing else; then all
// on.
std::vector<std::pair<std::string, CacheOptions>> configurations() {
  std::vector<std::pair<std::string, CacheOptions>> out;
  const std::pair<const char*, bool CacheOptions::*> switches[] = {
      {"record cache", &CacheOptions::record_cache},
      {"program cache", &CacheOptions::program_cache},
      {"name index", &CacheOptions::name_index},
      {"remembered answers", &CacheOptions::remembered_answers},
      {"steps", &CacheOptions::steps},
      {"host plain names", &CacheOptions::host_plain_names},
      {"write-back", &CacheOptions::write_back},
  };
  for (const auto& [name, member] : switches) {
    CacheOptions alone = CacheOptions::all_off();
    alone.*member = true;
    out.emplace_back(std::string(name) + " alone", alone);
  }
  CacheOptions kept_handles = CacheOptions::all_off();
  kept_handles.program_cache = kept_handles.steps = kept_handles.remembered_answers = true;
  out.emplace_back("decoded instructions with their handles", kept_handles);
  out.emplace_back("all on", CacheOptions{});
  return out;
}

// Runs the source on the reference (every cache off, files without
// identity) and then on every configuration of the switch board, each
// compared with the reference. Write-back changes what reaches the file
// before a mode-1 detach: a mode-3 detach drops every record changed since
// the attach, not only the last, and a full disk shows at the detach, not
// at the write that switched records. Configurations with write-back are
// therefore compared with a second reference that has write-back alone,
// and the two references with each other where neither happens.
bool expect_alike(const std::string& source, std::uint64_t host_seed, RunSetup setup, const std::string& what) {
  const std::string program = compiled(source);
  setup.options = CacheOptions::all_off();
  const Outcome reference = run_machine(program, host_seed, setup, false);
  setup.options.write_back = true;
  const Outcome written_back = run_machine(program, host_seed, setup, false);
  bool alike = true;
  if (setup.spare_records == 0 && reference.trace.find("detach3") == std::string::npos &&
      !setup.flush_at_commands) {
    alike = expect_same(written_back, "write-back reference", reference, "reference", what, source);
  }
  for (const auto& [name, options] : configurations()) {
    if (!alike) break;
    setup.options = options;
    const Outcome o = run_machine(program, host_seed, setup, true);
    alike = options.write_back ? expect_same(o, name.c_str(), written_back, "write-back reference", what, source)
                               : expect_same(o, name.c_str(), reference, "reference", what, source);
  }
  return alike;
}

// The setup a seed runs with: a share without the name index, a share in
// slices of a few records, a share run twice against the kept store, a
// share with a global region that fills soon, a share whose host writes
// the pending record out at every command, a few on a new store.
RunSetup setup_of(std::uint64_t seed) {
  Rng r(seed ^ 0x5E7u);
  RunSetup s;
  s.switch_index = !r.chance(25);
  if (r.chance(30)) s.record_limit = static_cast<std::int32_t>(1 + r.below(40));
  s.runs = r.chance(25) ? 2 : 1;
  s.fresh_store = seed % 100 == 50;
  if (r.chance(10)) s.block_base = static_cast<std::int32_t>(24 + r.below(40));
  if (r.chance(8)) s.spare_records = static_cast<std::int32_t>(1 + r.below(4));
  s.flush_at_commands = r.chance(15);
  return s;
}

// Runs the programs of the seeds first..last; stops after a few that
// disagree.
void expect_seeds_alike(std::uint64_t first, std::uint64_t last, bool disk) {
  int failures = 0;
  for (std::uint64_t seed = first; seed <= last && failures < 3; ++seed) {
    const std::string source = ProgramGenerator(seed).program();
    RunSetup setup = setup_of(seed);
    setup.disk = disk;
    const std::string what = "seed " + std::to_string(seed) + (setup.switch_index ? "" : " (index kept)") + " limit " +
                             std::to_string(setup.record_limit) + " runs " + std::to_string(setup.runs) +
                             (setup.fresh_store ? " new store" : " block base " + std::to_string(setup.block_base)) +
                             (setup.spare_records > 0 ? " spare " + std::to_string(setup.spare_records) : "") +
                             (setup.flush_at_commands ? " flushed at commands" : "");
    if (!expect_alike(source, seed * 7919, setup, what)) ++failures;
  }
}

// Programs written for the places where a step could go its own way: the
// range limits of sums and products, infinities and NaN, widening in
// comparisons, a global made by a level-0 assignment that hides a block
// variable of the same name, a block variable made again in the slot of
// one released (also after another entry than before), commands in a loop
// at which the host changes the store.
TEST(CachesDifferential, HandWrittenProgramsGiveWhatTheUncachedLibraryGives) {
  struct Case {
    const char* what;
    const char* source;
  };
  const Case cases[] = {
      {"real sums and products at the range limit",
       "BEGIN\nX = 1.5\nY = 8.5E37\nW = 0\nWHILE (W < 2) DO\n  X = Y + Y\n  X = 1.6E38 + 1.6E38\n"
       "  X = Y * 2\n  X = Y * 3\n  X = 1.7E38 * 1\n  X = 1.7D38 + 0\n  Y = 1.7E38 + 1.7E38 - 1.7E38\n"
       "  W = W + 1\nENDDO\nEND\n"},
      {"integer sums and products at the range limit",
       "BEGIN\nI = 0\nW = 0\nWHILE (W < 2) DO\n  I = 1999999999 + 1\n  I = 2000000000 + 1\n"
       "  I = 46341 * 46341\n  K = 0 - 2000000000 - 2000000000\n  K = K * 1\n  I = 0 - 2000000000 - 147483648\n  J = I / (0 - 1)\n  I = I - 1\n"
       "  W = W + 1\nENDDO\nEND\n"},
      {"integers and reals widened for comparison",
       "BEGIN\nI = 16777217\nX = 16777216.0\nD = 0.1D0\nR = 0.1\nN = 0\nW = 0\nWHILE (W < 2) DO\n"
       "  IF (I = X) THEN\n    N = N + 1\n  ENDIF\n  IF (16777217 > X) THEN\n    N = N + 10\n  ENDIF\n"
       "  IF (D = R) THEN\n    N = N + 100\n  ENDIF\n  IF (I + 0.5 = X) THEN\n    N = N + 1000\n  ENDIF\n"
       "  IF (D < R) THEN\n    N = N + 10000\n  ENDIF\n  W = W + 1\nENDDO\nEND\n"},
      {"a level-0 assignment hides a block variable of the same name",
       "BEGIN\nG := 1\nW := 0\nBEGIN\n  T = 10\n  WHILE (W < 4) DO\n    T = T + 1\n    G := G + 1\n"
       "    T := 100\n    T = T + 1\n    W := W + 1\n  ENDDO\nEND\nEND\n"},
      {"a block's temporary made again at every pass beside an outer block's variable",
       "BEGIN\nI := 0\nS := 0.0D0\nBEGIN\n  J = 2\n  WHILE (I < 5) DO\n    I = I + 1\n    BEGIN\n      K = I + J\n"
       "      S = S - K * 0.125\n      J = J + K\n      BEGIN\n        K = K + 1\n        L = K * 2\n      END\n    END\n"
       "    RUN 'TICK'\n  ENDDO\nEND\nEND\n"},
      {"block variables released and made again with other types",
       "BEGIN\nW = 0\nWHILE (W < 4) DO\n  BEGIN\n    T = W\n    T = T + 1\n    U = T * 2\n  END\n"
       "  BEGIN\n    U = 1.5D0\n    U = U + W\n    T = 'ABC'\n  END\n  BEGIN\n    T = 2.5\n    T = T + W\n    U = T\n  END\n"
       "  W = W + 1\nENDDO\nEND\n"},
      {"a block's temporary made after an array that only later passes make",
       "BEGIN\nW := 0\nWHILE (W < 6) DO\n  BEGIN\n    IF (W > 2) THEN\n      DIMI4 U(3)\n    ENDIF\n"
       "    IF (W < 3) THEN\n      T = 1\n      U = 2\n    ENDIF\n    V = W + 1\n    W = W + V - V\n  END\n"
       "  W = W + 1\nENDDO\nEND\n"},
      {"infinities and NaN of unchecked differences",
       "BEGIN\nX = 1.5\nY = 0 - 1.7E38 - 1.7E38\nZ = Y - Y\nD = 1.7D38 - (0 - 1.7D38)\nI = 1\nW = 0\n"
       "WHILE (W < 2) DO\n  X = Y - 1\n  X = Z + 1\n  X = Z * 0\n  IF (Z = Z) THEN\n    I = I + 1\n  ENDIF\n"
       "  IF (Z < 1) THEN\n    I = I + 10\n  ENDIF\n  IF (Y < Z) THEN\n    I = I + 100\n  ENDIF\n"
       "  IF (D > Y) THEN\n    I = I + 1000\n  ENDIF\n  I = Y - Y\n  I = Z - 1\n  X = D - 1\n  D = D - D\n"
       "  W = W + 1\nENDDO\nEND\n"},
      {"commands in a loop over the scalars of one record",
       "BEGIN\nWL := 0\nI := 1\nJ := 2\nWHILE (WL < 12) DO\n  I = I + J\n  RUN 'TICK'\n  J = J * 2 - I\n"
       "  IF (J > 100) THEN\n    J = 1\n  ENDIF\n  IF (I <> J) THEN\n    X = I - J\n  ENDIF\n  WL = WL + 1\n"
       "ENDDO\nEND\n"},
      // The routines made for the types first found: a variable made again
      // with another type, one given a real by ":=", one that a command's
      // host turn may set, sums and products at the range limits in a loop.
      {"variables that change type between passes of a loop",
       "BEGIN\nW := 0\nJ := 1\nWHILE (W < 8) DO\n  BEGIN\n    IF (W < 3) THEN\n      T = 1\n    ENDIF\n"
       "    IF (W > 2) THEN\n      T = 2.5\n    ENDIF\n    T = T + 1\n    U = T + W * 0.5\n    U = U - J / 2\n    V = T * W\n"
       "    IF (T < 3) THEN\n      N := W\n    ENDIF\n    IF (J < 2) THEN\n      N := N + 1\n    ENDIF\n  END\n"
       "  J = J * 3\n  IF (W = 4) THEN\n    J := 2.5\n  ENDIF\n  I = J + 1\n  I = I + J\n  RUN 'TICK'\n  W = W + 1\nENDDO\nEND\n"},
      // Forms whose handles were weighed once and are trusted while the
      // clock stays: a ":=" that gives a global another type, or the
      // same type again, and the host's writes at the command.
      {"globals given another type between passes of forms that weigh no handles",
       "BEGIN\nI := 0\nS := 0.0D0\nK := 1\nW := 0\nWHILE (W < 10) DO\n  I = I + 1\n  S = S + I * 0.5\n"
       "  K = K * 2 - I\n  IF (W = 3) THEN\n    I := 2.5\n    S := 3\n  ENDIF\n  IF (W = 5) THEN\n    I := 7\n"
       "    S := 1.5D0\n  ENDIF\n  IF (W = 7) THEN\n    K := K\n  ENDIF\n  RUN 'TICK'\n  IF (I < 100) THEN\n"
       "    K = K + 1\n  ENDIF\n  W = W + 1\nENDDO\nEND\n"},
      {"a level-0 assignment hides the block variable a form of globals writes",
       "BEGIN\nG := 1\nW := 0\nBEGIN\n  T = 0\n  WHILE (W < 6) DO\n    T = G + 1\n    IF (W = 2) THEN\n"
       "      T := 100\n    ENDIF\n    G := G + T\n    W := W + 1\n  ENDDO\nEND\nEND\n"},
      {"forms of block variables trusted while the block marks stay, and a level-0 name hiding them",
       "BEGIN\nG := 1\nW := 0\nWHILE (W < 8) DO\n  BEGIN\n    T = W + 1\n    WHILE (T < W + 4) DO\n"
       "      T = T + G\n      X = T * 2\n    ENDDO\n    IF (W = 3) THEN\n      T := 50\n    ENDIF\n"
       "    IF (W = 5) THEN\n      X := 7\n    ENDIF\n  END\n  W := W + 1\nENDDO\nEND\n"},
      {"a level-0 name hides the block variable a trusted form reads and writes",
       "BEGIN\nG := 1\nW := 0\nBEGIN\n  T = 0\n  WHILE (W < 6) DO\n    T = T + G\n    IF (W = 2) THEN\n"
       "      T := 100\n    ENDIF\n    W := W + 1\n  ENDDO\nEND\nEND\n"},
      {"an integer sum reaching the range limit in a loop",
       "BEGIN\nW := 0\nI := 1999999995\nK := 0 - 1999999996\nWHILE (W < 8) DO\n  K = K - 1\n"
       "  K = K * 1\n  I = I + 1\n  W = W + 1\nENDDO\nEND\n"},
      {"a real sum and product leaving the single range in a loop",
       "BEGIN\nW := 0\nX := 1.0E38\nY := 1.0E37\nD := 1.0D38\nWHILE (W < 8) DO\n  D = D + W * 1.0E37\n"
       "  Y = Y * 2\n  X = X + W * 1.0E37\n  W = W + 1\nENDDO\nEND\n"},
      // After the first passes a write that was second in its pass comes
      // first after the command, with the slot it remembered before it.
      {"the first write after a command changes with the pass",
       "BEGIN\nWL := 0\nA := 0\nX := 0\nWHILE (WL < 6) DO\n  RUN 'TICK'\n  IF (WL < 2) THEN\n    A = A + 1\n"
       "  ENDIF\n  X = X + 1\n  WL = WL + 1\nENDDO\nEND\n"},
  };
  for (const Case& c : cases) {
    for (std::uint64_t host_seed = 1; host_seed <= 8; ++host_seed) {
      RunSetup setup;
      setup.switch_index = host_seed % 4 != 0;
      setup.record_limit = host_seed % 4 == 3 ? 2 : kWholeRunLimit;
      setup.flush_at_commands = host_seed % 2 == 0;
      expect_alike(c.source, host_seed, setup, std::string(c.what) + " host " + std::to_string(host_seed));
    }
  }
}

TEST(CachesDifferential, RandomProgramsGiveWhatTheUncachedLibraryGives) { expect_seeds_alike(1, 220, false); }

// Blocks entered and left at every pass of a loop, names made, released
// and hidden in them, ":=" inside them: the answers the steps and the
// store keep across the blocks against none kept.
TEST(CachesDifferential, BlocksInLoopsGiveWhatTheUncachedLibraryGives) {
  int failures = 0;
  for (std::uint64_t seed = 1; seed <= 160 && failures < 3; ++seed) {
    const std::string source = ProgramGenerator(seed).blocks_in_loop();
    const RunSetup setup = setup_of(seed);
    if (!expect_alike(source, seed * 104729, setup, "blocks in a loop, seed " + std::to_string(seed))) ++failures;
  }
}

// The same on real files, for a few programs: the record cache of a file
// with identity, the store synced at its mode-1 detaches.
TEST(CachesDifferential, RandomProgramsOnRealFiles) { expect_seeds_alike(1001, 1008, true); }

}  // namespace
}  // namespace qv::interpreter::testing
