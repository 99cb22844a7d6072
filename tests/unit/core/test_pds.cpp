// test_pds.cpp: the pushdown system: rule insertion as given and as the
// product with a never claim, the reachability target, and the head graph and
// initial transitions prepared for post* and pre*.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/common.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/fatrans.h"
#include "core/ftree.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"

namespace {

std::string text(Name n) { return name_globals_array[n]; }

struct BAEdge {
  const char* from;
  FormulaTree guard;
  const char* to;
};

// One global bit and one local bit; post* unless a test lays out pre*.
class PdsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_global_empty();
    for (const char* s : {"p", "q", "r", "s", "t", "a", "b", "c", "d", "e", "z", "$u"})
      name_create(s);
    layout(true);
  }
  void TearDown() override { testutil::reset_run_state(); }

  void layout(bool post) {
    bdd_layout_quit();
    testutil::lay_out_bits(1, 1, post);
  }
  static void release_tables() {
    heads_reset();
    fatrans_reset();
  }
  // The tables each saturation makes before it prepares the system.
  static void make_tables() {
    mc_heads = head_table_empty();
    if (mc_poststar) {
      p_heads = head_table_empty();
    } else {
      mc_trans = fatrans_table_empty();
      mc_trans.list = fatrans_list_end;
      mc_index = fatrans_table_empty();
      mc_index.usestack = fatrans_use_list_end;
    }
  }

  static Name n(const char* s) { return name_create(s); }
  // The relations "x' = x" and "x' = !x" of the global bit (pp before, p after).
  static DdNode keep_x() { return dd_xnor(mc_mgr, ppvars[0], pvars[0]); }
  static DdNode flip_x() { return dd_xor(mc_mgr, ppvars[0], pvars[0]); }

  // Inserts a rule given by texts ("" for an absent symbol); the test's own
  // reference to `vars` is released afterwards, as the readers do.
  static void rule(const char* from, const char* sym, const char* to, const char* s1,
                   const char* s2, DdNode vars, const char* lab = nullptr, int prio = 0) {
    pds_insert_trans(&mc_pds, n(from), n(sym), n(to), *s1 ? n(s1) : 0, *s2 ? n(s2) : 0, vars, lab,
                     prio);
    dd_deref(mc_mgr, vars);
  }
  static void start(const char* state, std::vector<const char*> stack_top_first) {
    mc_pds.start_state = n(state);
    for (auto it = stack_top_first.rbegin(); it != stack_top_first.rend(); ++it)
      name_stack_push(&mc_pds.start_stack, n(*it), dd_one(mc_mgr));
    mc_pds.start_bdd = dd_one(mc_mgr);
  }

  static FormulaTree yes() { return ftree_create(F_TRUE, 0, nullptr, nullptr); }
  static FormulaTree no() { return ftree_create(F_FALSE, 0, nullptr, nullptr); }
  static FormulaTree atom(const char* s) { return ftree_create(F_IDENT, n(s), nullptr, nullptr); }
  static FormulaTree neg(FormulaTree f) { return ftree_create(F_NOT, 0, f, nullptr); }
  // mc_ba with these transitions, in this list order.
  static void claim(const char* start_state, std::vector<BAEdge> edges) {
    ba_delete(&mc_ba);
    for (auto it = edges.rbegin(); it != edges.rend(); ++it)
      ba_insert_trans(&mc_ba, n(it->from), it->guard, n(it->to));
    mc_ba.start_state = n(start_state);
  }

  static std::vector<PDSTransition> rules() {
    std::vector<PDSTransition> v;
    for (PDSTransition pt = mc_pds.transitions; pt; pt = pt->next) v.push_back(pt);
    return v;
  }
  // Every rule as pds_print_trans prints it, in list order.
  static std::string listing() {
    testing::internal::CaptureStdout();
    for (PDSTransition pt : rules()) pds_print_trans(pt);
    return testing::internal::GetCapturedStdout();
  }

  static std::string head_text(Head h) { return text(h->state) + " " + text(h->name); }
  static std::set<std::string> heads_of(const HeadTable& t) {
    std::set<std::string> s;
    for (Head h = t.list; h; h = h->list) s.insert(head_text(h));
    return s;
  }
  // Each edge as "left -> right /tail b", with the rule it stands for.
  static std::set<std::string> edges_of(const HeadTable& t) {
    std::set<std::string> s;
    for (Head h = t.list; h; h = h->list)
      for (Rule r = h->rules; r; r = r->next) {
        EXPECT_EQ(r->headfwd, h);
        EXPECT_EQ(r->is_new, 0);
        EXPECT_EQ(r->midstate, 0);
        EXPECT_EQ(r->vars, r->origin->vars);
        EXPECT_EQ(r->b, r->origin->b);
        s.insert(head_text(r->head) + " -> " + head_text(h) + " /" + text(r->tail) + " " +
                 std::to_string(r->b));
      }
    return s;
  }
};

// ---- rule insertion ------------------------------------------------------------

TEST_F(PdsTest, EmptySystem) {
  const PushdownSystem e = pds_empty();
  EXPECT_EQ(e.start_state, 0);
  EXPECT_EQ(e.start_stack, nullptr);
  EXPECT_EQ(e.start_bdd, DD_NONE);
  EXPECT_EQ(e.transitions, nullptr);
  EXPECT_EQ(e.lasttrans, nullptr);
}

// Outside the LTL mode a rule goes in as given, at the end of the list; with
// verbosity 3 each is printed as it goes in.
TEST_F(PdsTest, ReachabilityAndLtplModesKeepRulesAsGiven) {
  for (int* mode : {&mc_reach, &mc_LTPL}) {
    SCOPED_TRACE(mode == &mc_reach ? "reach" : "LTPL");
    pds_delete(&mc_pds);
    mc_reach = mc_LTPL = 0;
    *mode = 1;
    mc_verbose = 3;
    const char lab[] = "call";
    DdNode keep = keep_x();
    testing::internal::CaptureStdout();
    rule("p", "a", "q", "b", "c", dd_ref(keep), lab, 7);
    rule("$u", "b", "r", "d", "", flip_x());
    rule("q", "c", "$u", "", "", dd_one(mc_mgr), "ret", -2);
    const std::string printed = testing::internal::GetCapturedStdout();
    mc_verbose = 0;
    const std::string expected =
        "< p a > --> < q b c > [7]\n"
        "< $u b > --> < r d * > [0]\n"
        "< q c > --> < $u * * > [-2]\n";
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(listing(), expected);

    std::vector<PDSTransition> v = rules();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(mc_pds.lasttrans, v[2]);
    EXPECT_EQ(v[0]->vars, keep);
    dd_deref(mc_mgr, keep);
    EXPECT_NE(v[0]->label, lab);
    EXPECT_STREQ(v[0]->label, "call");
    EXPECT_EQ(v[1]->label, nullptr);
    EXPECT_STREQ(v[2]->label, "ret");
    // Only a rule leaving a "$" state is accepting.
    EXPECT_EQ(v[0]->b, 0);
    EXPECT_EQ(v[1]->b, 1);
    EXPECT_EQ(v[2]->b, 0);
    for (PDSTransition pt : v) {
      EXPECT_EQ(pt->midstate, 0);
      EXPECT_EQ(pt->post, nullptr);
    }
  }
}

TEST_F(PdsTest, BinaryModesNeverMarkRulesAccepting) {
  mc_reach = 1;
  mc_check_binary = 1;
  rule("$u", "a", "$u", "a", "", dd_one(mc_mgr));
  EXPECT_EQ(mc_pds.transitions->b, 0);
}

// The mark of a product state: the first six characters of the automaton
// state decide.
TEST_F(PdsTest, ProductStateNamesAndFlags) {
  const struct {
    const char* ba_state;
    char mark;
  } cases[] = {{"accept_S1", '$'}, {"accept", '$'}, {"acceptance", '$'},
               {"T0_init", 'p'},   {"accep", 'p'},  {"T0_accept", 'p'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ba_state);
    pds_delete(&mc_pds);
    claim(c.ba_state, {{c.ba_state, yes(), c.ba_state}});
    rule("s", "a", "q", "b", "", dd_one(mc_mgr));
    const std::string t = c.ba_state;
    EXPECT_EQ(listing(), "< " + std::string(1, c.mark) + "s." + t + " a > --> < " +
                             std::string(1, c.mark) + "q." + t + " b * > [0]\n");
    EXPECT_EQ(mc_pds.transitions->b, c.mark == '$' ? 1 : 0);
  }
  // Each end is marked by its own automaton state; the flag follows the source.
  for (bool into_accepting : {true, false}) {
    pds_delete(&mc_pds);
    if (into_accepting)
      claim("T0_init", {{"T0_init", yes(), "accept_S1"}});
    else
      claim("T0_init", {{"accept_S1", yes(), "T0_init"}});
    rule("s", "a", "q", "", "", dd_one(mc_mgr));
    EXPECT_EQ(listing(), into_accepting ? "< ps.T0_init a > --> < $q.accept_S1 * * > [0]\n"
                                        : "< $s.accept_S1 a > --> < pq.T0_init * * > [0]\n");
    EXPECT_EQ(mc_pds.transitions->b, into_accepting ? 0 : 1);
  }
}

// One product rule per automaton transition whose guard holds at the rule's
// source, in the automaton's list order, each with its own copy of the label.
TEST_F(PdsTest, ProductFollowsTheAutomatonInListOrder) {
  claim("T0_init", {{"T0_init", atom("s"), "accept_S1"},     // the state: holds
                    {"T0_init", neg(atom("a")), "T0_init"},  // the symbol, negated
                    {"accept_S1", yes(), "accept_S1"},
                    {"T0_init", atom("zz"), "T0_init"},  // given nowhere
                    {"accept_S1", atom("a"), "T0_init"}});
  DdNode keep = keep_x();
  mc_verbose = 3;
  testing::internal::CaptureStdout();
  rule("s", "a", "s", "b", "", dd_ref(keep), "step", 4);
  const std::string printed = testing::internal::GetCapturedStdout();
  mc_verbose = 0;
  const std::string expected =
      "< ps.T0_init a > --> < $s.accept_S1 b * > [4]\n"
      "< $s.accept_S1 a > --> < $s.accept_S1 b * > [4]\n"
      "< $s.accept_S1 a > --> < ps.T0_init b * > [4]\n";
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(listing(), expected);
  std::vector<PDSTransition> v = rules();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(mc_pds.lasttrans, v[2]);
  for (PDSTransition pt : v) {
    EXPECT_EQ(pt->vars, keep);  // the guards are constants here
    EXPECT_STREQ(pt->label, "step");
  }
  EXPECT_NE(v[0]->label, v[1]->label);
  EXPECT_EQ(std::vector<int>({v[0]->b, v[1]->b, v[2]->b}), std::vector<int>({0, 1, 1}));
  dd_deref(mc_mgr, keep);
}

// A guard that reads the variables narrows the rule's relation; a product
// left empty by it is dropped, and no guard BDD stays referenced.
TEST_F(PdsTest, GuardIsConjoinedWithTheRelation) {
  // The global block compiles the property 'x' as "x and the local bit hold
  // before the step".
  block_t* global = testutil::new_block(0);
  prop_t* px = static_cast<prop_t*>(common_malloc(sizeof(prop_t)));
  const DdNode x = dd_and(mc_mgr, ppvars[0], ypvars[0]);
  *px = prop_t{n("'x'"), nullptr, x, nullptr};
  global->props = px;
  mc_blocks = global;
  dd_collect_garbage(mc_mgr);
  const long live = dd_live_nodes(mc_mgr);

  claim("T0_init", {{"T0_init", atom("'x'"), "T0_init"},
                    {"T0_init", neg(atom("'x'")), "accept_S1"},
                    {"T0_init", ftree_create(F_AND, 0, atom("'x'"), atom("a")), "accept_S1"}});
  rule("s", "a", "s", "a", "", keep_x());
  // A single variable: never collected, so its references cost nothing.
  const DdNode not_x_before = dd_nithvar(mc_mgr, 2 * global_vars);
  rule("s", "a", "q", "", "", not_x_before);
  EXPECT_EQ(listing(),
            "< ps.T0_init a > --> < ps.T0_init a * > [0]\n"
            "< ps.T0_init a > --> < $s.accept_S1 a * > [0]\n"
            "< ps.T0_init a > --> < $s.accept_S1 a * > [0]\n"
            "< ps.T0_init a > --> < $q.accept_S1 * * > [0]\n");
  std::vector<PDSTransition> v = rules();
  ASSERT_EQ(v.size(), 4u);
  DdNode kept = keep_x();
  DdNode not_x = dd_not(mc_mgr, x);
  DdNode both = dd_and(mc_mgr, kept, x);
  DdNode kept_not_x = dd_and(mc_mgr, kept, not_x);
  EXPECT_EQ(v[0]->vars, both);
  EXPECT_EQ(v[1]->vars, kept_not_x);
  EXPECT_EQ(v[2]->vars, both);
  EXPECT_EQ(v[3]->vars, not_x_before);
  for (DdNode f : {kept, not_x, both, kept_not_x}) dd_deref(mc_mgr, f);

  pds_delete(&mc_pds);
  ba_delete(&mc_ba);
  dd_collect_garbage(mc_mgr);
  EXPECT_EQ(dd_live_nodes(mc_mgr), live);
  expr_delete_props(&global->props);
  common_free(global, sizeof(block_t));
  mc_blocks = nullptr;
}

TEST_F(PdsTest, LtlRuleThatNoTransitionAllowsAddsNothing) {
  const struct {
    const char* what;
    bool empty_relation;
    bool no_transitions;
  } cases[] = {{"every guard false here", false, false},
               {"relation empty", true, false},
               {"automaton without transitions", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.no_transitions)
      claim("T0_init", {});
    else if (c.empty_relation)
      claim("T0_init", {{"T0_init", yes(), "accept_S1"}, {"accept_S1", yes(), "accept_S1"}});
    else
      claim("T0_init", {{"T0_init", no(), "accept_S1"},
                        {"T0_init", neg(atom("s")), "T0_init"},
                        {"accept_S1", atom("q"), "accept_S1"},  // the target, not the source
                        {"accept_S1", atom("b"), "accept_S1"}});
    mc_verbose = 3;
    testing::internal::CaptureStdout();
    rule("s", "a", "q", "b", "c", c.empty_relation ? dd_zero(mc_mgr) : keep_x(), "l");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    mc_verbose = 0;
    EXPECT_EQ(mc_pds.transitions, nullptr);
    EXPECT_EQ(mc_pds.lasttrans, nullptr);
  }
}

// ---- the reachability target -------------------------------------------------------

TEST_F(PdsTest, PostStarTargetLeadsIntoAnAcceptingLoop) {
  mc_reach = 1;
  start("s", {"a"});
  rule("s", "a", "q", "b", "", keep_x());
  // The state p occurs nowhere else in the model; the rules go in anyway. The
  // state ends at the first ':'.
  pds_add_reach_target(&mc_pds, "p:a:b");
  EXPECT_EQ(listing(),
            "< s a > --> < q b * > [0]\n"
            "< p a:b > --> < $target a:b * > [0]\n"
            "< $target a:b > --> < $target a:b * > [0]\n");
  std::vector<PDSTransition> v = rules();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_STREQ(v[1]->label, "target reached");
  EXPECT_EQ(v[2]->label, nullptr);
  EXPECT_EQ(v[1]->vars, fullset);
  EXPECT_EQ(v[2]->vars, fullset);
  EXPECT_EQ(v[1]->b, 0);
  EXPECT_EQ(v[2]->b, 1);
  EXPECT_EQ(reach_target_state, 0);
  EXPECT_EQ(reach_target_stack, 0);
}

TEST_F(PdsTest, PreStarTargetLeadsBackToTheStart) {
  layout(false);
  mc_reach = 1;
  start("s", {"a", "z"});
  pds_add_reach_target(&mc_pds, "p:a:b");
  EXPECT_EQ(listing(), "< $target a > --> < s a * > [0]\n");
  EXPECT_STREQ(mc_pds.transitions->label, "beginning reached");
  EXPECT_EQ(mc_pds.transitions->vars, fullset);
  EXPECT_EQ(mc_pds.transitions->b, 1);
  EXPECT_EQ(text(reach_target_state), "p");
  EXPECT_EQ(text(reach_target_stack), "a:b");
}

TEST_F(PdsTest, TargetErrors) {
  mc_reach = 1;
  start("s", {"a"});
  EXPECT_EXIT(pds_add_reach_target(&mc_pds, "pa"), testing::ExitedWithCode(1),
              "^error: reachability target must be of the form state:stack_symbol\n$");
  mc_bp = 1;
  EXPECT_EXIT(pds_add_reach_target(&mc_pds, "L"), testing::ExitedWithCode(1),
              "^error: label L not found\n$");
}

// ---- preparation ------------------------------------------------------------------

// The model of the preparation tests: two pushes to one head, a rewrite, an
// accepting rewrite, two pops from one head; start <p a>.
void pds_test_model(DdNode (*rel)()) {
  auto add = [&](const char* from, const char* sym, const char* to, const char* s1,
                 const char* s2) {
    DdNode v = rel();
    pds_insert_trans(&mc_pds, name_create(from), name_create(sym), name_create(to),
                     *s1 ? name_create(s1) : 0, *s2 ? name_create(s2) : 0, v, nullptr, 0);
    dd_deref(mc_mgr, v);
  };
  add("p", "a", "q", "b", "c");  // 0
  add("p", "a", "q", "b", "d");  // 1
  add("q", "b", "r", "e", "");   // 2
  add("$u", "e", "r", "e", "");  // 3
  add("r", "e", "s", "", "");    // 4
  add("r", "e", "t", "", "");    // 5
}

TEST_F(PdsTest, PostStarHeadGraphMidstatesAndPopLists) {
  mc_reach = 1;
  start("p", {"a"});
  pds_test_model(keep_x);
  const std::vector<PDSTransition> r = rules();
  make_tables();
  pds_prepare_check(&mc_pds);

  // Pushes into one head share one midstate.
  EXPECT_EQ(text(r[0]->midstate), "^q~b^");
  EXPECT_EQ(r[1]->midstate, r[0]->midstate);
  for (int i = 2; i < 6; i++) EXPECT_EQ(r[i]->midstate, 0) << i;

  // Pops make no heads of their own in the graph.
  EXPECT_EQ(heads_of(mc_heads), (std::set<std::string>{"p a", "q b", "r e", "$u e"}));
  EXPECT_EQ(edges_of(mc_heads), (std::set<std::string>{"p a -> q b /c 0", "p a -> q b /d 0",
                                                       "q b -> r e /* 0", "$u e -> r e /* 1"}));
  Head pa = head_find(&mc_heads, n("p"), n("a"));
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pa->fwd, nullptr);
  ASSERT_NE(pa->fwd->fwdnext, nullptr);
  EXPECT_EQ(pa->fwd->origin, r[1]);  // newest first
  EXPECT_EQ(pa->fwd->fwdnext->origin, r[0]);
  EXPECT_EQ(pa->fwd->fwdnext->fwdnext, nullptr);

  // The pops from one head, newest first.
  EXPECT_EQ(heads_of(p_heads), std::set<std::string>{"r e"});
  Head re = head_find(&p_heads, n("r"), n("e"));
  ASSERT_NE(re, nullptr);
  EXPECT_EQ(re->post, r[5]);
  EXPECT_EQ(r[5]->post, r[4]);
  EXPECT_EQ(r[4]->post, nullptr);
  EXPECT_EQ(head_find(&mc_heads, n("r"), n("e"))->post, nullptr);

  EXPECT_EQ(mc_starthead, pa);
  EXPECT_EQ(mc_heads.fill, 4);
  EXPECT_EQ(p_heads.fill, 1);
}

// The start head reads the top of the start stack; in the LTL mode its state
// is the product with the automaton's start state.
TEST_F(PdsTest, StartHead) {
  const struct {
    int reach;
    const char* ba_start;
    const char* head;
  } cases[] = {{1, "T0_init", "s a"},
               {0, "T0_init", "ps.T0_init a"},
               {0, "accept_init", "$s.accept_init a"}};
  for (bool post : {true, false}) {
    layout(post);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.head) + (post ? " post*" : " pre*"));
      mc_reach = c.reach;
      claim(c.ba_start, {});
      pds_delete(&mc_pds);
      start("s", {"a", "z"});
      make_tables();
      pds_prepare_check(&mc_pds);
      ASSERT_NE(mc_starthead, nullptr);
      EXPECT_EQ(head_text(mc_starthead), c.head);
      EXPECT_EQ(heads_of(mc_heads), std::set<std::string>{c.head});
      release_tables();
    }
  }
}

// Under pre* each pop rule starts a queued transition labelled with its
// relation moved to p, q; two pops with one transition share it.
TEST_F(PdsTest, PreStarPopTransitions) {
  layout(false);
  mc_trace = 1;
  mc_age = 0;
  claim("T0_init", {});
  start("p", {"a"});
  // The rules go in as given; the preparation then runs in the LTL mode.
  mc_reach = 1;
  pds_test_model(keep_x);
  rule("r", "e", "s", "", "", flip_x());   // 6: a second pop into s
  rule("$u", "e", "s", "", "", keep_x());  // 7: an accepting pop
  mc_reach = 0;
  const std::vector<PDSTransition> r = rules();
  make_tables();
  pds_prepare_check(&mc_pds);

  for (PDSTransition pt : r) EXPECT_EQ(pt->midstate, 0);
  EXPECT_EQ(edges_of(mc_heads), (std::set<std::string>{"p a -> q b /c 0", "p a -> q b /d 0",
                                                       "q b -> r e /* 0", "$u e -> r e /* 1"}));
  EXPECT_EQ(p_heads.data, nullptr);

  FATransition rs = fatrans_table_lookup_exact(&mc_trans, n("r"), n("e"), n("s"), 0);
  FATransition rt = fatrans_table_lookup_exact(&mc_trans, n("r"), n("e"), n("t"), 0);
  FATransition us = fatrans_table_lookup_exact(&mc_trans, n("$u"), n("e"), n("s"), 1);
  ASSERT_TRUE(rs && rt && us);
  EXPECT_EQ(mc_trans.fill, 3);
  // The list of all transitions, newest first, each once.
  EXPECT_EQ(mc_trans.list, us);
  EXPECT_EQ(us->list, rt);
  EXPECT_EQ(rt->list, rs);
  EXPECT_EQ(rs->list, fatrans_list_end);
  // Queued last-in first-out, rs once.
  EXPECT_EQ(mc_trans.stack, us);
  EXPECT_EQ(us->stack, rt);
  EXPECT_EQ(rt->stack, rs);
  EXPECT_EQ(rs->stack, nullptr);

  // pp -> p, p -> q: "x' = x" becomes p = q, "x' = !x" p != q.
  DdNode same = dd_xnor(mc_mgr, pvars[0], qvars[0]);
  DdNode differ = dd_xor(mc_mgr, pvars[0], qvars[0]);
  EXPECT_EQ(rt->trans, same);
  EXPECT_EQ(us->trans, same);
  EXPECT_EQ(rs->trans, fullset);  // both relations
  ASSERT_NE(rs->origin, nullptr);
  EXPECT_EQ(rs->origin->pt, r[6]);
  EXPECT_EQ(rs->origin->bdd, differ);
  ASSERT_NE(rs->origin->next, nullptr);
  EXPECT_EQ(rs->origin->next->pt, r[4]);
  EXPECT_EQ(rs->origin->next->bdd, same);
  EXPECT_EQ(us->origin->pt, r[7]);
  dd_deref(mc_mgr, same);
  dd_deref(mc_mgr, differ);

  EXPECT_EQ(head_text(mc_starthead), "pp.T0_init a");
}

// Pre* reachability keeps pops in the graph, at the head of their target state
// with no symbol, and starts no transitions.
TEST_F(PdsTest, PreStarReachabilityPopEdges) {
  layout(false);
  mc_reach = 1;
  start("p", {"a"});
  pds_test_model(keep_x);
  make_tables();
  pds_prepare_check(&mc_pds);
  EXPECT_EQ(heads_of(mc_heads), (std::set<std::string>{"p a", "q b", "r e", "$u e", "s *", "t *"}));
  EXPECT_EQ(edges_of(mc_heads),
            (std::set<std::string>{"p a -> q b /c 0", "p a -> q b /d 0", "q b -> r e /* 0",
                                   "$u e -> r e /* 1", "r e -> s * /* 0", "r e -> t * /* 0"}));
  EXPECT_EQ(mc_trans.fill, 0);
  EXPECT_EQ(mc_trans.stack, nullptr);
  EXPECT_EQ(mc_trans.list, fatrans_list_end);
  EXPECT_EQ(mc_starthead, head_find(&mc_heads, n("p"), n("a")));
}

// Building, preparing and releasing a system leaves no BDD node and no counted
// byte behind (the second round, once every name is interned).
TEST_F(PdsTest, ReleasingEverythingRestoresReferencesAndMemory) {
  for (auto [post, reach] :
       {std::pair(true, 0), std::pair(true, 1), std::pair(false, 0), std::pair(false, 1)}) {
    layout(post);
    mc_reach = reach;
    long live = 0, memory = 0;
    for (int round = 0; round < 2; round++) {
      SCOPED_TRACE(std::string(post ? "post*" : "pre*") + (reach ? " reach" : " LTL") + " round " +
                   std::to_string(round));
      dd_collect_garbage(mc_mgr);
      if (round == 1) {
        live = dd_live_nodes(mc_mgr);
        memory = memory_current;
      }
      mc_trace = 1;
      claim("T0_init", {{"T0_init", yes(), "accept_S1"}, {"accept_S1", neg(atom("q")), "T0_init"}});
      start("p", {"a"});
      pds_test_model(flip_x);
      rule("p", "a", "q", "b", "c", keep_x(), "again");
      make_tables();
      if (reach) pds_add_reach_target(&mc_pds, "q:b");
      pds_prepare_check(&mc_pds);
      release_tables();
      pds_delete(&mc_pds);
      ba_delete(&mc_ba);
      EXPECT_EQ(mc_pds.transitions, nullptr);
      EXPECT_EQ(mc_pds.start_stack, nullptr);
      dd_collect_garbage(mc_mgr);
      if (round == 1) {
        EXPECT_EQ(dd_live_nodes(mc_mgr), live);
        EXPECT_EQ(memory_current, memory);
      }
    }
  }
}

// The reset releases the system as pds_delete does and forgets the target;
// with the manager already quit only the records go.
TEST_F(PdsTest, ResetReleasesTheSystemAndForgetsTheTarget) {
  for (bool quit_first : {false, true}) {
    SCOPED_TRACE(quit_first ? "manager quit first" : "manager alive");
    layout(false);
    mc_reach = 1;
    for (int round = 0; round < 2; round++) {
      dd_collect_garbage(mc_mgr);
      const long live = dd_live_nodes(mc_mgr);
      const long memory = memory_current;
      start("p", {"a"});
      pds_test_model(flip_x);
      pds_add_reach_target(&mc_pds, "q:b");
      mc_reach_target_label = n("q:b");
      bp_reach_target_label = n("L");
      if (quit_first) bdd_layout_quit();
      pds_reset();
      EXPECT_EQ(mc_pds.start_state, 0);
      EXPECT_EQ(mc_pds.start_stack, nullptr);
      EXPECT_EQ(mc_pds.start_bdd, DD_NONE);
      EXPECT_EQ(mc_pds.transitions, nullptr);
      EXPECT_EQ(mc_pds.lasttrans, nullptr);
      EXPECT_EQ(reach_target_state, 0);
      EXPECT_EQ(reach_target_stack, 0);
      EXPECT_EQ(mc_reach_target_label, 0);
      EXPECT_EQ(bp_reach_target_label, 0);
      if (quit_first) {
        layout(false);
        mc_reach = 1;
        continue;
      }
      dd_collect_garbage(mc_mgr);
      EXPECT_EQ(dd_live_nodes(mc_mgr), live);
      // The second round, once every name is interned.
      if (round == 1) {
        EXPECT_EQ(memory_current, memory);
      }
    }
  }
}

}  // namespace
