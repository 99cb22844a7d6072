// test_fixpoint.cpp: the levelled fixpoint on small alternating systems built
// by hand: universal and existential choices over a variable, the variable
// tests of pops, bindings merged at one head, a choice over no value, the
// plain-CTL edge cases with the level lines, and release to the baseline.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

namespace {

Name n(const std::string& text) { return name_create(text.c_str()); }

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

/// "p a -> q1 a @v1 & q2 b c": the left side, then the members, each a state
/// with up to two symbols (none: a pop) and an optional aux Name after "@".
struct Rule {
  Rule(std::string text, Relation rel = EQUAL, std::string var = "", std::string bdd = "")
      : text(std::move(text)), rel(rel), var(std::move(var)), bdd(std::move(bdd)) {}
  std::string text;
  Relation rel;
  std::string var;  ///< the variable of a TOP rule
  std::string bdd;  ///< the restriction, as a binding text; empty for none
};

struct System {
  std::vector<Rule> rules;  ///< in trans, the last one written comes first
  std::vector<const char*> accepting;
};

/// A start configuration "p a b sharp", top first, and the binding asked for.
struct Query {
  const char* start;
  const char* binding;  ///< "" in plain CTL
  bool accepted;
};

using Lines = std::vector<std::string>;

class FixpointTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    ctl_reset();
    abpds_reset();
    afa_reset();
    fixpoint_reset();
    name_global_empty();
  }
  void TearDown() override {
    release();
    release_labels();
    fixpoint_reset();
    testutil::reset_run_state();
  }

  /// A fresh start for the next case of a table.
  void restart() {
    TearDown();
    SetUp();
  }

  /// A CTPL run over the variables x and y, each ranging over v1, v2, v3.
  void use_valuations() {
    mc_CTPL = 1;
    deleteParams(createParam(n("y"), 0, nullptr));
    deleteParams(createParam(n("x"), 0, nullptr));
    for (const char* v : {"v3", "v2", "v1"}) abpdsValList = valuation_cell_new(n(v), abpdsValList);
    abpdsValNum = 3;
    init_CTL_BDD_Manager();
    bdd("full");
    bdd("empty");
  }

  /// The binding written as "x=v1&y!=v2|full|empty": a disjunction of
  /// conjunctions of build_var_bdd and its complement. Kept by the fixture;
  /// one manager gives one handle per set, so bindings compare with ==.
  DdNode bdd(const std::string& text) {
    if (auto it = labels.find(text); it != labels.end()) return it->second;
    DdNode any = dd_ref(CTLEmptyset);
    std::istringstream terms(text);
    for (std::string term; std::getline(terms, term, '|');) {
      DdNode all = dd_ref(CTLFullset);
      std::istringstream atoms(term);
      for (std::string atom; std::getline(atoms, atom, '&');) {
        DdNode a;
        if (atom == "full") {
          a = dd_ref(CTLFullset);
        } else if (atom == "empty") {
          a = dd_ref(CTLEmptyset);
        } else {
          const size_t eq = atom.find('=');
          const bool negated = atom[eq - 1] == '!';
          a = build_var_bdd(n(atom.substr(0, negated ? eq - 1 : eq)), n(atom.substr(eq + 1)));
          if (negated) {
            DdNode neg = dd_not(CTLBDDMgr, a);
            dd_deref(CTLBDDMgr, a);
            a = neg;
          }
        }
        DdNode both = dd_and(CTLBDDMgr, all, a);
        dd_deref(CTLBDDMgr, all);
        dd_deref(CTLBDDMgr, a);
        all = both;
      }
      DdNode either = dd_or(CTLBDDMgr, any, all);
      dd_deref(CTLBDDMgr, any);
      dd_deref(CTLBDDMgr, all);
      any = either;
    }
    labels[text] = any;
    return any;
  }
  std::string label_of(DdNode b) {
    if (b == DD_NONE) return "";
    for (auto& [text, l] : labels)
      if (l == b) return text;
    return "#" + std::to_string(b.id);
  }
  void release_labels() {
    for (auto& [text, b] : labels) dd_deref(CTLBDDMgr, b);
    labels.clear();
  }

  /// mc_abpds as `s` describes it, filed backward, with `symbols` (and those
  /// of the rules) in the stack list.
  void build(const System& s, const std::vector<std::string>& symbols = {}) {
    // The symbols (sharp too) are not offered to the value domain: x and y
    // range over v1, v2, v3 only.
    const int api = mc_API_Usage;
    mc_API_Usage = 1;
    mc_abpds = ABPDSInitial();
    for (const std::string& sym : symbols) ABPDSInsert2StackList(&mc_abpds.stackList, n(sym));
    for (const Rule& r : s.rules) {
      const std::string& text = r.text;
      const size_t arrow = text.find("->");
      const Lines left = words(text.substr(0, arrow));
      ABPDSRightSideofTransition first = nullptr;
      ABPDSRightSideofTransition* tail = &first;
      std::istringstream right(text.substr(arrow + 2));
      for (std::string member; std::getline(right, member, '&');) {
        Lines w = words(member);
        Name aux = 0;
        if (!w.empty() && w.back()[0] == '@') {
          aux = n(w.back().substr(1));
          w.pop_back();
        }
        if (w.empty()) continue;
        Name stack[2] = {0, 0};
        for (size_t i = 1; i < w.size(); i++) {
          stack[i - 1] = n(w[i]);
          ABPDSInsert2StackList(&mc_abpds.stackList, stack[i - 1]);
        }
        *tail = ABPDSInitRightSideofTransition(n(w[0]), 0, stack[0], stack[1]);
        (*tail)->aux.rel = aux;
        tail = &(*tail)->next;
      }
      ABPDSInsert2StackList(&mc_abpds.stackList, n(left[1]));
      ABPDSTransition t = ABPDSCreateTransition(n(left[0]), r.rel, n(left[1]), first);
      if (!r.var.empty()) t->var = n(r.var);
      if (!r.bdd.empty()) t->bdd = dd_ref(bdd(r.bdd));
      t->next = mc_abpds.trans;
      mc_abpds.trans = t;
      ABPDSAppend2TransList(mc_abpds.transList, t);
    }
    mc_API_Usage = api;
    for (const char* q : s.accepting) {
      ABPDSAppend2AcceptingStateList(&mc_abpds.acceptingStateList, n(q),
                                     mc_CTPL ? dd_ref(CTLFullset) : DD_NONE);
    }
  }

  /// Builds `s` and runs the fixpoint; returns what it printed.
  std::string solve(const System& s, const std::vector<std::string>& symbols = {}) {
    build(s, symbols);
    afa = AFAInit();
    testing::internal::CaptureStdout();
    compute_fixpoint(&mc_abpds);
    return testing::internal::GetCapturedStdout();
  }

  void release() {
    AFADelete(&afa);
    abpds_reset();
  }

  bool accepted(const std::string& start, const std::string& binding) {
    const Lines w = words(start);
    NameStack stack = nullptr;
    for (size_t i = w.size() - 1; i >= 1; i--) name_stack_push(&stack, n(w[i]), DD_NONE);
    const int answer = AFACheckMembership(&afa, n(w[0]), nullptr, 0,
                                          binding.empty() ? DD_NONE : bdd(binding), stack);
    name_stack_delete(&stack);
    return answer == 1;
  }

  void check(const std::vector<Query>& queries) {
    for (const Query& q : queries) {
      SCOPED_TRACE(std::string(q.start) + " under " + q.binding);
      EXPECT_EQ(accepted(q.start, q.binding), q.accepted);
    }
  }

  /// "B -> q[B] F" per transition of the head in `table`, newest first.
  Lines head(AFATransTable table, const std::string& state, const std::string& symbol) {
    Lines out;
    AFATransHead h = afatrans_head_table_find(table, n(state), n(symbol));
    for (AFATransition t = h ? h->rules : nullptr; t; t = t->next) {
      std::string line = label_of(t->Binding) + " ->";
      for (AFARightSideofTransition r = t->rightSide; r; r = r->next) {
        if (r->state == afa.finalState) {
          line += " F";
        } else {
          line += " " + std::string(name_globals_array[r->state]);
          if (r->Binding != DD_NONE) line += "[" + label_of(r->Binding) + "]";
        }
      }
      out.push_back(line);
    }
    return out;
  }
  Lines head(const std::string& state, const std::string& symbol) {
    return head(afa.transList, state, symbol);
  }

  static long transitions(AFATransTable table) {
    long count = 0;
    for (long i = 0; i < table->size; i++)
      for (AFATransHead h = table->data[i]; h; h = h->next)
        for (AFATransition t = h->rules; t; t = t->next) count++;
    return count;
  }

  std::map<std::string, DdNode> labels;
};

// ---- the systems ----------------------------------------------------------------------------

// The branches of a choice at p: q_v pushes the value w_v and pops it again
// into r, which loops accepting, under the test of `var` against w_v
// (VAREQU: q_v accepts exactly under var = w_v).
System branches(const std::string& w1, const std::string& w2, const std::string& w3,
                Relation test = VAREQU, const std::string& var = "x") {
  return {{{"q1 a -> s " + w1 + " a"},
           {"q2 a -> s " + w2 + " a"},
           {"q3 a -> s " + w3 + " a"},
           {"s v1 -> r @" + var, test},
           {"s v2 -> r @" + var, test},
           {"s v3 -> r @" + var, test},
           {"r a -> r a"}},
          {"r"}};
}

System with(System s, std::vector<Rule> more) {
  for (const Rule& r : more) s.rules.push_back(r);
  return s;
}

const Rule kForAll{"p a -> q1 a @v1 & q2 a @v2 & q3 a @v3", TOP, "x"};
const std::vector<Rule> kExists = {
    {"p a -> q1 a @v1", TOP, "x"}, {"p a -> q2 a @v2", TOP, "x"}, {"p a -> q3 a @v3", TOP, "x"}};

const System kLoopingBranches{{kForAll, {"q1 a -> q1 a"}, {"q2 a -> q2 a"}, {"q3 a -> q3 a"}},
                              {"q1", "q2", "q3"}};

// Two pushes reach (q, a) under x = v1 and x = v2; u pops into q, and p
// chooses u for x = v1 and for x = v2, p3 for all three values.
const System kMerged{{{"q a -> s1 v1 a"},
                      {"q a -> s2 v2 a"},
                      {"s1 v1 -> r @x", VAREQU},
                      {"s2 v2 -> r @x", VAREQU},
                      {"r a -> r a"},
                      {"u b -> q"},
                      {"p b -> u b @v1 & u b @v2", TOP, "x"},
                      {"p3 b -> u b @v1 & u b @v2 & u b @v3", TOP, "x"}},
                     {"r"}};

// The conjunction names q twice; q and r reach the accepting f. Written in
// both orders, the first transition taken off the worklist is (q, y) or
// (r, z).
const System kRepeatRTakenFirst{{{"p x -> q y & q y & r z", CONJ},
                                 {"f y -> f y"},
                                 {"f z -> f z"},
                                 {"r z -> f z"},
                                 {"q y -> f y"}},
                                {"f"}};
const System kRepeatQTakenFirst{{{"p x -> q y & q y & r z", CONJ},
                                 {"f y -> f y"},
                                 {"f z -> f z"},
                                 {"q y -> f y"},
                                 {"r z -> f z"}},
                                {"f"}};

// ---- CTPL -----------------------------------------------------------------------------------

TEST_F(FixpointTest, ChoicesOverAVariable) {
  struct Case {
    const char* what;
    System system;
    std::vector<Query> queries;
  };
  const Case cases[] = {
      {"for all x: every branch loops accepting", kLoopingBranches, {{"p a sharp", "full", true}}},
      {"for all x: one branch loops but never accepts",
       {kLoopingBranches.rules, {"q1", "q2"}},
       {{"p a sharp", "full", false}, {"q1 a sharp", "full", true}}},
      {"for all x: one branch ends at once, though accepting",
       {{kForAll, {"q1 a -> q1 a"}, {"q2 a -> q2 a"}}, {"q1", "q2", "q3"}},
       {{"p a sharp", "full", false}}},
      {"for all x: branch v accepts under x = v",
       with(branches("v1", "v2", "v3"), {kForAll}),
       {{"p a sharp", "full", true}, {"q2 a sharp", "x=v2", true}, {"q2 a sharp", "full", false}}},
      {"for all x: branch v3 accepts under x = v1 only",
       with(branches("v1", "v2", "v1"), {kForAll}),
       {{"p a sharp", "full", false}, {"q3 a sharp", "x=v1", true}}},
      {"for all x: branch v accepts under x != v",
       with(branches("v1", "v2", "v3", VARNEQU), {kForAll}),
       {{"p a sharp", "full", false}, {"q1 a sharp", "x!=v1", true}}},
      {"exists x: some branch accepts",
       with(branches("v1", "v1", "v1"), kExists),
       {{"p a sharp", "full", true}}},
      {"exists x: no branch accepts under its own value",
       with(branches("v2", "v3", "v1"), kExists),
       {{"p a sharp", "full", false}, {"q1 a sharp", "x=v2", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_valuations();
    solve(c.system);
    check(c.queries);
    restart();
  }
}

TEST_F(FixpointTest, TheOtherVariableStaysInTheBinding) {
  // Branch v accepts under y = v: for all x asks y to be all three values at
  // once, exists x any of them.
  struct Case {
    const char* what;
    std::vector<Rule> choice;
    Lines head;
  };
  const Case cases[] = {
      {"for all x", {kForAll}, {}},
      {"exists x", kExists, {"y=v1|y=v2|y=v3 -> F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_valuations();
    for (const std::string& l : c.head) bdd(l.substr(0, l.find(' ')));
    bdd("y=v2");
    solve(with(branches("v1", "v2", "v3", VAREQU, "y"), c.choice));
    EXPECT_EQ(head("p", "a"), c.head);
    EXPECT_EQ(head("q2", "a"), Lines{"y=v2 -> F"});
    restart();
  }
}

TEST_F(FixpointTest, APopTestsItsVariableAgainstThePoppedSymbol) {
  struct Case {
    const char* what;
    Rule pop;
    const char* binding;  ///< of the transitions at (s, top); "" none
  };
  const Case cases[] = {
      {"x equal to the symbol", {"s v2 -> r @x", VAREQU}, "x=v2"},
      {"x not equal to the symbol", {"s v2 -> r @x", VARNEQU}, "x!=v2"},
      {"the other variable", {"s v3 -> r @y", VAREQU}, "y=v3"},
      {"and the rule's restriction", {"s v2 -> r @x", VAREQU, "", "y=v1"}, "x=v2&y=v1"},
      {"negated, with the restriction", {"s v1 -> r @y", VARNEQU, "", "x=v3"}, "y!=v1&x=v3"},
      {"a symbol that is no value is never equal", {"s a -> r @x", VAREQU}, ""},
      {"and always different", {"s a -> r @x", VARNEQU}, "full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_valuations();
    const std::string top = words(c.pop.text)[1];
    const std::string binding = c.binding;
    if (!binding.empty()) bdd(binding);
    solve({{c.pop, {"r a -> r a"}}, {"r"}});
    EXPECT_EQ(head("s", top), binding.empty() ? Lines{} : Lines{binding + " -> r[full]"});
    const std::string start = "s " + top + " a sharp";
    EXPECT_EQ(accepted(start, "full"), binding == "full");
    if (!binding.empty()) {
      EXPECT_TRUE(accepted(start, binding));
    }
    restart();
  }
}

TEST_F(FixpointTest, BindingsMergedAtAHeadServeTheRulesAbove) {
  use_valuations();
  bdd("x=v1|x=v2");
  solve(kMerged);
  EXPECT_EQ(head("q", "a"), Lines{"x=v1|x=v2 -> F"});
  check({{"q a sharp", "x=v1|x=v2", true},
         {"u b a sharp", "x=v1|x=v2", true},
         {"u b a sharp", "full", false},
         {"p b a sharp", "full", true},
         {"p3 b a sharp", "full", false}});
}

TEST_F(FixpointTest, AChoiceOverNoValueHoldsAtEveryLevel) {
  struct Case {
    const char* what;
    bool ctpl;
    const char* restriction;
    const char* binding;
  };
  const Case cases[] = {
      {"CTPL, unrestricted", true, "", "full"},
      {"CTPL, restricted", true, "y=v1", "y=v1"},
      {"plain CTL", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.ctpl) use_valuations();
    // t steps into the empty choice and holds with it; nothing accepts.
    const System s{{{"p a ->", TOP, "x", c.restriction}, {"t a -> p a"}}, {}};
    const Lines expected{std::string(c.binding) + " -> F"};
    build(s);
    afa = AFAInit();
    testing::internal::CaptureStdout();
    AFATransTable previous = afa.transList;
    afa.transList = nullptr;
    for (int level = 1; level <= 3; level++) {
      compute_abpds_prestar(&mc_abpds, previous, level);
      if (level > 1) substitution(preStarTable, level);
      EXPECT_EQ(head(preStarTable, "p", "a"), expected) << "level " << level;
      EXPECT_EQ(head(preStarTable, "t", "a"), expected) << "level " << level;
      afatrans_head_table_delete(previous);
      previous = preStarTable;
    }
    afa.transList = previous;
    preStarTable = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    release();

    EXPECT_EQ(solve(s), "Level:      1\nLevel:         2\nThe recusive times: 2\n\n");
    check({{"p a sharp", c.binding, true}, {"t a sharp", c.binding, true}});
    restart();
  }
}

// ---- plain CTL ------------------------------------------------------------------------------

std::string levels(int last) {
  std::string out = "Level:      1\n";
  for (int l = 2; l <= last; l++) out += "Level:         " + std::to_string(l) + "\n";
  return out + "The recusive times: " + std::to_string(last) + "\n\n";
}

TEST_F(FixpointTest, PlainCtlEdgeCases) {
  const System loop{{{"q a -> q a"}}, {"q"}};
  const System unaccepted_loop{{{"q a -> q a"}}, {}};
  const System pop{{{"p a -> q"}}, {}};
  const System pop_to_accepting{{{"p a -> q"}, {"q sharp -> q sharp"}}, {"q"}};
  const System pop_to_ending{{{"p a -> q"}}, {"q"}};
  const System ending_members{{{"p a -> q a & r b", CONJ}}, {"q", "r"}};
  const System looping_members{{{"p a -> q a & r b", CONJ}, {"q a -> q a"}, {"r b -> r b"}},
                               {"q", "r"}};
  struct Case {
    const char* what;
    const System& system;
    int recursion;
    const char* start;  ///< ⟨state, symbol sharp⟩; its head is looked at
    Lines head;
    long transitions;  ///< in the last level
    bool accepted;
  };
  const Case cases[] = {
      {"a loop on an accepting state", loop, 2, "q a", {" -> F"}, 1, true},
      {"the loop without accepting states", unaccepted_loop, 2, "q a", {}, 0, false},
      {"only a pop seeds without accepting states", pop, 2, "p a", {" -> q"}, 1, false},
      // From level 2 on, q must accept the rest of the stack.
      {"a pop into an accepting state", pop_to_accepting, 3, "p a", {" -> q"}, 2, true},
      {"a pop into an accepting state that ends", pop_to_ending, 3, "p a", {" -> q"}, 1, false},
      {"accepting members that end", ending_members, 3, "p a", {}, 0, false},
      {"accepting members that loop", looping_members, 2, "p a", {" -> F"}, 3, true},
      {"a member named twice, (r, z) first", kRepeatRTakenFirst, 2, "p x", {" -> F"}, 5, true},
      {"a member named twice, (q, y) first", kRepeatQTakenFirst, 2, "p x", {" -> F"}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(solve(c.system), levels(c.recursion));
    const Lines w = words(c.start);
    EXPECT_EQ(head(w[0], w[1]), c.head);
    EXPECT_EQ(transitions(afa.transList), c.transitions);
    EXPECT_EQ(accepted(std::string(c.start) + " sharp", ""), c.accepted);
    restart();
  }
}

TEST_F(FixpointTest, AConjunctionOfAcceptingMembersReachesTheFinalStateAtLevelOne) {
  build({{{"p a -> q a & r b", CONJ}}, {"q", "r"}});
  afa = AFAInit();
  compute_abpds_prestar(&mc_abpds, afa.transList, 1);
  EXPECT_EQ(head(preStarTable, "p", "a"), Lines{" -> F"});
  EXPECT_EQ(transitions(preStarTable), 1);
  EXPECT_EQ(afa.stack, nullptr);
  afatrans_head_table_delete(preStarTable);
  preStarTable = nullptr;
}

// ---- release --------------------------------------------------------------------------------

TEST_F(FixpointTest, ReleaseReturnsMemoryAndNodesToTheBaseline) {
  struct Case {
    const char* what;
    bool ctpl;
    System system;
  };
  const Case cases[] = {
      {"for all x over valuations", true, with(branches("v1", "v2", "v3"), {kForAll})},
      {"exists x, failing", true, with(branches("v2", "v3", "v1"), kExists)},
      {"merged bindings", true, kMerged},
      {"a choice over no value", true, {{{"p a ->", TOP, "x", "y=v1"}, {"t a -> p a"}}, {}}},
      {"a repeated member", false, kRepeatRTakenFirst},
      {"a pop in plain CTL", false, {{{"p a -> q"}, {"q sharp -> q sharp"}}, {"q"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.ctpl) use_valuations();
    // A first run interns every Name the run makes; the second must give back
    // all it takes.
    solve(c.system);
    release();
    if (CTLBDDMgr) dd_collect_garbage(CTLBDDMgr);
    const long memory = memory_current;
    const long nodes = CTLBDDMgr ? dd_live_nodes(CTLBDDMgr) : 0;
    solve(c.system);
    EXPECT_GT(transitions(afa.transList), 0);
    EXPECT_GT(memory_current, memory);
    release();
    EXPECT_EQ(memory_current, memory);
    if (CTLBDDMgr) {
      dd_collect_garbage(CTLBDDMgr);
      EXPECT_EQ(dd_live_nodes(CTLBDDMgr), nodes);
    }
    restart();
  }
}

}  // namespace
