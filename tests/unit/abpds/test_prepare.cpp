// test_prepare.cpp: the completion of a product system for the saturation:
// where atoms, predicates and their negations hold, how entries of the model
// accumulate, and the debug listing of the accepting states.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "abpds/prepare.h"
#include "abpds/product.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/pdsread.h"
#include "core/valuation.h"
#include "dd/dd.h"
#include "abpds_fixture.h"
#include "testutil.h"

namespace {

Name n(const std::string& text) { return name_create(text.c_str()); }

class PrepareTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() { testutil::reset_abpds_state(); }

  /// Reads `formula` and the model `model` in CTL mode, as the CTL run does,
  /// and prepares the product; returns what the preparation printed.
  std::string prepare(const std::string& model, const std::string& formula, bool ctpl = false) {
    mc_logic_lang_CTL = 1;
    if (ctpl) mc_CTPL = 1;
    testutil::write_file("m.pds", model);
    testutil::write_file("f.ctl", formula);
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctl");
    build_abpds("m.pds");
    testing::internal::GetCapturedStdout();
    if (mc_CTPL) init_CTL_BDD_Manager();
    testing::internal::CaptureStdout();
    ABPDSPrepareForModelChecking(&mc_abpds);
    return testing::internal::GetCapturedStdout();
  }

  /// The product state of control state `c` and subformula `f`.
  static Name at(const char* c, FormulaTree f) { return create_product_name(n(c), f, 0); }

  /// Whether `state` has its loop ⟨state, symbol⟩ → ⟨state, symbol⟩.
  static bool loops(Name state, const char* symbol) {
    for (ABPDSTransition t = mc_abpds.trans; t; t = t->next) {
      const ABPDSRightSideofTransition m = t->rightSide;
      if (t->fromState == state && t->fromStack == n(symbol) && t->rel == EQUAL && m && !m->next &&
          m->state == state && m->stack1 == n(symbol) && !m->stack2)
        return true;
    }
    return false;
  }

  /// Whether any transition leaves `state`.
  static bool moves(Name state) {
    for (ABPDSTransition t = mc_abpds.trans; t; t = t->next) {
      if (t->fromState == state) return true;
    }
    return false;
  }

  /// The state's own acceptance (no symbol asked).
  static DdNode accepting(Name state) {
    return ABPDSCheckStateAcceptiness(mc_abpds.acceptingStateList, state, 0);
  }
  /// The acceptance with `symbol` on top: the state's, else its key's.
  static DdNode accepting(Name state, const char* symbol) {
    return ABPDSCheckStateAcceptiness(mc_abpds.acceptingStateList, state, n(symbol));
  }

  /// The valuations in which x is one of `values` (referenced).
  static DdNode x_in(const std::vector<const char*>& values) {
    DdNode r = dd_ref(CTLEmptyset);
    for (const char* v : values) {
      DdNode eq = build_var_bdd(n("x"), n(v));
      DdNode next = dd_or(CTLBDDMgr, r, eq);
      dd_deref(CTLBDDMgr, eq);
      dd_deref(CTLBDDMgr, r);
      r = next;
    }
    return r;
  }

  testutil::ScratchDir dir;
};

const char* const kLoop = "( s < a > )\ns < a > --> s < a >\n";

TEST_F(PrepareTest, OnlyAFormulaWithTrueGetsTrueLoops) {
  struct Case {
    const char* formula;
    bool with_true;
  };
  const Case cases[] = {
      {"EX p", false}, {"AX p && EX q", false}, {"EX true", true}, {"AX true", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    reset();
    prepare(kLoop, c.formula);
    EXPECT_EQ(trueSubformula != nullptr, c.with_true);
    bool true_moves = false;
    for (ABPDSTransition t = mc_abpds.trans; t; t = t->next) {
      const std::string from = name_globals_array[t->fromState];
      true_moves = true_moves || from.find(",true,") != std::string::npos;
    }
    EXPECT_EQ(true_moves, c.with_true);
    if (c.with_true) {
      const Name s_true = at("s", trueSubformula);
      EXPECT_TRUE(loops(s_true, "a"));
      EXPECT_NE(accepting(s_true), DD_NONE) << "true holds at the state, whatever the top";
    }
  }
}

// p(*) sets no CTPL semantics by itself: then the predicate never holds and
// its negation holds everywhere; with CTPL (as -g, -l6 give it) the wildcard
// matches the entry.
TEST_F(PrepareTest, APredicateWithArgumentsHoldsOnlyInCtplRuns) {
  const char* model = "( s < a > )\natoms a p(c)\ns < a > --> s < a >\n";
  for (bool ctpl : {false, true}) {
    SCOPED_TRACE(ctpl ? "CTPL" : "plain");
    reset();
    prepare(model, "(EX p(*)) || (EX !p(*))", ctpl);
    FormulaTree pos = ctlTree->left->left;
    FormulaTree neg = ctlTree->right->left;
    ASSERT_EQ(pos->token, F_IDENT);
    ASSERT_EQ(neg->token, F_NOT);
    EXPECT_EQ(moves(at("s", pos)), ctpl);
    EXPECT_EQ(accepting(at("s", pos), "a") != DD_NONE, ctpl);
    // The wildcard matches the entry, so the negation holds under no valuation.
    EXPECT_TRUE(loops(at("s", neg), "a"));
    EXPECT_EQ(accepting(at("s", neg), "a"), ctpl ? CTLEmptyset : DdNode{1});
  }
}

TEST_F(PrepareTest, WhereAnAtomIsGivenDecidesTheLevelOfItsAcceptance) {
  struct Case {
    const char* name;
    const char* model;
    const char* formula;
    bool ctpl;
    bool state_level;  ///< the product state itself accepts
    bool key_level;    ///< the state with the top symbol accepts
  };
  const Case cases[] = {
      {"a predicate at a symbol", "( s < a > )\natoms a p(c)\ns < a > --> s < a >\n", "EX p('c)",
       false, false, true},
      {"an atom named as the top symbol", kLoop, "EX a", false, false, true},
      {"an atom named as the state", kLoop, "EX s", false, true, true},
      {"an atom named as the state, CTPL", kLoop, "EX s", true, false, true},
      {"an atom the model never gives", kLoop, "EX q", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    prepare(c.model, c.formula, c.ctpl);
    const Name atom = at("s", ctlTree->left);
    EXPECT_EQ(accepting(atom) != DD_NONE, c.state_level);
    EXPECT_EQ(accepting(atom, "a") != DD_NONE, c.key_level);
    EXPECT_EQ(loops(atom, "a"), c.state_level || c.key_level);
    if (mc_CTPL && c.key_level) {
      EXPECT_EQ(accepting(atom, "a"), CTLFullset);
    }
  }
}

// ¬a holds exactly where a does not: neither the state nor the top is given
// a or named a. Without any entry, the atom is given nowhere.
TEST_F(PrepareTest, ANegatedAtomHoldsWhereTheAtomDoesNot) {
  const char* model =
      "( s < a # > )\ns < a > --> t < a >\nt < a > --> s < b >\ns < b > --> s < a >\n";
  struct Case {
    const char* formula;
    std::vector<std::pair<const char*, const char*>> holds, fails;
  };
  const Case cases[] = {
      {"EX !err", {{"s", "a"}, {"t", "a"}, {"s", "b"}, {"s", "sharp"}}, {}},
      {"EX !t", {{"s", "a"}, {"s", "b"}}, {{"t", "a"}, {"t", "sharp"}}},
      {"EX !a", {{"s", "b"}, {"s", "sharp"}}, {{"s", "a"}, {"t", "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    reset();
    prepare(model, c.formula);
    FormulaTree neg = ctlTree->left;
    ASSERT_EQ(neg->token, F_NOT);
    for (auto [state, symbol] : c.holds) {
      SCOPED_TRACE(std::string(state) + " " + symbol);
      EXPECT_TRUE(loops(at(state, neg), symbol));
      EXPECT_NE(accepting(at(state, neg), symbol), DD_NONE);
    }
    for (auto [state, symbol] : c.fails) {
      SCOPED_TRACE(std::string(state) + " " + symbol);
      EXPECT_FALSE(loops(at(state, neg), symbol));
    }
  }
}

// In CTPL runs entries meet in the key of a state and a symbol: predicates by
// disjunction, negations by conjunction, whether an entry names the state or
// the symbol.
TEST_F(PrepareTest, EntriesAtOneStateAccumulateInCtplRuns) {
  struct Case {
    const char* name;
    const char* atoms;
    const char* formula;
    std::vector<const char*> values;  ///< x in these for p, outside them for !p
    bool negated;
  };
  const Case cases[] = {
      {"two entries at the state",
       "atoms c p(v1)\natoms c p(v2)\n",
       "E x EX p(x)",
       {"v1", "v2"},
       false},
      {"one at the state, one at the symbol",
       "atoms c p(v1)\natoms s p(v2)\n",
       "E x EX p(x)",
       {"v1", "v2"},
       false},
      {"a negation of two entries",
       "atoms c p(v1)\natoms c p(v2)\n",
       "E x EX !p(x)",
       {"v1", "v2"},
       true},
      {"a negation, state and symbol",
       "atoms c p(v1)\natoms s p(v2)\n",
       "E x EX !p(x)",
       {"v1", "v2"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const std::string model = std::string("( c < s > )\n") + c.atoms + "c < s > --> c < s >\n";
    prepare(model, c.formula);
    ASSERT_TRUE(mc_CTPL);
    FormulaTree atom = ctlTree->left->left;
    ASSERT_EQ(atom->token, c.negated ? F_NOT : F_IDENT);
    const Name state = at("c", atom);
    EXPECT_EQ(accepting(state), DD_NONE) << "recorded per symbol only";
    DdNode in = x_in(c.values);
    DdNode expected = c.negated ? dd_not(CTLBDDMgr, in) : dd_ref(in);
    EXPECT_EQ(accepting(state, "s"), expected);
    dd_deref(CTLBDDMgr, expected);
    dd_deref(CTLBDDMgr, in);
  }
}

TEST_F(PrepareTest, DebugListsTheAcceptingStatesAfterThePredicates) {
  struct Case {
    const char* model;
    const char* formula;
    const char* before;  ///< printed ahead of the listing
    const char* tree;
  };
  const Case cases[] = {
      {kLoop, "EX true", "", "[s,true,0];"},
      {"Rules:\ncsq a -> csq a ;\nPropositions:\ncsq a csq a p ;\n", "EX p", "Stack a.\n",
       "[csq,p,0]a;"},
      {"( c < s > )\natoms c p(v1)\nc < s > --> c < s >\n", "AX p('v1)",
       "State c.\nThe atomic proposition is p.\n", "[c,p('v1),0]s 1\n;[c,p('v1),0]sharp 1\n;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    reset();
    isdebug = 1;
    const std::string out = prepare(c.model, c.formula);
    const std::string listing =
        std::string("The following is the accepting states of the ABPDS.\n") + c.tree +
        "\nEnd of print the accepting states of the ABPDS.\n";
    ASSERT_GE(out.size(), listing.size()) << out;
    EXPECT_EQ(out.substr(out.size() - listing.size()), listing) << out;
    EXPECT_NE(out.find(c.before), std::string::npos) << out;
  }
}

TEST_F(PrepareTest, TheBackwardIndexReplacesTheForwardOne) {
  prepare(kLoop, "EX a");
  EXPECT_EQ(global_head_table, nullptr);
  EXPECT_EQ(atomPropTree, nullptr);
  EXPECT_EQ(atomPropTreeNum, 0);
  EXPECT_EQ(negAtomPropTree, nullptr);
  EXPECT_EQ(rightSideList, nullptr);
  // The loop of a is filed under the head of its member, which is its own.
  const Name a = at("s", ctlTree->left);
  ABPDSHead head = ABPDS_head_find(mc_abpds.transList, a, n("a"));
  ASSERT_NE(head, nullptr);
  bool found = false;
  for (ABPDSRule r = head->rules; r; r = r->next)
    found = found || (r->rule && r->rule->fromState == a);
  EXPECT_TRUE(found);
  // The step of EX into a is filed under its member, not under EX a.
  ABPDSHead ex = ABPDS_head_find(mc_abpds.transList, at("s", ctlTree), n("a"));
  EXPECT_TRUE(!ex || !ex->rules);
}

}  // namespace
