// test_product.cpp: the product of a model with a CTL or CTPL formula: the
// product-state names, the transitions each model rule adds per operator
// (duplicates, inner states and symbols, the place of universal step
// members), the rule-independent transitions with their symbol selection,
// the registries of atoms, the quantifier domains, acceptance, and a
// deadlocked start.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/ctl.h"
#include "abpds/formula.h"
#include "abpds/product.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/valuation.h"
#include "abpds_fixture.h"
#include "testutil.h"

namespace {

Name n(const char* text) { return text ? name_create(text) : 0; }
std::string text(Name name) { return name_globals_array[name]; }

/// A model rule ⟨p, y⟩ → ⟨q, w1 w2⟩; null symbols are absent.
struct Rule {
  const char* p;
  const char* y;
  const char* q;
  const char* w1;
  const char* w2;
};

class ProductTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() { testutil::reset_abpds_state(); }

  /// Reads `formula` into ctlTree.
  void formula(const std::string& formula) {
    testutil::write_file("f.ctl", formula);
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctl");
    testing::internal::GetCapturedStdout();
  }

  /// A fresh system with the registrations of the model reader: states and
  /// symbols in reading order, the start configuration's symbols in
  /// backup_stack.
  void model(const std::vector<const char*>& states, const std::vector<const char*>& symbols,
             const char* start = nullptr, const char* start_top = nullptr) {
    mc_abpds = ABPDSInitial();
    for (const char* s : states) ABPDSInsert2StateList(&mc_abpds.ctrlList, n(s));
    for (const char* y : symbols) ABPDSInsert2StackList(&mc_abpds.stackList, n(y));
    if (start) {
      mc_abpds.startState = n(start);
      name_stack_push(&mc_abpds.startStack, n(start_top), DD_NONE);
      backup_stack.insert(n(start_top));
    }
  }

  static void insert(const std::vector<Rule>& rules) {
    for (const Rule& r : rules)
      ABPDSInsertTransition(&mc_abpds, n(r.p), ctlTree, n(r.y), n(r.q), n(r.w1), n(r.w2));
  }

  /// The backward index as the preparation builds it before its walks.
  static void index_backward() {
    global_head_table = ABPDS_head_table_empty();
    for (ABPDSTransition t = mc_abpds.trans; t; t = t->next)
      ABPDSAppend2TransList(global_head_table, t);
  }

  /// The transitions made after `since` (a former head of `trans`), oldest
  /// first, as "REL <..> --> {..}" with the quantified variable after TOP.
  static std::vector<std::string> listing(ABPDSTransition since = nullptr) {
    std::vector<ABPDSTransition> made;
    for (ABPDSTransition t = mc_abpds.trans; t != since; t = t->next) made.push_back(t);
    std::reverse(made.begin(), made.end());
    static const char* const rel[] = {"EQUAL", "CONJ", "TOP"};
    std::vector<std::string> out;
    for (ABPDSTransition t : made) {
      testing::internal::CaptureStdout();
      ABPDSPrintTransition(t);
      std::string line = testing::internal::GetCapturedStdout();
      line.pop_back();
      std::string head = rel[t->rel];
      if (t->var) head += " " + text(t->var);
      out.push_back(head + " " + line);
    }
    return out;
  }

  /// The transitions filed under (state, stack) of `table`, in list order.
  static std::vector<ABPDSTransition> filed(ABPDSHeadTable table, const std::string& state,
                                            const char* stack) {
    std::vector<ABPDSTransition> out;
    ABPDSHead h = ABPDS_head_find(table, n(state.c_str()), n(stack));
    for (ABPDSRule r = h ? h->rules : nullptr; r; r = r->next) out.push_back(r->rule);
    return out;
  }

  static bool accepting(const std::string& state) {
    return ABPDSCheckStateAcceptiness(mc_abpds.acceptingStateList, n(state.c_str()), 0) != DD_NONE;
  }

  static std::vector<std::string> registered(FormulaTree* array, int num) {
    std::vector<std::string> out;
    for (int i = 0; i < num; i++) {
      common_strbuf_new();
      CTLPrintFormula(array[i]);
      out.push_back(common_strbuf);
    }
    return out;
  }

  testutil::ScratchDir dir;
};

TEST_F(ProductTest, NamesProductStatesWithThePrintedSubformula) {
  struct Case {
    const char* formula;
    const char* state;
    int level;
    const char* name;
  };
  const Case cases[] = {
      {"EX true", "s", 0, "[s,EX(true),0]"},
      {"A [ p U q ]", "q", 3, "[q,A[(p)U(q)],3]"},
      {"E x p(x)", "s", 0, "[s,E x(p(x)),0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ctl_reset();
    formula(c.formula);
    EXPECT_EQ(text(create_product_name(n(c.state), ctlTree, c.level)), c.name);
  }
  EXPECT_EQ(text(create_product_name(n("s"), nullptr, 0)), "[s,,0]");

  // Far longer than any fixed buffer of the listing texts.
  std::string big = "p0";
  for (int i = 1; i < 600; i++) big += " && p" + std::to_string(i);
  ctl_reset();
  formula(big);
  common_strbuf_new();
  CTLPrintFormula(ctlTree);
  const std::string printed = common_strbuf;
  ASSERT_GT(printed.size(), 4096u);
  EXPECT_EQ(text(create_product_name(n("s"), ctlTree, 0)), "[s," + printed + ",0]");

  // Binary-code states are addresses, named by their hexadecimal form.
  mc_check_binary = 1;
  EXPECT_EQ(text(create_product_name(26, ctlTree->right, 0)), "[0000001A,p599,0]");
}

TEST_F(ProductTest, EachModelRuleAddsTheTransitionsOfItsOperators) {
  struct Case {
    const char* formula;
    std::vector<Rule> rules;
    std::vector<std::string> made;  ///< oldest first, right sides as they end up
  };
  const Rule step{"s", "a", "q", "b", nullptr};
  const Rule other{"s", "a", "r", "c", nullptr};
  const Rule push{"s", "a", "q", "b", "c"};
  const Rule pop{"s", "a", "q", nullptr, nullptr};
  const Case cases[] = {
      // Nothing to do.
      {"EX false", {step}, {}},
      {"AX false", {step}, {}},
      {"p", {step}, {}},
      {"!p && true", {step}, {}},
      {"E [ (EX p) U false ]", {step}, {"EQUAL <[s,EX(p),0],a> --> {<[q,p,0],b>}"}},
      // Existential: one alternative per rule, the pushed word kept whole.
      {"EX p", {step, step}, {"EQUAL <[s,EX(p),0],a> --> {<[q,p,0],b>}"}},
      {"EX p", {push, push}, {"EQUAL <[s,EX(p),0],a> --> {<[q,p,0],b c>}"}},
      {"EX p",
       {step, other},
       {"EQUAL <[s,EX(p),0],a> --> {<[q,p,0],b>}", "EQUAL <[s,EX(p),0],a> --> {<[r,p,0],c>}"}},
      // Universal: one conjunction per head, the newest member second.
      {"AX p", {step, step}, {"CONJ <[s,AX(p),0],a> --> {<[q,p,0],b>}"}},
      {"AX p",
       {step, other, pop},
       {"CONJ <[s,AX(p),0],a> --> {<[q,p,0],b><q.1,epsilon.1><[r,p,0],c>}",
        "EQUAL <q.1,epsilon.1> --> {<[q,p,0],*>}"}},
      {"AX p",
       {pop},
       {"EQUAL <q.1,epsilon.1> --> {<[q,p,0],*>}", "CONJ <[s,AX(p),0],a> --> {<q.1,epsilon.1>}"}},
      {"AX p",
       {push, push},
       {"EQUAL <q.1,b> --> {<[q,p,0],b c>}", "CONJ <[s,AX(p),0],a> --> {<q.1,b><q.2,b>}",
        "EQUAL <q.2,b> --> {<[q,p,0],b c>}"}},
      {"AX true", {push, other}, {"EQUAL <[s,AX(true),0],a> --> {<[q,true,0],b c>}"}},
      // Until: φ2 now, or φ1 now and the until after the step.
      {"E [ p U q ]",
       {step, step},
       {"EQUAL <[s,E[(p)U(q)],0],a> --> {<[s,q,0],a>}",
        "CONJ <[s,E[(p)U(q)],0],a> --> {<[s,p,0],a><[q,E[(p)U(q)],0],b>}"}},
      {"EF p",
       {step, other},
       {"EQUAL <[s,E[(true)U(p)],0],a> --> {<[s,p,0],a>}",
        "EQUAL <[s,E[(true)U(p)],0],a> --> {<[q,E[(true)U(p)],0],b>}",
        "EQUAL <[s,E[(true)U(p)],0],a> --> {<[r,E[(true)U(p)],0],c>}"}},
      {"A [ p U q ]",
       {step, other},
       {"EQUAL <[s,A[(p)U(q)],0],a> --> {<[s,q,0],a>}",
        "CONJ <[s,A[(p)U(q)],0],a> --> "
        "{<[s,p,0],a><[r,A[(p)U(q)],0],c><[q,A[(p)U(q)],0],b>}"}},
      {"AF p",
       {step, other, step},
       {"EQUAL <[s,A[(true)U(p)],0],a> --> {<[s,p,0],a>}",
        "CONJ <[s,A[(true)U(p)],0],a> --> {<[q,A[(true)U(p)],0],b><[r,A[(true)U(p)],0],c>}"}},
      // Release: the stop transition on the first visit, then the step.
      {"E [ p W q ]",
       {step},
       {"CONJ <[s,E[(p)W(q)],0],a> --> {<[s,q,0],a><[s,p,0],a>}",
        "CONJ <[s,E[(p)W(q)],0],a> --> {<[s,q,0],a><[q,E[(p)W(q)],0],b>}"}},
      {"EG p",
       {step, other},
       {"CONJ <[s,E[(false)W(p)],0],a> --> {<[s,p,0],a><[q,E[(false)W(p)],0],b>}",
        "CONJ <[s,E[(false)W(p)],0],a> --> {<[s,p,0],a><[r,E[(false)W(p)],0],c>}"}},
      {"A [ p W q ]",
       {step, other},
       {"CONJ <[s,A[(p)W(q)],0],a> --> {<[s,q,0],a><[s,p,0],a>}",
        "CONJ <[s,A[(p)W(q)],0],a> --> "
        "{<[s,q,0],a><[r,A[(p)W(q)],0],c><[q,A[(p)W(q)],0],b>}"}},
      {"A [ p W true ]",
       {step, other},
       {"CONJ <[s,A[(p)W(true)],0],a> --> {<[s,true,0],a><[s,p,0],a>}",
        "CONJ <[s,A[(p)W(true)],0],a> --> {<[q,A[(p)W(true)],0],b><[r,A[(p)W(true)],0],c>}"}},
      // The walk: operands, nested operators and quantifier bodies.
      {"(EX p) && (AX q)",
       {step},
       {"EQUAL <[s,EX(p),0],a> --> {<[q,p,0],b>}", "CONJ <[s,AX(q),0],a> --> {<[q,q,0],b>}"}},
      {"EX AX p",
       {step},
       {"EQUAL <[s,EX(AX(p)),0],a> --> {<[q,AX(p),0],b>}",
        "CONJ <[s,AX(p),0],a> --> {<[q,p,0],b>}"}},
      {"E x EX p(x)", {step}, {"EQUAL <[s,EX(p(x)),0],a> --> {<[q,p(x),0],b>}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    reset();
    formula(c.formula);
    model({"s", "q", "r"}, {"a", "b", "c"});
    insert(c.rules);
    EXPECT_EQ(listing(), c.made);
    // Every transition is filed forward under its own head.
    for (ABPDSTransition t = mc_abpds.trans; t; t = t->next) {
      const auto under = filed(mc_abpds.transList, text(t->fromState), text(t->fromStack).c_str());
      EXPECT_EQ(std::count(under.begin(), under.end(), t), 1);
    }
  }
}

TEST_F(ProductTest, InnerNamesAndTheLowerSymbolsOfPushes) {
  formula("AX p");
  model({"s", "q"}, {"a", "b", "c"});
  insert({{"s", "a", "q", nullptr, nullptr}});
  // The inner symbol is named before the inner state; neither is registered.
  EXPECT_LT(n("epsilon.1"), n("q.1"));
  EXPECT_EQ(innerStackCount, 1);
  EXPECT_EQ(innerStateCount, 1);
  EXPECT_EQ(state_num, 2);
  EXPECT_EQ(stack_num, 4);

  const std::set<int> before = backup_stack;
  insert({{"s", "a", "q", "b", "c"}, {"s", "b", "q", "a", nullptr}});
  std::set<int> expected = before;
  expected.insert(n("c"));
  EXPECT_EQ(backup_stack, expected);
  EXPECT_EQ(innerStateCount, 2) << "the push splits, the one-symbol rule does not";
  EXPECT_EQ(innerStackCount, 1);
}

TEST_F(ProductTest, AnOperatorOutsideTheNormalFormIsFatal) {
  formula("p");
  model({"s"}, {"a"});
  FormulaTree bad = ftree_create(F_U, 0, ctlTree, ctlTree);
  EXPECT_EXIT(ABPDSInsertTransition(&mc_abpds, n("s"), bad, n("a"), n("s"), n("a"), 0),
              testing::ExitedWithCode(1), "unknown token \\(9\\)");
  ftree_node_delete(bad);
}

TEST_F(ProductTest, SelectsPossibleTopsOrNeededSymbols) {
  formula("EX EX p");
  model({"s"}, {"a", "b", "c"});
  global_head_table = ABPDS_head_table_empty();
  const Name root = create_product_name(n("s"), ctlTree, 0);
  const Name inner = create_product_name(n("s"), ctlTree->left, 0);
  const Name popped = create_product_name(n("s"), ctlTree->left->left, 0);
  backup_stack.insert(n("a"));
  auto enter = [&](Name state, const char* stack) {
    ABPDSTransition t = ABPDSCreateTransition(
        n("x"), EQUAL, n("a"), ABPDSInitRightSideofTransition(state, 0, n(stack), 0));
    t->next = mc_abpds.trans;
    mc_abpds.trans = t;
    ABPDSAppend2TransList(global_head_table, t);
  };
  enter(root, "b");
  enter(inner, "b");
  enter(popped, "c");
  enter(popped, nullptr);
  struct Case {
    Name state;
    FormulaTree f;
    const char* symbol;
    bool selected;
  };
  const Case cases[] = {
      // The whole formula: in backup_stack or needed.
      {root, ctlTree, "a", true},
      {root, ctlTree, "b", true},
      {root, ctlTree, "c", false},
      // A subformula: needed only ...
      {inner, ctlTree->left, "a", false},
      {inner, ctlTree->left, "b", true},
      {inner, ctlTree->left, "c", false},
      // ... unless a pop enters the state.
      {popped, ctlTree->left->left, "a", true},
      {popped, ctlTree->left->left, "b", false},
      {popped, ctlTree->left->left, "c", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.state) + " at " + c.symbol);
    EXPECT_EQ(product_symbol_selected(c.state, c.f, n(c.symbol)), c.selected);
  }
}

TEST_F(ProductTest, AddsTheRuleIndependentTransitions) {
  struct Case {
    const char* formula;
    std::vector<Rule> rules;
    std::vector<std::string> made;
    std::vector<std::string> accepting, atoms, negated;
  };
  // States c and s (c first in the list), symbols b, a and sharp (in that
  // order), start ⟨s, a⟩; the rule `loop` moves s on a.
  const Rule loop{"s", "a", "s", "a", nullptr};
  const Case cases[] = {
      {"EX false", {loop}, {}, {}, {}, {}},
      {"p", {loop}, {}, {}, {"p"}, {}},
      {"E [ p U false ]", {loop}, {}, {}, {}, {}},
      // Stuttering where a state has no successor; release states accept.
      {"EG p",
       {loop},
       {"EQUAL <[c,E[(false)W(p)],0],a> --> {<[c,p,0],a>}",
        "EQUAL <[c,E[(false)W(p)],0],sharp> --> {<[c,p,0],sharp>}",
        "EQUAL <[s,E[(false)W(p)],0],sharp> --> {<[s,p,0],sharp>}"},
       {"[c,E[(false)W(p)],0]", "[s,E[(false)W(p)],0]"},
       {"p"},
       {}},
      {"AX p",
       {loop},
       {"EQUAL <[c,AX(p),0],a> --> {<[c,p,0],a>}",
        "EQUAL <[c,AX(p),0],sharp> --> {<[c,p,0],sharp>}",
        "EQUAL <[s,AX(p),0],sharp> --> {<[s,p,0],sharp>}"},
       {},
       {"p"},
       {}},
      // Until states do not accept; φ1 is walked before φ2.
      {"A [ !q U p ]",
       {},
       {"EQUAL <[c,A[(!(q))U(p)],0],a> --> {<[c,p,0],a>}",
        "EQUAL <[c,A[(!(q))U(p)],0],sharp> --> {<[c,p,0],sharp>}",
        "EQUAL <[s,A[(!(q))U(p)],0],a> --> {<[s,p,0],a>}",
        "EQUAL <[s,A[(!(q))U(p)],0],sharp> --> {<[s,p,0],sharp>}"},
       {},
       {"p"},
       {"!(q)"}},
      // Conjunction and disjunction at every possible top.
      {"p && q",
       {},
       {"CONJ <[c,(p&&q),0],a> --> {<[c,p,0],a><[c,q,0],a>}",
        "CONJ <[c,(p&&q),0],sharp> --> {<[c,p,0],sharp><[c,q,0],sharp>}",
        "CONJ <[s,(p&&q),0],a> --> {<[s,p,0],a><[s,q,0],a>}",
        "CONJ <[s,(p&&q),0],sharp> --> {<[s,p,0],sharp><[s,q,0],sharp>}"},
       {},
       {"p", "q"},
       {}},
      {"p || !q",
       {},
       {"EQUAL <[c,(p||!(q)),0],a> --> {<[c,p,0],a>}",
        "EQUAL <[c,(p||!(q)),0],a> --> {<[c,!(q),0],a>}",
        "EQUAL <[c,(p||!(q)),0],sharp> --> {<[c,p,0],sharp>}",
        "EQUAL <[c,(p||!(q)),0],sharp> --> {<[c,!(q),0],sharp>}",
        "EQUAL <[s,(p||!(q)),0],a> --> {<[s,p,0],a>}",
        "EQUAL <[s,(p||!(q)),0],a> --> {<[s,!(q),0],a>}",
        "EQUAL <[s,(p||!(q)),0],sharp> --> {<[s,p,0],sharp>}",
        "EQUAL <[s,(p||!(q)),0],sharp> --> {<[s,!(q),0],sharp>}"},
       {},
       {"p"},
       {"!(q)"}},
      {"p || false",
       {},
       {"EQUAL <[c,(p||false),0],a> --> {<[c,p,0],a>}",
        "EQUAL <[c,(p||false),0],sharp> --> {<[c,p,0],sharp>}",
        "EQUAL <[s,(p||false),0],a> --> {<[s,p,0],a>}",
        "EQUAL <[s,(p||false),0],sharp> --> {<[s,p,0],sharp>}"},
       {},
       {"p"},
       {}},
      // The whole formula stutters at the possible tops (b is none), a
      // subformula where it is needed: [s,AX(p),0] is entered at sharp
      // only, while [c,AX(p),0] is entered at b by the rule as well.
      {"EX AX p",
       {{"s", "a", "c", "b", nullptr}},
       {"EQUAL <[c,EX(AX(p)),0],a> --> {<[c,AX(p),0],a>}",
        "EQUAL <[c,EX(AX(p)),0],sharp> --> {<[c,AX(p),0],sharp>}",
        "EQUAL <[s,EX(AX(p)),0],sharp> --> {<[s,AX(p),0],sharp>}",
        "EQUAL <[c,AX(p),0],b> --> {<[c,p,0],b>}", "EQUAL <[c,AX(p),0],a> --> {<[c,p,0],a>}",
        "EQUAL <[c,AX(p),0],sharp> --> {<[c,p,0],sharp>}",
        "EQUAL <[s,AX(p),0],sharp> --> {<[s,p,0],sharp>}"},
       {},
       {"p"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    reset();
    formula(c.formula);
    model({"s", "c"}, {"a", "b"}, "s", "a");
    insert(c.rules);
    const ABPDSTransition before = mc_abpds.trans;
    index_backward();
    ABPDSComputeAtomicSubformula(&mc_abpds, ctlTree);
    EXPECT_EQ(listing(before), c.made);
    for (ABPDSTransition t = mc_abpds.trans; t != before; t = t->next) {
      ASSERT_NE(t->rightSide, nullptr);
      const auto fwd = filed(mc_abpds.transList, text(t->fromState), text(t->fromStack).c_str());
      const auto bwd =
          filed(global_head_table, text(t->rightSide->state), text(t->rightSide->stack1).c_str());
      EXPECT_EQ(std::count(fwd.begin(), fwd.end(), t), 1);
      EXPECT_EQ(std::count(bwd.begin(), bwd.end(), t), 1);
    }
    for (const char* state : {"s", "c"}) {
      common_strbuf_new();
      CTLPrintFormula(ctlTree);
      const std::string name = std::string("[") + state + "," + common_strbuf + ",0]";
      const bool expected =
          std::find(c.accepting.begin(), c.accepting.end(), name) != c.accepting.end();
      EXPECT_EQ(accepting(name), expected) << name;
    }
    EXPECT_EQ(registered(atomPropTree, atomPropTreeNum), c.atoms);
    EXPECT_EQ(registered(negAtomPropTree, negAtomPropTreeNum), c.negated);
  }
}

TEST_F(ProductTest, SharedSubformulasAndTrueAreEnteredOnce) {
  // (p && q) is reached twice; the second visit finds it handled.
  formula("(p && q) || EX (p && q)");
  model({"s"}, {"a"}, "s", "a");
  index_backward();
  ABPDSComputeAtomicSubformula(&mc_abpds, ctlTree);
  EXPECT_EQ(filed(mc_abpds.transList, "[s,(p&&q),0]", "a").size(), 1u);
  EXPECT_EQ(filed(mc_abpds.transList, "[s,(p&&q),0]", "sharp").size(), 1u);
  EXPECT_EQ(registered(atomPropTree, atomPropTreeNum), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(trueSubformula, nullptr);

  // The registries grow past their first 20 entries.
  reset();
  std::string many = "p0";
  for (int i = 1; i < 45; i++) many += " || p" + std::to_string(i);
  formula(many + " || (EX true) || (AX true)");
  model({"s"}, {"a"}, "s", "a");
  index_backward();
  ABPDSComputeAtomicSubformula(&mc_abpds, ctlTree);
  EXPECT_EQ(atomPropTreeNum, 45);
  EXPECT_EQ(atomPropTreeNumMax, 60);
  ASSERT_NE(trueSubformula, nullptr);
  EXPECT_EQ(trueSubformula->token, F_TRUEEXP);
}

TEST_F(ProductTest, QuantifiersRangeOverTheirDomain) {
  struct Case {
    const char* formula;
    bool api;  ///< the API-usage mode: stack variables range over stack values
    std::vector<std::string> made;
  };
  const Case cases[] = {
      // Outside the API-usage and binary modes, over abpdsValList (a, sharp).
      {"A x p(x)",
       false,
       {"TOP x <[s,A x(p(x)),0],a> --> {<[[s,p(x),0],sharp],a><[[s,p(x),0],a],a>}",
        "TOP x <[s,A x(p(x)),0],sharp> --> {<[[s,p(x),0],sharp],sharp><[[s,p(x),0],a],sharp>}"}},
      {"E x p(x)",
       false,
       {"TOP x <[s,E x(p(x)),0],a> --> {<[[s,p(x),0],a],a>}",
        "TOP x <[s,E x(p(x)),0],a> --> {<[[s,p(x),0],sharp],a>}",
        "TOP x <[s,E x(p(x)),0],sharp> --> {<[[s,p(x),0],a],sharp>}",
        "TOP x <[s,E x(p(x)),0],sharp> --> {<[[s,p(x),0],sharp],sharp>}"}},
      // In the API-usage mode an operand variable keeps abpdsValList, here
      // empty, and the universal choice stays (vacuously true); a stack
      // variable takes the stack values.
      {"A x p(x)",
       true,
       {"TOP x <[s,A x(p(x)),0],a> --> {}", "TOP x <[s,A x(p(x)),0],sharp> --> {}"}},
      {"E x p(x)", true, {}},
      {"A x q",
       true,
       {"TOP x <[s,A x(q),0],a> --> {<[[s,q,0],v1],a><[[s,q,0],v2],a>}",
        "TOP x <[s,A x(q),0],sharp> --> {<[[s,q,0],v1],sharp><[[s,q,0],v2],sharp>}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    reset();
    formula(c.formula);
    mc_API_Usage = c.api ? 1 : 0;
    model({"s"}, {"a"}, "s", "a");
    PDSInsert2StackList(&abpdsStackValList, n("v1"));
    PDSInsert2StackList(&abpdsStackValList, n("v2"));
    index_backward();
    ABPDSComputeAtomicSubformula(&mc_abpds, ctlTree);
    EXPECT_EQ(listing(), c.made);
  }
}

TEST_F(ProductTest, ADeadlockedStartRepeatsItself) {
  struct Case {
    const char* formula;
    std::vector<Rule> rules;
    std::vector<std::string> made;
    bool accepting;  ///< the root's product state at s
  };
  const Rule moves{"s", "a", "s", "a", nullptr};
  const Case cases[] = {
      {"EX p", {}, {"EQUAL <[s,EX(p),0],a> --> {<[s,p,0],a>}"}, false},
      {"EX p", {moves}, {}, false},
      {"AX false", {}, {}, false},
      {"E [ q U p ]", {}, {"EQUAL <[s,E[(q)U(p)],0],a> --> {<[s,p,0],a>}"}, false},
      {"EG p", {}, {"EQUAL <[s,E[(false)W(p)],0],a> --> {<[s,p,0],a>}"}, true},
      {"EG p", {moves}, {}, true},
      // Conjunctions walk φ2 first; the next-time operand is walked on.
      {"(EX p) && (AX AX q)",
       {},
       {"EQUAL <[s,AX(AX(q)),0],a> --> {<[s,AX(q),0],a>}",
        "EQUAL <[s,AX(q),0],a> --> {<[s,q,0],a>}", "EQUAL <[s,EX(p),0],a> --> {<[s,p,0],a>}"},
       false},
      {"A x p(x)",
       {},
       {"TOP x <[s,A x(p(x)),0],a> --> {<[[s,p(x),0],sharp],a><[[s,p(x),0],a],a>}"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    reset();
    formula(c.formula);
    model({"s"}, {"a"}, "s", "a");
    insert(c.rules);
    const ABPDSTransition before = mc_abpds.trans;
    const int forward = abpds_trans_num;
    global_head_table = ABPDS_head_table_empty();
    HandleInitialConfiguration(&mc_abpds, ctlTree);
    EXPECT_EQ(listing(before), c.made);
    EXPECT_EQ(abpds_trans_num, forward) << "filed backward only";
    for (ABPDSTransition t = mc_abpds.trans; t != before; t = t->next) {
      ASSERT_NE(t->rightSide, nullptr);
      const auto bwd =
          filed(global_head_table, text(t->rightSide->state), text(t->rightSide->stack1).c_str());
      EXPECT_EQ(std::count(bwd.begin(), bwd.end(), t), 1);
    }
    EXPECT_EQ(accepting(text(create_product_name(n("s"), ctlTree, 0))), c.accepting);
  }

  // No start configuration, or no formula: nothing.
  reset();
  formula("EX p");
  model({"s"}, {"a"});
  global_head_table = ABPDS_head_table_empty();
  HandleInitialConfiguration(&mc_abpds, ctlTree);
  mc_abpds.startState = n("s");
  HandleInitialConfiguration(&mc_abpds, nullptr);
  EXPECT_EQ(mc_abpds.trans, nullptr);
}

}  // namespace
