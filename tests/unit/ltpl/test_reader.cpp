// test_reader.cpp: the reader of LTPL and SLTPL formula files: the printed
// normal form of every construct and the binding table, the sharing of equal
// subformulas, the bookkeeping later stages read, the negation push and the
// printer on hand-built nodes, and every fatal failure.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "abpds/formula.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/ltpl.h"
#include "ltpl/ltpl_fixture.h"
#include "testutil.h"

namespace {

// Feeds small formulas to build_ltpl_formula from files in a scratch directory and checks the
// captured output, the globals left behind and the exit messages. The reader keeps its results in
// process-wide state such as ltplTree and the mc_ flags, so table rows reset that state first and
// set the flags they need afterwards. Tests that parse or build nodes without the reader call
// formula_registry_release themselves. Fatal paths run in child processes, so neither the exit nor
// the state it leaves reaches the parent.
std::string text(Name n) { return name_globals_array[n]; }

class LtplReaderTest : public testing::Test {
 protected:
  // State is global to the test binary: resetting before keeps out what another suite left,
  // resetting after keeps this test's tree and flags from leaking.
  void SetUp() override { testutil::reset_ltpl_state(); }
  void TearDown() override { testutil::reset_ltpl_state(); }

  /// Reads `formula` as a formula file; returns what the reader printed.
  std::string read(const std::string& formula) {
    // The name is relative, so the file lands in the scratch directory, and each call overwrites
    // the previous formula.
    testutil::write_file("f.ltpl", formula);
    testing::internal::CaptureStdout();
    build_ltpl_formula("f.ltpl");
    return testing::internal::GetCapturedStdout();
  }

  /// The printed text of `formula`, without the reader's frame.
  std::string printed(const std::string& formula) {
    const std::string out = read(formula);
    const std::string head = "This is the LTPL formula: ";
    EXPECT_EQ(out.rfind(head, 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
    // Drops the frame on both sides. For the formula p the output has 28 characters: a head of 26,
    // the p and the newline, so this is substr(26, 1).
    return out.substr(head.size(), out.size() - head.size() - 1);
  }

  /// The text LTPLPrintFormula gives for `tree`.
  static std::string print(FormulaTree tree) {
    // The printer leaves its text in the shared buffer common_strbuf, so the buffer is renewed
    // first; the return value is a copy that outlives the next print.
    common_strbuf_new();
    LTPLPrintFormula(tree);
    return common_strbuf;
  }

  // As a member it is created before SetUp and removed after TearDown, so the working directory is
  // private for the whole test.
  testutil::ScratchDir dir;
};

// In the normal form F a is (true U a), G a is (false R a), implication and equivalence are
// spelled out with || and &&, and negation stands only before predicates and regular expressions.
// For example !(p <-> q) negates (p && q) || (!p && !q), which gives ((!p || !q) && (p || q)).
TEST_F(LtplReaderTest, PrintsEveryConstructInNormalForm) {
  struct Case {
    const char* formula;
    const char* text;
  };
  // The binding rows fix this order, tightest first: !, &&, ||, then U and R, then X, F and G,
  // then <->, then ->, and last the quantifiers, which reach to the end. Hence "a U b || c" groups
  // b || c first, and "X a -> b" negates only X a. U, R and -> group to the left. In "p<->q"
  // without blanks the name takes the <, leaving p< -> q.
  const Case cases[] = {
      // Derived operators and negation.
      {"F p('a)", "(true U p('a))"},
      {"F F p('a)", "(true U p('a))"},
      {"G G p('a)", "(false R p('a))"},
      {"F (true U p)", "(true U p)"},
      {"G F p", "(false R (true U p))"},
      {"!(p('a) U q('a))", "(! (p('a)) R ! (q('a)))"},
      {"!(p R q)", "(! (p) U ! (q))"},
      {"!X p", "X (! (p))"},
      {"!G p('a)", "(true U ! (p('a)))"},
      {"!F G p", "(false R (true U ! (p)))"},
      {"!(p && X q)", "(! (p) || X (! (q)))"},
      {"!true", "false"},
      {"!false", "true"},
      {"!!p", "p"},
      {"!!!p", "! (p)"},
      {"!#a#", "! (#a#)"},
      {"!E x p(x)", "A x(! (p(x)))"},
      {"!A x E y q(x, y)", "E x(A y(! (q(x,y))))"},
      {"!(p <-> q)", "((! (p) || ! (q)) && (p || q))"},
      {"X X p", "X (X (p))"},
      // Binding.
      {"a || b && c", "(a || (b && c))"},
      {"a && b || c", "((a && b) || c)"},
      {"a && b U c", "((a && b) U c)"},
      {"a U b R c", "((a U b) R c)"},
      {"a U b || c", "(a U (b || c))"},
      {"X a && b", "X ((a && b))"},
      {"X a U b", "X ((a U b))"},
      {"F a U b", "(true U (a U b))"},
      {"a U F b", "(a U (true U b))"},
      {"X a -> b", "(X (! (a)) || b)"},
      {"G a <-> b", "(((false R a) && b) || ((true U ! (a)) && ! (b)))"},
      {"! X p && q", "X ((! (p) || ! (q)))"},
      {"! p U q", "(! (p) U q)"},
      {"a U b -> c", "((! (a) R ! (b)) || c)"},
      {"p -> q -> r", "((p && ! (q)) || r)"},
      {"a -> b <-> c", "(! (a) || ((b && c) || (! (b) && ! (c))))"},
      {"E x p(x) -> q", "E x((! (p(x)) || q))"},
      {"E x F p(x) && q", "E x((true U (p(x) && q)))"},
      {"(p U q) U r", "((p U q) U r)"},
      {"p U (q U r)", "(p U (q U r))"},
      // Quantifiers.
      {"Eo x p('c)", "p('c)"},
      {"Ao x p(x)", "A x(p(x))"},
      {"Es x p", "E x(p)"},
      {"As x #a#", "A x(#a#)"},
      // Predicates, constants, words; the branching-time keywords are names.
      {"p('c,*,x)", "p('c,'TOP,x)"},
      {"#a.b#", "#a.b#"},
      {"#a.(|)* #", "#a.(|)* #"},  // the blank belongs to the expression
      {"EX && AX || EF", "((EX && AX) || EF)"},
      {"AF U EG R AG", "((AF U EG) R AG)"},
      {"W", "W"},
      {"Xa && Fb && Gc", "((Xa && Fb) && Gc)"},
      {"p<->q", "(! (p<) || q)"},
      {"true", "true"},
      {"TRUE", "true"},
      {"True", "true"},
      {"FALSE || False", "(false || false)"},
      // Layout: comments, the formula tag, lines.
      {"[formula] p", "p"},
      {"/* one\n two */ p // three\n&& q\n", "(p && q)"},
      {"p\t&&\tq", "(p && q)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // SetUp runs once per test, not once per row, so each row has to clear the tree and the
    // counters of the row before.
    testutil::reset_ltpl_state();
    EXPECT_EQ(printed(c.formula), c.text);
  }
}

TEST_F(LtplReaderTest, EqualSubformulasAreOneNode) {
  struct Case {
    const char* formula;
    int uses;  ///< references of the shared operand, 0 for a predicate
  };
  const Case cases[] = {
      // F and G take everything to their right, hence the parentheses.
      {"(F F p('a)) && F p('a)", 2},
      {"(G p) && G G p", 2},
      {"(p U q) || (p U q)", 2},
      {"(X p) || X p", 2},
      {"#a.b# && #a.b#", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    testutil::reset_ltpl_state();
    printed(c.formula);
    // Compares addresses, not structure: both operands must be the very same node. In the first
    // row F F p('a) first collapses to F p('a), so the operands meet in one node that &&
    // references twice.
    ASSERT_EQ(ltplTree->left, ltplTree->right);
    if (c.uses) {
      EXPECT_EQ(ltplTree->left->ident, c.uses);
    }
  }
  // One node per text, and one entry each in REG_Expr.
  testutil::reset_ltpl_state();
  printed("#a.b# U (#c# || #a.b#)");
  EXPECT_EQ(ltplTree->left->token, F_REG);
  EXPECT_EQ(ltplTree->left->marker, 1);
  EXPECT_EQ(ltplTree->left, ltplTree->right->right);
  EXPECT_EQ(REG_Expr, (std::set<int>{name_create("a.b"), name_create("c")}));
  // The formula has three occurrences but two distinct texts: REG_Expr holds 2 entries while this
  // counter reaches 3.
  EXPECT_EQ(mc_stack_oper, 3) << "each occurrence counts";
}

// The negation leaves a U or R node whose only reference it was to be the
// dual node's operand (in place, serial kept); the X node becomes !p.
TEST_F(LtplReaderTest, NegationReusesUnsharedNodesInPlace) {
  FormulaTree p = formula_predicate(name_create("p"), nullptr, FORMULA_LINEAR);
  FormulaTree x = formula_unary(F_X, p);
  // Taken before the negation, because formula_not rewrites x itself and the check below needs the
  // old number.
  const int serial = x->serial;
  FormulaTree nx = formula_not(x, FORMULA_LINEAR);
  ASSERT_EQ(nx->token, F_X);
  EXPECT_EQ(nx->left, x) << "the X node became the inner negation";
  EXPECT_EQ(x->token, F_NOT);
  EXPECT_EQ(x->serial, serial);

  FormulaTree q = formula_predicate(name_create("q"), nullptr, FORMULA_LINEAR);
  FormulaTree u = formula_binary(F_U, p, q);
  // Asking for the same operator over the same operands returns the existing node and raises its
  // reference count to 2, which is what forbids rewriting it in place.
  FormulaTree kept = formula_binary(F_U, p, q);  // a second reference
  ASSERT_EQ(kept, u);
  FormulaTree r = formula_not(u, FORMULA_LINEAR);
  EXPECT_EQ(print(r), "(! (p) R ! (q))");
  EXPECT_EQ(u->token, F_U) << "still referenced, so left alone";
  // formula_not uses up one of the two references, so the count falls from 2 to 1 and the node
  // stays a U for its other holder.
  EXPECT_EQ(u->ident, 1);
  formula_registry_release();
}

TEST_F(LtplReaderTest, RecordsWhatLaterStagesRead) {
  // An instance "p:i" carries the position of a variable argument counted from 1, and 0 for a
  // constant or *: r(x, 'c, y) gives 1, 0, 3. The variable counters follow quantifiers, not
  // variables: the last row has three free variables in the set but an oper_variable of 0.
  // stack_oper adds stack quantifiers and regular expressions, so As x X #x.(|)*# gives 2.
  struct Case {
    const char* formula;
    std::set<std::string> oper, stack;
    std::vector<std::string> insts;  ///< "p:i" in multimap order
    std::set<std::string> sources;
    std::vector<std::string> quantified;  ///< ctlQuantVarList, head first
    std::set<std::string> regular;        ///< REG_Expr
    int oper_variable, stack_variable, stack_oper, ltpl, exist;
  };
  // A plain E or A is sorted by use: x is an operator variable if a predicate takes it and a stack
  // variable otherwise. Eo drops an unused x, while Es lists x as a stack variable even when a
  // predicate also puts it among the operator variables. The quantified list is newest first, so
  // "A y E x" gives x, y.
  const Case cases[] = {
      {"E x p(x)", {"x"}, {}, {"p:1"}, {"p"}, {"x"}, {}, 1, 0, 0, 1, 0},
      {"E x q", {}, {"x"}, {}, {}, {"x"}, {}, 0, 1, 1, 1, 0},
      {"Es x p(x)", {"x"}, {"x"}, {"p:1"}, {"p"}, {"x"}, {}, 0, 1, 1, 1, 0},
      {"Eo x q('c)", {}, {}, {"q:0"}, {}, {}, {}, 0, 0, 0, 1, 0},
      {"Eo x q", {}, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0},
      {"#a#", {}, {}, {}, {}, {}, {"a"}, 0, 0, 1, 0, 0},
      {"p(*)", {}, {}, {"p:0"}, {}, {}, {}, 0, 0, 0, 0, 0},
      {"A x p(x)", {"x"}, {}, {"p:1"}, {"p"}, {"x"}, {}, 1, 0, 0, 1, 1},
      {"!E x p(x)", {"x"}, {}, {"p:1"}, {"p"}, {"x"}, {}, 1, 0, 0, 1, 1},
      {"As x X #x.(|)*#", {}, {"x"}, {}, {}, {"x"}, {"x.(|)*"}, 0, 1, 2, 1, 1},
      {"A y E x F r(x, 'c, y)",
       {"x", "y"}, {}, {"r:1", "r:0", "r:3"}, {"r"}, {"x", "y"}, {}, 2, 0, 0, 1, 1},
      {"q(y, 'c) U p(x) && q(z, 'c)",
       {"x", "y", "z"}, {}, {"q:1", "q:0", "q:1", "q:0", "p:1"}, {"p"}, {"z", "x", "y"}, {},
       0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    testutil::reset_ltpl_state();
    read(c.formula);
    // Handles are turned into texts so that the expected sets do not depend on how names are
    // numbered. The instances stay in a vector because their order is checked too: the multimap
    // sorts by handle, not by spelling, which is why q precedes p in the last row.
    std::set<std::string> oper, stack, sources, regular;
    for (int v : operator_vars) oper.insert(text(v));
    for (int v : stack_vars) stack.insert(text(v));
    for (int v : sourceSet) sources.insert(text(v));
    for (int v : REG_Expr) regular.insert(text(v));
    std::vector<std::string> insts, quantified;
    for (const auto& [p, i] : mc_ctl_insts) insts.push_back(text(p) + ":" + std::to_string(i));
    for (ParamList v = ctlQuantVarList; v; v = v->next) quantified.push_back(text(v->name));
    EXPECT_EQ(oper, c.oper);
    EXPECT_EQ(stack, c.stack);
    EXPECT_EQ(insts, c.insts);
    EXPECT_EQ(sources, c.sources);
    EXPECT_EQ(quantified, c.quantified);
    EXPECT_EQ(regular, c.regular);
    EXPECT_EQ(mc_oper_variable, c.oper_variable);
    EXPECT_EQ(mc_stack_variable, c.stack_variable);
    EXPECT_EQ(mc_stack_oper, c.stack_oper);
    EXPECT_EQ(mc_LTPL, c.ltpl);
    EXPECT_EQ(mc_CTPL, 0) << "the branching-time flag stays off";
    EXPECT_EQ(mc_LTPL2LTLExist, c.exist);
  }
}

// The flag comes from the printer: parsing a universal quantifier alone
// leaves it off, the reader's closing print sets it.
TEST_F(LtplReaderTest, PrintingAUniversalQuantifierAsksForTheExpansion) {
  testutil::write_file("f.ltpl", "G A x p(x)");
  FILE* f = fopen("f.ltpl", "r");
  // These are the reader's scanning and parsing steps without its closing print; the file stays
  // open until the scanner is done with it.
  ltpl_scan_file(f);
  ltplparse();
  ltpl_scan_done();
  fclose(f);
  // The tree outlives this call, as the print below still walks ltplTree.
  formula_registry_release();
  EXPECT_EQ(mc_LTPL2LTLExist, 0);
  EXPECT_EQ(print(ltplTree), "(false R A x(p(x)))");
  EXPECT_EQ(mc_LTPL2LTLExist, 1);

  testutil::reset_ltpl_state();
  read("G A x p(x)");
  EXPECT_EQ(mc_LTPL2LTLExist, 1);
}

// In binary mode with the expansion on, an argument's Name field holds a
// value handle and is printed as its number.
TEST_F(LtplReaderTest, BinaryArgumentsPrintAsNumbersOnceExpanded) {
  mc_check_binary = 1;
  EXPECT_EQ(printed("Eo x p(x, 'c)"), "E x(p(x,'c))");
  testutil::reset_ltpl_state();
  // The reset also clears the mode flags, so binary mode is switched on again for each part. The
  // formulas use Eo and Ao because plain E and A are fatal in this mode.
  mc_check_binary = 1;
  mc_LTPL2LTL = 1;
  const std::string out = printed("Eo x p(x, 'c)");
  EXPECT_EQ(out, "E x(p(" + std::to_string(name_create("x")) + ",'" +
                     std::to_string(name_create("c")) + "))");
  // A universal quantifier switches it on for what follows it.
  testutil::reset_ltpl_state();
  mc_check_binary = 1;
  // Printing runs left to right: 'c is written as a name before the quantifier is met, x as a
  // number after it.
  EXPECT_EQ(printed("q('c) && Ao x p(x)"),
            "(q('c) && A x(p(" + std::to_string(name_create("x")) + ")))");
}

TEST_F(LtplReaderTest, WritesTheOperatorNames) {
  struct Case {
    const char* formula;
    const char* file;
  };
  // A source is listed once per variable argument with positions from 0, so p(x, y) gives p@0 and
  // p@1. Keywords repeat the predicate once per argument, hence p twice and q once; a predicate
  // without arguments and a regular expression appear in neither part.
  const Case cases[] = {
      {"E x F p(x, y) && X q('c)", "Source API functions:\np@0\np@1\n\nKeywords:\np\np\nq\n"},
      {"p && #r# U G s(*)", "Source API functions:\n\nKeywords:\ns\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    testutil::reset_ltpl_state();
    read(c.formula);
    EXPECT_EQ(testutil::read_file("operator_name.txt"), c.file);
  }
}

TEST_F(LtplReaderTest, FailuresAreFatal) {
  // No parenthesis can be reduced before the innermost p is read, so all 10000 sit on the parser's
  // stack at once and exceed its limit.
  const std::string deep = std::string(10000, '(') + "p" + std::string(10000, ')');
  struct Case {
    const char* name;
    std::string formula;
    // Strategy 0 means none was chosen, 1 matches a "keywords" header and 2 a "sequence" header.
    int strategy, binary;
    const char* message;
  };
  const Case cases[] = {
      {"branching-time operator", "EX p", 0, 0,
       "LTPL syntax error in formula: syntax error at line: 1\n"},
      {"empty arguments", "p()", 0, 0, "LTPL syntax error in formula: syntax error at line: 1\n"},
      {"after blank lines", "\n\nG p q\n", 0, 0,
       "LTPL syntax error in formula: syntax error at line: 3\n"},
      {"only a comment", "// nothing\n", 0, 0,
       "LTPL syntax error in formula: syntax error at line: 2\n"},
      {"after a long comment", "/* one\n two */\np && )", 0, 0,
       "LTPL syntax error in formula: syntax error at line: 3\n"},
      {"bracket form", "A [p U q]", 0, 0,
       "LTPL syntax error in formula: syntax error at line: 1\n"},
      {"too deep", deep, 0, 0, "LTPL syntax error in formula: memory exhausted at line: 1\n"},
      {"header without -I", "[strategy keywords] ret [formula] F p", 0, 0,
       "The strategy specified in commands is inconsistent to the specification!\n"},
      {"header of the other strategy", "[strategy sequence] ret F p", 1, 0,
       "The strategy specified in commands is inconsistent to the specification!\n"},
      {"E in binary mode", "E x p(x)", 0, 1,
       "Variables in LTPL formulas can only be quantified by Eo, Ao, Es, As for detection "
       "binary codes!\n"},
      {"A in binary mode", "p('c) && A x q", 0, 1,
       "Variables in LTPL formulas can only be quantified by Eo, Ao, Es, As for detection "
       "binary codes!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::reset_ltpl_state();
    mc_strategy = c.strategy;
    mc_check_binary = c.binary;
    // The message is used as a regular expression on the child's standard error, so a new row with
    // parentheses or other special characters must escape them.
    EXPECT_EXIT(read(c.formula), testing::ExitedWithCode(1), "^error: " + std::string(c.message));
  }
  EXPECT_EXIT(build_ltpl_formula("missing.ltpl"), testing::ExitedWithCode(1),
              "^error: LTPL formula file missing.ltpl not found\n");
}

// A character outside the expression alphabet is echoed and splits the
// expression into two, which the grammar refuses.
TEST_F(LtplReaderTest, ForeignCharactersInAnExpressionAreEchoed) {
  testutil::write_file("f.ltpl", "#a-b#");
  // Standard output is redirected inside the statement, so only the child loses it. The child's
  // exit flushes the echoed text into out.txt, which the parent then reads from the shared scratch
  // directory.
  EXPECT_EXIT(
      {
        if (!freopen("out.txt", "w", stdout)) abort();
        build_ltpl_formula("f.ltpl");
      },
      testing::ExitedWithCode(1),
      "^error: LTPL syntax error in formula: syntax error at line: 1\n");
  EXPECT_EQ(testutil::read_file("out.txt"), "-");
}

// Strategy headers pass the reader; the matching strategy reads the formula
// after them as usual.
TEST_F(LtplReaderTest, HeaderOfTheRunsStrategyIsRead) {
  mc_strategy = 1;
  EXPECT_EQ(printed("[strategy keywords] movl(eax, *); call(ExitProcess)\n[formula] F p"),
            "(true U p)");
  testutil::reset_ltpl_state();
  mc_strategy = 2;
  // The [formula] tag is optional after a header: here the formula starts right after the last
  // pattern, ret, and the header is not printed.
  EXPECT_EQ(printed("[strategy sequence] pushl(*); ret G p"), "(false R p)");
}

TEST_F(LtplReaderTest, HandBuiltNodesOutsideTheLogicAreFatal) {
  FormulaTree p = formula_predicate(name_create("p"), nullptr, FORMULA_LINEAR);
  FormulaTree ex = formula_unary(F_EX, p);
  // ftree_create builds the negation as it stands, whereas formula_not would push it inward at
  // once. The 14 in the message is the token of F_EX.
  EXPECT_EXIT(ltpl_pushNegation(ftree_create(F_NOT, 1, ex, nullptr)), testing::ExitedWithCode(1),
              "^error: unknown token \\(14\\) in Positive Normal Form\n");
  FormulaTree both = formula_binary(F_AND, p, ex);
  // The message carries the text printed so far: the left operand and the && are already out when
  // the right operand turns out to be unknown.
  EXPECT_EXIT(print(both), testing::ExitedWithCode(1),
              "^error: unknown token in LTPL formula \\(14\\), \\(p && \n");
  // The branching-time push refuses the linear-time operators in turn.
  FormulaTree x = formula_unary(F_X, p);
  EXPECT_EXIT(pushNegation(ftree_create(F_NOT, 1, x, nullptr)), testing::ExitedWithCode(1),
              "^error: unknown token \\(11\\) in Positive Normal Form\n");
  formula_registry_release();
}

}  // namespace
