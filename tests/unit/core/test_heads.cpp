// test_heads.cpp: the head table and the edges of the head graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"

namespace {

using testutil::as_rule;
using testutil::FakeRule;

class HeadGraphTest : public testing::Test {
 protected:
  // The bits must be laid out before keep_x and flip_x can use the variable arrays, and the names
  // are created after the name table is emptied. The baselines come last, so they cover this
  // setup.
  void SetUp() override {
    testutil::reset_run_state();
    name_global_empty();
    testutil::lay_out_bits(1, 1);
    p = name_create("p");
    q = name_create("q");
    a = name_create("a");
    b = name_create("b");
    mc_heads = head_table_empty();
    // Nodes without references may linger until a collection. Collecting before counting makes the
    // number comparable with the one taken after a test's release.
    dd_collect_garbage(mc_mgr);
    live_before = dd_live_nodes(mc_mgr);
    // Measured with the empty table in place, so this baseline includes its array of 1024
    // pointers.
    memory_before = memory_current;
  }
  void TearDown() override { testutil::reset_run_state(); }

  // The relation "x' = x" or "x' = !x" of the one global bit, in the rule
  // template (pp before, p after).
  static DdNode keep_x() { return dd_xnor(mc_mgr, ppvars[0], pvars[0]); }
  // The caller owns one reference to the returned node and has to drop it with dd_deref; otherwise
  // the count of live nodes would not return to its baseline.
  static DdNode flip_x() { return dd_xor(mc_mgr, ppvars[0], pvars[0]); }

  static std::vector<Rule> rules_of(Head h) {
    std::vector<Rule> v;
    for (Rule r = h->rules; r; r = r->next) v.push_back(r);
    return v;
  }
  // An edge hangs in two lists at once: next links the edges stored at one head, fwdnext those
  // that leave the other. Following the wrong link would wander into the list of a different head.
  static std::vector<Rule> fwd_of(Head h) {
    std::vector<Rule> v;
    for (Rule r = h->fwd; r; r = r->fwdnext) v.push_back(r);
    return v;
  }

  // Every head sits in the chain its mixed hash selects; chains descend by key; the
  // list holds every head once.
  static void expect_table_sound(const HeadTable& t) {
    long count = 0;
    for (long i = 0; i < t.size; i++) {
      Head prev = nullptr;
      for (Head h = t.data[i]; h; h = h->next) {
        count++;
        // The mask is size - 1, so it keeps the low bits of the mixed hash as the bucket index.
        EXPECT_EQ(static_cast<long>(head_chain_hash(h) & static_cast<unsigned long>(t.mask)), i);
        if (prev) {
          // The order is strict, first by state and then by name, so a key that appeared twice in
          // a chain would fail here.
          EXPECT_GT(std::tie(prev->state, prev->name), std::tie(h->state, h->name));
        }
        prev = h;
      }
    }
    EXPECT_EQ(count, t.fill);
    long listed = 0;
    // The link named list runs through the whole table independently of the bucket chains, hence
    // the second count against fill.
    for (Head h = t.list; h; h = h->list) listed++;
    EXPECT_EQ(listed, t.fill);
  }

  // Needs memory_before to have been taken with an empty table of 1024 buckets allocated.
  // heads_reset gives that array back too, so memory ends below the baseline by exactly its size.
  void expect_all_released() {
    heads_reset();
    dd_collect_garbage(mc_mgr);
    EXPECT_EQ(dd_live_nodes(mc_mgr), live_before);
    EXPECT_EQ(memory_current + static_cast<long>(1024 * sizeof(Head)), memory_before);
  }

  Name p, q, a, b;
  long live_before = 0;
  long memory_before = 0;
};

TEST_F(HeadGraphTest, NewHeadIsEmptyWithHashOfStateAndName) {
  Head h = head_create(p, a);
  EXPECT_EQ(h->state, p);
  EXPECT_EQ(h->name, a);
  EXPECT_EQ(h->hash, static_cast<unsigned long>(p * p + 2 * a * a));
  EXPECT_EQ(h->trans, emptyset);
  EXPECT_EQ(h->rel, emptyset);
  EXPECT_EQ(h->rules, nullptr);
  EXPECT_EQ(h->fwd, nullptr);
  EXPECT_EQ(h->post, nullptr);
  EXPECT_EQ(h->dfsnum, 0);
  EXPECT_EQ(h->comp, 0);
  EXPECT_EQ(h->vqueued, 0);
  // Insertion hands back the head it was given when the key is new. From then on the table owns
  // it, and TearDown releases it along with the table.
  EXPECT_EQ(head_table_insert(&mc_heads, h), h);
  EXPECT_EQ(mc_heads.size, 1024);
  EXPECT_EQ(mc_heads.mask, 1023);
  EXPECT_EQ(mc_heads.fill, 1);
}

TEST_F(HeadGraphTest, HashWrapsAt32Bits) {
  Head h = head_create(70000, 50000);
  // 4,900,000,000 + 5,000,000,000 = 9,900,000,000; taking away twice 2^32 leaves 1,310,065,408.
  const unsigned long expect = (70000ul * 70000ul + 2ul * 50000ul * 50000ul) & 0xFFFFFFFFul;
  EXPECT_EQ(h->hash, expect);
  EXPECT_EQ(head_table_insert(&mc_heads, h), h);
  EXPECT_EQ(head_find(&mc_heads, 70000, 50000), h);
}

// Insertion takes ownership even when the key exists: the second head is destroyed and its pointer
// is dead afterwards. Callers must go on with the returned head.
TEST_F(HeadGraphTest, DuplicateInsertReturnsFirstAndReleasesSecond) {
  Head first = head_table_insert(&mc_heads, head_create(p, a));
  const long held = memory_current;
  Head second = head_create(p, a);
  DdNode x = keep_x();
  head_add_rule(second, second, 0, 0, 0, nullptr, 0, x);  // an edge it holds goes too
  // With the test's own reference gone, the edge holds the relation alone, so a leak on the
  // duplicate path would show up in the final node count.
  dd_deref(mc_mgr, x);
  EXPECT_EQ(head_table_insert(&mc_heads, second), first);
  EXPECT_EQ(memory_current, held);
  EXPECT_EQ(mc_heads.fill, 1);
  EXPECT_EQ(mc_heads.list, first);
  EXPECT_EQ(first->list, nullptr);
  EXPECT_EQ(head_table_get(&mc_heads, p, a), first);
  EXPECT_EQ(mc_heads.fill, 1);
  expect_all_released();
}

TEST_F(HeadGraphTest, FindGetAndListNewestFirst) {
  // head_find leaves the table unchanged on a miss, while head_table_get creates the head; the
  // list below therefore holds three heads, not more.
  EXPECT_EQ(head_find(&mc_heads, p, a), nullptr);
  Head pa = head_table_get(&mc_heads, p, a);
  Head qa = head_table_insert(&mc_heads, head_create(q, a));
  Head p0 = head_table_get(&mc_heads, p, 0);  // pop-rule heads have symbol 0
  EXPECT_EQ(head_find(&mc_heads, p, a), pa);
  EXPECT_EQ(head_find(&mc_heads, q, a), qa);
  EXPECT_EQ(head_find(&mc_heads, p, 0), p0);
  EXPECT_EQ(head_find(&mc_heads, q, b), nullptr);
  EXPECT_EQ(mc_heads.list, p0);
  EXPECT_EQ(p0->list, qa);
  EXPECT_EQ(qa->list, pa);
  EXPECT_EQ(pa->list, nullptr);
  head_table_delete(&mc_heads);
  EXPECT_EQ(mc_heads.data, nullptr);
  EXPECT_EQ(mc_heads.fill, 0);
  EXPECT_EQ(head_find(&mc_heads, p, a), nullptr);  // a released table finds nothing
}

TEST_F(HeadGraphTest, ChainsDescendAndThe769thHeadDoubles) {
  // 768 heads in 1024 buckets: some chains hold several heads, to keep
  // sorted and to split.
  std::vector<Head> heads;
  // 768 is three quarters of 1024, the highest fill that leaves the array as it is.
  for (int i = 0; i < 768; i++) heads.push_back(head_table_get(&mc_heads, 32 * i, 1));
  EXPECT_EQ(mc_heads.size, 1024);
  long longest = 0;
  for (long i = 0; i < mc_heads.size; i++) {
    long len = 0;
    for (Head h = mc_heads.data[i]; h; h = h->next) len++;
    longest = std::max(longest, len);
  }
  EXPECT_GT(longest, 2);
  expect_table_sound(mc_heads);

  heads.push_back(head_table_get(&mc_heads, 32 * 768, 1));
  EXPECT_EQ(mc_heads.size, 2048);
  EXPECT_EQ(mc_heads.mask, 2047);
  EXPECT_EQ(mc_heads.fill, 769);
  expect_table_sound(mc_heads);
  // Growing relinks the existing heads instead of replacing them, so pointers obtained before the
  // doubling remain valid.
  for (int i = 0; i <= 768; i++) EXPECT_EQ(head_find(&mc_heads, 32 * i, 1), heads[i]) << i;
  EXPECT_EQ(mc_heads.list, heads.back());
  expect_all_released();
}

TEST_F(HeadGraphTest, ChainsStayShortForNamesInARow) {
  // Few states and many symbols with consecutive names, as in a model; by
  // their hash alone (squares modulo a power of 2) these share long chains.
  for (int s = 1; s <= 4; s++) {
    for (int n = 100; n < 3100; n++) head_table_get(&mc_heads, s, n);
  }
  long squares = 0;
  for (long i = 0; i < mc_heads.size; i++) {
    long len = 0;
    for (Head h = mc_heads.data[i]; h; h = h->next) len++;
    // A chain of length n is seen by n heads, so it adds n * n to the sum. Chains of 3 and 1 give
    // (9 + 1) / 4 = 2.5, two chains of 2 give (4 + 4) / 4 = 2: uneven spreading raises the
    // average.
    squares += len * len;
  }
  // The length of the chain of a head, on average over the heads: about 1.7
  // for a well spread table at this load.
  EXPECT_LT(static_cast<double>(squares) / static_cast<double>(mc_heads.fill), 2.5);
  expect_table_sound(mc_heads);
  expect_all_released();
}

TEST_F(HeadGraphTest, EdgesAreStoredAtBothEnds) {
  Head from = head_table_get(&mc_heads, p, a);
  Head to = head_table_get(&mc_heads, q, b);
  FakeRule rule{1};
  DdNode x = keep_x();
  // The target comes first, then the left side. The edge goes into the rules of the target and the
  // fwd list of the left side, so both ends reach the same object.
  Rule r = head_add_rule(to, from, a, 1, 0, as_rule(rule), 0, x);
  EXPECT_EQ(r->head, from);
  EXPECT_EQ(r->headfwd, to);
  EXPECT_EQ(r->tail, a);
  EXPECT_EQ(r->b, 1);
  EXPECT_EQ(r->is_new, 0);
  EXPECT_EQ(r->origin, as_rule(rule));
  EXPECT_EQ(r->midstate, 0);
  EXPECT_EQ(r->vars, x);
  EXPECT_EQ(r->prio, 0);
  EXPECT_EQ(rules_of(to), std::vector<Rule>{r});
  EXPECT_EQ(fwd_of(from), std::vector<Rule>{r});
  EXPECT_TRUE(rules_of(from).empty());
  EXPECT_TRUE(fwd_of(to).empty());
  dd_deref(mc_mgr, x);  // the edge holds its own reference
  dd_collect_garbage(mc_mgr);
  // The test's reference is gone and a collection has run, so what is still alive is held by the
  // edge.
  EXPECT_GT(dd_live_nodes(mc_mgr), live_before);
  expect_all_released();
}

// An edge is identified by its two heads, tail, b, is_new, origin and midstate. The relation is
// not part of that key: adding an equal edge merges the relations by OR.
TEST_F(HeadGraphTest, SameEdgeOrsRelationsAndAnyOtherFieldMakesANewEdge) {
  FakeRule rule1{1}, rule2{2};
  const Name m = name_create("^q~b^");
  // Creating the name may take memory that stays in use, so the baseline is taken again before the
  // first round.
  memory_before = memory_current;
  struct Variant {
    const char* what;
    Name tail;
    int b;
    int is_new;
    PDSTransition origin;
    Name midstate;
    bool other_from;
  };
  const Variant base{"the same rule", 0, 0, 0, as_rule(rule1), 0, false};
  const std::vector<Variant> others = {
      {"push vs rewrite", a, 0, 0, as_rule(rule1), 0, false},
      {"accepting flag", 0, 1, 0, as_rule(rule1), 0, false},
      {"summary edge", 0, 0, 1, as_rule(rule1), 0, false},
      {"another rule", 0, 0, 0, as_rule(rule2), 0, false},
      {"another midstate", 0, 0, 0, as_rule(rule1), m, false},
      {"another left side", 0, 0, 0, as_rule(rule1), 0, true},
  };
  for (const Variant& v : others) {
    SCOPED_TRACE(v.what);
    Head from = head_table_get(&mc_heads, p, a);
    Head from2 = head_table_get(&mc_heads, p, b);
    Head to = head_table_get(&mc_heads, q, b);
    DdNode x = keep_x();
    DdNode y = flip_x();
    Rule r1 =
        head_add_rule(to, from, base.tail, base.b, base.is_new, base.origin, base.midstate, x);
    Rule r2 = head_add_rule(to, v.other_from ? from2 : from, v.tail, v.b, v.is_new, v.origin,
                            v.midstate, y);
    EXPECT_NE(r1, r2);
    // New edges go in front, so the second one added is listed first.
    EXPECT_EQ(rules_of(to), (std::vector<Rule>{r2, r1}));
    EXPECT_EQ(r1->vars, x);
    EXPECT_EQ(r2->vars, y);
    // The same edge again only widens its relation.
    EXPECT_EQ(
        head_add_rule(to, from, base.tail, base.b, base.is_new, base.origin, base.midstate, y), r1);
    // x' = x or x' = !x holds for both values of the bit, so the union is the constant 1. Both
    // edges are still there, and r1 was widened in place.
    EXPECT_TRUE(dd_is_one(r1->vars));
    EXPECT_EQ(rules_of(to).size(), 2u);
    if (v.other_from) {
      EXPECT_EQ(fwd_of(from), std::vector<Rule>{r1});
      EXPECT_EQ(fwd_of(from2), std::vector<Rule>{r2});
    } else {
      EXPECT_EQ(fwd_of(from), (std::vector<Rule>{r2, r1}));
    }
    dd_deref(mc_mgr, x);
    dd_deref(mc_mgr, y);
    expect_all_released();
    // The check above released the table along with its heads. Each round needs a fresh one, and a
    // new baseline that includes its array.
    mc_heads = head_table_empty();
    memory_before = memory_current;
  }
}

TEST_F(HeadGraphTest, DeleteReleasesHeadsEdgesAndTheirBdds) {
  Head pa = head_table_get(&mc_heads, p, a);
  Head qb = head_table_get(&mc_heads, q, b);
  DdNode x = keep_x();
  DdNode y = flip_x();
  head_add_rule(qb, pa, 0, 0, 0, nullptr, 0, x);
  head_add_rule(qb, pa, 0, 0, 0, nullptr, 0, y);  // the OR is a new node
  head_add_rule(pa, qb, a, 1, 1, nullptr, 0, y);
  // An edge from a head to itself sits in both lists of that one head, yet it must be released
  // just once.
  head_add_rule(pa, pa, 0, 1, 0, nullptr, 0, x);
  // Head relations are the graph's too.
  dd_deref(mc_mgr, pa->trans);
  pa->trans = dd_and(mc_mgr, x, yvars[0]);
  dd_deref(mc_mgr, qb->repeat);
  qb->repeat = dd_or(mc_mgr, y, yvars[0]);
  dd_deref(mc_mgr, x);
  dd_deref(mc_mgr, y);
  // 800 heads exceed the 768 that fit in 1024 buckets, so deletion has to release an array of
  // 2048.
  for (int i = 0; i < 800; i++) head_table_get(&mc_heads, i + 1000, a);  // a grown array too
  EXPECT_EQ(mc_heads.size, 2048);
  head_table_delete(&mc_heads);
  dd_collect_garbage(mc_mgr);
  EXPECT_EQ(dd_live_nodes(mc_mgr), live_before);
  EXPECT_EQ(memory_current + static_cast<long>(1024 * sizeof(Head)), memory_before);
}

TEST_F(HeadGraphTest, ResetReleasesBothGraphsAndForgetsTheStartHead) {
  // The second table is allocated after the baseline. The memory check can balance only if the
  // reset gives back its array and its head as well.
  p_heads = head_table_empty();
  Head pa = head_table_get(&mc_heads, p, a);
  DdNode x = keep_x();
  head_add_rule(head_table_get(&mc_heads, q, b), pa, b, 0, 0, nullptr, 0, x);
  dd_deref(mc_mgr, x);
  head_table_get(&p_heads, q, a);
  mc_starthead = pa;
  expect_all_released();
  EXPECT_EQ(mc_heads.data, nullptr);
  EXPECT_EQ(p_heads.data, nullptr);
  EXPECT_EQ(mc_starthead, nullptr);
  // The first reset left null data in both tables, and a second one has to cope with that without
  // changing the memory count.
  heads_reset();  // nothing left to release
  EXPECT_EQ(memory_current + static_cast<long>(1024 * sizeof(Head)), memory_before);
}

}  // namespace
