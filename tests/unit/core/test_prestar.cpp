// test_prestar.cpp: pre* saturation for reachability and LTL, the demand
// shortcut, the acceptance of a configuration, and the verdict it reports with
// the peer file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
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
#include "core/prestar.h"
#include "core/report.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"
#include "testutil.h"

namespace {

void prestar_test_identity_order() {
  const int n = 3 * global_vars + 3 * local_vars + 1;
  mc_shuffle = static_cast<int*>(common_malloc(sizeof(int) * static_cast<size_t>(n)));
  for (int i = 0; i < n; i++) mc_shuffle[i] = i;
}

std::string text(Name n) { return name_globals_array[n]; }

// The groups asked of the picker, in the order asked.
std::vector<int> picked_groups;
DdNode pick_whole_set(DdNode set, int group) {
  picked_groups.push_back(group);
  return dd_ref(set);
}

// ---- models -------------------------------------------------------------------

Name n(const char* s) { return name_create(s); }

// Relations over the rule template: x before is pp, after p; y before is
// y', after y; the locals of a second pushed symbol are y''.
DdNode keep() { return dd_xnor(mc_mgr, ppvars[0], pvars[0]); }
DdNode flip() { return dd_xor(mc_mgr, ppvars[0], pvars[0]); }
DdNode all() { return dd_one(mc_mgr); }
DdNode when(DdNode var, bool value, DdNode rest) {
  DdNode lit = value ? dd_ref(var) : dd_not(mc_mgr, var);
  DdNode r = dd_and(mc_mgr, lit, rest);
  dd_deref(mc_mgr, lit);
  dd_deref(mc_mgr, rest);
  return r;
}

// Inserts a rule ("" for an absent symbol), releasing the test's reference.
void rule(const char* from, const char* sym, const char* to, const char* s1, const char* s2,
          DdNode vars) {
  pds_insert_trans(&mc_pds, n(from), n(sym), n(to), *s1 ? n(s1) : 0, *s2 ? n(s2) : 0, vars, nullptr,
                   0);
  dd_deref(mc_mgr, vars);
}
// The start configuration; x0 < 0 leaves x free.
void start(const char* state, std::vector<const char*> stack_top_first, int x0 = -1) {
  mc_pds.start_state = n(state);
  for (auto it = stack_top_first.rbegin(); it != stack_top_first.rend(); ++it)
    name_stack_push(&mc_pds.start_stack, n(*it), dd_one(mc_mgr));
  mc_pds.start_bdd = x0 < 0 ? dd_one(mc_mgr) : (x0 ? dd_ref(pvars[0]) : dd_not(mc_mgr, pvars[0]));
}

// The never claims of the LTL tests.
FormulaTree atom(const char* s) { return ftree_create(F_IDENT, n(s), nullptr, nullptr); }
FormulaTree yes() { return ftree_create(F_TRUE, 0, nullptr, nullptr); }
FormulaTree neg(FormulaTree f) { return ftree_create(F_NOT, 0, f, nullptr); }
void claim_accept_all() {
  mc_ba.start_state = n("accept_init");
  ba_insert_trans(&mc_ba, n("accept_init"), yes(), n("accept_init"));
}
void claim_no_acceptance() {
  mc_ba.start_state = n("T0_init");
  ba_insert_trans(&mc_ba, n("T0_init"), yes(), n("T0_init"));
}
// Accepting right after a step taken from the control state g.
void claim_after_g() {
  mc_ba.start_state = n("T0_init");
  ba_insert_trans(&mc_ba, n("accept_A"), neg(atom("g")), n("T0_init"));
  ba_insert_trans(&mc_ba, n("accept_A"), atom("g"), n("accept_A"));
  ba_insert_trans(&mc_ba, n("T0_init"), atom("g"), n("accept_A"));
  ba_insert_trans(&mc_ba, n("T0_init"), neg(atom("g")), n("T0_init"));
}

// The reachability target, added as the reachability run does (the rules
// must have gone in as given, under mc_reach).
void target(const char* t) { pds_add_reach_target(&mc_pds, t); }

// One global bit x and one local bit y, laid out for pre*: p 0, q 1, pp 2,
// y 3, y' 4, y'' 5, b 6.
class PreStarTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_global_empty();
    global_vars = 1;
    local_vars = 1;
    mc_poststar = 0;
    mc_reorderproc = prestar_test_identity_order;
    init_cudd();
    mc_sstate = name_create("__s__");
    mc_stats = 0;
    mc_cyclemethod = owcty_method;
    mc_edgemethod = find_direct;
    dd_collect_garbage(mc_mgr);
    live_before = dd_live_nodes(mc_mgr);
  }
  void TearDown() override {
    release_tables();
    if (memory_checked) {
      EXPECT_EQ(memory_current, memory_before);
    }
    pds_reset();
    ba_reset();
    dd_collect_garbage(mc_mgr);
    EXPECT_EQ(dd_live_nodes(mc_mgr), live_before) << "a BDD reference was lost or kept";
    testutil::reset_run_state();
  }
  static void release_tables() {
    cycle_reset();
    heads_reset();
    fatrans_reset();
  }

  // Drops the model and its tables; the memory balance is measured afresh
  // from the next run.
  void fresh_model() {
    release_tables();
    pds_reset();
    ba_reset();
    memory_checked = false;
  }

  // Runs pre* and prints its verdict as the report stage does; the tables stay
  // for the test to inspect.
  std::string run() {
    if (!memory_checked) {
      memory_checked = true;
      memory_before = memory_current;
    }
    testing::internal::CaptureStdout();
    report_verdict(report_pre_verdict(compute_prestar()));
    return testing::internal::GetCapturedStdout();
  }

  testutil::ScratchDir dir;
  long live_before = 0;
  long memory_before = 0;
  bool memory_checked = false;
};

// ---- reachability --------------------------------------------------------------

struct ReachCase {
  const char* what;
  std::function<void()> model;  // rules and start; the target follows
  const char* target;
  bool reachable;
};

std::vector<ReachCase> reach_cases() {
  return {
      // A flagged transition is queued before the start configuration is
      // accepted; stopping there would answer "NO".
      {"demand before acceptance",
       [] {
         start("s", {"a"});
         rule("s", "a", "p", "", "", all());
         rule("p", "z", "t", "c", "", all());
         rule("s", "a", "m", "b", "", all());
         rule("m", "b", "t", "c", "", all());
       },
       "t:c", true},
      // After the pop, the head (q, b) has no rules: nothing happens there.
      {"missing head",
       [] {
         start("p", {"a", "b"});
         rule("p", "a", "q", "", "", all());
       },
       "q:c", false},
      {"frame below the popped one",
       [] {
         start("p", {"a", "b"});
         rule("p", "a", "q", "", "", all());
       },
       "q:b", true},
      // The push into a target with any stack below accepts the pusher with
      // any stack below, whatever the pushed lower symbol.
      {"push onto any stack",
       [] {
         start("p", {"a"});
         rule("p", "a", "q", "b", "c", all());
       },
       "q:b", true},
      {"guard never met",
       [] {
         start("p", {"a"}, 0);
         rule("p", "a", "q", "a", "", when(ppvars[0], true, keep()));
       },
       "q:a", false},
      {"guard met after a flip",
       [] {
         start("p", {"a"}, 0);
         rule("p", "a", "q", "a", "", when(ppvars[0], true, keep()));
         rule("p", "a", "p", "a", "", flip());
       },
       "q:a", true},
      // The callee sets x; the return site needs x = 1.
      {"value returned by a call",
       [] {
         start("m", {"a"}, 0);
         rule("m", "a", "f", "e", "r", keep());
         rule("f", "e", "g", "", "", dd_ref(pvars[0]));
         rule("g", "r", "t", "c", "", when(ppvars[0], true, keep()));
       },
       "t:c", true},
      {"value not returned by a call",
       [] {
         start("m", {"a"}, 0);
         rule("m", "a", "f", "e", "r", keep());
         rule("f", "e", "g", "", "", dd_ref(pvars[0]));
         rule("g", "r", "t", "c", "", when(ppvars[0], false, keep()));
       },
       "t:c", false},
      // The push gives the return frame y = 1; the return site needs it.
      {"local kept across a call",
       [] {
         start("m", {"a"}, 0);
         rule("m", "a", "f", "e", "r", when(yppvars[0], true, keep()));
         rule("f", "e", "g", "", "", keep());
         rule("g", "r", "t", "c", "", when(ypvars[0], true, keep()));
       },
       "t:c", true},
      {"local changed across a call",
       [] {
         start("m", {"a"}, 0);
         rule("m", "a", "f", "e", "r", when(yppvars[0], false, keep()));
         rule("f", "e", "g", "", "", keep());
         rule("g", "r", "t", "c", "", when(ypvars[0], true, keep()));
       },
       "t:c", false},
  };
}

TEST_F(PreStarTest, ReachabilityVerdictsAgreeInEveryMode) {
  for (const ReachCase& c : reach_cases()) {
    fresh_model();
    mc_reach = 1;
    c.model();
    target(c.target);
    for (int demand : {1, 0}) {
      for (int queue : {0, 1, 2}) {
        mc_demand = demand;
        mc_queue = queue;
        EXPECT_EQ(run(), c.reachable ? "YES..........\n" : "NO..........\n")
            << c.what << ", demand " << demand << ", queue " << queue;
      }
    }
  }
}

TEST_F(PreStarTest, DemandStopsOnlyOnceTheStartIsAccepted) {
  // The first flagged transition comes from (s, a, p), which does not accept
  // <s a>: the shortcut must wait for (s, a, __s__).
  mc_reach = 1;
  reach_cases()[0].model();
  target("t:c");
  EXPECT_EQ(run(), "YES..........\n");
  EXPECT_EQ(demand_finished, 1);
  EXPECT_TRUE(fatrans_table_lookup_exact(&mc_trans, n("s"), n("a"), n("__s__"), 0));

  // A flagged transition whose start configuration is not accepted leaves the
  // saturation exhaustive.
  fresh_model();
  reach_cases()[1].model();
  target("q:c");
  EXPECT_EQ(run(), "NO..........\n");
  EXPECT_TRUE(fatrans_table_lookup_exact(&mc_trans, n("$target"), n("a"), n("q"), 1));
  EXPECT_EQ(demand_finished, 0);
}

TEST_F(PreStarTest, AfterDemandUnflaggedTransitionsRecordButDoNotPropagate) {
  // Once <p a> is accepted, (q, b, __s__) is still taken but (r, b, __s__)
  // does not follow from it; without demand it does. Last in, first out,
  // (p, a, __s__) is taken first.
  mc_reach = 1;
  start("p", {"a"});
  rule("p", "a", "t", "a", "", all());
  rule("r", "b", "q", "b", "", all());
  rule("q", "b", "t", "a", "", all());
  target("t:a");
  EXPECT_EQ(run(), "YES..........\n");
  FATransition q = fatrans_table_lookup_exact(&mc_trans, n("q"), n("b"), n("__s__"), 0);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->rel, fullset);
  EXPECT_FALSE(fatrans_table_lookup_exact(&mc_trans, n("r"), n("b"), n("__s__"), 0));

  mc_demand = 0;
  EXPECT_EQ(run(), "YES..........\n");
  EXPECT_TRUE(fatrans_table_lookup_exact(&mc_trans, n("r"), n("b"), n("__s__"), 0));
}

// ---- verdict and peer file -----------------------------------------------------

TEST_F(PreStarTest, VerdictTextsAndThePeerFile) {
  struct Case {
    int reach, accepted, inverse;
    const char* printed;
    const char* peer;  // the file after a run that found "7" there
  };
  const Case cases[] = {
      {1, 1, 0, "YES..........\n", "1"}, {1, 0, 0, "NO..........\n", "7"},
      {0, 1, 0, "NO..........\n", "7"},  {0, 0, 0, "YES..........\n", "1"},
      {1, 1, 1, "NO..........\n", "7"},  {0, 1, 1, "YES..........\n", "1"},
  };
  // <p a> is accepted: the only transition accepts it with any stack below.
  start("p", {"a"});
  mc_heads = head_table_empty();
  mc_starthead = head_table_get(&mc_heads, n("p"), n("a"));
  mc_trans = fatrans_table_empty();
  mc_index = fatrans_table_empty();
  mc_index.usestack = fatrans_use_list_end;
  FATransition t = fatrans_table_get(&mc_trans, n("p"), n("a"), mc_sstate, 0);
  FATransition key = fatrans_table_get(&mc_index, n("p"), n("a"), 0, 0);
  t->list = key->list;
  key->list = t;
  for (const Case& c : cases) {
    mc_reach = c.reach;
    mc_inverse = c.inverse;
    dd_deref(mc_mgr, t->rel);
    t->rel = c.accepted ? dd_one(mc_mgr) : dd_zero(mc_mgr);
    testutil::write_file("com-with-kelvo.txt", "7");
    const bool accepted = prestar_start_accepted();
    EXPECT_EQ(accepted, c.accepted != 0);
    testing::internal::CaptureStdout();
    report_verdict(report_pre_verdict(PreStarResult{accepted}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(testutil::read_file("com-with-kelvo.txt"), c.peer);
  }
}

// ---- acceptance ----------------------------------------------------------------

TEST_F(PreStarTest, AcceptedConfigurationsAndTheirPositions) {
  // p pops a into q1 or q2; only q2 goes on with b. The search backs out of q1.
  mc_reach = 1;
  start("p", {"a", "b"});
  rule("p", "a", "q1", "", "", all());
  rule("p", "a", "q2", "", "", all());
  rule("q1", "c", "q2", "b", "", all());
  rule("p", "d", "u", "e", "", all());
  rule("u", "e", "q2", "b", "x", all());
  target("q2:b");
  n("z");  // interned before the run, as a reader would
  mc_demand = 0;
  EXPECT_EQ(run(), "YES..........\n");
  ASSERT_TRUE(fatrans_table_lookup_exact(&mc_trans, n("p"), n("a"), n("q1"), 0));

  struct Case {
    std::vector<const char*> stack;
    std::vector<std::vector<const char*>> positions;  // from, symbol, to ("" none)
    std::vector<int> groups;                          // asked bottom-up
  };
  const Case cases[] = {
      {{"a", "b"}, {{"p", "a", "q2"}, {"q2", "b", "__s__"}}, {0, 1}},
      {{"a", "c"}, {{"p", "a", "q1"}, {"q1", "c", "__s__"}}, {0, 1}},
      {{"a", "z"}, {}, {}},
      // Below "__s__" every frame is accepted as it is.
      {{"d", "z", "z"}, {{"p", "d", "__s__"}, {"", "z", ""}, {"", "z", ""}}, {0}},
  };
  for (const Case& c : cases) {
    NameStack stack = nullptr;
    for (auto it = c.stack.rbegin(); it != c.stack.rend(); ++it)
      name_stack_push(&stack, n(*it), DD_NONE);
    std::vector<PrestarPosition> path;
    picked_groups.clear();
    const bool found = prestar_findstack(n("p"), DD_NONE, stack, pick_whole_set, &path);
    EXPECT_EQ(found, !c.positions.empty()) << c.stack[1];
    EXPECT_EQ(prestar_accepts(n("p"), DD_NONE, stack), found) << c.stack[1];
    ASSERT_EQ(path.size(), c.positions.size());
    for (size_t i = 0; i < path.size(); i++) {
      const auto& want = c.positions[i];
      EXPECT_EQ(text(path[i].name), want[1]);
      if (!*want[0]) {
        EXPECT_FALSE(path[i].t);
        EXPECT_EQ(path[i].bdd, fullset);
      } else {
        ASSERT_TRUE(path[i].t);
        EXPECT_EQ(text(path[i].t->from_state), want[0]);
        EXPECT_EQ(text(path[i].t->to_state), want[2]);
      }
      dd_deref(mc_mgr, path[i].bdd);
    }
    EXPECT_EQ(picked_groups, c.groups);
    name_stack_delete(&stack);
  }
}

TEST_F(PreStarTest, AcceptanceNarrowsToTheValuationsOfTheRun) {
  // From <p a b>, a pops into q only with x = 1 and leaves x free; q goes on
  // only with x = 1 and y = 1 in the frame b. So the top position keeps the
  // return value x = 1 that the frame below needs.
  mc_reach = 1;
  start("p", {"a", "b"});
  rule("p", "a", "q", "", "", when(ppvars[0], true, all()));
  rule("q", "b", "t", "b", "", when(ppvars[0], true, when(ypvars[0], true, keep())));
  target("t:b");
  mc_demand = 0;
  run();
  DdNode x1 = dd_ref(pvars[0]);
  DdNode y1 = dd_ref(yvars[0]);
  DdNode y0 = dd_not(mc_mgr, yvars[0]);
  DdNode top_set = dd_and(mc_mgr, pvars[0], qvars[0]);    // x = 1 here and below
  DdNode below_set = dd_and(mc_mgr, pvars[0], yvars[0]);  // x = 1, y = 1
  struct Case {
    DdNode x, y;
    bool accepted;
  };
  const Case cases[] = {
      {x1, y1, true}, {x1, y0, false}, {DD_NONE, y1, true}, {emptyset, y1, false}};
  for (const Case& c : cases) {
    NameStack stack = nullptr;
    name_stack_push(&stack, n("b"), c.y);
    name_stack_push(&stack, n("a"), DD_NONE);
    std::vector<PrestarPosition> path;
    EXPECT_EQ(prestar_accepts(n("p"), c.x, stack), c.accepted);
    EXPECT_EQ(prestar_findstack(n("p"), c.x, stack, pick_whole_set, &path), c.accepted);
    if (c.accepted) {
      ASSERT_EQ(path.size(), 2u);
      EXPECT_EQ(path[0].bdd, top_set);
      EXPECT_EQ(path[1].bdd, below_set);
    }
    for (PrestarPosition& pos : path) dd_deref(mc_mgr, pos.bdd);
    name_stack_delete(&stack);
  }
  for (DdNode d : {x1, y1, y0, top_set, below_set}) dd_deref(mc_mgr, d);
}

// ---- LTL -----------------------------------------------------------------------

struct LtlCase {
  const char* what;
  std::function<void()> claim;
  std::function<void()> model;
  bool counterexample;
};

std::vector<LtlCase> ltl_cases() {
  auto self_loop = [] {
    start("p", {"a"});
    rule("p", "a", "p", "a", "", keep());
  };
  auto call_loop = [] {
    start("m", {"a"});
    rule("m", "a", "f", "e", "r", keep());
    rule("f", "e", "g", "", "", keep());
    rule("g", "r", "m", "a", "", keep());
  };
  // The callee returns through an accepting step only when x = 1, and
  // otherwise through an unflagged path into the same return state.
  auto twins = [](int x0) {
    return [x0] {
      start("m", {"a"}, x0);
      rule("m", "a", "f", "e", "r", keep());
      rule("f", "e", "g", "e", "", when(ppvars[0], true, keep()));
      rule("f", "e", "h", "e", "", when(ppvars[0], false, keep()));
      rule("g", "e", "k", "e", "", keep());
      rule("k", "e", "k2", "e", "", keep());
      rule("h", "e", "k2", "e", "", keep());
      rule("k2", "e", "r0", "", "", keep());
      rule("r0", "r", "m", "a", "", keep());
    };
  };
  return {
      {"self loop, accepting", claim_accept_all, self_loop, true},
      {"self loop, nothing accepting", claim_no_acceptance, self_loop, false},
      {"loop through a call", claim_accept_all, call_loop, true},
      {"loop through a call, nothing accepting", claim_no_acceptance, call_loop, false},
      // No pop rules: the callee never returns but loops.
      {"callee loops", claim_accept_all,
       [] {
         start("m", {"a"});
         rule("m", "a", "f", "e", "r", keep());
         rule("f", "e", "f", "e", "", keep());
       },
       true},
      {"loop needs a value never given", claim_accept_all,
       [] {
         start("p", {"a"}, 0);
         rule("p", "a", "p", "a", "", when(ppvars[0], true, keep()));
       },
       false},
      {"loop after a flip", claim_accept_all,
       [] {
         start("p", {"a"}, 0);
         rule("p", "a", "q", "a", "", flip());
         rule("q", "a", "q", "a", "", when(ppvars[0], true, keep()));
       },
       true},
      // The loop runs on a frame of the start stack below the top one.
      {"loop below the popped start frame", claim_accept_all,
       [] {
         start("p", {"a", "b"});
         rule("p", "a", "q", "", "", keep());
         rule("q", "b", "q", "b", "", keep());
       },
       true},
      {"accepting twin unused", claim_after_g, twins(0), false},
      {"accepting twin used", claim_after_g, twins(1), true},
  };
}

TEST_F(PreStarTest, LtlVerdictsAgreeForEveryCycleMethod) {
  const mc_cycle_fn methods[] = {compute_closure, el_method, owcty_method, xb_decomp};
  const mc_edge_fn edges[] = {find_direct, find_summary};
  for (const LtlCase& c : ltl_cases()) {
    fresh_model();
    c.claim();
    c.model();
    for (int method = 0; method < 4; method++) {
      for (mc_edge_fn edge : edges) {
        for (int elim : {1, 0}) {
          mc_cyclemethod = methods[method];
          mc_edgemethod = edge;
          mc_elimstuff = elim;
          EXPECT_EQ(run(), c.counterexample ? "NO..........\n" : "YES..........\n")
              << c.what << ", method "
              << "CEOX"[method] << ", summary " << (edge == find_summary) << ", elimination "
              << elim;
        }
      }
    }
  }
}

TEST_F(PreStarTest, WithoutPopRulesNoReturnIsComputed) {
  ltl_cases()[4].claim();
  ltl_cases()[4].model();
  EXPECT_EQ(run(), "NO..........\n");
  // Only the repeating head and what reaches it lead into "__s__"; nothing
  // returns, so no summary edge exists.
  for (Head h = mc_heads.list; h; h = h->list)
    for (Rule r = h->rules; r; r = r->next) EXPECT_FALSE(r->is_new);
  EXPECT_TRUE(fatrans_table_lookup_exact(&mc_trans, mc_starthead->state, n("a"), mc_sstate, 0));
}

TEST_F(PreStarTest, SummaryEdgesCarryTheReturnRelation) {
  // The callee returns with x flipped; the summary edge at the return head
  // relates x before the call (pp) to x after the return (p).
  claim_no_acceptance();
  start("m", {"a"});
  rule("m", "a", "f", "e", "r", keep());
  rule("f", "e", "g", "", "", flip());
  rule("g", "r", "m", "a", "", keep());
  EXPECT_EQ(run(), "YES..........\n");
  Head ret = head_find(&mc_heads, n("pg.T0_init"), n("r"));
  ASSERT_TRUE(ret);
  int summaries = 0;
  for (Rule r = ret->rules; r; r = r->next) {
    if (!r->is_new) continue;
    summaries++;
    EXPECT_EQ(text(r->head->state), "pm.T0_init");
    DdNode want = flip();
    EXPECT_EQ(r->vars, want);
    dd_deref(mc_mgr, want);
  }
  EXPECT_EQ(summaries, 1);
}

}  // namespace
