// test_ftree.cpp: formula and expression trees: evaluation, copying, release.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"
#include "core/variables.h"

namespace {

// Builders for readable expression tables.
FormulaTree num(int v) { return etree_create(E_NUMBER, v, nullptr, nullptr); }
// Children are handed over with the call: releasing the root later releases them too. In nested
// calls C++ leaves the evaluation order of the arguments open, so no test may rely on the serials
// of sibling nodes built this way.
FormulaTree op(int token, FormulaTree l, FormulaTree r) {
  return etree_create(token, nullptr, l, r);
}

// One row of the evaluation table. build is a function, so the table holds no tree; the loop makes
// one per row and releases it in the same pass.
struct EvalCase {
  const char* text;
  std::function<FormulaTree()> build;
  int value;
  int div_exception;
};

// Division truncates toward zero, comparisons yield 0 or 1, and a quotient with divisor 0 counts
// as 0 while raising the flag, so 5 + 3 * (1 / 0) is still 5. Arithmetic wraps at 32 bits: INT_MAX
// * 2 becomes -2, and INT_MAX + -2 gives 2147483645. Shift counts act modulo 32: 33 shifts by 1
// and yields 2, -1 shifts by 31 and yields INT_MIN.
TEST(EtreeEval, TermsAndComparisons) {
  const std::vector<EvalCase> cases = {
      {"2 + 3 * 4", [] { return op(E_PLUS, num(2), op(E_MULT, num(3), num(4))); }, 14, 0},
      {"2 * (3 + 4)", [] { return op(E_MULT, num(2), op(E_PLUS, num(3), num(4))); }, 14, 0},
      {"1 + 2 * (3 + 4 * 5)",
       [] {
         // Evaluated from the inside out: 4 * 5 = 20, 3 + 20 = 23, 2 * 23 = 46, 1 + 46 = 47.
         return op(E_PLUS, num(1),
                   op(E_MULT, num(2), op(E_PLUS, num(3), op(E_MULT, num(4), num(5)))));
       },
       47, 0},
      {"(1 + 2) * 3", [] { return op(E_MULT, op(E_PLUS, num(1), num(2)), num(3)); }, 9, 0},
      {"7 - 10", [] { return op(E_MINUS, num(7), num(10)); }, -3, 0},
      {"2 * (7 - 10)", [] { return op(E_MULT, num(2), op(E_MINUS, num(7), num(10))); }, -6, 0},
      {"-7 / 2", [] { return op(E_DIV, num(-7), num(2)); }, -3, 0},
      {"7 / -2", [] { return op(E_DIV, num(7), num(-2)); }, -3, 0},
      {"5 + 1 / 0", [] { return op(E_PLUS, num(5), op(E_DIV, num(1), num(0))); }, 5, 1},
      {"5 + 3 * (1 / 0)",
       [] { return op(E_PLUS, num(5), op(E_MULT, num(3), op(E_DIV, num(1), num(0)))); }, 5, 1},
      {"(1 / 0) + 5", [] { return op(E_PLUS, op(E_DIV, num(1), num(0)), num(5)); }, 5, 1},
      {"(1 < 2) + (2 < 1)",
       [] { return op(E_PLUS, op(E_LT, num(1), num(2)), op(E_LT, num(2), num(1))); }, 1, 0},
      {"-1 < 1", [] { return op(E_LT, num(-1), num(1)); }, 1, 0},
      {"2 <= 2", [] { return op(E_LE, num(2), num(2)); }, 1, 0},
      {"3 <= 2", [] { return op(E_LE, num(3), num(2)); }, 0, 0},
      {"2 = 2", [] { return op(E_EQ, num(2), num(2)); }, 1, 0},
      {"2 != 2", [] { return op(E_NE, num(2), num(2)); }, 0, 0},
      {"-5 >= -4", [] { return op(E_GE, num(-5), num(-4)); }, 0, 0},
      {"0 > -1", [] { return op(E_GT, num(0), num(-1)); }, 1, 0},
      {"10 * (2 > 1)", [] { return op(E_MULT, num(10), op(E_GT, num(2), num(1))); }, 10, 0},
      {"1 << 3", [] { return op(E_SHL, num(1), num(3)); }, 8, 0},
      // Wrap-around and the corners that have no C++ result of their own.
      {"INT_MIN / -1", [] { return op(E_DIV, num(INT_MIN), num(-1)); }, INT_MIN, 0},
      {"1 << 33", [] { return op(E_SHL, num(1), num(33)); }, 2, 0},
      {"1 << -1", [] { return op(E_SHL, num(1), num(-1)); }, INT_MIN, 0},
      {"1 << 31", [] { return op(E_SHL, num(1), num(31)); }, INT_MIN, 0},
      {"INT_MAX + 1", [] { return op(E_PLUS, num(INT_MAX), num(1)); }, INT_MIN, 0},
      {"INT_MIN - 1", [] { return op(E_MINUS, num(INT_MIN), num(1)); }, INT_MAX, 0},
      {"INT_MIN * -1", [] { return op(E_MULT, num(INT_MIN), num(-1)); }, INT_MIN, 0},
      {"65536 * 65536", [] { return op(E_MULT, num(65536), num(65536)); }, 0, 0},
      {"INT_MAX + INT_MAX * 2",
       [] { return op(E_PLUS, num(INT_MAX), op(E_MULT, num(INT_MAX), num(2))); }, 2147483645, 0},
  };
  for (const EvalCase& c : cases) {
    FormulaTree t = c.build();
    // div_exception is a global that outlives a single evaluation. Starting from 0 ties the check
    // below to this row, whatever the row before it left behind.
    div_exception = 0;
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so the tree is still
    // released and the remaining rows still run; the text names the failing row.
    EXPECT_EQ(etree_eval(t), c.value) << c.text;
    EXPECT_EQ(div_exception, c.div_exception) << c.text;
    ftree_delete(t);
  }
}

TEST(EtreeEval, ReadsCurrentValuesOfVariablesAndConstants) {
  identref_t occurrence = {};
  const_t bound = {};
  // The nodes keep the addresses of the two locals, not their values, which is why later
  // assignments show up without rebuilding the tree. Both locals must live as long as the tree is
  // evaluated.
  FormulaTree t = op(E_PLUS, etree_create(E_IDENT, &occurrence, nullptr, nullptr),
                     op(E_MULT, etree_create(E_QUANT, &bound, nullptr, nullptr), num(3)));
  // Both locals were zeroed by the empty braces: 0 + 0 * 3 = 0.
  EXPECT_EQ(etree_eval(t), 0);
  occurrence.value = 4;
  bound.value = 5;
  // 4 + 5 * 3 = 19, and after the next change 4 + -2 * 3 = -2.
  EXPECT_EQ(etree_eval(t), 19);
  bound.value = -2;
  EXPECT_EQ(etree_eval(t), -2);
  ftree_delete(t);  // the occurrence and the constant are not the tree's
}

// Building a node accepts these tokens without complaint; the error comes at evaluation, which
// prints the token number to stderr and exits with status 1.
TEST(EtreeEvalDeathTest, NonTermTokenIsFatal) {
  const int tokens[] = {E_AND, E_BVAR, E_MOD, 31};
  for (int token : tokens) {
    FormulaTree t = op(token, num(1), num(2));
    // EXPECT_EXIT evaluates in a child process. The parent survives with its tree intact and has
    // to release it itself. The anchors demand that the message is the whole output.
    EXPECT_EXIT(etree_eval(t), testing::ExitedWithCode(1),
                "^error: unexpected token \\(" + std::to_string(token) + "\\)\n$");
    ftree_delete(t);
  }
}

class FtreeTest : public testing::Test {
 protected:
  // The names are created after the global name table is emptied; in the reverse order the members
  // would hold numbers of names that are gone. Starting without registered variables is what lets
  // a test expect exact registry counts.
  void SetUp() override {
    ftree_reset();
    valuation_reset();
    name_global_empty();
    x = name_create("x");
    y = name_create("y");
    p = name_create("p");
    q = name_create("q");
    c = name_create("c");
    reg = name_create("a.b*");
  }
  void TearDown() override { valuation_reset(); }  // the variables the formulas registered

  // A(y) A(x) [ (p(x, 'c) && !q(y)) U (true R #a.b*#) ] || X false, as the LTPL
  // reader would leave it (variables registered as they are read).
  FormulaTree build_formula() {
    // The inner call runs first, so the list is built from its tail: x, then c. The second
    // argument is the type, 0 for a variable and 1 for a constant; the type 0 entries get
    // registered, so x and y enter the registry while c does not.
    ParamList pargs = createParam(x, 0, createParam(c, 1, nullptr));
    FormulaTree pred_p = ftree_create(F_IDENT, p, nullptr, nullptr);
    // createParam knows nothing of the node, so count has to be kept equal to the length of the
    // list by hand.
    pred_p->count = 2;
    pred_p->params = pargs;
    FormulaTree pred_q = ftree_create(F_IDENT, q, nullptr, nullptr);
    pred_q->count = 1;
    pred_q->params = createParam(y, 0, nullptr);
    FormulaTree regular = ftree_create(F_REG, reg, nullptr, nullptr);
    regular->marker = 1;
    FormulaTree left = ftree_create(F_AND, 1, pred_p, ftree_create(F_NOT, 1, pred_q, nullptr));
    FormulaTree right = ftree_create(F_R, 1, ftree_create(F_TRUEEXP, 1, nullptr, nullptr), regular);
    FormulaTree body =
        ftree_create(F_OR, 1, ftree_create(F_U, 1, left, right),
                     ftree_create(F_X, 1, ftree_create(F_FALSEEXP, 1, nullptr, nullptr), nullptr));
    // A quantifier keeps its body in left and its variable in params; right stays null. x is
    // already registered by the predicate, so this entry adds nothing to the registry.
    FormulaTree ax = ftree_create(F_A, 1, body, nullptr);
    ax->params = createParam(x, 0, nullptr);
    FormulaTree ay = ftree_create(F_A, 1, ax, nullptr);
    ay->params = createParam(y, 0, nullptr);
    // The result has 13 nodes and five list elements of its own. The root is created last and
    // therefore has the highest serial of the tree, which the copy test uses.
    return ay;
  }

  // Walks both trees in step: same tokens, idents and lists, no shared node
  // or list element.
  void expect_equal_and_apart(FormulaTree a, FormulaTree b) {
    // If one side is null the other must be too: the comparison passes for two nulls and fails
    // when a subtree is missing on one side.
    if (!a || !b) {
      EXPECT_EQ(a, b);
      return;
    }
    EXPECT_NE(a, b);
    EXPECT_NE(a->serial, b->serial);
    EXPECT_EQ(a->token, b->token);
    EXPECT_EQ(a->ident, b->ident);
    // Which fields carry meaning depends on the token, so the walk compares lists for predicates
    // and quantifiers, and both children in the default case.
    switch (a->token) {
      case F_IDENT:
        EXPECT_EQ(a->count, b->count);
        expect_lists_equal_and_apart(a->params, b->params);
        break;
      case F_A:
      case F_E:
        expect_equal_and_apart(a->left, b->left);
        expect_lists_equal_and_apart(a->params, b->params);
        break;
      // The marker is checked against the fixed 1 that build_formula sets, so this helper fits
      // that formula and not one whose F_REG nodes carry another marker.
      case F_REG:
        EXPECT_EQ(b->left, nullptr);
        EXPECT_EQ(b->marker, 1);
        break;
      default:
        expect_equal_and_apart(a->left, b->left);
        expect_equal_and_apart(a->right, b->right);
    }
  }
  static void expect_lists_equal_and_apart(ParamList a, ParamList b) {
    EXPECT_EQ(compareParams(a, b), 1);
    // This loop looks at addresses alone and stops at the end of the shorter list; agreement of
    // the contents rests on compareParams returning 1.
    for (; a && b; a = a->next, b = b->next) EXPECT_NE(a, b);
  }

  Name x, y, p, q, c, reg;
};

TEST_F(FtreeTest, CreateFillsTheFieldsAndCountsMemory) {
  long before = memory_current;
  FormulaTree leaf = ftree_create(F_IDENT, p, nullptr, nullptr);
  FormulaTree t = ftree_create(F_AND, 7, leaf, nullptr);
  EXPECT_EQ(t->token, F_AND);
  EXPECT_EQ(t->ident, 7);
  EXPECT_EQ(t->idref, nullptr);
  EXPECT_EQ(t->left, leaf);
  EXPECT_EQ(t->right, nullptr);
  // An expression node may have a formula node below it, as both share one struct. With the
  // integer overload the value goes to number and ident stays 0.
  FormulaTree e = etree_create(E_NUMBER, -42, nullptr, t);
  EXPECT_EQ(e->ident, 0);
  EXPECT_EQ(e->number, -42);
  EXPECT_EQ(e->right, t);
  EXPECT_EQ(memory_current - before, static_cast<long>(3 * sizeof(FormulaTreeStruct)));
  // Releasing e follows right to t and left to leaf, which gives back the three nodes counted
  // above.
  ftree_delete(e);
  EXPECT_EQ(memory_current, before);
}

TEST_F(FtreeTest, SerialsAreDenseInCreationOrderAndFindTheLiveNode) {
  FormulaTree a = ftree_create(F_TRUE, 0, nullptr, nullptr);
  FormulaTree b = ftree_create(F_FALSE, 0, nullptr, nullptr);
  // Separate statements fix the creation order, which the serial arithmetic below needs. n takes
  // over a, while b stays on its own and needs its own release.
  FormulaTree n = ftree_create(F_NOT, 0, a, nullptr);
  EXPECT_GT(a->serial, 0);
  EXPECT_EQ(b->serial, a->serial + 1);
  EXPECT_EQ(n->serial, a->serial + 2);
  EXPECT_EQ(ftree_from_serial(a->serial), a);
  EXPECT_EQ(ftree_from_serial(n->serial), n);
  // The serials are saved first because the nodes may not be read after their release.
  int sa = a->serial, sb = b->serial, sn = n->serial;
  ftree_node_delete(b);
  EXPECT_EQ(ftree_from_serial(sb), nullptr);
  ftree_delete(n);
  EXPECT_EQ(ftree_from_serial(sa), nullptr);
  EXPECT_EQ(ftree_from_serial(sn), nullptr);
  FormulaTree later = ftree_create(F_TRUE, 0, nullptr, nullptr);
  EXPECT_EQ(later->serial, sn + 1);  // serials are never reused
  EXPECT_EQ(ftree_from_serial(0), nullptr);
  EXPECT_EQ(ftree_from_serial(-1), nullptr);
  EXPECT_EQ(ftree_from_serial(later->serial + 1), nullptr);
  ftree_node_delete(later);
}

// A reset does not release trees: a stays alive and can be looked up afterwards, and numbering
// goes on. SetUp calls the same function, so a test has to release its own nodes.
TEST_F(FtreeTest, ResetClearsTheDivisionFlagAndKeepsTheSerials) {
  FormulaTree a = ftree_create(F_TRUE, 0, nullptr, nullptr);
  div_exception = 1;
  ftree_reset();
  EXPECT_EQ(div_exception, 0);
  EXPECT_EQ(ftree_from_serial(a->serial), a);
  FormulaTree b = ftree_create(F_FALSE, 0, nullptr, nullptr);
  EXPECT_EQ(b->serial, a->serial + 1);
  ftree_node_delete(a);
  ftree_node_delete(b);
}

TEST_F(FtreeTest, DeepCopyIsIndependentAndReleasesToTheSameCount) {
  long before = memory_current;
  FormulaTree original = build_formula();
  // An ASSERT, since the size computed below subtracts exactly two registry elements and would be
  // meaningless with another number.
  ASSERT_EQ(ctlQuantVarNum, 2);
  // The head of the registry is kept because new variables are put in front; an unchanged head
  // later shows that copying added none.
  ParamList registry = ctlQuantVarList;
  // Memory of the formula alone. The two registry elements are taken out because they exist once,
  // however many copies of the formula there are.
  long size = memory_current - before - 2 * static_cast<long>(sizeof(ParamListStruct));

  FormulaTree copy = ftree_deep_copy(original);
  EXPECT_EQ(memory_current - before, 2 * size + 2 * static_cast<long>(sizeof(ParamListStruct)));
  expect_equal_and_apart(original, copy);
  // Variables already registered are not registered again.
  EXPECT_EQ(ctlQuantVarNum, 2);
  EXPECT_EQ(ctlQuantVarList, registry);
  // Visits three nodes: the quantifier over y, the one over x, and the F_OR below them, where the
  // loop ends.
  for (FormulaTree s = copy; s; s = (s->token == F_A ? s->left : nullptr)) {
    EXPECT_EQ(ftree_from_serial(s->serial), s);
    EXPECT_GT(s->serial, original->serial);
  }

  // Changing or releasing the original leaves the copy as it was.
  FormulaTree pred_p = copy->left->left->left->left->left;
  ASSERT_EQ(pred_p->token, F_IDENT);
  ASSERT_EQ(pred_p->ident, p);
  // A list shared between the two trees would now show y in the copy as well; the checks below
  // still find x there.
  original->left->left->left->left->left->params->name = y;
  ftree_deep_delete(original);
  EXPECT_EQ(memory_current - before, size + 2 * static_cast<long>(sizeof(ParamListStruct)));
  EXPECT_EQ(pred_p->params->name, x);
  EXPECT_EQ(pred_p->params->next->name, c);
  EXPECT_EQ(pred_p->params->next->type, 1);

  ftree_deep_delete(copy);
  deleteParams(ctlQuantVarList);
  // TearDown still runs valuation_reset after this, so the global must not keep pointing at the
  // list just released.
  ctlQuantVarList = nullptr;
  EXPECT_EQ(memory_current, before);
}

TEST_F(FtreeTest, DeepCopyRegistersNewVariablesFromTheLastArgumentBack) {
  Name z = name_create("z");
  FormulaTree pred = ftree_create(F_IDENT, p, nullptr, nullptr);
  pred->count = 3;
  // Built without registering: the list of a formula whose registry was emptied.
  for (Name n : {z, c, y, x}) {
    ParamList e = static_cast<ParamList>(common_malloc(sizeof(ParamListStruct)));
    *e = {n, n == c ? 1 : 0, pred->params};
    pred->params = e;
  }
  FormulaTree copy = ftree_deep_copy(pred);
  // z is registered first and y last, so y ends in front.
  ASSERT_EQ(ctlQuantVarNum, 3);
  // The copy works from the tail: z is registered, c is skipped as a constant, then y and x
  // follow. Each new variable goes in front, which gives x, y, z with indexes 0, 1, 2.
  EXPECT_EQ(findVarIndex(ctlQuantVarList, x), 0);
  EXPECT_EQ(findVarIndex(ctlQuantVarList, y), 1);
  EXPECT_EQ(findVarIndex(ctlQuantVarList, z), 2);
  EXPECT_EQ(IsVariable(c), 0);
  EXPECT_EQ(copy->count, 3);
  ftree_deep_delete(copy);
  ftree_deep_delete(pred);
  deleteParams(ctlQuantVarList);
  ctlQuantVarList = nullptr;
}

TEST_F(FtreeTest, TokensOutsideThePositiveNormalForm) {
  // A copy lacks the subtrees it cannot copy.
  FormulaTree t = ftree_create(F_AND, 1, ftree_create(F_TRUE, 0, nullptr, nullptr),
                               ftree_create(F_TRUEEXP, 1, nullptr, nullptr));
  // F_TRUE has no copy whereas F_TRUEEXP has one. A parent is still copied, with null in place of
  // the child, so whoever uses a copy of such a tree must expect missing children.
  EXPECT_EQ(ftree_deep_copy(t->left), nullptr);
  FormulaTree copy = ftree_deep_copy(t);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->left, nullptr);
  ASSERT_NE(copy->right, nullptr);
  EXPECT_EQ(copy->right->token, F_TRUEEXP);
  ftree_deep_delete(copy);

  // Deep release leaves such a node and everything below it alone.
  FormulaTree eu = ftree_create(F_EU, 1, ftree_create(F_TRUEEXP, 1, nullptr, nullptr),
                                ftree_create(F_FALSEEXP, 1, nullptr, nullptr));
  // Taken while both trees are alive, so the final count can subtract their six nodes.
  long before = memory_current;
  ftree_deep_delete(eu);
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(ftree_from_serial(eu->serial), eu);
  EXPECT_EQ(ftree_from_serial(eu->left->serial), eu->left);
  ftree_deep_delete(nullptr);
  EXPECT_EQ(ftree_deep_copy(nullptr), nullptr);
  // ftree_delete does not depend on the token, so it releases the F_EU tree and the F_TRUE leaf
  // that the deep functions pass over.
  ftree_delete(eu);
  ftree_delete(t);
  EXPECT_EQ(memory_current, before - static_cast<long>(6 * sizeof(FormulaTreeStruct)));
}

}  // namespace
