// The record pool: distinct records across block growth, reuse of given-back
// records, counted memory, and a fresh start once every record is back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/pool.h"

namespace {

struct Record {
  uint64_t words[8];
};

// Enough records to need several blocks (the first one holds 1,024).
constexpr int kRecords = 200000;

TEST(RecordPool, RecordsStayDistinctAndAreCountedOneByOne) {
  const long before = memory_current;
  RecordPool pool(sizeof(Record));
  std::vector<Record*> taken;
  for (int i = 0; i < kRecords; i++) {
    auto* r = static_cast<Record*>(pool.take());
    for (uint64_t& w : r->words) w = static_cast<uint64_t>(i);
    taken.push_back(r);
  }
  EXPECT_EQ(pool.live(), kRecords);
  EXPECT_EQ(memory_current - before, static_cast<long>(kRecords * sizeof(Record)));
  for (int i = 0; i < kRecords; i++) {
    for (uint64_t w : taken[i]->words) ASSERT_EQ(w, static_cast<uint64_t>(i)) << "record " << i;
  }

  // Given-back records are handed out again before new ones (not under
  // AddressSanitizer, which keeps released memory back on purpose).
  std::set<void*> given;
  for (int i = 0; i < 10; i++) {
    given.insert(taken.back());
    pool.give(taken.back());
    taken.pop_back();
  }
  for (int i = 0; i < 10; i++) {
    void* r = pool.take();
    if (RecordPool::own_blocks) {
      EXPECT_TRUE(given.count(r)) << "a new record while given-back ones wait";
    }
    taken.push_back(static_cast<Record*>(r));
  }

  for (Record* r : taken) pool.give(r);
  EXPECT_EQ(pool.live(), 0);
  EXPECT_EQ(memory_current, before);

  // With every record back the blocks are gone; the pool starts over.
  auto* again = static_cast<Record*>(pool.take());
  std::memset(again, 0xab, sizeof *again);
  pool.give(again);
  EXPECT_EQ(memory_current, before);
}

TEST(RecordPool, ForgottenRecordsAreUncountedAndTheLastOnesEmptyThePool) {
  if (!RecordPool::own_blocks) GTEST_SKIP() << "records are single allocations here";
  const long before = memory_current;
  RecordPool pool(sizeof(Record));
  std::vector<Record*> taken;
  for (int i = 0; i < kRecords; i++) taken.push_back(static_cast<Record*>(pool.take()));
  pool.give(taken[0]);
  pool.forget(kRecords / 2);
  EXPECT_EQ(pool.live(), kRecords - 1 - kRecords / 2);
  EXPECT_EQ(memory_current - before, static_cast<long>(pool.live() * sizeof(Record)));
  // Forgetting the rest gives the blocks back; the pool starts over.
  pool.forget(pool.live());
  EXPECT_EQ(memory_current, before);
  auto* again = static_cast<Record*>(pool.take());
  std::memset(again, 0xab, sizeof *again);
  pool.give(again);
  EXPECT_EQ(pool.live(), 0);
  EXPECT_EQ(memory_current, before);
}

TEST(RecordPool, GivingBackASmallRecordLeavesItsNeighbourAlone) {
  // A given-back record holds the free link, so a record is never smaller
  // than a pointer.
  RecordPool pool(1);
  auto* a = static_cast<unsigned char*>(pool.take());
  auto* b = static_cast<unsigned char*>(pool.take());
  *b = 0x5a;
  pool.give(a);
  EXPECT_EQ(*b, 0x5a);
  pool.give(b);
}

}  // namespace
