// test_oracle.cpp: the LTPL check of a pushdown system (-l4) against the direct
// decision procedure of ltpl_oracle.h, on hand fixtures and on seeded random
// models times seeded random formulas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ltpl_oracle.h"
#include "ltpl_runner.h"
#include "testutil.h"

namespace {

using K = oracle::Formula::Kind;
using oracle::f_binary;
using oracle::f_pred;
using oracle::f_quant;
using oracle::f_unary;

// c0 -> c1 -> c2 -> c2 ...: P(1) at c0, P(2) and Q(2) at c1 and c2.
oracle::Model lasso() {
  oracle::Model m;
  m.start = "c0";
  m.stack = {"a"};
  m.rules = {{"c0", "a", "c1", {"a"}}, {"c1", "a", "c2", {"a"}}, {"c2", "a", "c2", {"a"}}};
  m.facts = {{"c0", "P", {"1"}},
             {"c1", "P", {"2"}},
             {"c1", "Q", {"2"}},
             {"c2", "P", {"2"}},
             {"c2", "Q", {"2"}}};
  return m;
}

// The oracle itself, on formulas whose verdict is plain by hand.
TEST(OracleTest, DecidesHandCheckedFormulas) {
  const oracle::Model m = lasso();
  const oracle::Fm p1 = f_pred("P", {"'1"}), q2 = f_pred("Q", {"'2"});
  EXPECT_EQ(oracle::decide(m, p1), 1);
  EXPECT_EQ(oracle::decide(m, f_unary(K::X, p1)), 0);
  EXPECT_EQ(oracle::decide(m, f_unary(K::G, f_unary(K::F, q2))), 1);
  EXPECT_EQ(oracle::decide(m, f_unary(K::G, q2)), 0);
  EXPECT_EQ(oracle::decide(m, f_binary(K::U, p1, q2)), 1);
  EXPECT_EQ(oracle::decide(m, f_binary(K::U, q2, p1)), 1);
  EXPECT_EQ(oracle::decide(m, f_binary(K::U, f_unary(K::Not, q2), f_pred("Q", {"'1"}))), 0);
  // G E x (P(x) && X Q(x)) fails: position 0 needs Q(1) at c1.
  const oracle::Fm body = f_binary(K::And, f_pred("P", {"x"}), f_unary(K::X, f_pred("Q", {"x"})));
  EXPECT_EQ(oracle::decide(m, f_unary(K::G, f_quant(K::E, "x", false, body))), 0);
  EXPECT_EQ(oracle::decide(m, f_unary(K::X, f_unary(K::G, f_quant(K::E, "x", false, body)))), 1);
  // A free variable holds for every value: P(x) fails on P(2), and F P(x)
  // holds for both.
  EXPECT_EQ(oracle::decide(m, f_pred("P", {"x"})), 0);
  EXPECT_EQ(oracle::decide(m, f_unary(K::F, f_pred("P", {"x"}))), 1);
  EXPECT_EQ(oracle::decide(
                m, f_quant(K::E, "x", false, f_unary(K::G, f_unary(K::F, f_pred("Q", {"x"}))))),
            1);
  // An empty domain: no value is given at the positions of T.
  EXPECT_EQ(oracle::decide(m, f_quant(K::E, "y", false, f_pred("T", {"y", "y"}))), 0);
  EXPECT_EQ(oracle::decide(m, f_quant(K::A, "y", false, f_pred("T", {"y", "y"}))), 1);
}

TEST(OracleTest, ReadsTheWholeStackAndOnlyInfiniteRuns) {
  // a, b a, a, b a, ...: the push and the pop of b on a.
  oracle::Model m;
  m.start = "p";
  m.stack = {"a", "sharp"};
  m.rules = {{"p", "a", "p", {"b", "a"}}, {"p", "b", "p", {}}};
  using oracle::re_any;
  using oracle::re_cat;
  using oracle::re_star;
  using oracle::re_sym;
  const oracle::Re ba = re_cat(re_sym("b"), re_cat(re_sym("a"), re_sym("sharp")));
  EXPECT_EQ(oracle::decide(m, f_unary(K::G, f_unary(K::F, oracle::f_reg(ba)))), 1);
  EXPECT_EQ(oracle::decide(m, f_unary(K::G, oracle::f_reg(ba))), 0);
  EXPECT_EQ(
      oracle::decide(
          m, f_unary(K::X, f_unary(K::X, oracle::f_reg(re_cat(re_sym("a"), re_sym("sharp")))))),
      1);
  EXPECT_EQ(
      oracle::decide(
          m, f_quant(K::E, "s", true,
                     f_unary(K::X, oracle::f_reg(re_cat(oracle::re_var("s"), re_star(re_any())))))),
      1);
  // Without the pop the run ends on b: no run at all.
  m.rules.pop_back();
  EXPECT_EQ(oracle::decide(m, oracle::f_const(true)), 0);
  // A push on every step leaves the bound.
  m.rules = {{"p", "a", "p", {"a", "a"}}};
  EXPECT_EQ(oracle::decide(m, oracle::f_const(true)), -1);
}

/// Runs the program on `model` and `f` and compares with the oracle; returns
/// false (after a failure that shows the case) when they disagree.
bool agrees(const oracle::Model& model, const oracle::Fm& f, bool marked, int expected) {
  const std::string text = oracle::text(f, marked);
  const ltpltest::Verdict v = ltpltest::check(model.text(), text);
  EXPECT_EQ(v.status, 0) << text << "\n" << model.text() << v.err;
  EXPECT_EQ(v.answer, expected) << "formula: " << text << "\nmodel:\n" << model.text();
  return v.status == 0 && v.answer == expected;
}

/// Existential quantifiers that the tableau may open twice, or beside another
/// one over the same name, on the lasso model.
std::vector<oracle::Fm> reopened_exists() {
  const oracle::Fm body = f_binary(K::And, f_pred("P", {"x"}), f_unary(K::X, f_pred("Q", {"x"})));
  const oracle::Fm not_p = f_unary(K::Not, f_pred("P", {"x"}));
  return {
      f_unary(K::G, f_quant(K::E, "x", false, body)),
      f_unary(K::X, f_unary(K::G, f_quant(K::E, "x", false, body))),
      f_quant(K::E, "x", false, body),
      f_binary(K::U, f_quant(K::E, "x", false, body), f_pred("Q", {"'1"})),
      f_binary(K::R, f_pred("Q", {"'1"}), f_quant(K::E, "x", false, body)),
      f_binary(K::And, f_quant(K::E, "x", false, f_pred("P", {"x"})),
               f_unary(K::X, f_quant(K::E, "x", false, f_pred("Q", {"x"})))),
      f_binary(K::And, f_quant(K::E, "x", false, f_pred("P", {"x"})),
               f_quant(K::E, "x", false, not_p)),
      f_quant(K::E, "x", false,
              f_binary(K::And, f_pred("P", {"x"}), f_quant(K::E, "x", false, not_p))),
      // An enclosing quantifier over the same name does not reach the body.
      f_quant(K::A, "x", false, f_binary(K::Or, not_p, f_quant(K::E, "x", false, not_p))),
  };
}

TEST(OracleDifferentialTest, HandFixtures) {
  testutil::ScratchDir dir;
  const oracle::Model m = lasso();
  // "A w" over a variable that no predicate names changes nothing but has the
  // run expand the formula.
  for (const oracle::Fm& f : reopened_exists()) {
    const oracle::Fm wrapped = f_quant(K::A, "w", true, f);
    agrees(m, wrapped, true, oracle::decide(m, wrapped));
  }
}

// The same formulas as they are: the run has to expand them by itself.
TEST(OracleDifferentialTest, HandFixturesExpandedByTheRun) {
  testutil::ScratchDir dir;
  const oracle::Model m = lasso();
  for (const oracle::Fm& f : reopened_exists()) agrees(m, f, true, oracle::decide(m, f));
}

// A regular predicate over a stack variable opened after a push: at position 1
// the stack is f r, at position 2 again f r, so no v is on top at 1 and second
// at 2. The automaton state beside r was taken when r was pushed, under the
// value v had then.
oracle::Fm after_a_push(oracle::Model& m) {
  m.start = "p";
  m.stack = {"m"};
  m.rules = {{"p", "m", "q", {"f", "r"}}, {"q", "f", "q", {"f"}}};
  using oracle::re_any;
  using oracle::re_cat;
  using oracle::re_star;
  using oracle::re_var;
  return f_unary(K::X,
                 f_quant(K::E, "v", true,
                         f_binary(K::And, oracle::f_reg(re_cat(re_var("v"), re_star(re_any()))),
                                  f_unary(K::X, oracle::f_reg(re_cat(re_any(), re_var("v")))))));
}

TEST(OracleDifferentialTest, StackVariableBoundAfterAPush) {
  testutil::ScratchDir dir;
  oracle::Model m;
  const oracle::Fm f = f_quant(K::A, "w", true, after_a_push(m));
  EXPECT_EQ(oracle::decide(m, f), 0);
  agrees(m, f, true, 0);
}

TEST(OracleDifferentialTest, StackVariableBoundAfterAPushExpandedByTheRun) {
  testutil::ScratchDir dir;
  oracle::Model m;
  const oracle::Fm f = after_a_push(m);
  agrees(m, f, true, 0);
}

TEST(OracleDifferentialTest, SeededRandomModelsAndFormulas) {
  testutil::ScratchDir dir;
  // ORACLE_CASES asks for a longer search than the usual 300 cases.
  const int wanted = std::getenv("ORACLE_CASES") ? std::atoi(std::getenv("ORACLE_CASES")) : 300;
  int cases = 0, yes = 0, failures = 0;
  for (unsigned seed = 1; cases < wanted && seed < 100000; seed++) {
    ltpltest::Generator gen(seed);
    const oracle::Model model = gen.model();
    if (oracle::decide(model, oracle::f_const(true)) < 0) continue;  // the stack is not bounded
    for (int k = 0; k < 6; k++) {
      oracle::Fm f = gen.formula(1 + gen.pick(3));
      // "A w" over a variable that no predicate names leaves the meaning and
      // has the run expand the formula.
      if (gen.chance(30)) f = f_quant(K::A, "w", true, f);
      if (model.stack.size() > 1 && ltpltest::has_variable_regex(f)) continue;
      const int expected = oracle::decide(model, f);
      ASSERT_GE(expected, 0);
      cases++;
      yes += expected;
      if (!agrees(model, f, gen.chance(50), expected)) failures++;
      ASSERT_LT(failures, std::getenv("ORACLE_CASES") ? 40 : 5) << "seed " << seed;
    }
  }
  EXPECT_GE(cases, wanted);
  // Both answers are well represented.
  EXPECT_GT(yes, cases / 5);
  EXPECT_LT(yes, cases - cases / 5);
}

}  // namespace
