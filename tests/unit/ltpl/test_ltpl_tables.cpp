// test_ltpl_tables.cpp: whole LTPL runs (-l4) that must agree with each other:
// an existential quantifier kept for the tableau and its expansion (-n), a
// quantified formula and its instances written out by hand, a regular
// predicate and its CTL reading (-l1), and the options of the inner check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ltpl_oracle.h"
#include "ltpl_runner.h"
#include "testutil.h"

namespace {

// c0 -> c1 -> c2 -> c2 ...: P(1) at c0, P(2) and Q(2) at c1 and c2.
const char kLasso[] =
    "( c0 < a > )\n"
    "atoms c0 P(1)\n"
    "atoms c1 P(2), Q(2)\n"
    "atoms c2 P(2), Q(2)\n"
    "c0 < a > --> c1 < a >\n"
    "c1 < a > --> c2 < a >\n"
    "c2 < a > --> c2 < a >\n";

// A call of f that returns or recurses, and a loop at the return: the stacks
// m, f r, f s r, ..., r, and r again.
const char kCall[] =
    "( p < m > )\n"
    "atoms p P(1), Q(1)\n"
    "atoms q P(2), Q(1)\n"
    "atoms r Q(2)\n"
    "p < m > --> q < f r >\n"
    "q < f > --> p < f s >\n"
    "q < f > --> r < >\n"
    "r < s > --> q < >\n"
    "p < f > --> q < f >\n"
    "r < r > --> r < r >\n"
    "p < s > --> p < s >\n";

/// The answer of `-s0 -l4` (and `options`) on `model` and `formula`, which
/// must be a verdict.
int answer(const std::string& model, const std::string& formula,
           const std::vector<std::string>& options = {}) {
  const ltpltest::Verdict v = ltpltest::check(model, formula, options);
  EXPECT_EQ(v.status, 0) << formula << "\n" << v.err;
  EXPECT_NE(v.answer, -1) << formula << "\n" << v.out;
  return v.answer;
}

struct Pair {
  const char* model;
  const char* formula;
  const char* other;  ///< the same formula written otherwise
};

// Formulas whose E quantifiers the tableau may open more than once or beside
// another one over the same name. "A w" over a variable that the body does
// not use changes nothing but has the formula expanded.
const Pair kExists[] = {
    {kLasso, "A w G E x (P(x) && X Q(x))", nullptr},
    {kLasso, "A w X G E x (P(x) && X Q(x))", nullptr},
    {kLasso, "A w (E x (P(x) && X Q(x))) U Q('1)", nullptr},
    {kLasso, "A w Q('1) R E x (P(x) && X Q(x))", nullptr},
    {kLasso, "A w (E x P(x)) && X (E x Q(x))", nullptr},
    {kLasso, "A w (E x P(x)) && (E x !P(x))", nullptr},
    {kLasso, "A w E x (P(x) && E x !P(x))", nullptr},
    {kLasso, "A w G (E x P(x) && E x !Q(x))", nullptr},
    {kLasso, "A x (!P(x) || E x !P(x))", nullptr},
    {kCall, "A w G E x (P(x) && X !P(x))", nullptr},
    {kCall, "A w G F E x (Q(x) && X X Q(x))", nullptr},
    {kCall, "A w (E x (P(x) && X P(x))) U (E x G Q(x))", nullptr},
    {kCall, "A w F Es v (#v.(|)*# && X #(|).v.(|)*#)", nullptr},
    {kCall, "A w X Es v (#v.(|)*# && X #(|).v#)", nullptr},
    // Opened once, or without a look ahead: the tableau keeps them.
    {kLasso, "E x (P(x) && X Q(x))", nullptr},
    {kLasso, "G E x P(x)", nullptr},
    {kLasso, "F E x (P(x) && X G Q(x))", nullptr},
    {kLasso, "(A y F P(y)) && E x G Q(x)", nullptr},
    {kCall, "E x G F Q(x)", nullptr},
    {kCall, "G F E x (Q(x) && !P(x))", nullptr},
    {kCall, "Es v F #v.(|)*#", nullptr},
    {kCall, "Es v G F #(|).v#", nullptr},
};

// The same formulas without the "A w" that has them expanded: the run has to
// expand them by itself.
const Pair kExistsAlone[] = {
    {kLasso, "G E x (P(x) && X Q(x))", nullptr},
    {kLasso, "(E x (P(x) && X Q(x))) U Q('1)", nullptr},
    {kLasso, "Q('1) R E x (P(x) && X Q(x))", nullptr},
    {kLasso, "(E x P(x)) && (E x !P(x))", nullptr},
    {kLasso, "E x (P(x) && E x !P(x))", nullptr},
    {kCall, "G E x (P(x) && X !P(x))", nullptr},
    {kCall, "F Es v (#v.(|)*# && X #(|).v.(|)*#)", nullptr},
};

void same_with_and_without_n(const Pair& c) {
  const int direct = answer(c.model, c.formula);
  const int expanded = answer(c.model, c.formula, {"-n"});
  EXPECT_EQ(direct, expanded) << c.formula;
}

TEST(LtplTablesTest, ExistentialsAgreeWithTheirExpansion) {
  testutil::ScratchDir dir;
  for (const Pair& c : kExists) same_with_and_without_n(c);
}

TEST(LtplTablesTest, ExistentialsOpenedAgainAreExpandedByTheRun) {
  testutil::ScratchDir dir;
  for (const Pair& c : kExistsAlone) same_with_and_without_n(c);
}

// Domains: on kLasso the operand values are those that facts give at the
// positions with a variable (P: 1, 2; Q: 2); on kCall the stack symbols are
// m, f, r, s.
const Pair kByHand[] = {
    {kLasso, "A x (P(x) -> F Q(x))", "(P('1) -> F Q('1)) && (P('2) -> F Q('2))"},
    {kLasso, "E x G F Q(x)", "G F Q('2)"},
    {kLasso, "A x F P(x)", "(F P('1)) && (F P('2))"},
    {kLasso, "E x (P(x) && X Q(x))", "(P('1) && X Q('1)) || (P('2) && X Q('2))"},
    {kLasso, "A w G E x (P(x) && X Q(x))", "G ((P('1) && X Q('1)) || (P('2) && X Q('2)))"},
    {kLasso, "A w (E x P(x)) && (E x !P(x))", "(P('1) || P('2)) && (!P('1) || !P('2))"},
    {kLasso, "A x (!P(x) || E x Q(x))", "(!P('1) || Q('1) || Q('2)) && (!P('2) || Q('1) || Q('2))"},
    {kLasso, "X (A x (P(x) || E y (Q(y) && X P(y))))",
     "X ((P('1) || (Q('1) && X P('1)) || (Q('2) && X P('2))) && "
     "(P('2) || (Q('1) && X P('1)) || (Q('2) && X P('2))))"},
    {kCall, "A x G (P(x) -> X Q(x))", "G (P('1) -> X Q('1)) && G (P('2) -> X Q('2))"},
    {kCall, "E x F G Q(x)", "F G Q('1) || F G Q('2)"},
    {kCall, "As v (F #v# -> G F #v#)",
     "(F #m# -> G F #m#) && (F #f# -> G F #f#) && (F #r# -> G F #r#) && (F #s# -> G F #s#)"},
    {kCall, "Es v F #f.v.v.(|)*#",
     "F #f.m.m.(|)*# || F #f.f.f.(|)*# || F #f.r.r.(|)*# || F #f.s.s.(|)*#"},
    {kCall, "As v G !#v.v.(|)*#",
     "G !#m.m.(|)*# && G !#f.f.(|)*# && G !#r.r.(|)*# && G !#s.s.(|)*#"},
    {kCall, "Es v (G F #(|).v.(|)*# && F #v#)",
     "(G F #(|).r.(|)*# && F #r#) || (G F #(|).m.(|)*# && F #m#) || "
     "(G F #(|).f.(|)*# && F #f#) || (G F #(|).s.(|)*# && F #s#)"},
};

TEST(LtplTablesTest, QuantifiersAgreeWithTheirInstancesWrittenOut) {
  testutil::ScratchDir dir;
  int yes = 0;
  for (const Pair& c : kByHand) {
    const int quantified = answer(c.model, c.formula);
    EXPECT_EQ(quantified, answer(c.model, c.other)) << c.formula << " against " << c.other;
    yes += quantified == 1;
  }
  EXPECT_GT(yes, 0);
  EXPECT_LT(yes, static_cast<int>(std::size(kByHand)));
}

// Every configuration has a successor and the start stack ends in the bottom
// marker: "EF #e#" under -l1 reads the stack above the marker, "F #(e).sharp#"
// under -l4 the whole stack.
const char kClimb[] =
    "( p < a # > )\n"
    "p < a > --> p < b a >\n"
    "p < b > --> p < b b >\n"
    "p < b > --> q < b >\n"
    "q < b > --> q < >\n"
    "q < a > --> q < a >\n"
    "q < sharp > --> q < sharp >\n";
const char kTurn[] =
    "( p < a # > )\n"
    "p < a > --> p < c a >\n"
    "p < c > --> q < b c >\n"
    "q < b > --> q < >\n"
    "q < c > --> p < >\n"
    "p < a > --> q < a >\n"
    "q < a > --> q < a >\n"
    "p < b > --> p < b >\n"
    "q < sharp > --> q < sharp >\n";

/// 1 when the CTL run says the model satisfies `formula`, 0 when not.
int ctl_answer(const std::string& model, const std::string& formula) {
  testutil::write_file("m.pds", model);
  testutil::write_file("f.ctl", formula + "\n");
  const ltpltest::Verdict v = ltpltest::run({"-s0", "-l1", "m.pds", "f.ctl"});
  EXPECT_EQ(v.status, 0) << formula << "\n" << v.err;
  if (v.out.find("The PDS satisfies the CTL specification.") != std::string::npos) return 1;
  if (v.out.find("The PDS does not satisfy the CTL specification.") != std::string::npos) return 0;
  ADD_FAILURE() << formula << "\n" << v.out;
  return -1;
}

TEST(LtplTablesTest, RegularPredicatesAgreeWithTheirCtlReading) {
  testutil::ScratchDir dir;
  const char* const expressions[] = {
      "a", "b.a", "b.b.a", "b.b.b.a", "(|).a",       "b.(|)*",   "(b)*.a",     "a+b.a",   "b.(a+b)",
      "c", "c.a", "b.c.a", "c.(|)*",  "(|).(|).(|)", "(b.b)*.a", "b.(b.b)*.a", "(c+b).a", "a.(|)*",
  };
  int yes = 0, total = 0;
  for (const char* model : {kClimb, kTurn}) {
    for (const char* e : expressions) {
      const int ctl = ctl_answer(model, std::string("EF #") + e + "#");
      const int ltpl = answer(model, std::string("F #(") + e + ").sharp#");
      EXPECT_EQ(ctl, ltpl) << e << " on\n" << model;
      yes += ltpl == 1;
      total++;
    }
  }
  EXPECT_GT(yes, 0);
  EXPECT_LT(yes, total);
}

TEST(LtplTablesTest, InnerCheckOptionsGiveTheSameVerdict) {
  testutil::ScratchDir dir;
  const std::vector<std::string> options[] = {{"-cC"}, {"-cE"}, {"-cO"}, {"-cX"}, {"-cS"},
                                              {"-q0"}, {"-q1"}, {"-q2"}, {"-a"},  {"-m1"}};
  std::vector<Pair> cases(std::begin(kExists), std::end(kExists));
  cases.insert(cases.end(), std::begin(kByHand), std::end(kByHand));
  for (const Pair& c : cases) {
    const int plain = answer(c.model, c.formula);
    for (const std::vector<std::string>& o : options)
      EXPECT_EQ(answer(c.model, c.formula, o), plain) << o[0] << " " << c.formula;
  }
}

}  // namespace
