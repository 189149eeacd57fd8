// The name table under the index: first slots kept, removals in any order
// leaving every other name findable, against a plain map, for names whose
// last character lies in each part of the name.
#include "store/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qv::store {
namespace {

// Names drawn with repeats: families that differ only in their last
// character (their homes lie side by side), with that character in the
// first word, the second or the last of the name's 12 bytes.
std::vector<std::string> drawn_names(std::mt19937& random, int kind) {
  static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    const auto n = random() % 2000;
    switch (kind) {
      case 0: names.push_back(std::string("V").append(std::to_string(n))); break;
      case 1: names.push_back(std::string(1, kLetters[n % kLetters.size()])); break;
      default: names.push_back(std::string("LONGNAME").append(std::to_string(1000 + n))); break;
    }
  }
  return names;
}

class NameTableFamilies : public testing::TestWithParam<int> {};

TEST_P(NameTableFamilies, KeepFirstSlotsAndEveryNameIsFoundAfterRemovals) {
  std::mt19937 random(7);
  NameTable table;
  std::map<std::string, std::int32_t> model;
  // The name each slot bears: the table holds none itself.
  std::map<std::int32_t, std::string> at;
  const auto bears = [&](const std::string& name) {
    return [&at, name](std::int32_t s) { return at.at(s) == name; };
  };
  const auto insert = [&](const std::string& name, std::int32_t slot) {
    at[slot] = name;
    table.insert_first(Name::from(name), slot, bears(name));
    model.emplace(name, slot);
  };
  const auto note_miss = [&](const std::string& name) {
    NameTable::Probe p = table.probe(Name::from(name));
    while (p.next() != 0) {
    }
    table.note_miss(Name::from(name), p);
  };
  // Half of the new names are inserted right after a search for them
  // failed; some of them only after another name went in first, when the
  // kept miss must no longer stand.
  std::int32_t slot = 1;
  for (const std::string& name : drawn_names(random, GetParam())) {
    if (slot % 2 == 0 && !model.contains(name)) {
      note_miss(name);
      if (slot % 6 == 0) {
        insert(std::string("OTHER").append(std::to_string(slot)), slot);
        ++slot;
      }
    }
    insert(name, slot++);
  }
  std::vector<std::pair<std::string, std::int32_t>> kept(model.begin(), model.end());
  std::shuffle(kept.begin(), kept.end(), random);
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k % 2 == 0) {
      table.erase(Name::from(kept[k].first), kept[k].second + 1);  // not its slot: stays
      table.erase(Name::from(kept[k].first), kept[k].second);
      model.erase(kept[k].first);
    }
    if (k % 97 == 0) {
      for (const auto& [name, s] : model) ASSERT_EQ(table.find(Name::from(name), bears(name)), s) << name;
    }
  }
  for (const auto& [name, s] : kept) {
    const auto it = model.find(name);
    EXPECT_EQ(table.find(Name::from(name), bears(name)), it == model.end() ? 0 : it->second) << name;
  }
  EXPECT_EQ(table.find(Name::blank(), bears(std::string(12, ' '))), 0);
}

INSTANTIATE_TEST_SUITE_P(LastCharacterPlaces, NameTableFamilies, testing::Values(0, 1, 2));

// A damaged file can link an entry to one two thousand million slots on
// (a sparse file holds both in a few bytes): the index keeps two entries,
// not a table reaching the second, and still tells a rewrite of either.
TEST(RegionIndex, AChainWithFarLinksCostsOnlyItsEntries) {
  constexpr std::int32_t kFar = 2000000000;
  RegionIndex index;
  index.begin(1);
  index.add(1, Name::from("A"), kFar);
  index.add(kFar, Name::from("B"), kFar + 1);
  index.finish(kFar + 1);
  EXPECT_EQ(index.find(Name::from("B")), kFar);
  index.appended(kFar + 1, Name::from("C"), kFar + 2);
  EXPECT_EQ(index.find(Name::from("C")), kFar + 1);

  Slot image = Slot::blank();
  index.slot_written(kFar - 1, image);  // no entry there: the index stays
  EXPECT_TRUE(index.built());
  const Name other = Name::from("OTHER");
  std::copy(other.chars.begin(), other.chars.end(), image.data() + entry_field::kName);
  index.slot_written(kFar, image);  // B renamed: the index is forgotten
  EXPECT_FALSE(index.built());
}

// Two names of one tag: found by drawing names until two tags meet.
std::pair<Name, Name> names_of_one_tag() {
  std::map<std::uint32_t, Name> seen;
  for (int i = 0;; ++i) {
    std::string text = "T";
    text += std::to_string(i);
    text += 'X';
    const Name name = Name::from(text);
    const auto [it, fresh] = seen.emplace(NameTable::tag_of(name), name);
    if (!fresh) return {it->second, name};
  }
}

// A name that shares its tag with an earlier one is still a name of its
// own: found, kept apart, removed without touching the other, and a
// candidate that bears another name of the chain is no sign of a stale
// index.
TEST(RegionIndex, NamesOfOneTagAreToldApartByTheirEntries) {
  const auto [first, second] = names_of_one_tag();
  ASSERT_NE(first, second);
  RegionIndex index;
  index.begin(1);
  index.add(1, first, 2);
  index.add(2, second, 3);
  index.add(3, second, 4);  // a later entry of the same name: the first stays
  index.finish(4);
  EXPECT_EQ(index.find(first), 1);
  EXPECT_EQ(index.find(second), 2);

  // Slots read as they are now: the chain's names, then slot 2 renamed.
  std::map<std::int32_t, Name> now = {{1, first}, {2, second}, {3, second}};
  const auto bears_now = [&](const Name& name) { return [&now, name](std::int32_t s) { return now[s] == name; }; };
  EXPECT_EQ(index.find(second, bears_now(second)), 2);
  EXPECT_EQ(index.find(first, bears_now(first)), 1);
  now[2] = Name::from("ELSE");
  EXPECT_EQ(index.find(second, bears_now(second)), RegionIndex::kStale);

  index.truncate(1, 3);  // the later entry leaves; the second name's first slot stays
  EXPECT_EQ(index.find(second), 2);
  index.truncate(1, 2);
  EXPECT_EQ(index.find(second), 0);
  EXPECT_EQ(index.find(first), 1);
}

}  // namespace
}  // namespace qv::store
