// test_ctl.cpp: the reader of CTL, CTPL and SCTPL formula files: the printed
// normal form of every construct, the sharing of equal subformulas, the
// bookkeeping later stages read, "operator_name.txt", the negation push on
// hand-built nodes, and the operand values offered to the model reader.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "abpds/ctl.h"
#include "abpds/formula.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/pdsread.h"
#include "core/valuation.h"
#include "testutil.h"

namespace {

std::string text(Name n) { return name_globals_array[n]; }

class CtlTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    ctl_reset();
    name_global_empty();
  }
  void TearDown() override {
    ctl_reset();
    testutil::reset_run_state();
  }

  /// Reads `formula` as a formula file; returns what the reader printed.
  std::string read(const std::string& formula) {
    testutil::write_file("f.ctl", formula);
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctl");
    return testing::internal::GetCapturedStdout();
  }

  /// The printed text of `formula`, without the reader's frame.
  std::string printed(const std::string& formula) {
    const std::string out = read(formula);
    const std::string head = "This is the formula: ";
    EXPECT_EQ(out.rfind(head, 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    return out.substr(head.size(), out.size() - head.size() - 1);
  }

  testutil::ScratchDir dir;
};

TEST_F(CtlTest, PrintsEveryConstructInNormalForm) {
  struct Case {
    const char* formula;
    const char* text;
  };
  const Case cases[] = {
      // Derived operators and negation.
      {"AG p", "A[(false)W(p)]"},
      {"!AG p", "E[(true)U(!(p))]"},
      {"EF p", "E[(true)U(p)]"},
      {"AF p", "A[(true)U(p)]"},
      {"EG p", "E[(false)W(p)]"},
      {"!(p && q)", "(!(p)||!(q))"},
      {"!(p || EX q)", "(!(p)&&AX(!(q)))"},
      {"!EX p", "AX(!(p))"},
      {"!AX p", "EX(!(p))"},
      {"!E [p U q]", "A[(!(p))W(!(q))]"},
      {"!A [p U q]", "E[(!(p))W(!(q))]"},
      {"!A [p W q]", "E[(!(p))U(!(q))]"},
      {"!E [p W q]", "A[(!(p))U(!(q))]"},
      {"!true", "false"},
      {"!false", "true"},
      {"!!p", "p"},
      {"!!!p", "!(p)"},
      {"!E x p(x)", "A x(!(p(x)))"},
      {"!A x E y q(x, y)", "E x(A y(!(q(x,y))))"},
      {"!(p <-> q)", "((!(p)||!(q))&&(p||q))"},
      // Binding.
      {"EX a && b", "EX((a&&b))"},
      {"EX a -> b", "(AX(!(a))||b)"},
      {"a || b && c", "((a||b)&&c)"},
      {"a && EX b || c", "(a&&EX((b||c)))"},
      {"! EX p && q", "AX((!(p)||!(q)))"},
      {"p -> q -> r", "((p&&!(q))||r)"},
      {"a <-> b", "((a&&b)||(!(a)&&!(b)))"},
      {"E x p(x) -> q", "E x((!(p(x))||q))"},
      {"A [p U q]", "A[(p)U(q)]"},
      {"E [ p && q W r ]", "E[((p&&q))W(r)]"},
      // Quantifiers.
      {"Eo x p('c)", "p('c)"},
      {"Ao x p(x)", "A x(p(x))"},
      {"Es x p", "E x(p)"},
      {"As x #a#", "A x(#a#)"},
      // Predicates, constants, words.
      {"p(x,'c,*)", "p(x,'c,'TOP)"},
      {"#a.b#", "#a.b#"},
      {"#a(b|c)* #", "#a(b|c)* #"},  // the blank belongs to the expression
      {"p<->q", "(!(p<)||q)"},
      {"EXa", "EXa"},
      {"a.b$c@d:e[f", "a.b$c@d:e[f"},
      {"\"x%sy\" && \"%n\"", "(\"x%sy\"&&\"%n\")"},
      {"true", "true"},
      {"TRUE", "true"},
      {"True", "true"},
      {"FALSE || False", "(false||false)"},
      // Layout: comments, the formula tag, lines.
      {"[formula] p", "p"},
      {"/* one\n two */ p // three\n&& q\n", "(p&&q)"},
      {"p\t&&\tq", "(p&&q)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ctl_reset();
    EXPECT_EQ(printed(c.formula), c.text);
  }
}

TEST_F(CtlTest, EqualSubformulasAreOneNode) {
  EXPECT_EQ(printed("(p && q) || (q && p)"), "((p&&q)||(p&&q))");
  EXPECT_EQ(ctlTree->left, ctlTree->right);
  EXPECT_EQ(ctlTree->left->ident, 2) << "one conjunction, referenced twice";

  ctl_reset();
  EXPECT_EQ(printed("p(x) && p(x)"), "(p(x)&&p(x))");
  EXPECT_EQ(ctlTree->left, ctlTree->right);
  EXPECT_EQ(ctlTree->left->token, F_IDENT);
  const std::multimap<int, int> twice{{name_create("p"), 1}, {name_create("p"), 1}};
  EXPECT_EQ(mc_ctl_insts, twice);

  // The operands of "<->" serve both halves: the negation leaves the EX node
  // to the conjunction instead of turning it into !p.
  ctl_reset();
  EXPECT_EQ(printed("EX p <-> q"), "((EX(p)&&q)||(AX(!(p))&&!(q)))");
  FormulaTree both = ctlTree->left;
  EXPECT_EQ(both->left->token, F_EX);
  EXPECT_EQ(both->left->ident, 1);

  // The registry is released after reading: a later reader starts afresh.
  ctl_reset();
  printed("p && q");
  FormulaTree p = ctlTree->left;
  FormulaTree again = formula_predicate(name_create("p"), nullptr);
  EXPECT_NE(again, p);
  EXPECT_GT(again->serial, ctlTree->serial);
  formula_registry_release();
}

// A node whose only reference was the negation is reused in place, keeping
// its serial; a shared one stays as it was.
TEST_F(CtlTest, NegationReusesUnsharedNodesInPlace) {
  FormulaTree p = formula_predicate(name_create("p"), nullptr);
  FormulaTree ex = formula_unary(F_EX, p);
  const int serial = ex->serial;
  FormulaTree ax = formula_not(ex);
  ASSERT_EQ(ax->token, F_AX);
  EXPECT_EQ(ax->left, ex) << "the EX node became the inner negation";
  EXPECT_EQ(ex->token, F_NOT);
  EXPECT_EQ(ex->serial, serial);

  FormulaTree q = formula_predicate(name_create("q"), nullptr);
  FormulaTree eq = formula_unary(F_EX, q);
  FormulaTree kept = formula_unary(F_EX, q);  // a second reference
  ASSERT_EQ(kept, eq);
  EXPECT_EQ(eq->ident, 2);
  FormulaTree aq = formula_not(eq);
  EXPECT_EQ(eq->token, F_EX) << "still referenced, so left alone";
  EXPECT_EQ(eq->ident, 1);
  EXPECT_NE(aq->left, eq);
  EXPECT_EQ(aq->left->token, F_NOT);

  FormulaTree body = formula_predicate(name_create("r"), nullptr);
  FormulaTree e = formula_quantifier(F_E, name_create("x"), body);
  FormulaTree a = formula_not(e);
  ASSERT_EQ(a->token, F_A);
  EXPECT_EQ(text(a->params->name), "x");
  EXPECT_EQ(a->left, e) << "the quantifier node became the negated body";
  EXPECT_EQ(e->token, F_NOT);
  formula_registry_release();
}

TEST_F(CtlTest, RecordsWhatLaterStagesRead) {
  struct Case {
    const char* formula;
    std::set<std::string> oper, stack;
    std::vector<std::string> insts;  ///< "p:i" in multimap order
    std::set<std::string> sources;
    std::vector<std::string> quantified;  ///< ctlQuantVarList, head first
    int oper_variable, stack_variable, stack_oper, ctpl;
  };
  const Case cases[] = {
      {"E x p(x)", {"x"}, {}, {"p:1"}, {"p"}, {"x"}, 1, 0, 0, 1},
      {"E x q", {}, {"x"}, {}, {}, {"x"}, 0, 1, 1, 1},
      {"Es x p(x)", {"x"}, {"x"}, {"p:1"}, {"p"}, {"x"}, 0, 1, 1, 1},
      {"Eo x q", {}, {}, {}, {}, {}, 0, 0, 0, 0},
      {"Ao x p(x)", {"x"}, {}, {"p:1"}, {"p"}, {"x"}, 1, 0, 0, 1},
      {"(E x q) && p(x)", {"x"}, {"x"}, {"p:1"}, {"p"}, {"x"}, 0, 1, 1, 1},
      {"p(*)", {}, {}, {"p:0"}, {}, {}, 0, 0, 0, 0},
      {"p('c)", {}, {}, {"p:0"}, {}, {}, 0, 0, 0, 1},
      {"#a# || #b#", {}, {}, {}, {}, {}, 0, 0, 2, 0},
      {"p(x, y)", {"x", "y"}, {}, {"p:1", "p:2"}, {"p"}, {"x", "y"}, 0, 0, 0, 1},
      {"A y E x r(x, 'c, y)",
       {"x", "y"}, {}, {"r:1", "r:0", "r:3"}, {"r"}, {"x", "y"}, 2, 0, 0, 1},
      {"q(y, 'c) && p(x) && q(z, 'c)",
       {"x", "y", "z"}, {}, {"q:1", "q:0", "q:1", "q:0", "p:1"}, {"p"}, {"z", "x", "y"},
       0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ctl_reset();
    valuation_reset();
    mcheck_reset();
    name_reset();
    name_global_empty();
    read(c.formula);
    std::set<std::string> oper, stack, sources;
    for (int v : operator_vars) oper.insert(text(v));
    for (int v : stack_vars) stack.insert(text(v));
    for (int v : sourceSet) sources.insert(text(v));
    std::vector<std::string> insts, quantified;
    for (const auto& [p, i] : mc_ctl_insts) insts.push_back(text(p) + ":" + std::to_string(i));
    for (ParamList v = ctlQuantVarList; v; v = v->next) quantified.push_back(text(v->name));
    EXPECT_EQ(oper, c.oper);
    EXPECT_EQ(stack, c.stack);
    EXPECT_EQ(insts, c.insts);
    EXPECT_EQ(sources, c.sources);
    EXPECT_EQ(quantified, c.quantified);
    EXPECT_EQ(mc_oper_variable, c.oper_variable);
    EXPECT_EQ(mc_stack_variable, c.stack_variable);
    EXPECT_EQ(mc_stack_oper, c.stack_oper);
    EXPECT_EQ(mc_CTPL, c.ctpl);
    for (const char* v : {"x", "y", "z"}) {
      EXPECT_EQ(isOperVariable(name_create(v)), c.oper.count(v) ? 1 : 0) << v;
      EXPECT_EQ(isStackVariable(name_create(v)), c.stack.count(v) ? 1 : 0) << v;
    }
  }
}

TEST_F(CtlTest, WritesTheOperatorNames) {
  struct Case {
    const char* formula;
    const char* file;
  };
  const Case cases[] = {
      {"p(x, y)", "Source API functions:\np@0\np@1\n\nKeywords:\np\np\n"},
      {"p(x, 'c, y)", "Source API functions:\np@0\np@1\n\nKeywords:\np\np\np\n"},
      // Predicates in the order of their names' handles, not of their texts.
      {"q(x) && p(x)", "Source API functions:\nq@0\np@0\n\nKeywords:\nq\np\n"},
      {"ZERO(x) && p('c)", "Source API functions:\nZERO@0\n\nKeywords:\np\n"},
      {"p('a, 'b) && EX q(*)", "Source API functions:\n\nKeywords:\np\np\nq\n"},
      {"p && #r#", "Source API functions:\n\nKeywords:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    ctl_reset();
    valuation_reset();
    name_reset();
    name_global_empty();
    read(c.formula);
    EXPECT_EQ(testutil::read_file("operator_name.txt"), c.file);
  }
}

TEST_F(CtlTest, LinesCountOnAcrossFiles) {
  EXPECT_EXIT(
      {
        read("p\n\n");
        read("// one\n/* two\n three */\nA[p U q]\n");
      },
      testing::ExitedWithCode(1), "CTL syntax error in formula: syntax error at line: 6\n");
}

TEST_F(CtlTest, QuantifiersOverOperandsOnlyInBinaryMode) {
  mc_check_binary = 1;
  EXPECT_EXIT(read("E x p(x)"), testing::ExitedWithCode(1),
              "Variables in CTPL formulas can only be quantified by Eo, Ao, Es, As for detection "
              "binary codes!");
  EXPECT_EQ(printed("Eo x p(x) && As y q"), "E x((p(x)&&A y(q)))");
}

// With a formula quantifying over operands, the model reader offers the
// values at the formula's variable positions to the domain.
TEST_F(CtlTest, OffersOperandValuesToTheDomain) {
  read("E x f(x, 'c)");
  testutil::write_file("m.pds", "( p < a > )\natoms a f(a, b)\np < a > --> p < a >\n");
  parse_pds("m.pds");
  std::vector<std::string> values;
  for (ValList v = abpdsValList; v; v = v->next) values.push_back(text(v->name));
  EXPECT_EQ(values, std::vector<std::string>{"a"});
  EXPECT_EQ(abpdsValNum, 1);
}

}  // namespace
