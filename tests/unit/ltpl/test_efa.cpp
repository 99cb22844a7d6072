// test_efa.cpp: the extended finite automaton over stack symbols: literal
// lists, the subset construction (its listing, its language against
// std::regex, the variable combinations, the completion over the alphabet),
// the product of several expressions, and the questions the LTPL product
// asks of it (enabled transitions, inconsistent states, constraint texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/formula.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/efa.h"
#include "ltpl/ltpl.h"
#include "ltpl/ltpl_fixture.h"
#include "ltpl/nfa.h"
#include "testutil.h"

namespace {

class EfaTest : public testing::Test {
 protected:
  void SetUp() override {
    reset();
    mc_LTPL = 1;
  }
  void TearDown() override { reset(); }
  static void reset() {
    efa_reset();
    nfa_reset();
    testutil::reset_ltpl_state();
  }

  /// The stack alphabet of the model: the given symbols.
  void alphabet(std::initializer_list<const char*> symbols) {
    for (const char* s : symbols) PDSInsert2StackList(&abpdsStackValList, name_create(s));
  }

  /// `x` quantified over stack symbols.
  static Name stack_variable(const char* x) {
    const Name v = name_create(x);
    ctlQuantVarList = createParam(v, 0, ctlQuantVarList);
    stack_vars.insert(v);
    mc_stack_variable++;
    return v;
  }

  /// build_efa over `texts`; returns what it printed.
  static std::string build(std::initializer_list<const char*> texts) {
    for (const char* t : texts) REG_Expr.insert(name_create(t));
    testing::internal::CaptureStdout();
    build_efa();
    return testing::internal::GetCapturedStdout();
  }

  static Name n(const char* text) { return name_create(text); }

  static NameTreeList entry(const char* text) {
    for (NameTreeList e = mc_EFA->final_states; e; e = e->next)
      if (e->name == n(text)) return e;
    return nullptr;
  }

  /// The state after reading `bottom_up` from the initial state; every step
  /// must have exactly one enabled transition (no variables involved).
  static Name run(const std::vector<Name>& bottom_up) {
    Name s = mc_EFA->initial_state;
    for (Name symbol : bottom_up) {
      std::vector<EFATrans> enabled;
      compute_efa_trans_by_state(mc_EFA, s, enabled, symbol);
      EXPECT_EQ(enabled.size(), 1u) << name_globals_array[s] << " on " << name_globals_array[symbol];
      if (enabled.empty()) return 0;
      s = enabled[0]->to_state;
    }
    return s;
  }

  static std::string literals(eInputList l) {
    std::string text;
    for (; l; l = l->next)
      text += std::string(l->type == EFA_NE || l->type == EFA_VAR_NE ? "!" : "") +
              name_globals_array[l->name] + " ";
    return text;
  }

  static std::string strbuf() { return common_strbuf; }
};

// ---- literal lists --------------------------------------------------------------

TEST_F(EfaTest, ConjunctionsOfLiterals) {
  const int a = n("a"), b = n("b"), w = n("Whatever"), x = n("x");
  struct Case {
    std::vector<std::pair<int, int>> l1, l2;
    bool consistent;
    std::string product;
  } cases[] = {
      {{{a, EFA_EQ}}, {{a, EFA_NE}}, false, ""},
      {{{a, EFA_EQ}}, {{b, EFA_EQ}}, false, ""},
      {{{a, EFA_EQ}}, {{a, EFA_EQ}}, true, "a "},
      {{{w, EFA_EQ}}, {{w, EFA_EQ}}, true, "Whatever "},
      {{{w, EFA_EQ}}, {{a, EFA_EQ}}, true, "a "},
      {{{a, EFA_NE}}, {{w, EFA_EQ}}, true, "!a "},
      {{{a, EFA_NE}}, {{b, EFA_NE}}, true, "!a !b "},
      {{{x, EFA_VAR_EQ}}, {{x, EFA_VAR_NE}}, false, ""},
      {{{b, EFA_EQ}}, {{x, EFA_VAR_NE}, {a, EFA_NE}}, true, "!a b !x "},
  };
  for (const Case& c : cases) {
    eInputList l1 = nullptr, l2 = nullptr;
    for (auto [name, type] : c.l1) ASSERT_EQ(insert_input(&l1, name, type), 1);
    for (auto [name, type] : c.l2) ASSERT_EQ(insert_input(&l2, name, type), 1);
    bool consistent = !c.consistent;
    eInputList p = inputListProduct(l1, l2, &consistent);
    EXPECT_EQ(consistent, c.consistent) << c.product;
    EXPECT_EQ(literals(p), c.product);
    delete_inputList(p);
    delete_inputList(l1);
    delete_inputList(l2);
  }
  // One literal per name, kept in name order; a contradiction inserts nothing.
  eInputList l = nullptr;
  EXPECT_EQ(insert_input(&l, b, EFA_EQ), 1);
  EXPECT_EQ(insert_input(&l, a, EFA_NE), 1);
  EXPECT_EQ(insert_input(&l, b, EFA_EQ), 1);
  EXPECT_EQ(insert_input(&l, b, EFA_NE), 0);
  EXPECT_EQ(literals(l), "!a b ");
  delete_inputList(l);
}

// ---- the automaton of one expression -------------------------------------------------

TEST_F(EfaTest, ListingOfOneExpression) {
  alphabet({"a", "b"});
  EXPECT_EQ(build({"b.a"}),
            "Initial state 3\n"
            "Transition rules: \n"
            "3 --( a )--> 4\n"
            "3 --( !a )--> 0\n"
            "4 --( b )--> 2\n"
            "4 --( !b )--> 0\n"
            "2 --( Whatever )--> 0\n"
            "0 --( Whatever )--> 0\n"
            "Accepting states w.r.t. predicates: \n"
            "\n Predicate b.a: \nAccepting States: 2, \n");
  EXPECT_TRUE(REG_Expr.empty());
  // The listing is the one automaton itself: one entry.
  ASSERT_NE(mc_EFA, nullptr);
  EXPECT_EQ(mc_EFA->final_states->next, nullptr);
}

TEST_F(EfaTest, NoExpressionNoAutomaton) {
  EXPECT_EQ(build({}), "");
  EXPECT_EQ(mc_EFA, nullptr);
}

TEST_F(EfaTest, SubsetNamesAreAscending) {
  alphabet({"a", "b"});
  // (b+a).a read from the bottom: a first, then a or b; a reached from both
  // initial states 5 and 7... the set of the two final states is one state.
  build({"a.(b+b)"});
  bool dotted = false;
  for (EFATrans t = mc_EFA->trans; t; t = t->next) {
    const std::string name = name_globals_array[t->to_state];
    if (name.find('.') == std::string::npos) continue;
    dotted = true;
    std::vector<int> numbers;
    size_t at = 0;
    while (at < name.size()) {
      size_t dot = name.find('.', at);
      if (dot == std::string::npos) dot = name.size();
      numbers.push_back(std::stoi(name.substr(at, dot - at)));
      at = dot + 1;
    }
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << name;
  }
  EXPECT_TRUE(dotted);
}

/// The expression as a std::regex over one-letter symbols, read from the top.
std::string as_std_regex(const std::string& text) {
  std::string r;
  for (char c : text) {
    switch (c) {
      case '+': r += '|'; break;
      case '.': break;
      case '|': r += '.'; break;
      default: r += c;
    }
  }
  return r;
}

TEST_F(EfaTest, AcceptsTheWordsOfItsExpressionFromTheBottomUp) {
  alphabet({"a", "b", "c"});
  const std::vector<Name> sigma = {n("a"), n("b"), n("c")};
  const char* expressions[] = {"a",           "b.a",       "a+b.c",     "a.b*",      "(a+b)*.c",
                               "(|).a",       "a.(|)*",    "(|)*.a",    "(a+z).b",   "(a.b)*.c",
                               "c.(a+b).(|)", "(a*.b)*.c", "(|).(|)*.b"};
  for (const char* e : expressions) {
    efa_reset();
    build({e});
    const std::regex reference(as_std_regex(e));
    std::vector<std::vector<Name>> words{{}};
    for (size_t begin = 0, len = 0; len < 4; ++len) {
      const size_t end = words.size();
      for (size_t i = begin; i < end; ++i)
        for (Name s : sigma) {
          auto w = words[i];
          w.push_back(s);
          words.push_back(w);
        }
      begin = end;
    }
    for (const auto& top_down : words) {
      std::string text;
      for (Name s : top_down) text += name_globals_array[s];
      const std::vector<Name> bottom_up(top_down.rbegin(), top_down.rend());
      const Name last = run(bottom_up);
      const bool accepted = name_bal_find(mc_EFA->final_states->tree, last) != 0;
      EXPECT_EQ(accepted, std::regex_match(text, reference)) << e << " on \"" << text << "\"";
    }
  }
}

TEST_F(EfaTest, ALabelOutsideTheAlphabetDoesNotCoverIt) {
  alphabet({"a", "b"});
  // After b the labels are a and z: b is no label, so it must still step.
  build({"(a+z).b"});
  std::set<int> states{static_cast<int>(mc_EFA->initial_state)};
  compute_reachable_states(mc_EFA, states);
  for (int s : states)
    for (Name symbol : {n("a"), n("b")}) {
      std::vector<EFATrans> enabled;
      compute_efa_trans_by_state(mc_EFA, s, enabled, symbol);
      EXPECT_EQ(enabled.size(), 1u) << name_globals_array[s] << " on " << name_globals_array[symbol];
    }
  EXPECT_TRUE(name_bal_find(mc_EFA->final_states->tree, run({n("b"), n("a")})));
  EXPECT_FALSE(name_bal_find(mc_EFA->final_states->tree, run({n("b"), n("b")})));
}

TEST_F(EfaTest, EmptyWordIsRefused) {
  alphabet({"a"});
  EXPECT_EXIT(build({"a*"}), testing::ExitedWithCode(1),
              "error: An initial state cannot be a final state!\n");
}

TEST_F(EfaTest, VariableCombinations) {
  alphabet({"a", "b"});
  const Name x = stack_variable("x");
  const Name y = stack_variable("y");
  struct Case {
    const char* text;
    size_t from_initial;
    std::vector<std::string> labels;
  } cases[] = {
      // The bottom symbol is x: sym == x and sym != x.
      {"a.x", 2, {"x ", "!x "}},
      // Two variables read from the same states: the four sign patterns.
      {"x+y", 4, {"x y ", "x !y ", "!x y ", "!x !y "}},
      // A constant beside a variable: each combination with sym == a, and
      // the symbols other than a.
      {"x+a", 4, {"a x ", "!a x ", "a !x ", "!a !x "}},
  };
  for (const Case& c : cases) {
    efa_reset();
    build({c.text});
    std::vector<std::string> labels;
    for (EFATrans t = mc_EFA->trans; t; t = t->next)
      if (t->from_state == mc_EFA->initial_state) labels.push_back(literals(t->inputs));
    EXPECT_EQ(labels.size(), c.from_initial) << c.text;
    EXPECT_EQ(labels, c.labels) << c.text;
  }
  (void)x;
  (void)y;
}

// ---- the product of several expressions --------------------------------------------------

TEST_F(EfaTest, ProductOfTwoAndThreeExpressions) {
  alphabet({"a", "b", "c", "d", "e", "f"});
  const std::string two = build({"b.a", "c.d"});
  EXPECT_EQ(two.rfind("Initial state 3_7\n", 0), 0u) << two;
  size_t blocks = 0;
  for (size_t at = two.find("Predicate "); at != std::string::npos;
       at = two.find("Predicate ", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 2u);
  EXPECT_NE(two.find("\n Predicate b.a: \nAccepting States: 2_0, \n"), std::string::npos) << two;
  EXPECT_NE(two.find("\n Predicate c.d: \nAccepting States: 0_6, \n"), std::string::npos) << two;

  // Each entry accepts the stacks of its own expression.
  ASSERT_NE(entry("b.a"), nullptr);
  EXPECT_TRUE(name_bal_find(entry("b.a")->tree, run({n("a"), n("b")})));
  EXPECT_FALSE(name_bal_find(entry("c.d")->tree, run({n("a"), n("b")})));
  EXPECT_TRUE(name_bal_find(entry("c.d")->tree, run({n("d"), n("c")})));

  efa_reset();
  const std::string three = build({"e.f", "g.h", "i.j"});
  const std::string initial = name_globals_array[mc_EFA->initial_state];
  EXPECT_EQ(std::count(initial.begin(), initial.end(), '_'), 2) << initial;
  // The third expression's accepting test reads the part after the last
  // "_": its entry holds exactly the states whose last part accepts j i.
  const Name accepted = run({n("j"), n("i")});
  ASSERT_NE(entry("i.j"), nullptr);
  EXPECT_TRUE(name_bal_find(entry("i.j")->tree, accepted));
  EXPECT_FALSE(name_bal_find(entry("e.f")->tree, accepted));
  EXPECT_TRUE(name_bal_find(entry("e.f")->tree, run({n("f"), n("e")})));
  // Only reachable sources keep their transitions.
  std::set<int> reachable{static_cast<int>(mc_EFA->initial_state)};
  compute_reachable_states(mc_EFA, reachable);
  for (EFATrans t = mc_EFA->trans; t; t = t->next)
    EXPECT_TRUE(reachable.count(t->from_state)) << name_globals_array[t->from_state];
}

TEST_F(EfaTest, RecordsAreCountedAndReturned) {
  alphabet({"a", "b"});
  name_create("b.a");
  name_create("Whatever");
  for (const char* s : {"0", "2", "3", "4"}) name_create(s);
  // The automata of expressions live outside the counted memory.
  const long before_parse = memory_current;
  parse_regexp("b.a");
  EXPECT_EQ(memory_current, before_parse);
  deleteNFA(mc_nfa, 0);
  mc_nfa = nullptr;
  state_count = 1;
  const long before = memory_current;
  build({"b.a"});
  EXPECT_GT(memory_current, before);
  efa_reset();
  EXPECT_EQ(memory_current, before);
}

TEST_F(EfaTest, RebuiltFromTheExpandedFormula) {
  alphabet({"a", "b"});
  build({"x.b"});
  // The expansion's instances of #x.b#, under a conjunction and a
  // negation, shared as the expansion shares them.
  FormulaTree ab = ftree_create(F_REG, n("(a.b)"), nullptr, nullptr);
  FormulaTree bb = ftree_create(F_REG, n("(b.b)"), nullptr, nullptr);
  FormulaTree tree = ftree_create(F_AND, 1, ab, ftree_create(F_NOT, 1, bb, nullptr));
  tree = ftree_create(F_OR, 1, tree, ab);
  testing::internal::CaptureStdout();
  build_efa_from(tree);
  const std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("Predicate (a.b): "), std::string::npos) << listing;
  EXPECT_NE(listing.find("Predicate (b.b): "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Predicate x.b: "), std::string::npos) << listing;
  EXPECT_TRUE(name_bal_find(entry("(a.b)")->tree, run({n("b"), n("a")})));
  EXPECT_FALSE(name_bal_find(entry("(b.b)")->tree, run({n("b"), n("a")})));
  // A formula without regular predicates leaves no automaton.
  build_efa_from(ftree_create(F_TRUEEXP, 1, nullptr, nullptr));
  EXPECT_EQ(mc_EFA, nullptr);
}

// ---- the product's questions ----------------------------------------------------------------

TEST_F(EfaTest, EnabledTransitions) {
  alphabet({"a", "b"});
  build({"b.a"});
  struct Case {
    const char* state;
    const char* symbol;
    const char* to;
  } cases[] = {{"3", "a", "4"}, {"3", "b", "0"}, {"4", "b", "2"},
               {"4", "a", "0"}, {"2", "a", "0"}, {"0", "b", "0"}};
  for (const Case& c : cases) {
    std::vector<EFATrans> enabled;
    compute_efa_trans_by_state(mc_EFA, n(c.state), enabled, n(c.symbol));
    ASSERT_EQ(enabled.size(), 1u) << c.state << " " << c.symbol;
    EXPECT_EQ(enabled[0]->to_state, n(c.to)) << c.state << " " << c.symbol;
  }
  std::set<int> reachable{static_cast<int>(n("3"))};
  compute_reachable_states(mc_EFA, reachable);
  EXPECT_EQ(reachable, (std::set<int>{n("0"), n("2"), n("3"), n("4")}));
}

TEST_F(EfaTest, InconsistentStates) {
  alphabet({"a", "b"});
  build({"b.a"});
  FormulaTree reg = ftree_create(F_REG, n("b.a"), nullptr, nullptr);
  FormulaTree neg = ftree_create(F_NOT, 1, reg, nullptr);
  FormulaTree other = ftree_create(F_REG, n("c.d"), nullptr, nullptr);
  const std::set<int> positive{reg->serial}, negated{neg->serial}, unknown{other->serial},
      unknown_negated{ftree_create(F_NOT, 1, other, nullptr)->serial};
  struct Case {
    const std::set<int>* ap;
    const char* state;
    const char* symbol;
    int inconsistent;
  } cases[] = {
      {&positive, "4", "b", 0}, {&positive, "3", "a", 1}, {&positive, "4", "a", 1},
      {&negated, "4", "b", 1},  {&negated, "3", "a", 0},  {&unknown, "3", "a", 0},
      {&unknown, "4", "b", 0},  {&unknown_negated, "4", "b", 0}, {nullptr, "3", "a", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Inconsistent_efa_state(mc_EFA, c.ap, n(c.state), n(c.symbol)), c.inconsistent)
        << c.state << " " << c.symbol;
}

TEST_F(EfaTest, ConstraintTexts) {
  alphabet({"a", "b"});
  const Name x = stack_variable("x");
  const Name y = stack_variable("y");
  eInputList l = nullptr;
  insert_input(&l, n("a"), EFA_NE);
  insert_input(&l, x, EFA_VAR_EQ);
  insert_input(&l, y, EFA_VAR_NE);
  common_strbuf_new();
  EXPECT_EQ(print_reg_constraints_for_trans(5, l), 1);
  EXPECT_EQ(strbuf(), std::string("( ") + (x < y ? "x=5& y!=5" : "y!=5& x=5"));
  eInputList constants = nullptr;
  insert_input(&constants, n("a"), EFA_EQ);
  common_strbuf_new();
  EXPECT_EQ(print_reg_constraints_for_trans(5, constants), 0);
  EXPECT_EQ(strbuf(), "");
  delete_inputList(l);
  delete_inputList(constants);

  build({"x", "(x)", "a"});
  FormulaTree is_x = ftree_create(F_REG, n("x"), nullptr, nullptr);
  FormulaTree not_x2 = ftree_create(F_NOT, 1, ftree_create(F_REG, n("(x)"), nullptr, nullptr), nullptr);
  FormulaTree is_a = ftree_create(F_REG, n("a"), nullptr, nullptr);
  const Name init = mc_EFA->initial_state;
  struct Case {
    std::set<int> ap;
    int printed_before;
    int result;
    std::string text;
  } cases[] = {
      {{is_x->serial}, 0, 1, "( ( ( x=7) ) "},
      {{is_x->serial}, 1, 1, "& ( ( x=7) ) "},
      {{not_x2->serial}, 0, 1, "( ( ( x!=7) ) "},
      // Without regular predicates every enabled transition is an alternative.
      {{}, 0, 1, "( ( ( x=7) |( x!=7) ) "},
      // The x automata split every step on a by x.
      {{is_a->serial}, 0, 1, "( ( ( x=7) |( x!=7) ) "},
      // Each predicate alone can hold, both together cannot: the move is off.
      {{is_x->serial, not_x2->serial}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    common_strbuf_new();
    int printed = c.printed_before;
    EXPECT_EQ(print_reg_constraints_for_ap(mc_EFA, &c.ap, init, n("a"), 7, &printed), c.result)
        << c.text;
    EXPECT_EQ(strbuf(), c.text);
    EXPECT_EQ(printed, c.text.empty() ? c.printed_before : 1) << c.text;
  }
  // A step that needs no variable value holds outright: nothing to write.
  efa_reset();
  REG_Expr.clear();
  build({"a"});
  const std::set<int> only_a{is_a->serial};
  common_strbuf_new();
  int printed = 0;
  EXPECT_EQ(print_reg_constraints_for_ap(mc_EFA, &only_a, mc_EFA->initial_state, n("a"), 7,
                                         &printed),
            1);
  EXPECT_EQ(strbuf(), "");
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(print_reg_constraints_for_ap(mc_EFA, &only_a, mc_EFA->initial_state, n("b"), 7,
                                         &printed),
            0);
}

TEST_F(EfaTest, JointRegularLiteralsAreLeftToTheConstraint) {
  alphabet({"a", "b"});
  stack_variable("x");
  build({"x", "(x)"});
  FormulaTree is_x = ftree_create(F_REG, n("x"), nullptr, nullptr);
  FormulaTree not_x2 = ftree_create(F_NOT, 1, ftree_create(F_REG, n("(x)"), nullptr, nullptr), nullptr);
  const Name init = mc_EFA->initial_state;
  // The joint test is the constraint's business: each predicate alone is
  // consistent there.
  const std::set<int> both{is_x->serial, not_x2->serial};
  EXPECT_EQ(Inconsistent_efa_state(mc_EFA, &both, init, n("a")), 0);
}

TEST_F(EfaTest, UnknownLiteralTypeIsFatal) {
  alphabet({"a"});
  build({"a"});
  mc_EFA->trans->inputs->type = 7;
  EXPECT_EXIT(print_efa(mc_EFA), testing::ExitedWithCode(1),
              "error: The incorrect type 7 is labelled to some transition of the EFA");
  mc_EFA->trans->inputs->type = EFA_EQ;
}

// ---- whole runs: a regular predicate against its spelled-out meaning ---------------------

/// The verdict of `stacksat -s0 -l4 model formula` in a scratch directory:
/// 1 for "YES.", 0 for "NO.", -1 for neither.
int verdict(const std::string& model, const std::string& formula) {
  testutil::ScratchDir dir;
  testutil::write_file("m.pds", model);
  testutil::write_file("f.ltpl", formula + "\n");
  testutil::exec_program(STACKSAT_PROGRAM, {"-s0", "-l4", "m.pds", "f.ltpl"});
  const std::string out = testutil::read_file("run.out");
  if (out.find("\nYES.\n") != std::string::npos) return 1;
  if (out.find("\nNO.\n") != std::string::npos) return 0;
  return -1;
}

// Stacks a, b a, a, ...: the model pushes b on a and pops it again.
const char kPushPop[] = "( p < a > )\np < a > --> p < b a >\np < b > --> p < >\n";
// Stacks a, a a, a a a, ...; b is a symbol of the model that no stack holds.
const char kGrow[] = "( p < a > )\np < a > --> p < a a >\np < b > --> p < b >\n";

struct Differential {
  const char* model;
  const char* formula;
  const char* spelled_out;
  int expected;
};

class EfaRunTest : public testing::TestWithParam<Differential> {};

TEST_P(EfaRunTest, SameVerdictAsTheSpelledOutFormula) {
  const Differential& d = GetParam();
  EXPECT_EQ(verdict(d.model, d.formula), d.expected) << d.formula;
  EXPECT_EQ(verdict(d.model, d.spelled_out), d.expected) << d.spelled_out;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EfaRunTest,
    testing::Values(
        Differential{kPushPop, "G F #b.a#", "G F #b.(|)*# && G F #(|).a#", 1},
        Differential{kPushPop, "G #b.a#", "G #(|).(|)#", 0},
        // A label the model lacks does not complete the alphabet.
        Differential{kGrow, "G !#(b+z).a#", "G !#b.a#", 1},
        Differential{kGrow, "F #(b+z).a#", "F #b.a#", 0},
        Differential{kPushPop, "Es x F #x.a#", "F #b.a#", 1},
        // A pop checks the symbol it uncovers only at the next move.
        Differential{kPushPop, "X X #a#", "X X #(a+z)#", 1},
        Differential{kPushPop, "Es x F (#x.a# && !#(x).a#)", "false", 0}));

// The quantifier expansion writes the values into the texts: the automaton
// must be the one of the expanded predicates, or they hold everywhere and the
// run answers "YES.".
TEST(EfaExpandedRunTest, ExpandedPredicatesGetTheirOwnAutomaton) {
  EXPECT_EQ(verdict(kPushPop, "As x F #x.b#"), 0);
  EXPECT_EQ(verdict(kPushPop, "F #a.b# && F #b.b#"), 0);
}

}  // namespace
