// test_expand_exists.cpp: which existential quantifiers the expansion keeps
// for the tableau and which it turns into their disjunction, because the
// product's one variable per name could not hold them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abpds/formula.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/eba.h"
#include "ltpl/expand.h"
#include "ltpl/ltpl.h"
#include "ltpl/expand_fixture.h"
#include "ltpl/ltpl_fixture.h"
#include "testutil.h"

namespace {

class ExpandExistsTest : public testutil::ExpandFixture {
 protected:
  static std::string text_of(FormulaTree tree) { return testutil::ltpl_text(tree); }
};

struct Case {
  const char* formula;
  bool needed;           ///< expand_needed of the formula as read
  const char* expanded;  ///< the text after the expansion
};

TEST_F(ExpandExistsTest, ExistentialsThatCannotBeKeptAreExpanded) {
  const Case cases[] = {
      // Opened at every position, and a look ahead over the variable.
      {"G E x (P(x) && X Q(x))", true, "(false R ((P('a) && X (Q('a))) || (P('b) && X (Q('b)))))"},
      {"(E x (P(x) && X Q(x))) U Q('a)", true,
       "(((P('a) && X (Q('a))) || (P('b) && X (Q('b)))) U Q('a))"},
      {"Q('a) R E x (P(x) U Q(x))", true, "(Q('a) R ((P('a) U Q('a)) || (P('b) U Q('b))))"},
      // Opened at every position without a look ahead, or once with one.
      {"G E x (P(x) && X Q('a))", false, "(false R E x((P(x) && X (Q('a)))))"},
      {"E x G (P(x) || X Q(x))", false, "E x((false R (P(x) || X (Q(x)))))"},
      {"F E x (P(x) && X Q(x))", false, "(true U E x((P(x) && X (Q(x)))))"},
      // Two quantifiers over one name, at one position or nested.
      {"(E x P(x)) && (E x Q(x))", true, "((P('a) || P('b)) && (Q('a) || Q('b)))"},
      {"E x (P(x) && E x Q(x))", true,
       "((P('a) && (Q('a) || Q('b))) || (P('b) && (Q('a) || Q('b))))"},
      {"(E x P(x)) && (E y Q(y))", false, "(E x(P(x)) && E y(Q(y)))"},
      // Instances of an A that differ, or that hold at different positions.
      {"A y E x P(x, y)", true, "((P('a,'a) || P('b,'a)) && (P('a,'b) || P('b,'b)))"},
      {"A y F (P(y) && E x G Q(x))", true,
       "((true U (P('a) && ((false R Q('a)) || (false R Q('b))))) && "
       "(true U (P('b) && ((false R Q('a)) || (false R Q('b))))))"},
      {"A y (P(y) && E x G Q(x))", false,
       "((P('a) && E x((false R Q(x)))) && (P('b) && E x((false R Q(x)))))"},
      {"(A y F P(y)) && E x G Q(x)", false,
       "(((true U P('a)) && (true U P('b))) && E x((false R Q(x))))"},
      // A kept E's variable is its own, not the enclosing A's.
      {"A x (P(x) || E x Q(x))", false, "((P('a) || E x(Q(x))) && (P('b) || E x(Q(x))))"},
  };
  for (const Case& c : cases) {
    reset();
    FormulaTree tree = read(c.formula);
    domain(abpdsValList, abpdsValNum, {"a", "b"});
    EXPECT_EQ(expand_needed(tree), c.needed) << c.formula;
    EXPECT_EQ(text_of(formulaNormalize(ftree_deep_copy(tree), LTPLValuation())), c.expanded)
        << c.formula;
  }
}

TEST_F(ExpandExistsTest, WithMinusNEverythingIsExpandedAnyway) {
  mc_LTPL2LTL = 1;
  FormulaTree tree = read("G E x (P(x) && X Q(x))");
  domain(abpdsValList, abpdsValNum, {"a", "b"});
  EXPECT_FALSE(expand_needed(tree));
}

TEST_F(ExpandExistsTest, AOneValueDomainMakesNoCopies) {
  FormulaTree tree = read("A y F (P(y) && E x G Q(x))");
  domain(abpdsValList, abpdsValNum, {"a"});
  EXPECT_EQ(text_of(formulaNormalize(ftree_deep_copy(tree), LTPLValuation())),
            "(true U (P('a) && E x((false R Q(x)))))");
}

TEST_F(ExpandExistsTest, RegularPredicatesOverTheirStackVariable) {
  FormulaTree tree = read("G Es s (#s.(|)*# && X #(|).s.(|)*#)");
  domain(abpdsStackValList, abpdsStackValNum, {"m", "n"});
  EXPECT_TRUE(expand_needed(tree));
  reset();
  // Bound after the first move, even once: the automaton states of the symbols
  // pushed before were taken under another value.
  tree = read("X Es s #s.(|)*#");
  domain(abpdsStackValList, abpdsStackValNum, {"m", "n"});
  EXPECT_TRUE(expand_needed(tree));
  reset();
  tree = read("Es s G #s.(|)*#");
  domain(abpdsStackValList, abpdsStackValNum, {"m", "n"});
  EXPECT_FALSE(expand_needed(tree));
  reset();
  // "ss" is another word than "s".
  tree = read("G Es s (#ss.(|)*# && X #(|).ss.(|)*#)");
  domain(abpdsStackValList, abpdsStackValNum, {"m", "n"});
  EXPECT_FALSE(expand_needed(tree));
}

TEST_F(ExpandExistsTest, AKeptStackVariableIsLeftInItsText) {
  // The value of w goes into no text; s has none until the tableau opens it.
  FormulaTree tree = read("As w (P('a) || Es s G #s.(|)*#)");
  domain(abpdsStackValList, abpdsStackValNum, {"m", "n"});
  EXPECT_EQ(text_of(formulaNormalize(ftree_deep_copy(tree), LTPLValuation())),
            "(P('a) || E s((false R #s.(|)*#)))");
  reset();
  // A text that names both needs both values: the E is given its instances.
  tree = read("As w Es s #s.w#");
  domain(abpdsStackValList, abpdsStackValNum, {"m", "n"});
  const std::string expanded = text_of(formulaNormalize(ftree_deep_copy(tree), LTPLValuation()));
  EXPECT_EQ(expanded.find("E s"), std::string::npos) << expanded;
}

}  // namespace
