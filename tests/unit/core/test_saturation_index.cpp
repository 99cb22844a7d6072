// test_saturation_index.cpp: the structures beside the tables that keep the
// saturations fast: the edge index of a head with many edges, the spread
// chains of a table that is never listed, the automaton post* builds with
// its complete-transition rows and head arrays, against a naive saturation,
// and the order in which post*'s steps meet a head's edges through its arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/common.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/fatrans.h"
#include "core/ftree.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/poststar.h"
#include "dd/dd.h"
#include "model_fixture.h"
#include "testutil.h"

namespace {

class SaturationIndexTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_global_empty();
    mc_sstate = name_create("__s__");
    mc_stats = 0;
    mc_cyclemethod = owcty_method;
    mc_edgemethod = find_direct;
  }
  void TearDown() override { testutil::reset_run_state(); }

  static Name n(const std::string& text) { return name_create(text.c_str()); }

  testutil::ScratchDir dir_;
};

// ---- the edge index ----

TEST_F(SaturationIndexTest, ManyEdgesIntoOneHeadMergeAsTheListScanDid) {
  testutil::lay_out_bits(1, 0);
  mc_heads = head_table_empty();
  Head h = head_table_get(&mc_heads, n("p"), n("a"));
  std::vector<Head> from;
  for (int i = 0; i < 40; i++) {
    from.push_back(head_table_get(&mc_heads, n("q"), n("s" + std::to_string(i))));
  }
  testutil::FakeRule origins[3] = {{1}, {2}, {3}};

  // Every field that tells edges apart, many times over, with repeats that
  // must find the edge made first; edges that differ only in their origin
  // share the index's slots.
  using Key = std::tuple<int, Name, int, int, int, Name>;
  std::map<Key, Rule> made;
  std::vector<Rule> order;  // newest first, as the list
  std::mt19937 rng(7);
  for (int k = 0; k < 1500; k++) {
    const int from_i = static_cast<int>(rng() % from.size());
    const Name tail = rng() % 3 == 0 ? n("t") : 0;
    const int b = static_cast<int>(rng() % 2);
    const int is_new = static_cast<int>(rng() % 2);
    const int origin = static_cast<int>(rng() % 3);
    const Name mid = rng() % 2 ? n("m" + std::to_string(rng() % 4)) : 0;
    DdNode vars = rng() % 2 ? dd_ref(pvars[0]) : dd_not(pvars[0]);
    Rule r = head_add_rule(h, from[static_cast<size_t>(from_i)], tail, b, is_new,
                           testutil::as_rule(origins[origin]), mid, vars);
    const Key key{from_i, tail, b, is_new, origin, mid};
    auto it = made.find(key);
    if (it == made.end()) {
      made.emplace(key, r);
      order.insert(order.begin(), r);
    } else {
      EXPECT_EQ(r, it->second);
    }
    dd_deref(mc_mgr, vars);
  }
  std::vector<Rule> listed;
  for (Rule r = h->rules; r; r = r->next) listed.push_back(r);
  EXPECT_EQ(listed, order);
  EXPECT_EQ(h->nrules, order.size());
  ASSERT_NE(h->edge_slots, nullptr);
  // A key met with both values of the bit holds their union.
  int both = 0;
  for (Rule r : order) both += r->vars == fullset;
  EXPECT_GT(both, 0);
}

// ---- spread chains ----

TEST_F(SaturationIndexTest, SpreadChainsHoldWhatTheKeyedChainsHold) {
  testutil::lay_out_bits(1, 0);
  FATransTable keyed = fatrans_table_empty(false);
  FATransTable spread = fatrans_table_empty(true);
  std::mt19937 rng(11);
  std::vector<std::tuple<Name, Name, Name, int>> keys;
  for (int k = 0; k < 5000; k++) {
    keys.emplace_back(static_cast<Name>(1 + rng() % 40), static_cast<Name>(1 + rng() % 40),
                      static_cast<Name>(1 + rng() % 40), static_cast<int>(rng() % 2));
  }
  for (auto [f, g, t, b] : keys) {
    FATransition x = fatrans_table_get(&keyed, f, g, t, b);
    FATransition y = fatrans_table_get(&spread, f, g, t, b);
    EXPECT_EQ(x->serial, y->serial);
  }
  EXPECT_EQ(keyed.fill, spread.fill);
  // The keyed chains double, the spread ones grow fourfold (while small, as
  // here), each after the link that finds them 3/4 full.
  long doubled = 1024, fourfold = 1024;
  while (keyed.fill > doubled / 4 * 3) doubled *= 2;
  while (spread.fill > fourfold / 4 * 3) fourfold *= 4;
  EXPECT_EQ(keyed.size, doubled);
  EXPECT_EQ(spread.size, fourfold);
  for (auto [f, g, t, b] : keys) {
    FATransition x = fatrans_table_lookup(&keyed, f, g, t);
    FATransition y = fatrans_table_lookup(&spread, f, g, t);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->serial, y->serial);  // the accepting twin first in both
    EXPECT_EQ(fatrans_table_lookup_exact(&spread, f, g, t, b)->b, b);
  }
  EXPECT_EQ(fatrans_table_lookup_exact(&spread, 41, 1, 1, 0), nullptr);
  fatrans_table_delete(&keyed);
  fatrans_table_delete(&spread);
}

// ---- post* against a naive saturation ----

// The automaton of the configurations reachable from <p0 a0 a1>: the
// transitions (from, symbol, to) of the textbook post* without its pop (epsilon)
// transitions, the states between pushed symbols named as post* names them.
using Triple = std::tuple<std::string, std::string, std::string>;

struct NaiveRule {
  std::string p, a, q, w1, w2;  // w1 empty: a pop; w2 empty: a rewrite
};

std::set<Triple> naive_poststar(const std::vector<NaiveRule>& rules) {
  std::set<Triple> trans{{"p0", "a0", "__s__"}, {"__s__", "a1", "__s2__"}};
  std::set<std::pair<std::string, std::string>> pops;  // (c, s): c --eps--> s
  for (bool changed = true; changed;) {
    changed = false;
    std::set<Triple> more;
    std::set<std::pair<std::string, std::string>> more_pops;
    for (const auto& [c, g, s] : trans) {
      for (const NaiveRule& r : rules) {
        if (r.p != c || r.a != g) continue;
        if (r.w1.empty()) {
          more_pops.insert({r.q, s});
        } else if (r.w2.empty()) {
          more.insert({r.q, r.w1, s});
        } else {
          const std::string m = "^" + r.q + "~" + r.w1 + "^";
          more.insert({r.q, r.w1, m});
          more.insert({m, r.w2, s});
        }
      }
    }
    for (const auto& [c, s] : pops) {
      for (const auto& [f, g, t] : trans) {
        if (f == s) more.insert({c, g, t});
      }
    }
    for (const Triple& t : more) changed |= trans.insert(t).second;
    for (const auto& e : more_pops) changed |= pops.insert(e).second;
  }
  return trans;
}

std::set<Triple> poststar_automaton() {
  std::set<Triple> got;
  for (long i = 0; i < p_trans.size; i++) {
    for (FATransition t = p_trans.data[i]; t; t = t->next) {
      if (t->rel == emptyset) continue;
      got.insert({name_globals_array[t->from_state], name_globals_array[t->name],
                  name_globals_array[t->to_state]});
    }
  }
  return got;
}

TEST_F(SaturationIndexTest, PostStarBuildsTheNaiveAutomatonOnRandomSystems) {
  // Systems without variables, where every label is complete: many returns
  // into few callers, so the joins meet complete transitions again and again
  // and heads get their rows, under every worklist order, with the automaton's
  // chains spread (no listing) and keyed (a listing asked for).
  for (int seed = 1; seed <= 12; seed++) {
    for (int queue : {0, 1, 2}) {
      for (int reach : {1, 3}) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << " queue " << queue << " reach " << reach);
        TearDown();
        SetUp();
        mc_reach = reach;
        mc_queue = queue;
        testutil::lay_out_bits(0, 0);
        std::mt19937 rng(static_cast<unsigned>(seed));
        const int states = 3 + seed % 4, symbols = 6 + seed % 7, count = 30 + 8 * seed;
        auto state = [&] { return "p" + std::to_string(rng() % states); };
        auto symbol = [&] { return "a" + std::to_string(rng() % symbols); };
        std::vector<NaiveRule> rules;
        for (int k = 0; k < count; k++) {
          NaiveRule r{state(), symbol(), state(), "", ""};
          const unsigned kind = rng() % 4;
          if (kind >= 1) r.w1 = symbol();
          if (kind == 3) r.w2 = symbol();
          rules.push_back(r);
          pds_insert_trans(&mc_pds, n(r.p), n(r.a), n(r.q), r.w1.empty() ? 0 : n(r.w1),
                           r.w2.empty() ? 0 : n(r.w2), fullset, nullptr, 0);
        }
        mc_pds.start_state = n("p0");
        mc_pds.start_bdd = dd_ref(fullset);
        name_stack_push(&mc_pds.start_stack, n("a1"), dd_ref(fullset));
        name_stack_push(&mc_pds.start_stack, n("a0"), dd_ref(fullset));
        pds_add_reach_target(&mc_pds, "nowhere:none");
        const std::set<Triple> expected = naive_poststar(rules);
        const PostStarResult result = compute_poststar();
        EXPECT_EQ(result.goal, nullptr);
        EXPECT_EQ(poststar_automaton(), expected);
        heads_reset();
        fatrans_reset();
        cycle_reset();
      }
    }
  }
}

// The " ==> " lines of each step at the head (state, symbol) in post*'s step
// output, in the order printed, and the edges (their right sides, as the
// lines print them) of the head's list at the end, newest first; push edges
// carry their second symbol.
struct PrintedSteps {
  std::vector<std::vector<std::string>> steps;
  std::vector<std::string> listed;
};

PrintedSteps printed_steps(const std::string& out, const std::string& state,
                           const std::string& symbol) {
  PrintedSteps got;
  const std::string step = "<< " + state + " " + symbol + " (";
  std::vector<std::string>* at = nullptr;
  size_t begin = 0;
  for (size_t end; (end = out.find('\n', begin)) != std::string::npos; begin = end + 1) {
    const std::string line = out.substr(begin, end - begin);
    if (line.rfind("<< ", 0) == 0) {
      at = line.rfind(step, 0) == 0 ? &got.steps.emplace_back() : nullptr;
    } else if (at && line.rfind(" ==> (", 0) == 0) {
      at->push_back(line.substr(6, line.size() - 7));
    }
  }
  Head h = head_find(&mc_heads, name_create(state.c_str()), name_create(symbol.c_str()));
  for (Rule r = h ? h->fwd : nullptr; r; r = r->fwdnext) {
    std::string to = std::string(name_globals_array[r->headfwd->state]) + ", " +
                     name_globals_array[r->headfwd->name];
    if (r->tail) to += std::string(" ") + name_globals_array[r->tail];
    got.listed.push_back(to);
  }
  return got;
}

TEST_F(SaturationIndexTest, PostStarStepsMeetAHeadsEdgesInTheOrderOfItsList) {
  // <p a> calls f for eight return symbols and has five rewrites; f returns
  // into three states and flips the global bit, and each return comes back
  // to <p a>, so the head is taken again and again while the summary edges
  // of the returns join its list. Every step must print the push edges and
  // then the others in the order of the list as it stood: the oldest edges
  // of the list at the end, newest first. The LTL mode adds the summary
  // edges at once, the reachability mode (printing) as well.
  for (int reach : {0, 1}) {
    for (int queue : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "reach " << reach << " queue " << queue);
      TearDown();
      SetUp();
      mc_reach = reach;
      mc_queue = queue;
      testutil::lay_out_bits(1, 0);
      const DdNode keep = dd_xnor(mc_mgr, ppvars[0], pvars[0]);
      const DdNode flip = dd_xor(mc_mgr, ppvars[0], pvars[0]);
      if (!reach) {
        // A claim of one state, which every rule is taken in product with.
        mc_ba = ba_empty();
        const Name init = n("T0_init");
        mc_ba.start_state = init;
        ba_insert_trans(&mc_ba, init, ftree_create(F_TRUE, 0, nullptr, nullptr), init);
      }
      auto rule = [&](const std::string& p, const std::string& a, const std::string& q,
                      const std::string& w1, const std::string& w2, DdNode vars) {
        pds_insert_trans(&mc_pds, n(p), n(a), n(q), w1.empty() ? 0 : n(w1), w2.empty() ? 0 : n(w2),
                         dd_ref(vars), nullptr, 0);
      };
      for (int k = 0; k < 8; k++) rule("p", "a", "p", "f", "r" + std::to_string(k), keep);
      for (int k = 0; k < 5; k++) rule("p", "a", "p", "b" + std::to_string(k), "", keep);
      for (int j = 0; j < 3; j++) {
        const std::string q = "q" + std::to_string(j);
        rule("p", "f", q, "", "", flip);
        for (int k = 0; k < 8; k++) rule(q, "r" + std::to_string(k), "p", "a", "", keep);
      }
      dd_deref(mc_mgr, keep);
      dd_deref(mc_mgr, flip);
      mc_pds.start_state = n("p");
      mc_pds.start_bdd = dd_not(pvars[0]);
      name_stack_push(&mc_pds.start_stack, n("a"), dd_ref(fullset));
      if (reach) pds_add_reach_target(&mc_pds, "nowhere:none");
      mc_verbose = 3;
      testing::internal::CaptureStdout();
      compute_poststar();
      const std::string out = testing::internal::GetCapturedStdout();
      mc_verbose = 0;

      const PrintedSteps got = printed_steps(out, reach ? "p" : "pp.T0_init", "a");
      std::vector<std::string> pushes, others;
      for (const std::string& e : got.listed) {
        (std::count(e.begin(), e.end(), ' ') == 2 ? pushes : others).push_back(e);
      }
      ASSERT_EQ(pushes.size(), 8u);
      ASSERT_GE(got.steps.size(), 2u);
      size_t fewest = others.size(), most = 0;
      for (const std::vector<std::string>& printed : got.steps) {
        ASSERT_GE(printed.size(), pushes.size());
        const std::vector<std::string> met_pushes(printed.begin(), printed.begin() + 8);
        EXPECT_EQ(met_pushes, pushes);
        const std::vector<std::string> met(printed.begin() + 8, printed.end());
        ASSERT_LE(met.size(), others.size());
        EXPECT_EQ(met, std::vector<std::string>(others.end() - static_cast<long>(met.size()),
                                                others.end()));
        fewest = std::min(fewest, met.size());
        most = std::max(most, met.size());
      }
      // Taken with the model's rewrites alone and again with every summary.
      EXPECT_EQ(fewest, 5u);
      EXPECT_EQ(most, others.size());
      EXPECT_EQ(others.size(), 5u + 3u * 8u);
      heads_reset();
      fatrans_reset();
      cycle_reset();
    }
  }
}

}  // namespace
