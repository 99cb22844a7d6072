// test_hashtable.cpp: the shared chained hash table on a small record type.
#include <gtest/gtest.h>

#include <deque>
#include <tuple>
#include <vector>

#include "base/hashtable.h"

namespace {

struct Item {
  int key;
  int flag;  // a field below the key, like the accepting flag of a transition
  unsigned long hash;
  Item* next;
};

template <HashTableGrowth G>
struct ItemChains : HashTableFields<Item> {
  using Key = Item;
  static auto compare(const Item& r, const Item& k) {
    return std::tie(r.key, r.flag) <=> std::tie(k.key, k.flag);
  }
  static constexpr HashTableGrowth growth = G;
};

template <HashTableGrowth G>
struct Table {
  Item** data = nullptr;
  long size = 0;
  long mask = 0;
  long fill = 0;
  std::deque<Item> items;

  Table() { view().create(); }
  ~Table() { view().destroy(); }
  HashTable<ItemChains<G>> view() { return HashTable<ItemChains<G>>(data, size, &mask); }

  Item* make(int key, unsigned long hash, int flag = 0) {
    items.push_back(Item{key, flag, hash, nullptr});
    return &items.back();
  }
  // Inserts a record and counts it when it is new.
  Item* add(int key, unsigned long hash, int flag = 0) {
    Item* rec = make(key, hash, flag);
    Item* in = view().insert(rec, *rec, fill);
    if (in == rec) fill++;
    return in;
  }
  std::vector<int> chain(long bucket) const {
    std::vector<int> keys;
    for (Item* r = data[bucket]; r; r = r->next) keys.push_back(r->key);
    return keys;
  }
};

using LinkFirst = Table<HashTableGrowth::before_link>;
using LinkLast = Table<HashTableGrowth::after_link>;

TEST(HashTable, ChainsDescendAndSplitsKeepTheirOrder) {
  LinkLast t;
  // All in bucket 5 of 1024; the hash bits 1024 and 2048 decide the splits.
  for (int key : {2053, 5, 4101, 1029, 3077}) t.add(key, key);
  EXPECT_EQ(t.chain(5), (std::vector<int>{4101, 3077, 2053, 1029, 5}));

  t.view().grow();
  EXPECT_EQ(t.size, 2048);
  EXPECT_EQ(t.mask, 2047);
  EXPECT_EQ(t.chain(5), (std::vector<int>{4101, 2053, 5}));
  EXPECT_EQ(t.chain(1029), (std::vector<int>{3077, 1029}));

  t.view().grow();
  EXPECT_EQ(t.chain(5), (std::vector<int>{4101, 5}));
  EXPECT_EQ(t.chain(2053), (std::vector<int>{2053}));
  EXPECT_EQ(t.chain(1029), (std::vector<int>{1029}));
  EXPECT_EQ(t.chain(3077), (std::vector<int>{3077}));

  // Records are ordered by key, not by hash: equal hashes stay together.
  LinkLast same;
  for (int key : {3, 9, 1, 7}) same.add(key, 77);
  same.view().grow();
  EXPECT_EQ(same.chain(77), (std::vector<int>{9, 7, 3, 1}));
}

TEST(HashTable, FindInsertAndTwins) {
  LinkLast t;
  Item* a = t.add(10, 3);
  EXPECT_EQ(t.add(10, 3), a);  // the present record is returned, the new one not linked
  EXPECT_EQ(t.fill, 1);
  EXPECT_EQ(t.chain(3), (std::vector<int>{10}));

  Item probe{10, 0, 3, nullptr};
  EXPECT_EQ(t.view().find(3, probe), a);
  probe.key = 11;
  EXPECT_EQ(t.view().find(3, probe), nullptr);
  probe.key = 10;
  EXPECT_EQ(t.view().find(4, probe), nullptr);  // another bucket

  // Twins differ in the flag only; the flag descends, so flag 1 comes first and
  // a probe with the largest flag lands on whichever twin there is.
  Item* low = t.add(20, 3, 0);
  probe = Item{20, 1, 3, nullptr};
  EXPECT_EQ(t.view().first_not_above(3, probe), low);
  Item* high = t.add(20, 3, 1);
  EXPECT_EQ(t.view().first_not_above(3, probe), high);
  EXPECT_EQ(high->next, low);
  EXPECT_EQ(t.chain(3), (std::vector<int>{20, 20, 10}));
  // A key between two present keys lands on the next smaller one.
  probe = Item{15, 1, 3, nullptr};
  EXPECT_EQ(t.view().first_not_above(3, probe), a);
  probe = Item{5, 1, 3, nullptr};
  EXPECT_EQ(t.view().first_not_above(3, probe), nullptr);
}

// The threshold is the count before the insertion reaching 3/4 of the buckets,
// for both growth policies. The record that triggers the doubling belongs in the
// upper half: linking first, it must be placed afresh in the doubled table.
template <class T>
void check_growth_thresholds() {
  T t;
  unsigned long next_hash = 0;
  auto add_new = [&](unsigned long hash) { t.add(static_cast<int>(t.fill), hash); };
  while (t.fill < 767) add_new(next_hash++);
  EXPECT_EQ(t.size, 1024);
  add_new(1024 + 3);  // count before: 767
  EXPECT_EQ(t.size, 1024);
  add_new(1024 + 3);  // count before: 768 -> doubles
  EXPECT_EQ(t.size, 2048);
  EXPECT_EQ(t.mask, 2047);
  EXPECT_EQ(t.chain(3), (std::vector<int>{3}));
  EXPECT_EQ(t.chain(1027), (std::vector<int>{768, 767}));
  while (t.fill < 1536) add_new(next_hash++);
  EXPECT_EQ(t.size, 2048);
  add_new(next_hash++);
  EXPECT_EQ(t.size, 4096);
  // Every record is still found where its hash puts it.
  for (const Item& it : t.items) EXPECT_EQ(t.view().find(it.hash, it), &it);
}

TEST(HashTable, DoublesAtThreeQuartersBeforeOrAfterLinking) {
  check_growth_thresholds<LinkFirst>();
  check_growth_thresholds<LinkLast>();
}

TEST(HashTable, BucketArrayIsCountedMemory) {
  const long before = memory_current;
  {
    LinkLast t;
    EXPECT_EQ(memory_current - before, static_cast<long>(1024 * sizeof(Item*)));
    t.view().grow();
    EXPECT_EQ(memory_current - before, static_cast<long>(2048 * sizeof(Item*)));
  }
  EXPECT_EQ(memory_current, before);
}

TEST(HashTable, ForEachVisitsEveryRecordOnceAndAllowsReleasing) {
  LinkLast t;
  for (int i = 0; i < 2000; i++) t.add(i, static_cast<unsigned long>(i) * 7919u);
  EXPECT_EQ(t.size, 4096);
  std::vector<int> seen(2000, 0);
  t.view().for_each([&](Item* r) {
    seen[r->key]++;
    r->next = reinterpret_cast<Item*>(0x1);  // as if released
  });
  for (int n : seen) EXPECT_EQ(n, 1);
}

}  // namespace
