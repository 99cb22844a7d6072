// test_product.cpp: the LTPL check of a pushdown system (-l4) against the LTL
// engine. An LTPL verdict is existential ("YES." when some infinite run
// satisfies the formula), an LTL one universal, so "-l4 f" must answer "YES."
// exactly when the LTL check of the negation of f's twin answers "NO.". The
// twin writes each P('c) as the disjunction of the control states at which
// the model gives P(c), and R as V.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ltpl_runner.h"
#include "testutil.h"

namespace {

using ltpltest::Verdict;
using ltpltest::run;

bool spin_available() {
  for (const char* dir : {"/usr/bin/spin", "/usr/local/bin/spin", "/bin/spin"})
    if (access(dir, X_OK) == 0) return true;
  return false;
}

// Runs that stay, runs that alternate, a run that leaves for good, a call
// that returns and one that pushes for ever: P holds at p and r, Q at q.
const char kModel[] =
    "( p < a # > )\n"
    "atoms p P(c)\n"
    "atoms r P(c)\n"
    "atoms q Q(c)\n"
    "p < a > --> q < a >\n"
    "q < a > --> p < a >\n"
    "q < a > --> r < b a >\n"
    "r < b > --> r < b b >\n"
    "r < b > --> s < >\n"
    "s < b > --> s < >\n"
    "s < a > --> s < a >\n";

struct Case {
  const char* ltpl;
  const char* ltl;  ///< the twin, fully parenthesised
};

const Case kCases[] = {
    {"F Q('c)", "<>(q)"},
    {"G P('c)", "[]((p || r))"},
    {"G !Q('c)", "[](!(q))"},
    {"G F Q('c)", "[](<>(q))"},
    {"F G P('c)", "<>([]((p || r)))"},
    {"F G (!P('c) && !Q('c))", "<>([]((!((p || r)) && !(q))))"},
    {"(P('c) U Q('c))", "((p || r) U q)"},
    {"(Q('c) R P('c))", "(q V (p || r))"},
    {"(!Q('c) U (G !Q('c)))", "(!(q) U ([](!(q))))"},
    {"G (P('c) -> F Q('c))", "[](((p || r) -> <>(q)))"},
    {"(G F P('c)) && (F G !Q('c))", "(([](<>((p || r)))) && (<>([](!(q)))))"},
    {"(G P('c)) || (G F Q('c))", "(([]((p || r))) || ([](<>(q))))"},
    {"false", "false"},
};

TEST(ProductDifferentialTest, LtplAnswersYesExactlyWhenTheNegatedTwinFails) {
  if (!spin_available()) GTEST_SKIP() << "spin is not installed";
  testutil::ScratchDir dir;
  testutil::write_file("m.pds", kModel);
  int yes = 0, no = 0;
  for (const Case& c : kCases) {
    testutil::write_file("f.ltpl", std::string(c.ltpl) + "\n");
    const Verdict ltpl = run({"-s0", "-l4", "m.pds", "f.ltpl"});
    ASSERT_EQ(ltpl.status, 0) << c.ltpl << "\n" << ltpl.err;
    const Verdict ltl = run({"-s0", "m.pds", std::string("!(") + c.ltl + ")"});
    ASSERT_EQ(ltl.status, 0) << c.ltl << "\n" << ltl.err;
    ASSERT_NE(ltpl.answer, -1) << c.ltpl << "\n" << ltpl.out;
    ASSERT_NE(ltl.answer, -1) << c.ltl << "\n" << ltl.out;
    EXPECT_EQ(ltpl.answer, 1 - ltl.answer) << c.ltpl << " against !(" << c.ltl << ")";
    (ltpl.answer ? yes : no)++;
  }
  // The table must tell both answers apart, not only one of them.
  EXPECT_GT(yes, 0);
  EXPECT_GT(no, 0);
}

}  // namespace
