// test_cycle.cpp: head-graph components, the edge methods with the flip
// elimination and the cover, the cycle methods, and the choice of one
// valuation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"

namespace {

// The model of every test: global bool g; int x(2); and one local section
// (symbols a, b, c, d) with bool l. A valuation at a head is a number v in
// 0..15: g = bit 0, x = bits 1-2, l = bit 3. The symbol z belongs to no local
// section.
int g_of(int v) { return v & 1; }
int x_of(int v) { return (v >> 1) & 3; }
int l_of(int v) { return (v >> 3) & 1; }
constexpr int kVals = 16;

using Set = uint32_t;  // bit v: valuation v
constexpr Set kAll = 0xFFFF;

Set vals(const std::function<bool(int g, int x, int l)>& f) {
  Set s = 0;
  for (int v = 0; v < kVals; v++)
    if (f(g_of(v), x_of(v), l_of(v))) s |= Set{1} << v;
  return s;
}

// A relation between the valuation s before and t after an edge; `lower` is
// the lower pushed frame's l (for push rules).
using Pred = std::function<bool(int s, int t, int lower)>;

bool same(int s, int t) { return s == t; }
Pred keep_all() {
  return [](int s, int t, int) { return same(s, t); };
}
// Keeps g and l; x goes by `f`.
Pred on_x(const std::function<bool(int, int)>& f) {
  return [f](int s, int t, int) {
    return g_of(s) == g_of(t) && l_of(s) == l_of(t) && f(x_of(s), x_of(t));
  };
}

using testutil::FakeRule;

struct EdgeSpec {
  int from, to;
  bool acc;
  Pred rel;
  bool push = false;
};

struct Graph {
  std::string name;
  int heads;  // head i is (state i, symbol a): p a, q a, r a, s a, t a
  std::vector<EdgeSpec> edges;
  // Hand-stated expectations (empty: none): the valuations that return to
  // each head with the last edge entering it accepting, and those that lie
  // in a component of the valuation graph with an accepting edge.
  std::vector<Set> rc, scc;
};

// ---- explicit reference --------------------------------------------------------

// The valuation graph of a head graph, searched explicitly.
struct Oracle {
  int heads;
  std::vector<bool> reached;             // heads reachable from head 0
  std::vector<std::vector<char>> reach;  // reach[X][Y]: X reaches Y (reflexive)
  std::vector<std::pair<int, int>> acc;  // accepting explicit edges
  std::vector<Set> rc, scc, into;        // per head, see expected()

  explicit Oracle(const Graph& gr) : heads(gr.heads) {
    const int n = heads * kVals;
    std::vector<std::vector<int>> succ(static_cast<size_t>(n));
    std::vector<std::vector<int>> hsucc(static_cast<size_t>(heads));
    for (const EdgeSpec& e : gr.edges) {
      hsucc[static_cast<size_t>(e.from)].push_back(e.to);
      for (int s = 0; s < kVals; s++) {
        for (int t = 0; t < kVals; t++) {
          if (!e.rel(s, t, 0) && !e.rel(s, t, 1)) continue;
          const int from = e.from * kVals + s, to = e.to * kVals + t;
          succ[static_cast<size_t>(from)].push_back(to);
          if (e.acc) acc.emplace_back(from, to);
        }
      }
    }
    reached.assign(static_cast<size_t>(heads), false);
    std::vector<int> todo{0};
    reached[0] = true;
    while (!todo.empty()) {
      int h = todo.back();
      todo.pop_back();
      for (int w : hsucc[static_cast<size_t>(h)])
        if (!reached[static_cast<size_t>(w)])
          reached[static_cast<size_t>(w)] = true, todo.push_back(w);
    }
    reach.assign(static_cast<size_t>(n), std::vector<char>(static_cast<size_t>(n), 0));
    for (int x = 0; x < n; x++) {
      std::vector<int> st{x};
      reach[static_cast<size_t>(x)][static_cast<size_t>(x)] = 1;
      while (!st.empty()) {
        int u = st.back();
        st.pop_back();
        for (int w : succ[static_cast<size_t>(u)]) {
          if (reach[static_cast<size_t>(x)][static_cast<size_t>(w)]) continue;
          reach[static_cast<size_t>(x)][static_cast<size_t>(w)] = 1;
          st.push_back(w);
        }
      }
    }
    rc.assign(static_cast<size_t>(heads), 0);
    scc.assign(static_cast<size_t>(heads), 0);
    into.assign(static_cast<size_t>(heads), 0);
    for (int h = 0; h < heads; h++) {
      if (!reached[static_cast<size_t>(h)]) continue;
      for (int v = 0; v < kVals; v++) {
        const int x = h * kVals + v;
        for (auto [y, z] : acc) {
          const bool back = r(x, y);
          if (z == x && back) rc[static_cast<size_t>(h)] |= Set{1} << v;
          if (back && r(z, x)) {
            scc[static_cast<size_t>(h)] |= Set{1} << v;
            if (z / kVals == h) into[static_cast<size_t>(h)] |= Set{1} << v;
          }
        }
      }
    }
  }
  bool r(int x, int y) const { return reach[static_cast<size_t>(x)][static_cast<size_t>(y)]; }
  bool any() const {
    for (Set s : scc)
      if (s) return true;
    return false;
  }
  // The explicit states that reach a state of `result` (one set per head):
  // the configurations a backward search from the repeating heads accepts.
  std::vector<bool> closure(const std::vector<Set>& result) const {
    const int n = heads * kVals;
    std::vector<bool> c(static_cast<size_t>(n), false);
    for (int x = 0; x < n; x++)
      for (int y = 0; y < n && !c[static_cast<size_t>(x)]; y++)
        if ((result[static_cast<size_t>(y / kVals)] >> (y % kVals) & 1) && r(x, y))
          c[static_cast<size_t>(x)] = true;
    return c;
  }
};

// ---- fixture -------------------------------------------------------------------

class CycleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_global_empty();
    mc_stats = 0;
    mc_cyclemethod = owcty_method;
    mc_edgemethod = find_direct;
    const char* states[] = {"p", "q", "r", "s", "t"};
    for (const char* s : states) state.push_back(name_create(s));
    a = name_create("a");
    b = name_create("b");
    zsym = name_create("z");
    mc_sstate = name_create("__s__");
    for (int i = 0; i < 16; i++) fake.push_back(FakeRule{i});
  }
  void TearDown() override {
    unmodel();
    testutil::reset_run_state();
  }

  // Lays the model out for post* or pre* and makes empty tables.
  void model(bool post) {
    unmodel();
    blocks.clear();
    idents.clear();
    block_t& glob = blocks.emplace_back(block_t{});
    block_t& loc = blocks.emplace_back(block_t{});
    add_ident(glob, "g", 0, 0);
    add_ident(glob, "x", 2, 1);
    add_ident(loc, "l", 0, 0);
    loc.procname = name_create("proc");
    for (Name s : {a, b, name_create("c"), name_create("d")}) {
      name_set_insert(&loc.names, s);
      name_tree_insert(&mc_localtree, name_tree_mknode(s, 0, &loc));
    }
    glob.next = &loc;
    mc_blocks = &glob;
    mc_maxblock = &loc;
    testutil::lay_out_bits(3, 1, post);
    mc_heads = head_table_empty();
    mc_trans = fatrans_table_empty();
    laid_out = true;
    dd_collect_garbage(mc_mgr);
    live_before = dd_live_nodes(mc_mgr);
  }
  // Releases the tables and checks that no BDD reference was left behind.
  void unmodel() {
    if (!laid_out) return;
    cycle_reset();
    heads_reset();
    fatrans_reset();
    dd_collect_garbage(mc_mgr);
    EXPECT_EQ(dd_live_nodes(mc_mgr), live_before) << "BDD references left";
    testutil::quit_layout();
    for (block_t& blk : blocks) name_set_delete(&blk.names);
    name_tree_delete(&mc_localtree);
    mc_blocks = mc_maxblock = nullptr;
    laid_out = false;
  }
  void add_ident(block_t& blk, const char* name, int type, int index) {
    ident_t& id = idents.emplace_back(ident_t{});
    id.varname = name_create(name);
    id.type = static_cast<signed char>(type);
    id.index = index;
    ident_t** tail = &blk.idents;
    while (*tail) tail = &(*tail)->next;
    *tail = &id;
  }

  // ---- BDDs of the model ----

  // The relation of `f` in the rule template: s on pp/y', t on p/y, the lower
  // frame's l on y''.
  static DdNode rel(const Pred& f) {
    const DdNode vars[9] = {ppvars[0], ppvars[1], ppvars[2], ypvars[0], pvars[0],
                            pvars[1],  pvars[2],  yvars[0],  yppvars[0]};
    int bits[9];
    std::function<DdNode(int)> build = [&](int k) -> DdNode {
      if (k == 9) {
        const int s = bits[0] | (bits[1] << 2 | bits[2] << 1) | bits[3] << 3;
        const int t = bits[4] | (bits[5] << 2 | bits[6] << 1) | bits[7] << 3;
        return dd_ref(f(s, t, bits[8]) ? fullset : emptyset);
      }
      bits[k] = 0;
      DdNode lo = build(k + 1);
      bits[k] = 1;
      DdNode hi = build(k + 1);
      DdNode r = dd_ite(mc_mgr, vars[k], hi, lo);
      dd_deref(mc_mgr, lo);
      dd_deref(mc_mgr, hi);
      return r;
    };
    return build(0);
  }
  // The set of valuations on p/y.
  static DdNode set_bdd(Set s) {
    DdNode r = dd_ref(emptyset);
    for (int v = 0; v < kVals; v++) {
      if (!(s >> v & 1)) continue;
      DdNode m = minterm(v);
      DdNode j = dd_or(mc_mgr, r, m);
      dd_deref(mc_mgr, r);
      dd_deref(mc_mgr, m);
      r = j;
    }
    return r;
  }
  static DdNode minterm(int v) {
    const DdNode vars[4] = {pvars[0], pvars[1], pvars[2], yvars[0]};
    const int bit[4] = {g_of(v), x_of(v) >> 1, x_of(v) & 1, l_of(v)};
    DdNode m = dd_ref(fullset);
    for (int k = 0; k < 4; k++) {
      DdNode lit = bit[k] ? dd_ref(vars[k]) : dd_not(mc_mgr, vars[k]);
      DdNode j = dd_and(mc_mgr, m, lit);
      dd_deref(mc_mgr, m);
      dd_deref(mc_mgr, lit);
      m = j;
    }
    return m;
  }
  // The valuations of a set on p/y; fails when it depends on other copies.
  static Set set_of(DdNode bdd) {
    Set s = 0;
    for (int v = 0; v < kVals; v++) {
      DdNode m = minterm(v);
      DdNode meet = dd_and(mc_mgr, bdd, m);
      if (meet != emptyset) s |= Set{1} << v;
      dd_deref(mc_mgr, meet);
      dd_deref(mc_mgr, m);
    }
    DdNode back = set_bdd(s);
    EXPECT_EQ(back, bdd) << "the set depends on more than p and y";
    dd_deref(mc_mgr, back);
    return s;
  }

  // ---- head graphs ----

  Head head(int i) { return head_table_get(&mc_heads, state[static_cast<size_t>(i)], a); }

  // Builds the graph's heads (in order) and rules; returns the heads and the
  // relation given to each rule (referenced, in `rels`).
  std::vector<Head> build(const Graph& gr, std::vector<DdNode>* rels = nullptr,
                          std::vector<Rule>* rules = nullptr) {
    std::vector<Head> hs;
    for (int i = 0; i < gr.heads; i++) hs.push_back(head(i));
    int k = 0;
    for (const EdgeSpec& e : gr.edges) {
      DdNode r = rel(e.rel);
      Rule rule = head_add_rule(
          hs[static_cast<size_t>(e.to)], hs[static_cast<size_t>(e.from)], e.push ? b : 0, e.acc, 0,
          reinterpret_cast<PDSTransition>(&fake[static_cast<size_t>(k++)]), 0, r);
      if (rels)
        rels->push_back(r);
      else
        dd_deref(mc_mgr, r);
      if (rules) rules->push_back(rule);
    }
    return hs;
  }

  std::vector<Name> state;
  Name a = 0, b = 0, zsym = 0;
  std::vector<FakeRule> fake;
  std::deque<block_t> blocks;
  std::deque<ident_t> idents;
  bool laid_out = false;
  long live_before = 0;
};

// ---- the graphs every method combination runs on ------------------------------------

Set X(int x) {
  return vals([x](int, int xv, int) { return xv == x; });
}

std::vector<Graph> handmade_graphs() {
  const Set none = 0;
  const Set g1 = vals([](int g, int, int) { return g == 1; });
  const Set x_lt2 = vals([](int, int x, int) { return x < 2; });
  return {
      {"no accepting rule",
       2,
       {{0, 1, false, keep_all()}, {1, 0, false, keep_all()}},
       {none, none},
       {none, none}},
      {"accepting identity loop", 1, {{0, 0, true, keep_all()}}, {kAll}, {kAll}},
      {"accepting rule pruned to false",
       1,
       {{0, 0, true, [](int, int, int) { return false; }}, {0, 0, false, keep_all()}},
       {none},
       {none}},
      {"accepting edge with no way back",
       2,
       {{0, 1, true, keep_all()},
        {1, 0, false, on_x([](int s, int t) { return s < 3 && t == s + 1; })}},
       {none, none},
       {none, none}},
      {"two nodes flipping l",
       2,
       {{0, 1, true, [](int s, int t, int) { return t == (s ^ 8); }},
        {1, 0, false, [](int s, int t, int) { return t == (s ^ 8); }}},
       {none, kAll},
       {kAll, kAll}},
      // A -> B -> A repeats on x = 3 only; B's own loop between 1 and 2 is
      // not accepting.
      {"A to B to A on value 3",
       2,
       {{0, 1, true, on_x([](int s, int t) { return s == 3 && t == 3; })},
        {1, 0, false, on_x([](int s, int t) { return s == 3 && t == 3; })},
        {1, 1, false, on_x([](int s, int t) { return (s == 1 && t == 2) || (s == 2 && t == 1); })}},
       {none, X(3)},
       {X(3), X(3)}},
      {"accepting only with g",
       2,
       {{0, 1, true, [](int s, int t, int) { return s == t && g_of(s); }},
        {0, 1, false, [](int s, int t, int) { return s == t && !g_of(s); }},
        {1, 0, false, keep_all()}},
       {none, g1},
       {g1, g1}},
      {"g only rises",
       1,
       {{0, 0, true, [](int s, int t, int) { return (t | 1) == (s | 1) && g_of(t); }}},
       {g1},
       {g1}},
      {"ring with one accepting rule",
       3,
       {{0, 1, true, keep_all()}, {1, 2, false, keep_all()}, {2, 0, false, keep_all()}},
       {none, kAll, none},
       {kAll, kAll, kAll}},
      {"two rings through A",
       3,
       {{0, 1, true, keep_all()},
        {1, 0, false, keep_all()},
        {0, 2, true, keep_all()},
        {2, 0, false, keep_all()}},
       {none, kAll, kAll},
       {kAll, kAll, kAll}},
      {"two components and an unreached head",
       4,
       {{0, 1, false, keep_all()},
        {1, 0, true, on_x([](int s, int t) { return s == t && s < 2; })},
        {0, 2, false, keep_all()},
        {2, 2, true, [](int s, int t, int) { return s == t && g_of(s); }},
        {3, 3, true, keep_all()}},
       {x_lt2, none, g1, none},
       {x_lt2, x_lt2, g1, none}},
      {"push rule",
       2,
       {{0, 1, true, [](int s, int t, int lower) { return (s & 7) == (t & 7) && lower == l_of(s); },
         true},
        {1, 0, false, keep_all()}},
       {none, kAll},
       {kAll, kAll}},
      // Reaching an accepting cycle is not repeating: 0 leads to 2's loop.
      {"valuations that only reach a cycle",
       1,
       {{0, 0, true, on_x([](int s, int t) { return s == 2 && t == 2; })},
        {0, 0, false, on_x([](int s, int t) { return s == 0 && t == 2; })},
        {0, 0, true, on_x([](int s, int t) { return s == 0 && t == 1; })},
        {0, 0, false, on_x([](int s, int t) { return s == 1 && t == 1; })}},
       {X(2)},
       {X(2)}},
      // The first diagonal found is x = 0, but 1 and 2 repeat as well.
      {"loop between 1 and 2 besides a fixed 0",
       1,
       {{0, 0, true, on_x([](int s, int t) {
           return (s == 0 && t == 0) || (s == 1 && t == 2) || (s == 2 && t == 1);
         })}},
       {X(0) | X(1) | X(2)},
       {X(0) | X(1) | X(2)}},
  };
}

// Small graphs with random relations, from fixed seeds.
std::vector<Graph> random_graphs() {
  std::vector<Graph> out;
  for (unsigned seed = 1; seed <= 24; seed++) {
    std::mt19937 rng(seed);
    Graph gr;
    gr.name = "random " + std::to_string(seed);
    gr.heads = 2 + static_cast<int>(rng() % 3);
    const int edges = gr.heads + static_cast<int>(rng() % 4);
    for (int k = 0; k < edges; k++) {
      EdgeSpec e;
      e.from = k == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(gr.heads));
      e.to = static_cast<int>(rng() % static_cast<unsigned>(gr.heads));
      e.acc = rng() % 3 == 0;
      e.push = rng() % 6 == 0;
      const unsigned density = 1 + rng() % 3;  // in sixteenths
      auto table = std::make_shared<std::vector<char>>(kVals * kVals * 2);
      for (char& c : *table) c = rng() % 16 < density;
      const bool push = e.push;
      e.rel = [table, push](int s, int t, int lower) {
        return (*table)[static_cast<size_t>((s * kVals + t) * 2 + (push ? lower : 0))] != 0;
      };
      gr.edges.push_back(e);
    }
    out.push_back(gr);
  }
  return out;
}

struct Method {
  const char* name;
  mc_cycle_fn fn;
};
const Method kMethods[] = {
    {"C", compute_closure}, {"E", el_method}, {"O", owcty_method}, {"X", xb_decomp}};

struct Mode {
  const char* name;
  bool post, demand;
};
const Mode kModes[] = {{"post* demand", true, true}, {"post*", true, false}, {"pre*", false, true}};

TEST_F(CycleTest, HandStatedResultsMatchTheExplicitSearch) {
  for (const Graph& gr : handmade_graphs()) {
    SCOPED_TRACE(gr.name);
    Oracle o(gr);
    EXPECT_EQ(o.rc, gr.rc);
    EXPECT_EQ(o.scc, gr.scc);
  }
}

// Every cycle method with both edge methods, with and without the flip
// elimination, under post* with and without demand and under pre*: a head
// repeats exactly when an accepting cycle exists, with the valuations the
// explicit search gives; all methods agree on which configurations reach a
// repeating valuation.
TEST_F(CycleTest, EveryMethodCombinationFindsTheRepeatingValuations) {
  std::vector<Graph> graphs = handmade_graphs();
  for (Graph& gr : random_graphs()) graphs.push_back(std::move(gr));
  for (const Graph& gr : graphs) {
    SCOPED_TRACE(gr.name);
    const Oracle o(gr);
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(mode.name);
      std::vector<std::vector<bool>> closures;
      for (bool summary : {false, true}) {
        for (int elim = 0; elim < 2; elim++) {
          for (const Method& m : kMethods) {
            SCOPED_TRACE(std::string(m.name) + (summary ? " summary" : " direct") +
                         (elim ? " elim" : " noelim"));
            model(mode.post);
            mc_demand = mode.demand;
            mc_elimstuff = elim;
            mc_cyclemethod = m.fn;
            mc_edgemethod = summary ? find_summary : find_direct;
            std::vector<DdNode> rels;
            std::vector<Rule> rules;
            std::vector<Head> hs = build(gr, &rels, &rules);
            dfs_search(hs[0]);
            Head goal = find_cycles();

            // What each head repeats with, and what it should.
            std::vector<Set> got(static_cast<size_t>(gr.heads), 0), want(got);
            for (int h = 0; h < gr.heads; h++) {
              Head hd = hs[static_cast<size_t>(h)];
              if (mode.post) {
                got[static_cast<size_t>(h)] = set_of(hd->repeat);
              } else {
                FATransition t =
                    fatrans_table_lookup_exact(&mc_trans, hd->state, hd->name, mc_sstate, 0);
                if (t) {
                  got[static_cast<size_t>(h)] = set_of(t->trans);
                  EXPECT_NE(t->trans, emptyset);
                }
              }
              const bool xb = m.fn == xb_decomp;
              if (!summary)
                want[static_cast<size_t>(h)] =
                    xb ? o.scc[static_cast<size_t>(h)] : o.rc[static_cast<size_t>(h)];
              else if (hd->comp > 0 && hd->lowpt)
                want[static_cast<size_t>(h)] =
                    xb ? o.into[static_cast<size_t>(h)] : o.rc[static_cast<size_t>(h)];
            }

            bool found_any = false;
            for (Set s : got) found_any |= s != 0;
            EXPECT_EQ(found_any, o.any());
            if (!mode.post) {
              EXPECT_EQ(goal, nullptr);
            } else {
              EXPECT_EQ(goal != nullptr, o.any());
              if (goal) {
                EXPECT_EQ(goal->trans, goal->repeat);
              }
            }

            if (mode.post && mode.demand) {
              // One repeating head, with some of its valuations.
              int repeating = 0;
              for (int h = 0; h < gr.heads; h++) {
                const Set g = got[static_cast<size_t>(h)];
                if (!g) continue;
                repeating++;
                EXPECT_EQ(hs[static_cast<size_t>(h)], goal);
                EXPECT_EQ(g & ~want[static_cast<size_t>(h)], 0u) << "head " << h;
              }
              EXPECT_LE(repeating, 1);
            } else {
              EXPECT_EQ(got, want);
              closures.push_back(o.closure(got));
              if (mode.post) {
                // The goal is the last repeating head of the walk: the kept
                // components in order, each one's heads reversed by the direct
                // method.
                Head last = nullptr;
                for (Head c = dfs_found; c;) {
                  std::vector<Head> comp;
                  const int n = c->comp;
                  for (; c && c->comp == n; c = c->stack) comp.push_back(c);
                  if (!summary) std::reverse(comp.begin(), comp.end());
                  for (Head h : comp)
                    if (h->repeat != emptyset) last = h;
                }
                EXPECT_EQ(goal, last);
              }
            }

            // The rules keep their relations (push rules of searched heads
            // lose the lower frame's locals); only a summary run under post*
            // that found nothing leaves them renamed.
            if (!(summary && mode.post && !goal)) {
              for (size_t k = 0; k < rules.size(); k++) {
                Head to = rules[k]->headfwd;
                const bool abstracted =
                    gr.edges[k].push && (mode.post ? to->comp > 0 : to->comp != 0);
                DdNode expect = abstracted ? dd_exist(mc_mgr, rels[k], mc_cube6) : dd_ref(rels[k]);
                EXPECT_EQ(rules[k]->vars, expect) << "rule " << k;
                dd_deref(mc_mgr, expect);
              }
            }
            for (DdNode r : rels) dd_deref(mc_mgr, r);
            unmodel();
          }
        }
      }
      for (const std::vector<bool>& c : closures) EXPECT_EQ(c, closures.front());
    }
  }
}

// ---- component search ------------------------------------------------------------

TEST_F(CycleTest, ComponentSearchNumbersHeadsAndKeepsAcceptingComponents) {
  model(true);
  // A -> B -> C -> A (accepting), C -> D, D -> D (accepting), B -> E
  // (accepting, but from outside E's component), D -> E (into a component
  // finished before D was reached); F is not reachable. Leaving rules are
  // followed newest first.
  Head A = head(0), B = head(1), C = head(2), D = head(3), E = head(4);
  Head F = head_table_get(&mc_heads, state[0], b);
  auto edge = [&](Head from, Head to, int acc) {
    head_add_rule(to, from, 0, acc, 0, nullptr, 0, fullset);
  };
  edge(A, B, 0);
  edge(B, C, 0);
  edge(C, A, 1);
  edge(C, D, 0);
  edge(D, D, 1);
  edge(B, E, 1);
  edge(D, E, 0);
  edge(F, A, 1);
  dfs_search(A);

  struct Want {
    Head h;
    int dfsnum, lowpt, comp;
  };
  const Want want[] = {{A, 1, 1, 3}, {B, 2, 1, 3},  {C, 4, 1, 3},
                       {D, 5, 5, 2}, {E, 3, 3, -1}, {F, 0, 0, 0}};
  for (const Want& w : want) {
    SCOPED_TRACE(name_globals_array[w.h->state]);
    EXPECT_EQ(w.h->dfsnum, w.dfsnum);
    EXPECT_EQ(w.h->lowpt, w.lowpt);
    EXPECT_EQ(w.h->comp, w.comp);
  }
  EXPECT_EQ(dfs_count, 5);
  EXPECT_EQ(dfs_comp, 3);
  EXPECT_EQ(dfs_stack, nullptr);
  std::vector<Head> found;
  for (Head h = dfs_found; h; h = h->stack) found.push_back(h);
  EXPECT_EQ(found, (std::vector<Head>{C, B, A, D}));

  // A second search starts afresh from its own state.
  for (Head h : {A, B, C, D, E, F}) h->dfsnum = h->lowpt = h->comp = 0;
  dfs_search(D);
  EXPECT_EQ(dfs_count, 2);
  EXPECT_EQ(dfs_comp, 2);
  EXPECT_EQ(E->comp, -1);
  EXPECT_EQ(D->comp, 2);
  EXPECT_EQ(dfs_found, D);
  EXPECT_EQ(D->stack, nullptr);
  EXPECT_EQ(A->comp, 0);
}

TEST_F(CycleTest, ResetForgetsTheSearchButNotTheHeadsMarks) {
  model(true);
  Head A = head(0), B = head(1);
  head_add_rule(B, A, 0, 0, 0, nullptr, 0, fullset);
  head_add_rule(A, B, 0, 1, 0, nullptr, 0, fullset);
  dfs_search(A);
  ASSERT_EQ(dfs_found, B);
  cycle_reset();
  EXPECT_EQ(dfs_count, 0);
  EXPECT_EQ(dfs_comp, 0);
  EXPECT_EQ(dfs_stack, nullptr);
  EXPECT_EQ(dfs_found, nullptr);
  EXPECT_EQ(A->comp, 1);
  EXPECT_EQ(B->comp, 1);
}

TEST_F(CycleTest, DeepChainsAreSearchedWithoutRecursion) {
  model(true);
  // A ring of 200000 heads with one accepting rule: one kept component.
  const int n = 200000;
  std::vector<Head> hs;
  for (int i = 0; i < n; i++)
    hs.push_back(head_table_get(&mc_heads, name_create(("h" + std::to_string(i)).c_str()), a));
  for (int i = 0; i < n; i++)
    head_add_rule(hs[static_cast<size_t>((i + 1) % n)], hs[static_cast<size_t>(i)], 0, i == 0, 0,
                  nullptr, 0, fullset);
  dfs_search(hs[0]);
  EXPECT_EQ(dfs_comp, 1);
  int count = 0;
  for (Head h = dfs_found; h; h = h->stack) count++;
  EXPECT_EQ(count, n);
}

// ---- cover -----------------------------------------------------------------------

TEST_F(CycleTest, CoverMarksTheCandidatesThatCutEveryAcceptingCycle) {
  struct Case {
    const char* name;
    int heads;
    std::vector<std::pair<std::pair<int, int>, int>> edges;  // ((from, to), acc)
    std::vector<int> marked;  // heads whose lowpt is 0 afterwards: the rest are in the cover
  };
  const Case cases[] = {
      // Only B is a candidate; A and C are no candidates and count as cover heads.
      {"ring", 3, {{{0, 1}, 1}, {{1, 2}, 0}, {{2, 0}, 0}}, {}},
      // Each ring needs its own candidate.
      {"two rings", 3, {{{0, 1}, 1}, {{1, 0}, 0}, {{0, 2}, 1}, {{2, 0}, 0}}, {}},
      // B (two accepting rules) comes first and covers alone; C stays out.
      {"one covers both", 3, {{{0, 1}, 1}, {{1, 0}, 0}, {{2, 1}, 1}, {{1, 2}, 1}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model(true);
    std::vector<Head> hs;
    for (int i = 0; i < c.heads; i++) hs.push_back(head(i));
    for (auto [ft, acc] : c.edges)
      head_add_rule(hs[static_cast<size_t>(ft.second)], hs[static_cast<size_t>(ft.first)], 0, acc,
                    0, nullptr, 0, fullset);
    dfs_search(hs[0]);
    ASSERT_NE(dfs_found, nullptr);
    find_cover(dfs_found);
    for (int i = 0; i < c.heads; i++) {
      Head h = hs[static_cast<size_t>(i)];
      bool out = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
      EXPECT_EQ(h->lowpt == 0, out) << "head " << i;
      EXPECT_EQ(h->dfsnum, 0);
      EXPECT_EQ(h->vstack, nullptr);
    }
    unmodel();
  }
}

TEST_F(CycleTest, CoverPrefersTheNewerOfEqualCandidates) {
  model(true);
  // A <-> B, both rules accepting: either alone is a cover. The later head
  // of the component list is the newer candidate and is tried first.
  Head A = head(0), B = head(1);
  head_add_rule(B, A, 0, 1, 0, nullptr, 0, fullset);
  head_add_rule(A, B, 0, 1, 0, nullptr, 0, fullset);
  dfs_search(A);
  Head first = dfs_found, second = dfs_found->stack;
  find_cover(dfs_found);
  EXPECT_EQ(first->lowpt, 0);
  EXPECT_EQ(second->lowpt, 1);
}

// ---- flip elimination --------------------------------------------------------------

class FlipTest : public CycleTest {
 protected:
  void SetUp() override {
    CycleTest::SetUp();
    model(true);
  }
  void TearDown() override {
    free_graph();
    CycleTest::TearDown();
  }
  CNode node(Name sym) {
    Head h = head_table_get(&mc_heads, state[nodes.size()], sym);
    CNode n = new CNodeStruct{};
    n->head = h;
    n->z = n->y = n->x = n->w = DD_NONE;
    if (!nodes.empty()) nodes.back()->next = n;
    nodes.push_back(n);
    return n;
  }
  CEdge edge(CNode from, CNode to, const Pred& f) {
    CEdge e = new CEdgeStruct{};
    e->from = from;
    e->to = to;
    e->b = 1;
    e->e = rel(f);
    e->nextfrom = to->bkedges;
    to->bkedges = e;
    e->nextto = from->fwedges;
    from->fwedges = e;
    return e;
  }
  void free_graph() {
    for (CNode n : nodes) {
      for (CEdge e = n->fwedges; e;) {
        CEdge next = e->nextto;
        dd_deref(mc_mgr, e->e);
        delete e;
        e = next;
      }
      for (DdNode d : {n->z, n->y, n->x, n->w}) dd_deref(mc_mgr, d);
      delete n;
    }
    nodes.clear();
  }
  // Checks an edge's relation against a predicate.
  void expect_rel(CEdge e, const Pred& f) {
    DdNode want = rel(f);
    EXPECT_EQ(e->e, want);
    dd_deref(mc_mgr, want);
  }
  std::vector<CNode> nodes;
};

TEST_F(FlipTest, ABitThatOnlyRisesIsHeldConstant) {
  CNode n = node(a);
  CEdge e = edge(n, n, [](int s, int t, int) { return (t | 1) == (s | 1) && g_of(t); });
  eliminate_stuff(n);
  expect_rel(e, [](int s, int t, int) { return s == t && g_of(t); });
}

TEST_F(FlipTest, PassesRepeatUntilNothingChanges) {
  // e1 sets g and clears l; e2 keeps g and may set l. Holding g empties e1,
  // after which l only rises.
  CNode n = node(a);
  CEdge e1 = edge(n, n, [](int s, int t, int) {
    return !g_of(s) && g_of(t) && l_of(s) && !l_of(t) && x_of(s) == x_of(t);
  });
  CEdge e2 = edge(n, n, [](int s, int t, int) {
    return g_of(s) == g_of(t) && x_of(s) == x_of(t) && l_of(t) >= l_of(s);
  });
  eliminate_stuff(n);
  expect_rel(e1, [](int, int, int) { return false; });
  expect_rel(e2, keep_all());
}

TEST_F(FlipTest, LocalsOnlyWhenEveryHeadHasTheSameSection) {
  // l only rises on A -> B; it is held only when both heads' symbols belong
  // to the section that declares it.
  for (Name second : {b, zsym}) {
    SCOPED_TRACE(name_globals_array[second]);
    CNode n1 = node(a);
    CNode n2 = node(second);
    Pred rise = [](int s, int t, int) { return (s & 7) == (t & 7) && l_of(t) >= l_of(s); };
    CEdge e1 = edge(n1, n2, rise);
    edge(n2, n1, keep_all());
    eliminate_stuff(n1);
    if (second == b)
      expect_rel(e1, keep_all());
    else
      expect_rel(e1, rise);
    free_graph();
  }
}

TEST_F(FlipTest, BothChangesOfAnIntegersFirstBitSkipItsOtherBits) {
  // x's high bit goes both ways, its low bit only up. Boolean programs look
  // at every bit on its own.
  const Pred moves = on_x(
      [](int s, int t) { return (s == 0 && t == 2) || (s == 3 && t == 1) || (s == 0 && t == 1); });
  for (int bp = 0; bp < 2; bp++) {
    SCOPED_TRACE(bp);
    mc_bp = bp;
    CNode n = node(a);
    CEdge e = edge(n, n, moves);
    eliminate_stuff(n);
    if (!bp)
      expect_rel(e, moves);
    else
      expect_rel(e, on_x([](int s, int t) { return (s == 0 && t == 2) || (s == 3 && t == 1); }));
    free_graph();
  }
  mc_bp = 0;
}

TEST_F(FlipTest, FindFlipReportsTheChangesARelationAllows) {
  struct Case {
    const char* name;
    Pred rel;
    int mask;
  };
  const Case cases[] = {
      {"keeps", keep_all(), 0},
      {"clears", [](int s, int t, int) { return g_of(s) && !g_of(t); }, 1},
      {"sets", [](int s, int t, int) { return !g_of(s) && g_of(t); }, 2},
      {"does not mention it", [](int, int t, int) { return x_of(t) == 1; }, 3},
      {"false", [](int, int, int) { return false; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DdNode r = rel(c.rel);
    EXPECT_EQ(find_flip(r, ppvars[0], pvars[0]), c.mask);
    dd_deref(mc_mgr, r);
  }
}

// ---- cycle methods on hand-built graphs ------------------------------------------------

TEST_F(FlipTest, PreStarKeepsEveryRepeatingValuationOfTheCheck) {
  // One node, accepting: 0 -> 0, 1 -> 2, 2 -> 1. With demand, post* may stop
  // at the first diagonal; pre* needs all of them.
  const Pred loops = on_x(
      [](int s, int t) { return (s == 0 && t == 0) || (s == 1 && t == 2) || (s == 2 && t == 1); });
  for (int post = 0; post < 2; post++) {
    SCOPED_TRACE(post);
    mc_poststar = post;
    mc_demand = 1;
    CNode n = node(a);
    edge(n, n, loops);
    ASSERT_EQ(owcty_method(n), 1);
    check_for_real_cycles(n, n);
    const Set z = set_of(n->z);
    if (post) {
      EXPECT_NE(z, 0u);
      EXPECT_EQ(z & ~(X(0) | X(1) | X(2)), 0u);
    } else {
      EXPECT_EQ(z, X(0) | X(1) | X(2));
    }
    free_graph();
  }
}

TEST_F(FlipTest, DecompositionWithDemandStopsAtTheFirstComponent) {
  // Two nodes, each with its own accepting identity loop, and a non-accepting
  // edge from the first to the second: under post* with demand the
  // decomposition ends with the first component it finds and the second node
  // keeps z false; without demand both repeat with every valuation.
  for (int demand = 0; demand < 2; demand++) {
    SCOPED_TRACE(demand);
    mc_demand = demand;
    CNode n1 = node(a);
    CNode n2 = node(a);
    edge(n1, n1, keep_all());
    edge(n2, n2, keep_all());
    edge(n1, n2, keep_all())->b = 0;
    find_one_init();
    ASSERT_EQ(xb_decomp(n1), 1);
    // Each valuation is a component of its own: with demand only the first
    // pivot's, the valuation 0.
    EXPECT_EQ(set_of(n1->z), demand ? 1u : kAll);
    EXPECT_EQ(set_of(n2->z), demand ? 0u : kAll);
    for (CNode n : {n1, n2}) {
      EXPECT_EQ(n->x, DD_NONE);
      EXPECT_EQ(n->y, DD_NONE);
      EXPECT_EQ(n->w, DD_NONE);
    }
    free_graph();
  }
}

TEST_F(FlipTest, WorkStackQueuesAGrowingNodeOnce) {
  CNode n1 = node(a);
  CNode n2 = node(a);
  CNode stack = nullptr;
  init_y_stack(n1, &stack);
  EXPECT_EQ(n1->y, emptyset);
  add_y_edge(n1, dd_ref(emptyset), &stack);  // nothing
  EXPECT_EQ(stack, nullptr);
  add_y_edge(n1, set_bdd(X(1)), &stack);
  add_y_edge(n2, set_bdd(X(2)), &stack);
  add_y_edge(n1, set_bdd(X(3)), &stack);  // grows, already queued
  add_y_edge(n2, set_bdd(X(2)), &stack);  // no growth
  EXPECT_EQ(stack, n2);
  EXPECT_EQ(n2->stack, n1);
  EXPECT_EQ(n1->stack, nullptr);
  EXPECT_EQ(set_of(n1->y), X(1) | X(3));
  clear_y_stack(n1);
  EXPECT_EQ(n1->y, DD_NONE);
  EXPECT_EQ(n2->y, DD_NONE);
}

// ---- output --------------------------------------------------------------------------

TEST_F(CycleTest, VerboseMarkersEndTheirLines) {
  model(true);
  mc_verbose = 2;
  mc_demand = 0;
  mc_cyclemethod = owcty_method;
  Head A = head(0);
  DdNode keep = rel(keep_all());
  head_add_rule(A, A, 0, 1, 0, nullptr, 0, keep);
  dd_deref(mc_mgr, keep);
  dfs_search(A);
  testing::internal::CaptureStdout();
  Head goal = find_cycles();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "eliminate flips\n components\n###\n...\n---\n---\n:::\np a\n====\n");
  EXPECT_EQ(goal, A);

  // The summary method announces the two summaries of each cover head.
  unmodel();
  model(true);
  mc_edgemethod = find_summary;
  mc_cyclemethod = compute_closure;
  A = head(0);
  keep = rel(keep_all());
  head_add_rule(A, A, 0, 1, 0, nullptr, 0, keep);
  dd_deref(mc_mgr, keep);
  dfs_search(A);
  testing::internal::CaptureStdout();
  goal = find_cycles();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "p a\n one loop\n zero loop\neliminate flips\n components\np a\n====\n");
  EXPECT_EQ(goal, A);
}

// ---- choosing one valuation --------------------------------------------------------

TEST_F(CycleTest, FindOneTakesTheOneBranchUnlessItIsFalse) {
  model(true);
  find_one_init();
  // Identity order: p 0-2, q 3-5, pp 6-8, y 9, y' 10, y'' 11, y''' 12, b 13.
  auto cube = [](std::vector<std::pair<DdNode, int>> lits) {
    DdNode c = dd_ref(fullset);
    for (auto [v, one] : lits) {
      DdNode lit = one ? dd_ref(v) : dd_not(mc_mgr, v);
      DdNode j = dd_and(mc_mgr, c, lit);
      dd_deref(mc_mgr, c);
      dd_deref(mc_mgr, lit);
      c = j;
    }
    return c;
  };
  struct Case {
    const char* name;
    std::function<DdNode()> bdd;
    int group;
    std::function<DdNode()> want;
  };
  const Case cases[] = {
      {"true gives all zeros", [] { return dd_ref(fullset); }, 0,
       [&] {
         return cube({{pvars[0], 0}, {pvars[1], 0}, {pvars[2], 0}, {yvars[0], 0}});
       }},
      {"g or l: g is earlier", [] { return dd_or(mc_mgr, pvars[0], yvars[0]); }, 0,
       [&] {
         return cube({{pvars[0], 1}, {pvars[1], 0}, {pvars[2], 0}, {yvars[0], 0}});
       }},
      {"not g and l",
       [] {
         DdNode ng = dd_not(mc_mgr, pvars[0]);
         DdNode r = dd_and(mc_mgr, ng, yvars[0]);
         dd_deref(mc_mgr, ng);
         return r;
       },
       0,
       [&] {
         return cube({{pvars[0], 0}, {pvars[1], 0}, {pvars[2], 0}, {yvars[0], 1}});
       }},
      {"variables outside the group are walked over",
       [] { return dd_and(mc_mgr, pvars[1], ppvars[0]); }, 4,
       [&] {
         return cube({{ppvars[0], 1},
                      {ppvars[1], 0},
                      {ppvars[2], 0},
                      {ypvars[0], 0},
                      {qvars[0], 0},
                      {qvars[1], 0},
                      {qvars[2], 0},
                      {ypppvars[0], 0}});
       }},
      {"false", [] { return dd_ref(emptyset); }, 2, [] { return dd_ref(emptyset); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DdNode f = c.bdd();
    DdNode got = find_one(f, c.group);
    DdNode want = c.want();
    EXPECT_EQ(got, want);
    for (DdNode d : {f, got, want}) dd_deref(mc_mgr, d);
  }
  // Ranks follow the BDD index: group 1 is p (0-2), q (3-5), then y (9).
  EXPECT_EQ(foperm[1][0], 0);
  EXPECT_EQ(foperm[1][5], 5);
  EXPECT_EQ(foperm[1][9], 6);
  EXPECT_EQ(foperm[1][6], -1);
  // Group 5 is p, y, y', q, y''': indices 0-5, 9, 10, 12.
  EXPECT_EQ(foperm[5][10], 7);
  EXPECT_EQ(foperm[5][12], 8);
}

}  // namespace
