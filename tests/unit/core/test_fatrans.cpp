// test_fatrans.cpp: automaton transitions, their tables and worklist orders,
// origins, the merging of twins, midstate names and component summaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"

namespace {

using testutil::as_rule;
using testutil::FakeRule;

// A layout with two global bits and one local bit (post*: positions p 0-1,
// q 2-3, pp 4-5, y 6, y' 7, y'' 8, y''' 9, b 10).
class FATransTest : public testing::Test {
 protected:
  // Everything lasting is set up before the two baselines at the end are read, so
  // expect_all_released compares only what a test itself allocates. The collection just before the
  // node count keeps dead nodes out of it.
  void SetUp() override {
    if (!common_strbuf) common_resource_init();  // the printer's text buffer
    testutil::reset_run_state();
    name_global_empty();
    testutil::lay_out_bits(2, 1);
    p = name_create("p");
    q = name_create("q");
    r = name_create("r");
    a = name_create("a");
    mid = name_create("^q~a^");
    mc_age = 0;  // fatrans_reset leaves the ages growing; the tests count from 0
    dd_collect_garbage(mc_mgr);
    live_before = dd_live_nodes(mc_mgr);
    memory_before = memory_current;
  }
  void TearDown() override { testutil::reset_run_state(); }

  // Valuations of the first global bit (p copy): x, !x; and of the second: z.
  static DdNode x() { return dd_ithvar(mc_mgr, 0); }
  static DdNode not_x() { return dd_nithvar(mc_mgr, 0); }
  static DdNode z() { return dd_ithvar(mc_mgr, 1); }
  // Unlike the single variables above, a product comes with a reference that somebody must drop:
  // the tests either hand it to add_bdd_trans or fatrans_origin_new, or release it with dd_deref.
  static DdNode x_and_z() { return dd_and(mc_mgr, pvars[0], pvars[1]); }

  // Copies the worklist from its head by following the stack links, without taking anything, so
  // the queued flags stay as they are.
  static std::vector<FATransition> worklist(const FATransTable& t) {
    std::vector<FATransition> v;
    for (FATransition e = t.stack; e; e = e->stack) v.push_back(e);
    return v;
  }
  // Index lists end in two ways: with null when the key record was made plainly, or with the
  // marker fatrans_list_end when the table uses fatrans_use_list_end. The walk has to stop at
  // either.
  static std::vector<FATransition> index_list(FATransition key) {
    std::vector<FATransition> v;
    for (FATransition e = key->list; e && e != fatrans_list_end; e = e->list) v.push_back(e);
    return v;
  }
  // Lists the ages from front to back; a well-formed origin list gives them in falling order,
  // newest first.
  static std::vector<int> ages(OriginList o) {
    std::vector<int> v;
    for (; o; o = o->next) v.push_back(o->n);
    return v;
  }
  // Puts t in front of the list of its key record in `index`.
  static void index_under(FATransTable* index, FATransition t, Name from, Name name, Name to) {
    // The key is itself a transition record with b 0, found or created on demand. Setting
    // fatrans_indexed matters for the merge tests, where a kept twin is expected to carry that
    // flag once it stands in an index.
    FATransition key = fatrans_table_get(index, from, name, to, 0);
    t->list = key->list;
    key->list = t;
    t->f |= fatrans_indexed;
  }

  // Must be the last step of a test, because it frees the records that the test's pointers refer
  // to. Nodes are collected before counting, so a difference means a reference was kept too long,
  // be it by the tables or by the test's own unreleased BDD.
  void expect_all_released() {
    fatrans_reset();
    heads_reset();
    dd_collect_garbage(mc_mgr);
    EXPECT_EQ(dd_live_nodes(mc_mgr), live_before);
    EXPECT_EQ(memory_current, memory_before);
  }

  Name p, q, r, a, mid;
  long live_before = 0;
  long memory_before = 0;
};

// ---- records and tables ---------------------------------------------------------

TEST_F(FATransTest, NewTransitionAndItsHash) {
  FATransition t = fatrans_create(70000, 3, 50000, 1);
  // The flag b has no part in the hash, so twins share a bucket. The numbers are chosen to exceed
  // 32 bits: 4900000000 + 18 + 15000000000 = 19900000018, which the mask reduces to 2720130834.
  EXPECT_EQ(fatrans_hash(t),
            (70000ul * 70000ul + 2ul * 9ul + 6ul * 50000ul * 50000ul) & 0xFFFFFFFFul);
  EXPECT_EQ(t->b, 1);
  EXPECT_EQ(t->f, 0);
  EXPECT_EQ(t->trans, emptyset);
  EXPECT_EQ(t->rel, emptyset);
  EXPECT_EQ(t->origin, nullptr);
  // Serial 0 marks a record that is in no table yet; insertion numbers them from 1.
  EXPECT_EQ(t->serial, 0u);
  fatrans_delete(t);
  EXPECT_EQ(memory_current, memory_before);
}

TEST_F(FATransTest, TwinsAreKeptApartAcceptingFirst) {
  p_trans = fatrans_table_empty();
  EXPECT_EQ(p_trans.size, 1024);
  EXPECT_EQ(p_trans.mask, 1023);
  EXPECT_EQ(p_trans.usestack, 0);
  FATransition t0 = fatrans_table_insert(&p_trans, fatrans_create(p, a, q, 0));
  FATransition t1 = fatrans_table_insert(&p_trans, fatrans_create(p, a, q, 1));
  ASSERT_NE(t0, t1);
  EXPECT_EQ(p_trans.fill, 2);
  // t1 heads the bucket because it is accepting, not because it came later. Lookups that ignore b
  // rely on this order to meet the accepting twin first.
  EXPECT_EQ(p_trans.data[fatrans_hash(t0) & 1023], t1);
  EXPECT_EQ(t1->next, t0);
  EXPECT_EQ(t0->serial, 1u);
  EXPECT_EQ(t1->serial, 2u);

  // Insert and find both take over the record passed in. Insert frees it when an equal one exists,
  // find frees it in either case, so the memory count must stay level over the next three calls.
  const long held = memory_current;
  EXPECT_EQ(fatrans_table_insert(&p_trans, fatrans_create(p, a, q, 0)), t0);
  // The probe has b 0, yet the accepting t1 comes back: find compares only the two states and the
  // name. Telling twins apart needs fatrans_table_lookup_exact.
  EXPECT_EQ(fatrans_table_find(&p_trans, fatrans_create(p, a, q, 0)), t1);
  EXPECT_EQ(fatrans_table_find(&p_trans, fatrans_create(p, a, r, 0)), nullptr);
  EXPECT_EQ(memory_current, held);  // every probe released
  EXPECT_EQ(p_trans.fill, 2);
  EXPECT_EQ(fatrans_table_get(&p_trans, p, a, q, 1), t1);
  EXPECT_EQ(p_trans.serials, 2u);  // duplicates take no serial

  EXPECT_EQ(fatrans_table_lookup(&p_trans, p, a, q), t1);
  EXPECT_EQ(fatrans_table_lookup_exact(&p_trans, p, a, q, 0), t0);
  EXPECT_EQ(fatrans_table_lookup_exact(&p_trans, p, a, q, 1), t1);
  EXPECT_EQ(fatrans_table_lookup(&p_trans, q, a, p), nullptr);
  EXPECT_EQ(fatrans_table_lookup(&mc_trans, p, a, q), nullptr);  // no buckets
  // Alone, the non-accepting transition is found too.
  FATransition lone = fatrans_table_get(&p_trans, q, a, r, 0);
  EXPECT_EQ(fatrans_table_lookup(&p_trans, q, a, r), lone);
  expect_all_released();
}

TEST_F(FATransTest, InsertionFlagsAndGrowth) {
  mc_index = fatrans_table_empty();
  mc_index.usestack = fatrans_use_list_end;
  FATransition key = fatrans_table_get(&mc_index, p, a, 0, 0);
  // With fatrans_use_list_end a new record starts with the end marker in its list link instead of
  // null, so the empty list of a key is already properly terminated.
  EXPECT_EQ(key->list, fatrans_list_end);

  mc_trans = fatrans_table_empty();
  // The list head needs the marker by hand, since each new record copies the old head into its own
  // link; t1, the first one in, therefore ends the list.
  mc_trans.list = fatrans_list_end;
  mc_trans.usestack = fatrans_use_list;
  FATransition t1 = fatrans_table_get(&mc_trans, p, a, q, 0);
  FATransition t2 = fatrans_table_get(&mc_trans, p, a, r, 0);
  EXPECT_EQ(mc_trans.list, t2);
  EXPECT_EQ(t2->list, t1);
  EXPECT_EQ(t1->list, fatrans_list_end);
  EXPECT_EQ(mc_trans.stack, nullptr);

  // With fatrans_use_stack creation alone queues the record, before it has any label.
  mc_trans.usestack = fatrans_use_stack;
  FATransition t3 = fatrans_table_get(&mc_trans, q, a, r, 0);
  EXPECT_EQ(worklist(mc_trans), std::vector<FATransition>{t3});
  EXPECT_TRUE(t3->f & fatrans_queued);
  // Being queued already, a new label does not queue it a second time.
  add_bdd_trans(&mc_trans, t3, x(), nullptr, 0);
  EXPECT_EQ(worklist(mc_trans), std::vector<FATransition>{t3});

  // The 769th transition doubles the buckets after it is linked.
  mc_trans.usestack = 0;
  // Three records exist already, so the loop adds 765 and stops at 768, three quarters of 1024,
  // where the table still has its first size. One more record passes that limit.
  for (int i = 0; mc_trans.fill < 768; i++) fatrans_table_get(&mc_trans, 100 + i, a, q, 0);
  EXPECT_EQ(mc_trans.size, 1024);
  FATransition last = fatrans_table_get(&mc_trans, 5000, a, q, 1);
  EXPECT_EQ(mc_trans.size, 2048);
  EXPECT_EQ(mc_trans.mask, 2047);
  // Doubling changes the mask from 1023 to 2047, so each record may move to another bucket. All
  // 765 fillers must still be found, as must the one that triggered the growth and one from the
  // start.
  for (int i = 0; i < 765; i++) EXPECT_NE(fatrans_table_lookup(&mc_trans, 100 + i, a, q), nullptr);
  EXPECT_EQ(fatrans_table_lookup(&mc_trans, 5000, a, q), last);
  EXPECT_EQ(fatrans_table_lookup(&mc_trans, p, a, q), t1);
  expect_all_released();
}

// ---- labels and the worklist -------------------------------------------------------

TEST_F(FATransTest, AddingValuationsQueuesOnlyWhatIsNew) {
  p_trans = fatrans_table_empty();
  FATransition t = fatrans_table_get(&p_trans, p, a, q, 0);
  // The table was made with usestack 0, so creating t did not queue it; the new valuations do.
  add_bdd_trans(&p_trans, t, x(), nullptr, 0);
  EXPECT_EQ(worklist(p_trans), std::vector<FATransition>{t});
  EXPECT_EQ(t->trans, x());

  // Widening a queued transition extends trans and queues it once.
  add_bdd_trans(&p_trans, t, z(), nullptr, 0);
  DdNode x_or_z = dd_or(mc_mgr, x(), z());
  EXPECT_EQ(t->trans, x_or_z);
  EXPECT_EQ(worklist(p_trans), std::vector<FATransition>{t});

  // Taking a transition only unlinks it and clears its flag. The valuations stay in trans until
  // fatrans_take_pending moves them to rel, so the two calls belong together.
  EXPECT_EQ(fatrans_worklist_take(&p_trans), t);
  EXPECT_FALSE(t->f & fatrans_queued);
  EXPECT_EQ(t->stack, nullptr);
  EXPECT_EQ(fatrans_worklist_take(&p_trans), nullptr);
  DdNode pending = fatrans_take_pending(t);
  EXPECT_EQ(pending, x_or_z);
  EXPECT_EQ(t->rel, x_or_z);
  EXPECT_EQ(t->trans, emptyset);
  // The pending set is returned with a reference of its own, separate from the one rel holds, and
  // the caller has to drop it.
  dd_deref(mc_mgr, pending);

  // A set already processed changes nothing and queues nothing.
  add_bdd_trans(&p_trans, t, x_and_z(), nullptr, 0);
  // Both additions are empty once rel is subtracted: x and z lies inside x or z, and the second
  // set is empty to begin with.
  add_bdd_trans(&p_trans, t, dd_zero(mc_mgr), nullptr, 0);
  EXPECT_EQ(t->trans, emptyset);
  EXPECT_TRUE(worklist(p_trans).empty());

  // Only the part outside rel is pending.
  add_bdd_trans(&p_trans, t, not_x(), nullptr, 0);
  // rel is x or z, so of the added !x only the valuations with !z are left to process.
  DdNode expect = dd_and(mc_mgr, not_x(), dd_not(mc_mgr, z()));
  EXPECT_EQ(t->trans, expect);
  EXPECT_EQ(worklist(p_trans), std::vector<FATransition>{t});
  dd_deref(mc_mgr, expect);
  dd_deref(mc_mgr, x_or_z);
  expect_all_released();
}

TEST_F(FATransTest, OriginsExplainNewValuationsWithFreshAges) {
  mc_trace = 1;
  // Starting at 40 shows that the counter is raised before it is stored: the first origin gets 41.
  mc_age = 40;  // the counter only grows over a run
  p_trans = fatrans_table_empty();
  FakeRule rule1{1}, rule2{2};
  FATransition t = fatrans_table_get(&p_trans, p, a, q, 0);
  add_bdd_trans(&p_trans, t, x(), as_rule(rule1), mid);
  ASSERT_NE(t->origin, nullptr);
  EXPECT_EQ(t->origin->n, 41);
  EXPECT_EQ(t->origin->pt, as_rule(rule1));
  EXPECT_EQ(t->origin->midstate, mid);
  EXPECT_EQ(t->origin->bdd, x());

  // Still pending: no origin for what is pending already, only for the rest.
  add_bdd_trans(&p_trans, t, x_and_z(), as_rule(rule2), 0);
  EXPECT_EQ(ages(t->origin), std::vector<int>{41});
  add_bdd_trans(&p_trans, t, z(), as_rule(rule2), 0);
  EXPECT_EQ(ages(t->origin), (std::vector<int>{42, 41}));
  // x is pending from the first addition, so the second origin explains just z without x and takes
  // the next age, 42.
  DdNode z_not_x = dd_and(mc_mgr, z(), dd_not(mc_mgr, x()));
  EXPECT_EQ(t->origin->bdd, z_not_x);
  EXPECT_EQ(t->origin->pt, as_rule(rule2));
  EXPECT_EQ(t->origin->midstate, 0);
  EXPECT_EQ(mc_age, 42);
  dd_deref(mc_mgr, z_not_x);

  // Processed valuations need no origin either.
  fatrans_worklist_take(&p_trans);
  // After this x has moved from trans to rel, which checks the other half of the test for novelty;
  // the age must not advance.
  dd_deref(mc_mgr, fatrans_take_pending(t));
  add_bdd_trans(&p_trans, t, x(), as_rule(rule2), 0);
  EXPECT_EQ(mc_age, 42);
  expect_all_released();
}

TEST_F(FATransTest, ResetReleasesTheTablesOfBothDirections) {
  mc_trace = 1;
  FakeRule rule{1};
  for (FATransTable* table : {&p_trans, &p_index, &mc_trans, &mc_index}) {
    *table = fatrans_table_empty();
    FATransition t = fatrans_table_get(table, p, a, q, 1);
    add_bdd_trans(table, t, x_and_z(), as_rule(rule), mid);
    // Together with the first record this makes 801 per table, past the 768 at which 1024 buckets
    // are doubled, so the release also covers a replaced bucket array.
    for (int i = 0; i < 800; i++) fatrans_table_get(table, p, a, i + 1000, 0);  // grown buckets
  }
  demand_finished = 1;
  const int age = mc_age;
  expect_all_released();
  for (const FATransTable* table : {&p_trans, &p_index, &mc_trans, &mc_index}) {
    EXPECT_EQ(table->data, nullptr);
    EXPECT_EQ(table->fill, 0);
  }
  EXPECT_EQ(demand_finished, 0);
  // The reset clears demand_finished but leaves the age counter alone, which is why SetUp sets
  // mc_age to 0 itself.
  EXPECT_EQ(mc_age, age);
  fatrans_reset();  // nothing left to release
  EXPECT_EQ(memory_current, memory_before);
}

TEST_F(FATransTest, VerboseLinePrintsTheSerialNotAnAddress) {
  mc_trace = 1;
  mc_verbose = 3;
  p_trans = fatrans_table_empty();
  // This extra record gives t the serial 2, so that the serial differs from its flag b, which is
  // 1, in the expected text.
  fatrans_table_get(&p_trans, p, a, r, 0);
  FATransition t = fatrans_table_get(&p_trans, p, a, q, 1);
  testing::internal::CaptureStdout();
  add_bdd_trans(&p_trans, t, x(), nullptr, 0);
  std::string out = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The printed sets themselves are not compared.
  EXPECT_EQ(out.rfind("\t==> 1 (2,1)\n\trel = ", 0), 0u) << out;
  EXPECT_NE(out.find("\n\ttmp2 = "), std::string::npos) << out;
  expect_all_released();
}

TEST_F(FATransTest, DemandStopsAtTheFirstQueuedAcceptingTransition) {
  struct Case {
    int reach, demand, b;
    bool already_queued;
    char finished;
  };
  // The first case meets all conditions; each of the others breaks exactly one of them: not
  // accepting, no reachability run, no demand, or queued before.
  const Case cases[] = {
      {1, 1, 1, false, 1}, {1, 1, 0, false, 0}, {0, 1, 1, false, 0},
      {1, 0, 1, false, 0}, {1, 1, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reach << c.demand << c.b << c.already_queued);
    mc_reach = c.reach;
    mc_demand = c.demand;
    demand_finished = 0;
    p_trans = fatrans_table_empty();
    FATransition t = fatrans_table_get(&p_trans, p, a, q, c.b);
    if (c.already_queued) {
      // Reachability is switched off for the preparing addition, so that it queues t without
      // setting demand_finished. The later addition of z then brings new valuations to a
      // transition that is already queued.
      mc_reach = 0;
      add_bdd_trans(&p_trans, t, x(), nullptr, 0);
      mc_reach = c.reach;
    }
    add_bdd_trans(&p_trans, t, z(), nullptr, 0);
    EXPECT_EQ(demand_finished, c.finished);
    fatrans_reset();
  }
  expect_all_released();
}

TEST_F(FATransTest, WorklistOrders) {
  struct Case {
    const char* what;
    int queue;
    std::vector<int> prios;  // of the transitions queued in this order
    std::vector<int> taken;  // their positions in the order taken
  };
  // In the last row the worklist grows as 0, then 1 0, then 2 1 0 because priority 0 is lowest,
  // then 2 3 1 0: the newcomer passes the others of priority 1 but not the 0.
  const Case cases[] = {
      {"last in first out", 0, {0, 0, 0}, {2, 1, 0}},
      {"first in first out", 1, {0, 0, 0}, {0, 1, 2}},
      {"lowest priority first", 2, {3, 1, 2}, {1, 2, 0}},
      {"equal priorities newest first", 2, {1, 1, 0, 1}, {2, 3, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mc_queue = c.queue;
    p_trans = fatrans_table_empty();
    std::vector<FATransition> ts;
    for (size_t i = 0; i < c.prios.size(); i++) {
      // The target state encodes the position, 100 + i, so the order taken can be read back from
      // the records below.
      FATransition t = fatrans_table_get(&p_trans, p, a, 100 + static_cast<Name>(i), 0);
      // The priority has to be set before the label is added, because queueing is what fixes the
      // place in the worklist.
      t->prio = c.prios[i];
      add_bdd_trans(&p_trans, t, x(), nullptr, 0);
      ts.push_back(t);
    }
    std::vector<int> taken;
    while (FATransition t = fatrans_worklist_take(&p_trans)) {
      EXPECT_FALSE(t->f & fatrans_queued);
      taken.push_back(static_cast<int>(t->to_state - 100));
    }
    EXPECT_EQ(taken, c.taken);
    fatrans_reset();
  }
  expect_all_released();
}

TEST_F(FATransTest, FirstInFirstOutAfterTheWorklistRanEmpty) {
  mc_queue = 1;
  p_trans = fatrans_table_empty();
  // lastptr is the address of the link where the next transition is appended; for an empty
  // worklist that is the head itself.
  p_trans.lastptr = &p_trans.stack;
  FATransition t1 = fatrans_table_get(&p_trans, p, a, q, 0);
  FATransition t2 = fatrans_table_get(&p_trans, p, a, r, 0);
  FATransition t3 = fatrans_table_get(&p_trans, q, a, r, 0);
  add_bdd_trans(&p_trans, t1, x(), nullptr, 0);
  EXPECT_EQ(fatrans_worklist_take(&p_trans), t1);
  // Taking the last record must bring lastptr back to the head. Otherwise the next append would go
  // into the link of t1, which has left the worklist, and t2 would never be reached.
  EXPECT_EQ(p_trans.lastptr, &p_trans.stack);
  add_bdd_trans(&p_trans, t2, x(), nullptr, 0);
  add_bdd_trans(&p_trans, t3, x(), nullptr, 0);
  add_bdd_trans(&p_trans, t1, z(), nullptr, 0);
  EXPECT_EQ(worklist(p_trans), (std::vector<FATransition>{t2, t3, t1}));
  EXPECT_EQ(fatrans_worklist_take(&p_trans), t2);
  EXPECT_EQ(fatrans_worklist_take(&p_trans), t3);
  // t2 has been taken and may be queued again while t1 still waits; it has to line up behind t1.
  add_bdd_trans(&p_trans, t2, z(), nullptr, 0);
  EXPECT_EQ(fatrans_worklist_take(&p_trans), t1);
  EXPECT_EQ(fatrans_worklist_take(&p_trans), t2);
  EXPECT_EQ(fatrans_worklist_take(&p_trans), nullptr);
  EXPECT_EQ(p_trans.lastptr, &p_trans.stack);
  expect_all_released();
}

// ---- origins and twins ---------------------------------------------------------------

TEST_F(FATransTest, MergeOriginsKeepsWhatOlderOriginsDoNotExplain) {
  FakeRule r1{1}, r2{2}, r3{3}, r4{4};
  // o1: ages 9 (x and z), 5 (x); o2: ages 7 (z), 2 (not x). Oldest first:
  // 2 keeps !x, 5 keeps x, 7 keeps nothing new (z lies in x or !x) and goes,
  // 9 likewise.
  OriginList o1 = fatrans_origin_new(as_rule(r1), x(), 5, 0, nullptr);
  o1 = fatrans_origin_new(as_rule(r2), x_and_z(), 9, 0, o1);
  OriginList o2 = fatrans_origin_new(as_rule(r3), not_x(), 2, mid, nullptr);
  o2 = fatrans_origin_new(as_rule(r4), z(), 7, 0, o2);
  OriginList m = merge_origins(o1, o2, nullptr, emptyset);
  EXPECT_EQ(ages(m), (std::vector<int>{5, 2}));
  EXPECT_EQ(m->pt, as_rule(r1));
  EXPECT_EQ(m->bdd, x());
  EXPECT_EQ(m->next->pt, as_rule(r3));
  EXPECT_EQ(m->next->midstate, mid);
  // The merge has taken over both input lists, so deleting the result is all the cleanup there is.
  fatrans_origin_delete(m);

  // Interleaved ages, the result in front of o3, and `set` already seen.
  OriginList tail = fatrans_origin_new(nullptr, dd_one(mc_mgr), 1, 0, nullptr);
  o1 = fatrans_origin_new(as_rule(r1), x(), 3, 0, nullptr);
  o1 = fatrans_origin_new(as_rule(r1), dd_one(mc_mgr), 8, 0, o1);
  o2 = fatrans_origin_new(as_rule(r2), z(), 4, 0, nullptr);
  o2 = fatrans_origin_new(as_rule(r2), dd_ithvar(mc_mgr, 6), 6, 0, o2);
  // With x and z seen beforehand, age 3 keeps x without z and age 4 keeps z without x. Age 6 keeps
  // its own variable outside x or z, and age 8 whatever remains.
  DdNode seen = x_and_z();
  m = merge_origins(o1, o2, tail, seen);
  EXPECT_EQ(ages(m), (std::vector<int>{8, 6, 4, 3, 1}));
  DdNode x_not_z = dd_and(mc_mgr, x(), dd_not(mc_mgr, z()));
  DdNode z_not_x = dd_and(mc_mgr, z(), dd_not(mc_mgr, x()));
  EXPECT_EQ(m->next->next->next->bdd, x_not_z);  // age 3
  EXPECT_EQ(m->next->next->bdd, z_not_x);        // age 4
  // The tail is linked in, not copied, and its full set does not count as seen, or nothing in
  // front of it would have survived. Deleting m below frees it too.
  EXPECT_EQ(m->next->next->next->next, tail);
  dd_deref(mc_mgr, x_not_z);
  dd_deref(mc_mgr, z_not_x);
  dd_deref(mc_mgr, seen);  // the caller keeps its reference to `set`
  fatrans_origin_delete(m);
  expect_all_released();
}

TEST_F(FATransTest, NewerOriginOnlyReexplainingAnOlderOneIsDropped) {
  FakeRule r1{1}, r2{2};
  OriginList older = fatrans_origin_new(as_rule(r1), x(), 1, 0, nullptr);
  OriginList newer = fatrans_origin_new(as_rule(r2), x_and_z(), 2, 0, nullptr);
  // The newer list is passed first on purpose: the ages decide what is kept, not the order of the
  // arguments. Its x and z lies within the older x, so nothing of it remains.
  OriginList m = merge_origins(newer, older, nullptr, emptyset);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->pt, as_rule(r1));
  EXPECT_EQ(m->next, nullptr);
  fatrans_origin_delete(m);
  expect_all_released();
}

TEST_F(FATransTest, TwinsMergeIntoTheAcceptingOneAfterPostStar) {
  mc_trace = 1;
  p_trans = fatrans_table_empty();
  p_index = fatrans_table_empty();
  FakeRule r1{1}, r2{2};
  FATransition acc = fatrans_table_get(&p_trans, p, a, q, 1);
  FATransition plain = fatrans_table_get(&p_trans, p, a, q, 0);
  FATransition other = fatrans_table_get(&p_trans, p, a, r, 1);  // not a twin
  add_bdd_trans(&p_trans, acc, x(), as_rule(r1), 0);
  add_bdd_trans(&p_trans, plain, z(), as_rule(r2), mid);
  add_bdd_trans(&p_trans, other, z(), as_rule(r2), 0);
  // The newest transition is taken first and each is put in front of its key's list, so the index
  // for (p, a) reads acc, plain, other before the merge.
  while (FATransition t = fatrans_worklist_take(&p_trans)) {
    index_under(&p_index, t, t->from_state, t->name, 0);
    dd_deref(mc_mgr, fatrans_take_pending(t));
  }
  // A passive twin pair under the key (from, 0, 0).
  FATransition pacc = fatrans_table_get(&p_trans, mid, a, q, 1);
  FATransition pplain = fatrans_table_get(&p_trans, mid, a, q, 0);
  index_under(&p_index, pplain, mid, 0, 0);
  index_under(&p_index, pacc, mid, 0, 0);
  EXPECT_EQ(p_trans.fill, 5);

  // Both pairs collapse, which lowers the fill from 5 to 3. The released twin must also leave its
  // index list, or the index would point to freed memory.
  get_rid_of_the_bs(&p_trans);
  EXPECT_EQ(p_trans.fill, 3);
  EXPECT_EQ(fatrans_table_lookup(&p_trans, p, a, q), acc);
  // A merged transition ends with b 0, while one without a twin, like `other` below, keeps its
  // flag.
  EXPECT_EQ(acc->b, 0);
  EXPECT_EQ(acc->next, nullptr);
  DdNode x_or_z = dd_or(mc_mgr, x(), z());
  EXPECT_EQ(acc->rel, x_or_z);
  // acc was labelled at age 1 with x and plain at age 2 with z. The later origin still explains z
  // without x, so both stay, and the one in front brings its midstate along.
  EXPECT_EQ(ages(acc->origin), (std::vector<int>{2, 1}));
  EXPECT_EQ(acc->origin->midstate, mid);
  EXPECT_EQ(other->b, 1);
  EXPECT_EQ(index_list(fatrans_table_lookup_exact(&p_index, p, a, 0, 0)),
            (std::vector<FATransition>{acc, other}));
  EXPECT_EQ(index_list(fatrans_table_lookup_exact(&p_index, mid, 0, 0, 0)),
            std::vector<FATransition>{pacc});
  EXPECT_EQ(pacc->b, 0);
  dd_deref(mc_mgr, x_or_z);
  expect_all_released();
}

TEST_F(FATransTest, KeptTwinTakesTheIndexPlaceOfTheOneReleased) {
  p_trans = fatrans_table_empty();
  p_index = fatrans_table_empty();
  FATransition acc = fatrans_table_get(&p_trans, p, a, q, 1);  // never given a label
  FATransition plain = fatrans_table_get(&p_trans, p, a, q, 0);
  FATransition before = fatrans_table_get(&p_trans, p, a, r, 0);
  add_bdd_trans(&p_trans, plain, x(), nullptr, 0);
  add_bdd_trans(&p_trans, before, x(), nullptr, 0);
  while (FATransition t = fatrans_worklist_take(&p_trans)) {
    dd_deref(mc_mgr, fatrans_take_pending(t));
  }
  // Only plain and before are entered, giving the list before, plain. acc is in no list, so
  // unlinking plain alone would make the merged transition unreachable through the index.
  index_under(&p_index, plain, p, a, 0);
  index_under(&p_index, before, p, a, 0);
  get_rid_of_the_bs(&p_trans);
  EXPECT_EQ(index_list(fatrans_table_lookup_exact(&p_index, p, a, 0, 0)),
            (std::vector<FATransition>{before, acc}));
  EXPECT_TRUE(acc->f & fatrans_indexed);
  EXPECT_EQ(acc->b, 0);
  expect_all_released();
}

TEST_F(FATransTest, TwinsMergeAfterPreStarWithEndMarkedLists) {
  // get_rid_of_the_bs receives just the transition table, so the direction has to be set for it to
  // work on the index that belongs to pre*.
  mc_poststar = 0;
  mc_trans = fatrans_table_empty();
  mc_index = fatrans_table_empty();
  mc_index.usestack = fatrans_use_list_end;
  FATransition acc = fatrans_table_get(&mc_trans, p, a, q, 1);
  FATransition plain = fatrans_table_get(&mc_trans, p, a, q, 0);
  FATransition key = fatrans_table_get(&mc_index, p, a, 0, 0);
  // Pre* indexes by the list link alone.
  plain->list = key->list;
  key->list = plain;
  acc->list = key->list;
  key->list = acc;
  add_bdd_trans(&mc_trans, plain, x(), nullptr, 0);
  fatrans_worklist_take(&mc_trans);
  dd_deref(mc_mgr, fatrans_take_pending(plain));
  get_rid_of_the_bs(&mc_trans);
  EXPECT_EQ(mc_trans.fill, 1);
  // Before the merge the list runs key, acc, plain, end marker. Removing plain must hand the
  // marker on to acc; a null there would break the convention of these lists.
  EXPECT_EQ(acc->list, fatrans_list_end);
  EXPECT_EQ(index_list(key), std::vector<FATransition>{acc});
  EXPECT_EQ(acc->rel, x());
  EXPECT_EQ(acc->b, 0);
  expect_all_released();
}

// ---- midstates -----------------------------------------------------------------------

TEST_F(FATransTest, NamesFromMidstates) {
  struct Case {
    const char* state;
    const char* ctrl;  // null: both parts -1
    const char* stack;
  };
  // A midstate has the form ^control~stack^ and is split at the first tilde, so `f:L~2` keeps its
  // own. The failing rows each lack a caret, the tilde, or everything in between.
  const Case cases[] = {
      {"^p~a^", "p", "a"},        {"^$q.accept_S1~f:L~2^", "$q.accept_S1", "f:L~2"},
      {"p", nullptr, nullptr},    {"^p~a", nullptr, nullptr},
      {"p~a^", nullptr, nullptr}, {"^pa^", nullptr, nullptr},
      {"^^", nullptr, nullptr},   {"__s__", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Both outputs start at 7, so a call that leaves them untouched cannot pass for one that
    // reports -1.
    Name ctrl = 7, stack = 7;
    get_names_from_state(name_create(c.state), &ctrl, &stack);
    if (!c.ctrl) {
      EXPECT_EQ(ctrl, -1);
      EXPECT_EQ(stack, -1);
      continue;
    }
    EXPECT_EQ(ctrl, name_create(c.ctrl));
    EXPECT_EQ(stack, name_create(c.stack));
  }
  Name ctrl, stack;
  get_names_from_state(p, &ctrl, &stack);  // a control state's own name
  EXPECT_EQ(ctrl, -1);
  EXPECT_EQ(stack, -1);
}

TEST_F(FATransTest, HeadFromMidstate) {
  mc_heads = head_table_empty();
  Head qa = head_table_get(&mc_heads, q, a);
  EXPECT_EQ(get_head_from_state(mid), qa);
  // This name splits correctly into p and a, but no head was entered for that pair, so the answer
  // is null just as for a state that is not a midstate.
  EXPECT_EQ(get_head_from_state(name_create("^p~a^")), nullptr);
  EXPECT_EQ(get_head_from_state(q), nullptr);
  EXPECT_EQ(get_head_from_state(mc_sstate), nullptr);
}

// ---- summaries -----------------------------------------------------------------------

class ComputeRepTest : public FATransTest {
 protected:
  void SetUp() override {
    // The base part has to run first: it creates the names the heads are built from and takes the
    // baselines, so the heads made here count as memory that heads_reset must give back.
    FATransTest::SetUp();
    mc_heads = head_table_empty();
    A = head_table_get(&mc_heads, p, a);
    B = head_table_get(&mc_heads, q, a);
    C = head_table_get(&mc_heads, r, a);
    A->comp = B->comp = 1;
    C->comp = 2;
    // The component list: A, B, then another component's C.
    A->stack = B;
    B->stack = C;
  }
  // An edge `from` -> `to` in the renamed form the summaries read: the values
  // before on pp, after on q. `same` keeps the first bit, else it is flipped;
  // the second bit is left free.
  void edge(Head from, Head to, int b, bool same, FakeRule* rule) {
    DdNode rel = same ? dd_xnor(mc_mgr, ppvars[0], qvars[0]) : dd_xor(mc_mgr, ppvars[0], qvars[0]);
    // The edge is stored with its target and names its source, since the summaries walk backwards
    // from the entered head.
    head_add_rule(to, from, 0, b, 0, reinterpret_cast<PDSTransition>(rule), 0, rel);
    dd_deref(mc_mgr, rel);
  }
  // A finished summary relates the values before, on pp, to those after on p, whereas the edges
  // above use q for the latter.
  static DdNode keeps() { return dd_xnor(mc_mgr, ppvars[0], pvars[0]); }
  static DdNode flips() { return dd_xor(mc_mgr, ppvars[0], pvars[0]); }

  Head A = nullptr, B = nullptr, C = nullptr;
  FakeRule r1{1}, r2{2}, r3{3}, r4{4};
};

TEST_F(ComputeRepTest, LoopsThroughTheComponentEnteringByTheGivenFlag) {
  edge(A, B, 0, false, &r1);  // A -> B flips
  edge(B, A, 1, true, &r2);   // B -> A keeps, accepting
  edge(C, A, 1, false, &r3);  // from another component: ignored
  edge(A, A, 0, true, &r4);   // a non-accepting self loop
  dd_deref(mc_mgr, C->rel);
  // A full set in C serves as a marker: clearing the work sets must be confined to component 1,
  // which ends on the list where C begins.
  C->rel = dd_ref(fullset);

  // Entering A last by an accepting edge: A -> B -> A flips the bit (the walk
  // back stops at A, so the self loop does not extend it).
  DdNode one = compute_rep(A, A, 1);
  DdNode expect = flips();
  EXPECT_EQ(one, expect);
  dd_deref(mc_mgr, one);
  // The work sets of the component must be empty again afterwards, because the second call on the
  // same heads starts from them.
  EXPECT_EQ(A->rel, emptyset);
  EXPECT_EQ(B->rel, emptyset);
  EXPECT_TRUE(dd_is_one(C->rel));  // another component's head is left alone
  EXPECT_EQ(A->trans, emptyset);
  EXPECT_EQ(B->trans, emptyset);

  // Entering it last by a non-accepting edge: only the self loop, which keeps.
  DdNode zero = compute_rep(A, A, 0);
  DdNode keep = keeps();
  EXPECT_EQ(zero, keep);
  dd_deref(mc_mgr, zero);
  dd_deref(mc_mgr, keep);
  dd_deref(mc_mgr, expect);
  expect_all_released();
}

TEST_F(ComputeRepTest, AHeadQueuedLastIsNotQueuedAgain) {
  // Edges into A are walked newest first: B is queued, then D on top of it,
  // and then B, the last element of the worklist, gets a second addition.
  Head D = head_table_get(&mc_heads, r, q);
  D->comp = 1;
  // D goes in ahead of C, since the heads of one component have to stand together on the list.
  B->stack = D;
  D->stack = C;
  edge(B, A, 1, true, &r1);
  edge(D, A, 1, true, &r2);
  edge(B, A, 1, false, &r3);
  edge(A, B, 0, true, &r4);
  edge(A, D, 0, false, &r4);
  DdNode rep = compute_rep(A, A, 1);
  // B reaches A by a keeping and by a flipping edge, and A reaches B by a keeping one, so every
  // pair of values is related. Losing B's second addition would leave only the flips.
  EXPECT_TRUE(dd_is_one(rep));
  dd_deref(mc_mgr, rep);
  for (Head h : {A, B, C, D}) {
    // The last element of the worklist has a null vstack, just like a head that is not queued, so
    // only vqueued can tell them apart. Both must be cleared at the end.
    EXPECT_EQ(h->vqueued, 0);
    EXPECT_EQ(h->vstack, nullptr);
  }
  expect_all_released();
}

TEST_F(ComputeRepTest, NoEdgeWithTheFlagGivesTheEmptyRelation) {
  edge(B, A, 0, true, &r1);
  edge(A, B, 0, true, &r2);
  // A cycle from A through B back to A exists, but its last edge has flag 0, so asking for 1 finds
  // no edge to start the walk from.
  DdNode rep = compute_rep(A, A, 1);
  EXPECT_EQ(rep, emptyset);
  expect_all_released();
}

}  // namespace
