// test_eba.cpp: the tableau automaton of LTPL formulas: its listing for the
// small formulas whose automata are known, its shape after degeneralisation,
// its stability across runs, and, against a direct evaluation on lasso words,
// the language it accepts (without quantifiers, and with an existential
// quantifier whose opening picks the value).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "abpds/formula.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/eba.h"
#include "ltpl/ltpl.h"
#include "ltpl/ltpl_fixture.h"

namespace {

// Tests the automaton that LTPL_2_eBA builds, first by its shape and then by its language. The
// shape tests compare listings, state sets, acceptance data and fatal errors for small formulas.
// The language tests draw formulas from FormulaMaker and words from random_lasso, then require
// accepts, which runs the automaton, to agree with evaluate, which works on the formula directly.
// Formula nodes and names live in global state that the fixture resets, so they are built anew
// after each reset, and an automaton is released with eba_delete once it has been examined.
std::string print(FormulaTree f) {
  common_strbuf_new();
  LTPLPrintFormula(f);
  return common_strbuf;
}

class EbaTest : public testing::Test {
 protected:
  // Resetting on both sides keeps a test from inheriting nodes and from leaving its own to the
  // next one.
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    eba_reset();
    testutil::reset_ltpl_state();
  }

  static FormulaTree pred(const char* name, const char* constant) {
    // The 1 marks the argument as a constant, listed as 'a; argument_value relies on the same
    // mark.
    ParamList args = formula_argument(name_create(constant), 1, nullptr, false);
    return formula_predicate(name_create(name), args);
  }
  static FormulaTree pred_var(const char* name, const char* var) {
    // The 0 marks a variable. It is tied to its quantifier by name alone, so E and pred_var must
    // be given the same text.
    ParamList args = formula_argument(name_create(var), 0, nullptr, false);
    return formula_predicate(name_create(name), args);
  }
  static FormulaTree neg(FormulaTree f) { return formula_not(f, FORMULA_LINEAR); }
  static FormulaTree tt() { return formula_constant(F_TRUEEXP); }
  static FormulaTree ff() { return formula_constant(F_FALSEEXP); }
  static FormulaTree X(FormulaTree f) { return formula_unary(F_X, f); }
  static FormulaTree U(FormulaTree f, FormulaTree g) { return formula_binary(F_U, f, g); }
  static FormulaTree R(FormulaTree f, FormulaTree g) { return formula_binary(F_R, f, g); }
  // F and G have no token of their own here: they are written as true U f and false R f, which is
  // why each F counts as an until in the tests below.
  static FormulaTree F(FormulaTree f) { return U(tt(), f); }
  static FormulaTree G(FormulaTree f) { return R(ff(), f); }
  static FormulaTree And(FormulaTree f, FormulaTree g) { return formula_binary(F_AND, f, g); }
  static FormulaTree Or(FormulaTree f, FormulaTree g) { return formula_binary(F_OR, f, g); }
  static FormulaTree E(const char* var, FormulaTree body) {
    return formula_quantifier(F_E, name_create(var), body);
  }
  static FormulaTree A(const char* var, FormulaTree body) {
    return formula_quantifier(F_A, name_create(var), body);
  }

  static std::string listing(eBA eba) {
    // print_eba writes to standard output, so the text is captured; nothing else may print between
    // the two capture calls.
    testing::internal::CaptureStdout();
    print_eba(eba);
    return testing::internal::GetCapturedStdout();
  }
  static std::string listing_of(FormulaTree f) {
    eBA eba = LTPL_2_eBA(f);
    std::string text = listing(eba);
    // The text is already copied, so the automaton can go; the formula's nodes stay until the next
    // reset.
    eba_delete(eba);
    return text;
  }
};

// ---- listings ---------------------------------------------------------------------------

struct ListingCase {
  const char* formula;
  // A function rather than a finished tree, because the loop resets the global state before each
  // case and the nodes must be made after that.
  std::function<FormulaTree()> build;
  // The whole listing, so transition order, state numbers and the two spaces that end a line
  // without "accept" all count.
  const char* expected;
};

// In p U q, state 2 stands for q holding now and moves on to state 1, which loops on True. State 3
// stands for p holding now with the until still owed, so it leads to 2 or back to itself. "accept"
// describes the target: staying in 3 forever is not accepted, because q would never come. A
// formula that cannot hold, such as false, has no line leaving state 0.
TEST_F(EbaTest, ListsTheKnownAutomata) {
  const ListingCase cases[] = {
      {"false", [] { return ff(); }, "1_0 ---  True  ---> 1_0;  accept\n"},
      {"p('a)", [] { return pred("p", "a"); },
       "0_0 --- epsilon ---> 2_0;  accept\n"
       "1_0 ---  True  ---> 1_0;  accept\n"
       "2_0 --- p('a) ---> 1_0;  accept\n"},
      {"p('a) U q('a)", [] { return U(pred("p", "a"), pred("q", "a")); },
       "0_0 --- epsilon ---> 2_0;  accept\n"
       "0_0 --- epsilon ---> 3_0;  \n"
       "1_0 ---  True  ---> 1_0;  accept\n"
       "2_0 --- q('a) ---> 1_0;  accept\n"
       "3_0 --- p('a) ---> 2_0;  accept\n"
       "3_0 --- p('a) ---> 3_0;  \n"},
      {"G p('a)", [] { return G(pred("p", "a")); },
       "0_0 --- epsilon ---> 2_0;  accept\n"
       "1_0 ---  True  ---> 1_0;  accept\n"
       "2_0 --- p('a) ---> 2_0;  accept\n"},
      {"G F P('x)", [] { return G(F(pred("P", "x"))); },
       "0_0 --- epsilon ---> 2_0;  accept\n"
       "0_0 --- epsilon ---> 3_0;  \n"
       "1_0 ---  True  ---> 1_0;  accept\n"
       "2_0 --- P('x) ---> 2_0;  accept\n"
       "2_0 --- P('x) ---> 3_0;  \n"
       "3_0 ---  True  ---> 2_0;  accept\n"
       "3_0 ---  True  ---> 3_0;  \n"},
      {"E x p(x)", [] { return E("x", pred_var("p", "x")); },
       "0_0 --- epsilon ---> 2_0;  accept\n"
       "1_0 ---  True  ---> 1_0;  accept\n"
       "2_0 --- epsilon ---> 3_0;  accept\n"
       "3_0 --- p(x) ---> 1_0;  accept\n"},
      {"E x false", [] { return E("x", ff()); },
       "0_0 --- epsilon ---> 2_0;  accept\n"
       "1_0 ---  True  ---> 1_0;  accept\n"},
      {"p('a) && !p('a)", [] { return And(pred("p", "a"), neg(pred("p", "a"))); },
       "1_0 ---  True  ---> 1_0;  accept\n"},
  };
  for (const ListingCase& c : cases) {
    reset();
    EXPECT_EQ(listing_of(c.build()), c.expected) << c.formula;
  }
}

TEST_F(EbaTest, LiteralsOfAStateFormTheLabelInSetOrder) {
  // Operands made one by one: the order of a call's arguments is the
  // compiler's.
  FormulaTree p = pred("p", "a");
  // Serials grow as nodes are made, and a state's set is ordered by serial, so making p, then the
  // negation, then r fixes the order in the label.
  FormulaTree not_q = neg(pred("q", "a"));
  FormulaTree r = pred("r", "a");
  FormulaTree f = G(And(And(p, not_q), r));
  EXPECT_EQ(listing_of(f),
            "0_0 --- epsilon ---> 2_0;  accept\n"
            "1_0 ---  True  ---> 1_0;  accept\n"
            "2_0 --- p('a)/\\! (q('a))/\\r('a) ---> 2_0;  accept\n");
}

// ---- the automaton itself ---------------------------------------------------------------

TEST_F(EbaTest, UntilGivesTheStatesOfItsTwoAlternatives) {
  FormulaTree p = pred("p", "a");
  FormulaTree q = pred("q", "a");
  // Kept in variables so that the serials can be compared with the state sets below.
  FormulaTree u = U(p, q);
  eBA eba = LTPL_2_eBA(u);
  // The until is the only operator that needs a next step, so one X node is expected, and its
  // operand must be the until itself rather than a copy.
  ASSERT_EQ(XUR_formulas.size(), 1u);
  FormulaTree x = ftree_from_serial(*XUR_formulas.begin());
  EXPECT_EQ(x->token, F_X);
  EXPECT_EQ(x->left, u);
  EXPECT_GT(x->serial, u->serial);  // made by the tableau, after the formula
  // The first alternative: q holds now and nothing is left for later.
  EXPECT_EQ(*state_2_set(eba->states, 2), (std::set<int>{u->serial, q->serial}));
  // The second alternative: p holds now and the X node carries the until to the next position.
  EXPECT_EQ(*state_2_set(eba->states, 3), (std::set<int>{u->serial, p->serial, x->serial}));
  // The start state has no formula set at all; accepts has to avoid reading it.
  EXPECT_EQ(state_2_set(eba->states, 0), nullptr);
  EXPECT_EQ(eba->num_Accepting, 1);
  ASSERT_NE(eba->accept_states, nullptr);
  // State 3 is left out because it holds the until without its right operand q.
  EXPECT_EQ(*eba->accept_states->formula_set, (std::set<int>{1, 2}));
  eba_delete(eba);
}

TEST_F(EbaTest, ExistentialRootOpensItsVariable) {
  FormulaTree e = E("x", pred_var("p", "x"));
  eBA eba = LTPL_2_eBA(e);
  // The quantifier stands alone in its state; its body appears only in the state reached by
  // opening it.
  EXPECT_EQ(*state_2_set(eba->states, 2), std::set<int>{e->serial});
  EXPECT_EQ(get_vars_from_state(eba, 2), std::set<int>{name_create("x")});
  EXPECT_TRUE(get_vars_from_state(eba, 0).empty());
  EXPECT_TRUE(get_vars_from_state(eba, 3).empty());
  // The condition groups as (from 0 or from 2) ? 1 : 0. Steps out of the start and out of the
  // state that opens x read no input, so their vars must be 1; other steps must have 0.
  for (eBATransition t = eba->transitions; t; t = t->next)
    EXPECT_EQ(t->vars, t->from_state == 0 || t->from_state == 2 ? 1 : 0) << t->from_state;
  eba_delete(eba);
}

TEST_F(EbaTest, StatePastTheListIsFatal) {
  eBA eba = LTPL_2_eBA(pred("p", "a"));
  // This automaton has states 0 to 2, so 3 is the first number past the end. The exit happens in a
  // child process, which leaves eba usable here for the next check and for eba_delete.
  EXPECT_EXIT(state_2_set(eba->states, 3), testing::ExitedWithCode(1),
              "error: Error in find the state 3 of eBA!");
  EXPECT_EXIT(get_vars_from_state(eba, 7), testing::ExitedWithCode(1),
              "error: Error in find the state 7 of eBA!");
  eba_delete(eba);
}

TEST_F(EbaTest, RefusesWhatTheTableauCannotTake) {
  // Each refusal ends the process, so each call runs in a death test's child and the test itself
  // carries on.
  EXPECT_EXIT(LTPL_2_eBA(A("x", pred_var("p", "x"))), testing::ExitedWithCode(1),
              "error: The LTPL formula disallows forall quantifer!");
  // A CTL operator is outside the linear-time normal form.
  FormulaTree ex = formula_unary(F_EX, pred("p", "a"));
  EXPECT_EXIT(LTPL_2_eBA(ex), testing::ExitedWithCode(1), "error: Error in LTPL formula!");
}

TEST_F(EbaTest, ContradictionIsFoundWhicheverLiteralComesFirst) {
  FormulaTree p = pred("p", "a");
  FormulaTree not_p = neg(p);
  FormulaTree r = formula_regular(name_create("r"), F_REG);
  FormulaTree not_r = neg(r);
  struct Case {
    FormulaTree formula;
    // False when the contradiction sits at the root, where no state can follow the start. Under X
    // it concerns only the next position, so the start still has a step.
    bool steps_from_start;
  };
  // Both orders are tried, for predicates and for regular predicates, since a test made when a
  // literal is added has to notice the opposite one whichever came first.
  const Case cases[] = {{And(p, not_p), false},
                        {And(not_p, p), false},
                        {And(r, not_r), false},
                        {And(not_r, r), false},
                        {X(And(not_p, p)), true}};
  for (const Case& c : cases) {
    eBA eba = LTPL_2_eBA(c.formula);
    bool from_start = false;
    for (eBATransition t = eba->transitions; t; t = t->next) from_start |= t->from_state == 0;
    EXPECT_EQ(from_start, c.steps_from_start) << print(c.formula);
    // With a contradiction at the root, the state list must hold a single entry.
    EXPECT_EQ(eba->states->next == nullptr, !c.steps_from_start);
    eba_delete(eba);
  }
}

/// Two untils: every pair has a counter from 0 to 2, the accepting pairs are
/// those at counter 2, and every transition leaves a pair the start reaches.
TEST_F(EbaTest, TwoUntilsAreDegeneralisedAndPruned) {
  // The second until is the F inside G, so the counter has two sets to go through.
  FormulaTree f = And(U(pred("p", "a"), pred("q", "a")), G(F(pred("r", "a"))));
  eBA eba = LTPL_2_eBA(f);
  EXPECT_EQ(eba->num_Accepting, 2);
  // With more than one accepting set there is no single list of accepting states; eba_accepting
  // must be asked with the counter as well.
  EXPECT_EQ(eba->accept_states, nullptr);
  std::set<std::pair<int, int>> reached{{0, 0}};
  // Repeats the pass until it adds nothing, because a transition may stand in the list before the
  // one that makes its source reachable.
  for (bool grew = true; grew;) {
    grew = false;
    for (eBATransition t = eba->transitions; t; t = t->next)
      if (reached.count({t->from_state, t->from_state2}))
        grew |= reached.insert({t->to_state, t->to_state2}).second;
  }
  std::set<int> counters;
  int previous_source = 0;
  std::set<std::vector<int>> seen;
  for (eBATransition t = eba->transitions; t; t = t->next) {
    counters.insert(t->from_state2);
    counters.insert(t->to_state2);
    // Differs from the single-set form, whose listing of G p('a) keeps the loop of state 1
    // although nothing leads there.
    EXPECT_TRUE(reached.count({t->from_state, t->from_state2}));
    // Transitions must come grouped by source state in rising order.
    EXPECT_GE(t->from_state, previous_source);
    previous_source = t->from_state;
    // insert reports false for a repeat, so this also checks that no transition is listed twice.
    EXPECT_TRUE(seen.insert({t->from_state, t->from_state2, t->to_state, t->to_state2}).second);
    EXPECT_EQ(eba_accepting(eba, t->to_state, t->to_state2), t->to_state2 == 2);
  }
  EXPECT_EQ(counters, (std::set<int>{0, 1, 2}));
  std::string text = listing(eba);
  EXPECT_NE(text.find("_2;  accept\n"), std::string::npos);
  EXPECT_EQ(text.find("_1;  accept"), std::string::npos);
  eba_delete(eba);
}

TEST_F(EbaTest, ListingDoesNotDependOnTheRun) {
  // Both runs build through the same lambda, so the nodes are made in the same relative order and
  // only their absolute serials differ.
  auto build = [] {
    FormulaTree p = pred("p", "a");
    FormulaTree q = pred("q", "a");
    FormulaTree r = pred("r", "a");
    return Or(And(G(F(p)), U(q, X(r))), R(Or(neg(p), q), F(And(r, X(neg(q))))));
  };
  std::string first = listing_of(build());
  reset();
  // Nodes made in between shift every serial of the second run.
  for (int i = 0; i < 5; i++) ftree_create(F_TRUEEXP, 1, nullptr, nullptr);
  std::string second = listing_of(build());
  EXPECT_EQ(first, second);
  // Three untils: degeneralised, accepting at counter 3 only.
  EXPECT_NE(first.find("_3;  accept"), std::string::npos);
  // Counter 0 is not accepting in this form, unlike in the listings with a single until.
  EXPECT_EQ(first.find("_0;  accept"), std::string::npos);
}

TEST_F(EbaTest, DeleteGivesBackTheAutomatonsMemory) {
  FormulaTree f = And(G(F(pred("p", "a"))), G(F(pred("q", "a"))));
  // Read after the formula is built, so its own nodes do not enter the difference.
  long before = memory_current;
  eBA eba = LTPL_2_eBA(f);
  long made = 0;
  // Serials above the root's belong to nodes made after the formula, which is to say by the
  // tableau.
  for (int s : XUR_formulas) made += s > f->serial ? 1 : 0;
  eba_delete(eba);
  // What stays is the tableau's true node and its X nodes.
  EXPECT_EQ(memory_current - before, (made + 1) * static_cast<long>(sizeof(FormulaTreeStruct)));
}

// ---- against a direct evaluation on lasso words ----------------------------------------

/// A word u v^ω: position i is followed by i + 1, the last by the loop start.
/// Each position holds the facts true there, by (predicate, argument) Names.
struct Lasso {
  std::vector<std::set<std::pair<int, int>>> positions;
  // Must be below positions.size(), or next would lead outside the word. With five positions and
  // loop 3, position 3 is followed by 4 and 4 by 3.
  size_t loop = 0;
  size_t next(size_t i) const { return i + 1 < positions.size() ? i + 1 : loop; }
};

/// The value of a predicate argument: a constant, or the value of a variable.
int argument_value(ParamList p, const std::map<int, int>& valuation) {
  if (p->type == 1) return p->name;
  auto it = valuation.find(p->name);
  // A variable without a value gives -1 instead of stopping the test.
  return it == valuation.end() ? -1 : it->second;
}

// Only the first argument is looked at, and a predicate without arguments is looked up with 0, so
// facts must be stored in the same form.
bool literal_holds(FormulaTree f, const Lasso& w, size_t i, const std::map<int, int>& val) {
  if (f->token == F_NOT) return !literal_holds(f->left, w, i, val);
  int arg = f->params ? argument_value(f->params, val) : 0;
  return w.positions[i].count({f->ident, arg}) != 0;
}

/// The positions of `w` where `f` holds under `val`: until as the least and
/// release as the greatest fixpoint over the lasso's positions.
std::vector<bool> evaluate(FormulaTree f, const Lasso& w, const std::map<int, int>& val) {
  // The result has one entry per position, and operands are evaluated over the whole word before
  // their operator, since temporal operators need values at other positions.
  size_t n = w.positions.size();
  std::vector<bool> out(n);
  switch (f->token) {
    case F_TRUEEXP:
    case F_FALSEEXP:
      out.assign(n, f->token == F_TRUEEXP);
      return out;
    case F_IDENT:
    // A negation goes straight to literal_holds, so it may stand only in front of a predicate.
    // FormulaMaker keeps to that.
    case F_NOT:
      for (size_t i = 0; i < n; i++) out[i] = literal_holds(f, w, i, val);
      return out;
    default:
      break;
  }
  std::vector<bool> a = evaluate(f->left, w, val);
  // X returns before the right operand is read, as it has only a left one.
  if (f->token == F_X) {
    for (size_t i = 0; i < n; i++) out[i] = a[w.next(i)];
    return out;
  }
  std::vector<bool> b = evaluate(f->right, w, val);
  if (f->token == F_AND || f->token == F_OR) {
    for (size_t i = 0; i < n; i++) out[i] = f->token == F_AND ? a[i] && b[i] : a[i] || b[i];
    return out;
  }
  // Whatever token is left at this point is treated as until or release, so a quantifier must not
  // get here.
  bool until = f->token == F_U;
  // Until starts from false everywhere and can only gain positions; release starts from true and
  // can only lose them. Values move one way, so the loop ends.
  out.assign(n, !until);
  for (bool changed = true; changed;) {
    changed = false;
    // Going backwards carries a value through the stem in one pass; further passes serve the jump
    // back to the loop. Take three positions, loop 1, f true everywhere and g only at 1. The first
    // pass gives f U g at 1 and 0 but not at 2, whose successor 1 was still false. The second adds
    // 2, and the third changes nothing.
    for (size_t k = n; k-- > 0;) {
      bool v = until ? b[k] || (a[k] && out[w.next(k)]) : b[k] && (a[k] || out[w.next(k)]);
      if (v != out[k]) out[k] = v, changed = true;
    }
  }
  return out;
}

/// Whether `eba` accepts `w`: a run of the product of automaton pairs,
/// positions and valuations of the quantified variables that passes an
/// accepting pair infinitely often. A step with `vars` 1 reads nothing; when
/// its source opens quantifiers it picks a value for each variable they bind.
/// A step with `vars` 0 reads the literals of its source state.
bool accepts(eBA eba, const Lasso& w) {
  // One point of the product. The valuation belongs to it, so a value picked when a quantifier
  // opens stays fixed for the rest of the run.
  struct Node {
    int state, counter;
    size_t pos;
    std::map<int, int> val;
    bool operator<(const Node& o) const {
      // Compares all four fields; leaving one out would merge different nodes in the map below.
      return std::tie(state, counter, pos, val) < std::tie(o.state, o.counter, o.pos, o.val);
    }
  };
  std::map<std::pair<int, int>, std::vector<eBATransition>> out_of;
  for (eBATransition t = eba->transitions; t; t = t->next)
    out_of[{t->from_state, t->from_state2}].push_back(t);
  auto successors = [&](const Node& n) {
    std::vector<Node> out;
    auto from = out_of.find({n.state, n.counter});
    if (from == out_of.end()) return out;
    // Starts with the current valuation alone and doubles for each variable opened, so two
    // variables give four choices. A state that opens nothing keeps the one it had.
    std::vector<std::map<int, int>> choices{n.val};
    for (int var : get_vars_from_state(eba, n.state)) {
      std::vector<std::map<int, int>> more;
      for (const auto& c : choices)
        for (int v : {name_create("a"), name_create("b")}) {
          more.push_back(c);
          more.back()[var] = v;
        }
      choices = more;
    }
    // State 0 has a null formula set, so it is excluded before the set is dereferenced, and it can
    // take no reading step.
    bool guard = n.state != 0;
    if (guard)
      for (int s : *state_2_set(eba->states, n.state)) {
        FormulaTree f = ftree_from_serial(s);
        // Only literals constrain the current position; the temporal formulas in the set are
        // already accounted for by the transitions.
        if (f->token == F_IDENT || f->token == F_NOT)
          guard = guard && literal_holds(f, w, n.pos, n.val);
      }
    for (eBATransition t : from->second) {
      // A step without input stays at the same position, once for each choice; a reading step
      // advances the word and keeps the valuation.
      if (t->vars == 1) {
        for (const auto& c : choices) out.push_back({t->to_state, t->to_state2, n.pos, c});
      } else if (guard) {
        out.push_back({t->to_state, t->to_state2, w.next(n.pos), n.val});
      }
    }
    return out;
  };
  // The reachable part of the product, numbered.
  std::map<Node, size_t> number;
  // The run begins in the start pair at position 0 with no variable bound.
  std::vector<Node> nodes{{0, 0, 0, {}}};
  std::vector<std::vector<size_t>> edges;
  number[nodes[0]] = 0;
  // nodes grows while it is walked, so the loop goes by index. successors has returned its own
  // vector before the first push_back, which may move the elements it was reading.
  for (size_t i = 0; i < nodes.size(); i++) {
    std::vector<size_t> out;
    for (const Node& m : successors(nodes[i])) {
      // The number offered is the size before the push, which is the index the new node then gets;
      // a known node keeps its old number.
      auto [it, fresh] = number.emplace(m, nodes.size());
      if (fresh) nodes.push_back(m);
      out.push_back(it->second);
    }
    edges.push_back(out);
  }
  // An accepting node in a cycle (Tarjan's components). A cycle always holds
  // a model move, since opening quantifiers never returns to the state it
  // left.
  std::vector<int> index(nodes.size(), -1), low(nodes.size());
  std::vector<bool> on_stack(nodes.size());
  std::vector<size_t> stack;
  int counter = 0;
  bool found = false;
  std::function<void(size_t)> visit = [&](size_t v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    on_stack[v] = true;
    for (size_t m : edges[v]) {
      if (index[m] < 0) {
        visit(m);
        low[v] = std::min(low[v], low[m]);
      } else if (on_stack[m]) {
        // Only nodes still on the stack count: one already removed belongs to a finished component
        // and cannot lead back to v.
        low[v] = std::min(low[v], index[m]);
      }
    }
    // Only the first visited node of a component has low equal to index; the others stay on the
    // stack until it takes them off.
    if (low[v] != index[v]) return;
    std::vector<size_t> component;
    do {
      component.push_back(stack.back());
      on_stack[stack.back()] = false;
      stack.pop_back();
    } while (component.back() != v);
    // A single node is a cycle only if it has an edge to itself.
    bool cyclic = component.size() > 1;
    for (size_t m : edges[v]) cyclic |= m == v;
    if (!cyclic) return;
    // Within a cyclic component each node reaches the others, so one accepting node is enough for
    // a run that passes it forever.
    for (size_t m : component) found |= eba_accepting(eba, nodes[m].state, nodes[m].counter);
  };
  visit(0);
  return found;
}

/// Random formulas in positive normal form over the literals of `leaves`.
class FormulaMaker {
 public:
  // The engine is held by reference and shared with random_lasso, so formulas and words come from
  // one sequence and the engine must outlive the maker.
  FormulaMaker(std::mt19937& rng, std::vector<FormulaTree> leaves) : rng_(rng), leaves_(leaves) {}
  FormulaTree make(int depth) {
    // At depth 0 only cases 0 to 2 remain, which do not recurse, so the formula ends there.
    int pick = std::uniform_int_distribution<int>(0, depth <= 0 ? 2 : 11)(rng_);
    switch (pick) {
      case 0:
      case 1:
        return leaf();
      case 2:
        // Negation is put on a leaf only, which gives the positive normal form that evaluate
        // needs.
        return pick_bool() ? formula_not(leaf()) : leaf();
      case 3:
        return formula_binary(F_AND, make(depth - 1), make(depth - 1));
      case 4:
        return formula_binary(F_OR, make(depth - 1), make(depth - 1));
      case 5:
        return formula_unary(F_X, make(depth - 1));
      case 6:
      case 7:
        return formula_binary(F_U, make(depth - 1), make(depth - 1));
      case 8:
        return formula_binary(F_R, make(depth - 1), make(depth - 1));
      // Cases 9 and 10 add F and G in their spelled-out form, which random operands of U and R
      // would seldom produce.
      case 9:
        return formula_binary(F_U, formula_constant(F_TRUEEXP), make(depth - 1));
      case 10:
        return formula_binary(F_R, formula_constant(F_FALSEEXP), make(depth - 1));
      default:
        return pick_bool() ? formula_constant(F_TRUEEXP) : formula_constant(F_FALSEEXP);
    }
  }

 private:
  bool pick_bool() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }
  FormulaTree leaf() {
    // The list must not be empty, since size() - 1 would wrap around. Leaves are shared, so one
    // node can occur several times in a formula.
    return leaves_[std::uniform_int_distribution<size_t>(0, leaves_.size() - 1)(rng_)];
  }
  std::mt19937& rng_;
  std::vector<FormulaTree> leaves_;
};

Lasso random_lasso(std::mt19937& rng, const std::vector<std::pair<int, int>>& facts) {
  Lasso w;
  size_t stem = std::uniform_int_distribution<size_t>(0, 3)(rng);
  // The loop has at least one position, so the loop start lies inside the word. A stem of 2 and a
  // loop of 3 give positions 0 to 4, with 4 followed by 2.
  size_t loop = std::uniform_int_distribution<size_t>(1, 3)(rng);
  w.loop = stem;
  w.positions.resize(stem + loop);
  // Each fact is tossed for separately at each position.
  for (auto& pos : w.positions)
    for (const auto& fact : facts)
      if (std::uniform_int_distribution<int>(0, 1)(rng)) pos.insert(fact);
  return w;
}

TEST_F(EbaTest, AcceptsTheLassosTheFormulaHoldsOn) {
  std::mt19937 rng(20240611);
  int degeneralised = 0;
  int held = 0;
  int checked = 0;
  for (int round = 0; round < 500; round++) {
    // Each round starts from empty state, so the names and leaves below are made again and nothing
    // from the round before may be used.
    reset();
    Name a = name_create("a");
    std::vector<std::pair<int, int>> facts{
        {name_create("p0"), a}, {name_create("p1"), a}, {name_create("p2"), a}};
    FormulaMaker maker(rng, {pred("p0", "a"), pred("p1", "a"), pred("p2", "a")});
    FormulaTree f = maker.make(4);
    eBA eba = LTPL_2_eBA(f);
    // A null accept_states marks an automaton that accepts by counter; counting them shows whether
    // the random formulas reach that form.
    degeneralised += eba->accept_states == nullptr;
    for (int k = 0; k < 8; k++) {
      Lasso w = random_lasso(rng, facts);
      // A formula holds on a word when it holds at its first position.
      bool expected = evaluate(f, w, {})[0];
      held += expected;
      checked++;
      // Stops at the first mismatch; with the fixed seed, the round and word printed lead back to
      // the same case.
      ASSERT_EQ(accepts(eba, w), expected) << print(f) << " round " << round << " word " << k;
    }
    eba_delete(eba);
  }
  // Both acceptance forms and both answers were met often.
  EXPECT_GT(degeneralised, 20);
  // Of 4000 checks, more than 800 and fewer than 3200 must hold, so an automaton that accepts
  // everything or nothing could not pass.
  EXPECT_GT(held, checked / 5);
  EXPECT_LT(held, checked - checked / 5);
}

TEST_F(EbaTest, OpeningAnExistentialPicksItsWitness) {
  std::mt19937 rng(77031);
  int held = 0;
  int checked = 0;
  for (int round = 0; round < 150; round++) {
    reset();
    Name a = name_create("a");
    Name b = name_create("b");
    std::vector<std::pair<int, int>> facts;
    // Both values accepts can pick for a variable get facts, so the choice of witness matters.
    for (const char* p : {"p0", "p1", "p2"})
      for (Name v : {a, b}) facts.push_back({name_create(p), v});
    FormulaMaker maker(rng, {pred_var("p0", "x"), pred_var("p1", "x"), pred("p2", "a")});
    // Kept apart from f because evaluate has no case for a quantifier; the body is evaluated once
    // for each value instead.
    FormulaTree body = maker.make(3);
    FormulaTree f = E("x", body);
    eBA eba = LTPL_2_eBA(f);
    for (int k = 0; k < 8; k++) {
      Lasso w = random_lasso(rng, facts);
      // The disjunction of the instances x = 'a and x = 'b.
      bool expected = evaluate(body, w, {{name_create("x"), a}})[0] ||
                      evaluate(body, w, {{name_create("x"), b}})[0];
      held += expected;
      checked++;
      // Agreement needs one value that serves the whole word: switching between 'a and 'b along
      // the run would accept words on which neither instance holds.
      ASSERT_EQ(accepts(eba, w), expected) << print(f) << " round " << round << " word " << k;
    }
    eba_delete(eba);
  }
  // The same balance over 1200 checks: more than 240 and fewer than 960 must hold.
  EXPECT_GT(held, checked / 5);
  EXPECT_LT(held, checked - checked / 5);
}

}  // namespace
