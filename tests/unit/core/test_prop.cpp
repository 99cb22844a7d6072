// test_prop.cpp: the reader of quoted-atom properties: its syntax errors, the
// trees it builds, the valuations each property allows once compiled for a
// block (against a brute-force evaluator), and properties in never claims.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/ftree.h"
#include "core/ltl.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/netconv.h"
#include "core/prop.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"
#include "testutil.h"

namespace {

// Labels of the enumerated variables: "x", "a[2]", "P.n".
using testutil::Expected;
using testutil::Vals;

// The model of every test:
//   global bool g, h; int x(3), y(3); int a[0,3](2); bool b[0,3];
//   local p (pa) int n(2);
// mc_blocks: global, p. The symbol "gs" belongs to the global block.
class PropTest : public testing::Test {
 protected:
  void SetUp() override {
    // The string buffer outlives a single test, so the shared resources are set up only when no
    // earlier test in the process has done it.
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    // Emptying the table comes before the first name_create below, because the names kept in pa,
    // gs and the blocks must belong to the new table.
    name_global_empty();
    global = testutil::new_block(0);
    testutil::add_var(global, "g", 0);
    testutil::add_var(global, "h", 0);
    testutil::add_var(global, "x", 3);
    testutil::add_var(global, "y", 3);
    testutil::add_var(global, "a", 2, 0, 3);
    testutil::add_var(global, "b", 0, 0, 3);
    blk_p = testutil::new_block(name_create("p"));
    testutil::add_var(blk_p, "n", 2);
    global->next = blk_p;
    pa = name_create("pa");
    gs = name_create("gs");
    // Ties the symbol pa to block p. The symbol gs gets no such entry, and that is why its guards
    // are built from the global block's properties.
    name_tree_insert(&mc_localtree, name_tree_mknode(pa, 0, blk_p));
    testutil::lay_out_blocks(global, blk_p, nullptr);
  }

  void TearDown() override {
    // Compiled properties hang off the blocks, so they have to go while the block list can still
    // be walked, before free_blocks.
    for (block_t* blk = mc_blocks; blk; blk = blk->next) expr_delete_props(&blk->props);
    testutil::free_blocks();
    testutil::reset_run_state();
  }

  static void define(const char* name, int value) { testutil::define_const(name, value); }
  /// Registers the property `text` (written without its quotes).
  static Name add(const std::string& text) {
    // The quotes are part of the interned name, so the Name returned here is the one found later
    // in mc_properties and in a block's props.
    Name n = name_create(("\"" + text + "\"").c_str());
    add_property(n);
    return n;
  }

  // ---- brute force ----

  /// The BDD variables of a label: globals read pp, the locals of p read y'.
  std::vector<DdNode> bits_of_label(const std::string& label) const {
    // The label is peeled from both ends: a leading "P." selects block p, then a bracket gives the
    // element. For "a[2]" stoi reads "2]" and stops at the bracket, which leaves "a" as the
    // variable name.
    std::string rest = label;
    const block_t* blk = global;
    if (rest.rfind("P.", 0) == 0) blk = blk_p, rest = rest.substr(2);
    // INT_MIN marks a label without a subscript, since 0 is a valid element.
    int element = INT_MIN;
    size_t br = rest.find('[');
    if (br != std::string::npos) {
      element = std::stoi(rest.substr(br + 1));
      rest = rest.substr(0, br);
    }
    const ident_t* id = blk->idents;
    while (id && id->varname != name_create(rest.c_str())) id = id->next;
    // A fatal assertion cannot be used in a function that returns a value, so an unknown label
    // records a failure and yields no bits.
    EXPECT_NE(id, nullptr) << label;
    if (!id) return {};
    const DdNode* ctx = blk == global ? ppvars : ypvars;
    // A type of 0 stands for a bool, which still takes one bit. An array lays its elements side by
    // side from lo upwards: for a, with two bits each and lo 0, a[2] starts at index + (2 - 0) * 2
    // = index + 4 and covers two variables.
    const int width = id->type ? id->type : 1;
    const int first = id->index + (element == INT_MIN ? 0 : (element - id->lo) * width);
    return std::vector<DdNode>(ctx + first, ctx + first + width);  // most significant first
  }

  /// testutil::check_bdd over the variables that `labels` name.
  void check(DdNode f, const std::vector<std::string>& labels, const Expected& expected,
             const std::string& text) const {
    // The bit lists stay in the order of the labels, so that check_bdd can pair each label with
    // its own variables.
    std::vector<std::vector<DdNode>> vars;
    for (const std::string& l : labels) vars.push_back(bits_of_label(l));
    testutil::check_bdd(f, labels, vars, expected, text);
  }

  block_t* global = nullptr;
  block_t* blk_p = nullptr;
  Name pa = 0, gs = 0;
};

// ---- syntax ----------------------------------------------------------------------

TEST_F(PropTest, SyntaxErrors) {
  // With N defined, the text "A N (0,1) b[N]" has a number where the bound variable should stand,
  // which makes it a syntax error.
  define("N", 3);
  const std::string deep = std::string(20000, '(') + "g" + std::string(20000, ')');
  struct Case {
    std::string text;
    const char* why;
    const char* detail;
  };
  const Case cases[] = {
      {"x==1", "the equivalence needs conditions on both sides", "syntax error"},
      {"g||h", "two | tokens", "syntax error"},
      {"g&&h", "two & tokens", "syntax error"},
      {"", "no condition", "syntax error"},
      {"x<y<3", "comparisons do not chain", "syntax error"},
      {"(x+1)<3", "terms have no parentheses", "syntax error"},
      {"x>-1", "no unary minus", "syntax error"},
      {"x<3 g", "two conditions in a row", "syntax error"},
      {"g;", "a semicolon is a token", "syntax error"},
      {"!", "operator without operand", "syntax error"},
      {"A N (0,1) b[N]", "a defined constant scans as a number", "syntax error"},
      {"A k (0,1) A k (0,1) b[k]", "a bound name scans as a bound variable", "syntax error"},
      {"A k (0,1) k", "a bound variable is no condition", "syntax error"},
      {"A k 0,1 b[k]", "bounds need parentheses", "syntax error"},
      {"A k (0) b[k]", "two bounds", "syntax error"},
      {"A (0,1) g", "the bound variable is missing", "syntax error"},
      {"b[1", "unclosed subscript", "syntax error"},
      {"b[g<1]", "a subscript is a term", "syntax error"},
      {"A k (0,g<1) g", "a bound is a term", "syntax error"},
      {"E", "E alone is the quantifier", "syntax error"},
      {"3", "a number is no condition", "syntax error"},
      {deep, "nesting beyond the parser's stack", "memory exhausted"},
  };
  for (const Case& c : cases) {
    // The name is interned in the parent process, while add_property runs in the child that
    // EXPECT_EXIT starts. The exit with code 1 therefore ends only the child, and the loop goes on
    // with the parent's property list unchanged.
    Name n = name_create(("\"" + c.text + "\"").c_str());
    EXPECT_EXIT(add_property(n), testing::ExitedWithCode(1),
                std::string("^error: syntax error in property: ") + c.detail + "\n$")
        << c.why << ": " << c.text.substr(0, 40);
  }
}

/// The tree in prefix form: (op a b), names as they stand, numbers, bound
/// variables as $name, quantifiers as (A k lo hi body).
std::string shape(FormulaTree t, const std::vector<const_t*>& bound = {}) {
  // The bound parameter holds the quantifier records that enclose the current node, outermost
  // first. Each recursive call passes it on, so a variable can be matched to its quantifier by
  // address and not just by name.
  if (!t) return "-";
  auto bin = [&](const char* op) {
    return std::string("(") + op + " " + shape(t->left, bound) + " " + shape(t->right, bound) + ")";
  };
  switch (t->token) {
    case E_IDENT:
      // A subscript hangs on the right child, so an identifier without one is a plain variable.
      return t->right
                 ? std::string(name_globals_array[t->ident]) + "[" + shape(t->right, bound) + "]"
                 : std::string(name_globals_array[t->ident]);
    case E_NUMBER:
      return std::to_string(t->number);
    case E_QUANT: {
      // A bound variable refers to the record of its own quantifier.
      bool found = false;
      // Comparing addresses tells apart two quantifiers that use the same name. A variable whose
      // record is not among the enclosing ones prints with "?" and so fails the comparison with
      // the expected tree.
      for (const_t* q : bound) found = found || q == t->quant;
      return std::string(found ? "$" : "?") + name_globals_array[t->quant->name];
    }
    // All six comparisons share one token and keep the operator in ident. The table lookup needs
    // E_LT to E_GT to be consecutive and in the order of rel; a value outside that range prints
    // "?" instead of indexing past the table.
    case E_IEXPR: {
      static const char* rel[] = {"<", "<=", "=", "!=", ">=", ">"};
      const bool ok = t->ident >= E_LT && t->ident <= E_GT;
      return std::string("(") + (ok ? rel[t->ident - E_LT] : "?") + " " + shape(t->left, bound) +
             " " + shape(t->right, bound) + ")";
    }
    // The body is the left child, and the right child is an E_PARAM node with the lower and upper
    // bound. The quantifier's own record is added before the bounds are printed, because a bound
    // may name the variable itself: "A k (0,k) b[k]" gives "(A k 0 $k b[$k])".
    case E_FORALL:
    case E_EXISTS: {
      std::vector<const_t*> inner = bound;
      inner.push_back(t->quant);
      const FormulaTree b = t->right;
      if (!b || b->token != E_PARAM) return "?bounds";
      return std::string("(") + (t->token == E_FORALL ? "A " : "E ") +
             name_globals_array[t->quant->name] + " " + shape(b->left, inner) + " " +
             shape(b->right, inner) + " " + shape(t->left, inner) + ")";
    }
    case E_NOT:
      return "(! " + shape(t->left, bound) + ")";
    case E_OR:
      return bin("|");
    case E_AND:
      return bin("&");
    case E_XOR:
      return bin("^");
    case E_EQV:
      return bin("==");
    case E_PLUS:
      return bin("+");
    case E_MINUS:
      return bin("-");
    case E_MULT:
      return bin("*");
    case E_DIV:
      return bin("/");
    case E_SHL:
      return bin("<<");
    default:
      // An unexpected token shows up by number in the failure message instead of ending the test.
      return "?" + std::to_string(t->token);
  }
}

// The expected trees pin down precedence and grouping. Shift binds tighter than multiplication, so
// 1*2<<3 is 1*(2<<3) = 16, not 8. Minus groups to the left, so 7-2-1 is 4. Among conditions "!"
// binds tightest, then "&", "|", "^" and "==", but a comparison is formed before "!" applies. A
// number too large for an int is read as 2147483647.
TEST_F(PropTest, TreesOfTheReader) {
  define("N", 3);
  define("M", 5);
  define("M", 6);  // the later definition hides the earlier one
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      {"x=1", "(= x 1)"},
      {"g==h", "(== g h)"},
      {"g<=>h", "(== g h)"},
      {"x<N", "(< x 3)"},
      {"x<M", "(< x 6)"},
      {"1*2<<3=x", "(= (* 1 (<< 2 3)) x)"},
      {"1+2*3<x", "(< (+ 1 (* 2 3)) x)"},
      {"7-2-1<=x", "(<= (- (- 7 2) 1) x)"},
      {"8/2/2>=x", "(>= (/ (/ 8 2) 2) x)"},
      {"1<<2<<3!=x", "(!= (<< (<< 1 2) 3) x)"},
      {"x>y", "(> x y)"},
      {"!g|h&g", "(| (! g) (& h g))"},
      {"g^h|g", "(^ g (| h g))"},
      {"g==h^g", "(== g (^ h g))"},
      {"g|h|g", "(| (| g h) g)"},
      {"!!g", "(! (! g))"},
      {"!x<3", "(! (< x 3))"},
      {"(g==h)&g", "(& (== g h) g)"},
      {"b[x+1]", "b[(+ x 1)]"},
      {"a[b_2]=0", "(= a[b_2] 0)"},
      {"A k (0, 3) a[k] = 1", "(A k 0 3 (= a[$k] 1))"},
      {"E k (0,N) b[k] | g", "(E k 0 3 (| b[$k] g))"},
      {"A k (0,k) b[k]", "(A k 0 $k b[$k])"},
      {"A i (0,1) E j (i,3) a[i]=a[j]", "(A i 0 1 (E j $i 3 (= a[$i] a[$j])))"},
      {"(A k (0,1) b[k]) & g", "(& (A k 0 1 b[$k]) g)"},
      {"A x (0,1) x=x", "(A x 0 1 (= $x $x))"},
      {"Ab | Ex", "(| Ab Ex)"},
      {"x \t<\n 3", "(< x 3)"},
      {"x.<:\"3", "(< x 3)"},
      {"x<99999999999", "(< x 2147483647)"},
  };
  for (const auto& c : cases) {
    // Read once to intern its names (counted too), then measure.
    add(c.text);
    // Drops the property of the first reading but keeps its names, so that the second reading
    // allocates only what the list itself must give back.
    init_properties();
    const long before = memory_current;
    const Name n = add(c.text);
    ASSERT_NE(mc_properties, nullptr) << c.text;
    EXPECT_EQ(mc_properties->prop, n) << c.text;
    // Reading only builds the tree; the BDD stays unset until build_properties compiles the
    // property for a block.
    EXPECT_EQ(mc_properties->cond, DD_NONE) << c.text;
    EXPECT_EQ(mc_properties->next, nullptr) << c.text;
    EXPECT_EQ(shape(mc_properties->tree), c.tree) << c.text;
    // The list of open quantifiers has to be empty again after each property, or a name bound in
    // one text would still scan as a bound variable in the next.
    EXPECT_EQ(quantlist, nullptr) << c.text;
    init_properties();
    EXPECT_EQ(mc_properties, nullptr);
    EXPECT_EQ(memory_current, before) << c.text;  // tree and bound records released
  }
}

TEST_F(PropTest, ListIsNewestFirstAndEachTextScansAfresh) {
  const Name first = add("x<3");
  // A bound variable of one property means nothing in the next.
  const Name second = add("A k (0,1) b[k]");
  const Name third = add("k=1");
  ASSERT_NE(mc_properties, nullptr);
  EXPECT_EQ(mc_properties->prop, third);
  // A leftover binding of k from the second property would print as "$k" here, or fail to parse.
  EXPECT_EQ(shape(mc_properties->tree), "(= k 1)");
  ASSERT_NE(mc_properties->next, nullptr);
  EXPECT_EQ(mc_properties->next->prop, second);
  ASSERT_NE(mc_properties->next->next, nullptr);
  EXPECT_EQ(mc_properties->next->next->prop, first);
  EXPECT_EQ(mc_properties->next->next->next, nullptr);
  // The atom keeps its quotes.
  EXPECT_STREQ(name_globals_array[first], "\"x<3\"");
}

TEST_F(PropTest, ResetReleasesTheListAndALeftTree) {
  add("x<3");  // interns every name once
  add("A k (0,1) b[k]");
  prop_reset();
  // Measured after the first round, because interned names stay allocated through prop_reset and
  // would otherwise count as a leak.
  const long before = memory_current;
  add("x<3");
  add("A k (0,1) b[k]");
  // Plants a tree that belongs to no property, as if a reading had stopped halfway. The reset must
  // free it and clear the pointer as well as empty the list.
  proptree = etree_create(E_NUMBER, 1, nullptr, nullptr);
  prop_reset();
  EXPECT_EQ(mc_properties, nullptr);
  EXPECT_EQ(proptree, nullptr);
  EXPECT_EQ(memory_current, before);
}

// ---- meaning -------------------------------------------------------------------

bool in(int v, int lo, int hi) { return lo <= v && v <= hi; }

// Each expected function restates the property in plain C++ integer arithmetic. The partial
// operations are the delicate part: a division by zero and a subscript outside the array make the
// comparison or atom around them false. For a[y-1]>1, y = 0 asks for element -1 and y = 5 for
// element 4, and both give false.
TEST_F(PropTest, ValuationsMatchBruteForce) {
  define("N", 3);
  const Expected never = [](const Vals&) { return false; };
  const Expected always = [](const Vals&) { return true; };
  const std::vector<std::string> as = {"a[0]", "a[1]", "a[2]", "a[3]"};
  const std::vector<std::string> bs = {"b[0]", "b[1]", "b[2]", "b[3]"};
  struct Case {
    const char* text;
    char block;  // 'G' global, 'P' the local block p
    std::vector<std::string> vars;
    Expected expected;
  };
  // Several cases hold only with the reader's precedence. In x=8/2<<1 the shift goes first, giving
  // 8/4 = 2, where a left-to-right reading would give 8. Integers compared with "==" parse as two
  // conditions, and as neither is a bool the result is false even for equal values. A name unknown
  // to the block makes the whole property false there: "n=2|g" fails in the global block even when
  // g is 1.
  const std::vector<Case> cases = {
      {"x<3", 'G', {"x"}, [](const Vals& v) { return v("x") < 3; }},
      {"x=1", 'G', {"x"}, [](const Vals& v) { return v("x") == 1; }},
      {"x!=y", 'G', {"x", "y"}, [](const Vals& v) { return v("x") != v("y"); }},
      {"x>=y+1", 'G', {"x", "y"}, [](const Vals& v) { return v("x") >= v("y") + 1; }},
      {"x<N", 'G', {"x"}, [](const Vals& v) { return v("x") < 3; }},
      {"x=1+2*3", 'G', {"x"}, [](const Vals& v) { return v("x") == 7; }},
      {"x=7-2-1", 'G', {"x"}, [](const Vals& v) { return v("x") == 4; }},
      {"x=8/2<<1", 'G', {"x"}, [](const Vals& v) { return v("x") == 2; }},
      {"x-y>0", 'G', {"x", "y"}, [](const Vals& v) { return v("x") > v("y"); }},
      {"x/y=1", 'G', {"x", "y"}, [](const Vals& v) { return v("y") && v("x") / v("y") == 1; }},
      {"g", 'G', {"g"}, [](const Vals& v) { return v("g") == 1; }},
      {"g==h", 'G', {"g", "h"}, [](const Vals& v) { return v("g") == v("h"); }},
      {"g<=>!h", 'G', {"g", "h"}, [](const Vals& v) { return v("g") != v("h"); }},
      {"x==y -- integers are no conditions", 'G', {}, never},
      {"!g|x>2&y<1",
       'G',
       {"g", "x", "y"},
       [](const Vals& v) { return !v("g") || (v("x") > 2 && v("y") < 1); }},
      {"g^h|g", 'G', {"g", "h"}, [](const Vals& v) { return v("g") != (v("h") || v("g")); }},
      {"g==h^g", 'G', {"g", "h"}, [](const Vals& v) { return v("g") == (v("h") != v("g")); }},
      {"b[x]",
       'G',
       {"x", "b[0]", "b[1]", "b[2]", "b[3]"},
       [](const Vals& v) { return in(v("x"), 0, 3) && v("b[" + std::to_string(v("x")) + "]"); }},
      {"a[y-1]>1",
       'G',
       {"y", "a[0]", "a[1]", "a[2]", "a[3]"},
       [](const Vals& v) {
         return in(v("y") - 1, 0, 3) && v("a[" + std::to_string(v("y") - 1) + "]") > 1;
       }},
      {"A k (0, 3) a[k] = 1", 'G', as,
       [](const Vals& v) {
         return v("a[0]") == 1 && v("a[1]") == 1 && v("a[2]") == 1 && v("a[3]") == 1;
       }},
      {"E k (1,N) b[k]", 'G', bs,
       [](const Vals& v) { return v("b[1]") || v("b[2]") || v("b[3]"); }},
      {"E k (2, 1) g -- an empty range", 'G', {"g"}, never},
      {"A k (2, 1) g", 'G', {"g"}, always},
      {"A k (0,1) b[k] ^ g -- the body reaches to the end",
       'G',
       {"b[0]", "b[1]", "g"},
       [](const Vals& v) { return (v("b[0]") != v("g")) && (v("b[1]") != v("g")); }},
      {"A i (0,1) E j (2,3) a[i]=a[j]", 'G', as,
       [&as](const Vals& v) {
         // For each i the inner quantifier tries j = 2 and j = 3, so both a[0] and a[1] need a
         // partner, though not necessarily the same one.
         auto hit = [&](int i) { return v(as[i]) == v("a[2]") || v(as[i]) == v("a[3]"); };
         return hit(0) && hit(1);
       }},
      {"E k (0,7) x=k+1 & y=k",
       'G',
       {"x", "y"},
       [](const Vals& v) { return v("x") == v("y") + 1; }},
      {"E k (0, 17185) x = k", 'G', {"x"}, always},
      {"E k (0,4) b[k] -- out-of-range elements are false", 'G', bs,
       [](const Vals& v) { return v("b[0]") || v("b[1]") || v("b[2]") || v("b[3]"); }},
      {"n=2 -- a local of p", 'P', {"P.n"}, [](const Vals& v) { return v("P.n") == 2; }},
      {"n<x -- local and global",
       'P',
       {"P.n", "x"},
       [](const Vals& v) { return v("P.n") < v("x"); }},
      {"n=2|g -- n is unknown in the global block", 'G', {"g"}, never},
      {"nope", 'G', {}, never},
  };
  for (const Case& c : cases) {
    // The text before " -- " is the property, the rest a comment.
    std::string text = c.text;
    // The separator includes its spaces, so minus signs inside a property such as x=7-2-1 are not
    // taken for the start of a comment.
    const size_t cut = text.find(" -- ");
    if (cut != std::string::npos) text = text.substr(0, cut);
    block_t* blk = c.block == 'G' ? global : blk_p;
    const Name n = add(text);
    // Compiles every property on the list for this one block. The list holds a single entry here,
    // so the head of blk->props must be the property just added.
    build_properties(blk);
    ASSERT_NE(blk->props, nullptr) << c.text;
    EXPECT_EQ(blk->props->prop, n) << c.text;
    check(blk->props->cond, c.vars, c.expected, c.text);
    // Both sides are emptied before the next case: the compiled BDD kept on the block, and the
    // parsed tree on mc_properties. A leftover entry on either would mix with the next property.
    expr_delete_props(&blk->props);
    init_properties();
  }
}

TEST_F(PropTest, NonConstantLimitsFailWhenCompiled) {
  // Bounds that read a variable, the bound variable itself or an undefined
  // name parse, and fail only once compiled.
  for (const char* text : {"A k (0,x) b[k]", "E k (k,1) g", "A k (0,N) g"}) {
    // Reading succeeds in the parent process, which shows that the limits are checked later than
    // the syntax. N is not defined in this test, so it stays an ordinary name.
    add(text);
    EXPECT_EXIT(build_properties(global), testing::ExitedWithCode(1),
                "^error: quantifier has non-constant limit in property\n$")
        << text;
    // The compilation ended in the child process only, so the parent still has the property and
    // must drop it before the next text.
    init_properties();
  }
}

// ---- never claims ----------------------------------------------------------------

class PropClaimTest : public PropTest {
 protected:
  /// Builds the automaton of `formula` with a fake spin that prints `claim`.
  void claim_of(const char* formula, const std::string& claim) {
    testutil::write_file("canned.ba", claim);
    // The script prints the canned claim whatever formula it is given. The claim's text must
    // therefore use propa, propb and so on in the order in which the formula first mentions its
    // quoted atoms.
    testutil::fake_spin(dir_, "cat '" + dir_.path() + "/canned.ba'\n");
    // Clears the automaton of an earlier call, so that the transitions seen afterwards come from
    // this claim alone.
    ba_delete(&mc_ba);
    // With mc_use_ba at 0 the argument of build_ba is a formula to translate; with 1 it is the
    // name of a claim file.
    mc_use_ba = 0;
    testing::internal::CaptureStdout();
    build_ba(formula);
    testing::internal::GetCapturedStdout();
  }

  // Returns the BDD held by the block without taking a reference, so callers must not release it.
  // DD_NONE means that the block has no compiled property for this atom. Equal texts intern to
  // equal names, which makes the comparison by Name enough.
  static DdNode prop_of(const block_t* blk, const char* atom) {
    for (const prop_t* p = blk->props; p; p = p->next)
      if (p->prop == name_create(atom)) return p->cond;
    return DD_NONE;
  }

  testutil::ScratchDir dir_;
  testutil::EnvGuard spindir_{"SPINDIR"};
};

TEST_F(PropClaimTest, GuardsReadTheCompiledProperties) {
  // "x<3" is propa, "n=2" propb; the repeated atom is one property.
  claim_of("\"x<3\" U (\"n=2\" && \"x<3\")",
           "never {\nT0_init:\n  if\n  :: (!propa && !propb) -> goto accept_all\n"
           "  :: (propb) -> goto T0_init\n  fi;\naccept_all:\n  skip\n}\n");
  // The list is newest first, so "n=2", the second atom of the formula, is at the head. The second
  // "x<3" adds no entry.
  ASSERT_NE(mc_properties, nullptr);
  EXPECT_STREQ(name_globals_array[mc_properties->prop], "\"n=2\"");
  ASSERT_NE(mc_properties->next, nullptr);
  EXPECT_STREQ(name_globals_array[mc_properties->next->prop], "\"x<3\"");
  EXPECT_EQ(mc_properties->next->next, nullptr);

  // The guards below read the compiled BDDs from the blocks, so every block has to be compiled
  // before the first build_condition.
  for (block_t* blk = mc_blocks; blk; blk = blk->next) build_properties(blk);
  ASSERT_NE(mc_ba.transitions, nullptr);
  // The transitions keep the order of the claim: first the one to accept_all, then the one back to
  // T0_init.
  const BATransition to_accept = mc_ba.transitions;
  ASSERT_NE(to_accept->next, nullptr);
  const BATransition stay = to_accept->next;

  struct Case {
    BATransition t;
    Name symbol;
    std::vector<std::string> vars;
    Expected expected;
  };
  // The same guard gives different sets for different symbols. For !propa && !propb, pa requires x
  // >= 3 and n != 2. For gs the atom "n=2" is false, its negation is true, and only x >= 3
  // remains.
  const Case cases[] = {
      {to_accept, pa, {"x", "P.n"}, [](const Vals& v) { return v("x") >= 3 && v("P.n") != 2; }},
      // n=2 cannot be read in the global block: false there.
      {to_accept, gs, {"x"}, [](const Vals& v) { return v("x") >= 3; }},
      {stay, pa, {"P.n"}, [](const Vals& v) { return v("P.n") == 2; }},
      {stay, gs, {}, [](const Vals&) { return false; }},
  };
  for (const Case& c : cases) {
    DdNode guard = build_condition(c.t->condition, name_create("s"), c.symbol);
    check(guard, c.vars, c.expected, name_globals_array[c.symbol]);
    dd_deref(mc_mgr, guard);
  }
  // An atom alone is exactly the property's BDD.
  DdNode stay_p = build_condition(stay->condition, name_create("s"), pa);
  // Equal functions share one node in a BDD manager, so comparing the handles is enough. Only
  // stay_p is released afterwards, because the block keeps its own reference.
  EXPECT_EQ(stay_p, prop_of(blk_p, "\"n=2\""));
  dd_deref(mc_mgr, stay_p);
}

TEST_F(PropClaimTest, EveryClaimEmptiesTheListAndClaimFilesAddNothing) {
  claim_of("[]\"x<3\"",
           "never {\nT0_init:\n  if\n  :: (!propa) -> goto accept_all\n"
           "  :: (1) -> goto T0_init\n  fi;\naccept_all:\n  skip\n}\n");
  ASSERT_NE(mc_properties, nullptr);
  EXPECT_EQ(mc_properties->next, nullptr);

  ba_delete(&mc_ba);
  // Switches build_ba to reading a claim file. The property left by the formula above must be gone
  // afterwards, although the file itself has no quoted atoms and p is a plain name.
  mc_use_ba = 1;
  testutil::write_file("claim.ba", "never { T0_init: if :: (p) -> goto T0_init fi; }");
  build_ba("claim.ba");
  EXPECT_EQ(mc_properties, nullptr);
}

TEST_F(PropClaimTest, ABadPropertyStopsTheClaim) {
  // The whole claim is built in the child process, which has to exit at the bad atom. The pattern
  // is not anchored at its start, so other text on the error stream may come before the message.
  EXPECT_EXIT(
      claim_of("[]\"x==1\"", "never {\nT0_init:\n  if\n  :: (!propa) -> goto T0_init\n  fi;\n}\n"),
      testing::ExitedWithCode(1), "error: syntax error in property: syntax error\n$");
}

}  // namespace
