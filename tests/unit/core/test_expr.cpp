// test_expr.cpp: guards and properties over the model's variables as BDDs,
// checked against a brute-force evaluator; Büchi guards; atom arguments.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"

namespace {

// Every bit's copies side by side (the equality relations stay small), the
// whole order reversed so that BDD indices and positions differ.
void expr_test_interleaved_order() {
  // There are three copies of each global bit, k copies of each local bit, and one extra variable.
  // The array is filled from its last slot down. With g=2, l=1 and k=3, n is 10: slots 9 to 4 get
  // 0, 2, 4, 1, 3, 5, slots 3 to 1 get 6, 7, 8, and slot 0 gets 9. Indices run copy by copy, so c
  // * g + j picks bit j of copy c.
  const int g = global_vars, l = local_vars, k = mc_poststar ? 4 : 3;
  const int n = 3 * g + k * l + 1;
  mc_shuffle = static_cast<int*>(common_malloc(sizeof(int) * static_cast<size_t>(n)));
  int i = n;
  for (int j = 0; j < g; j++)
    for (int c = 0; c < 3; c++) mc_shuffle[--i] = c * g + j;
  for (int j = 0; j < l; j++)
    for (int c = 0; c < k; c++) mc_shuffle[--i] = 3 * g + c * l + j;
  // By now i is 1, so this fills slot 0 with the one index outside all copies, and every slot
  // holds a distinct index. A different number of copies in k would have to match n, or this write
  // would miss slot 0.
  mc_shuffle[--i] = 3 * g + k * l;
}

// Labels of the enumerated variables: "x", "x'", "a[3]", "P.n''".
using testutil::Expected;
using testutil::Vals;

// The model of every test:
//   global bool g; int x(3), y(3), z(4); int a[2,4](2); bool b[2,5]; int i(3);
//   local p (pa, pb) bool l; int n(2);
//   local q (qa) int m(2); int x(2);
// mc_blocks: global, q, p. The symbol "gs" belongs to the global block.
class ExprTest : public testing::Test {
 protected:
  // The steps build on each other: the run state is reset before blocks are made, blocks exist
  // before mc_localtree refers to them, and the layout comes last because the order callback reads
  // global_vars and local_vars, which must already count every variable.
  void SetUp() override {
    // The shared string buffer doubles as the sign that the common resources exist, so they are
    // set up once per process and not once per test.
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_global_empty();
    global = testutil::new_block(0);
    // The number after the name is the width in bits, with 0 for a boolean, and two further
    // numbers give the lowest and highest subscript of an array.
    testutil::add_var(global, "g", 0);
    testutil::add_var(global, "x", 3);
    testutil::add_var(global, "y", 3);
    testutil::add_var(global, "z", 4);
    // Three elements of two bits each, with subscripts starting at 2. The nonzero lower bound
    // makes the tests notice an element offset that forgets to subtract it.
    testutil::add_var(global, "a", 2, 2, 4);
    testutil::add_var(global, "b", 0, 2, 5);
    testutil::add_var(global, "i", 3);
    blk_p = testutil::new_block(name_create("p"));
    testutil::add_var(blk_p, "l", 0);
    testutil::add_var(blk_p, "n", 2);
    blk_q = testutil::new_block(name_create("q"));
    testutil::add_var(blk_q, "m", 2);
    // This x has the name of the global one but two bits instead of three, so a lookup that picks
    // the wrong x shows up in both the variables and the range of values.
    testutil::add_var(blk_q, "x", 2);
    global->next = blk_q;
    blk_q->next = blk_p;
    pa = name_create("pa");
    pb = name_create("pb");
    qa = name_create("qa");
    // Unlike pa, pb and qa, this symbol gets no entry in mc_localtree, so a lookup from it finds
    // no local block.
    gs = name_create("gs");
    // Interned now, so that the memory counts of the tests see no name table.
    name_create("k");
    name_create("nope");
    // Links each stack symbol to the block whose locals it can read; pa and pb share one block,
    // which is how the primed and double primed copies of the same local come to be compared.
    name_tree_insert(&mc_localtree, name_tree_mknode(pa, 0, blk_p));
    name_tree_insert(&mc_localtree, name_tree_mknode(pb, 0, blk_p));
    name_tree_insert(&mc_localtree, name_tree_mknode(qa, 0, blk_q));
    testutil::lay_out_blocks(global, blk_q, expr_test_interleaved_order);
    // A rule from pa pushing qa on pb: x reads pp / y' of p, x' p / y of q,
    // x'' y'' of p.
    y1 = pa;
    y2 = qa;
    y3 = pb;
  }

  // Compiled properties are dropped while the blocks that list them still exist, and the run state
  // is reset last, after everything that belongs to it has been released.
  void TearDown() override {
    expr_reset();  // the lists may still name records of the test's own
    for (block_t* blk = mc_blocks; blk; blk = blk->next) expr_delete_props(&blk->props);
    testutil::free_blocks();
    // Trees built by pquant point to these records without owning them, so ftree_delete leaves
    // them alone and they are released here, with the size they were allocated with.
    for (const_t* c : parser_quants) common_free(c, sizeof(const_t));
    testutil::reset_run_state();
  }

  // ---- model ----

  static ident_t* var(const block_t* blk, const char* name) {
    // Names are interned, so equal text gives an equal Name and a plain comparison is enough. The
    // result is null if the block has no such variable.
    for (ident_t* id = blk->idents; id; id = id->next)
      if (id->varname == name_create(name)) return id;
    return nullptr;
  }

  // ---- brute force ----

  /// "[P.|Q.]name[[k]][' | '']": a global reads pp unprimed and p primed; a
  /// local y' unprimed, y primed and y'' double primed.
  std::vector<DdNode> slot(const std::string& label) const {
    // Takes a label apart from both ends: block prefix, then primes, then subscript. What is left
    // is the plain variable name. Without a prefix the variable is looked for in the global block.
    std::string rest = label;
    const block_t* blk = global;
    if (rest.rfind("P.", 0) == 0) blk = blk_p, rest = rest.substr(2);
    if (rest.rfind("Q.", 0) == 0) blk = blk_q, rest = rest.substr(2);
    int primes = 0;
    while (!rest.empty() && rest.back() == '\'') ++primes, rest.pop_back();
    // INT_MIN stands for "no subscript", since 0 or a negative number could be a real one.
    int element = INT_MIN;
    size_t br = rest.find('[');
    if (br != std::string::npos) {
      // std::stoi stops at the closing bracket, so the bracket need not be cut off first.
      element = std::stoi(rest.substr(br + 1));
      rest = rest.substr(0, br);
    }
    const ident_t* id = var(blk, rest.c_str());
    EXPECT_NE(id, nullptr) << label;
    DdNode* ctx = blk == global ? (primes ? pvars : ppvars)
                                : (primes == 0   ? ypvars
                                   : primes == 1 ? yvars
                                                 : yppvars);
    // A boolean has type 0 but still takes one BDD variable. For "a[4]" the width is 2 and the
    // lower bound 2, so the bits start at index + (4 - 2) * 2 = index + 4; for "b[3]'" they start
    // at index + 1 in pvars.
    int width = id->type ? id->type : 1;
    int first = id->index + (element == INT_MIN ? 0 : (element - id->lo) * width);
    return std::vector<DdNode>(ctx + first, ctx + first + width);
  }

  /// testutil::check_bdd over the variables that `labels` name.
  void check(DdNode f, const std::vector<std::string>& labels, const Expected& expected,
             const std::string& text) const {
    // The variable vectors are collected in the order of the labels, since check_bdd is handed
    // both lists and pairs them by position.
    std::vector<std::vector<DdNode>> vars;
    for (const std::string& l : labels) vars.push_back(slot(l));
    testutil::check_bdd(f, labels, vars, expected, text);
  }

  // ---- guards as the model reader builds them ----

  identref_t* occ(const char* name, int primes) const {
    // The number of primes picks both the symbol whose locals are visible and the copies to read:
    // pa with ppvars and ypvars, qa with pvars and yvars, pb with yppvars. The last lookup passes
    // null for the globals because they have no double primed copy. The record returned belongs to
    // the caller.
    Name v = name_create(name);
    identref_t* r = primes == 0   ? find_ident(y1, v, ppvars, ypvars)
                    : primes == 1 ? find_ident(y2, v, pvars, yvars)
                                  : find_ident(y3, v, nullptr, yppvars);
    EXPECT_NE(r, nullptr) << name;
    return r;
  }
  // Scalars go through add_to_idchain, which hands back the record already on the chain if there
  // is one. Both leaves of x + x therefore share a record and take the same value during
  // enumeration.
  FormulaTree ivar(const char* name, int primes = 0) const {
    return etree_create(E_IDENT, add_to_idchain(occ(name, primes)), nullptr, nullptr);
  }
  // An array element is put on the chain directly, without the search for an equal record, because
  // two elements of the same array may have different subscripts. The subscript tree is an
  // argument, so its own occurrences are already on the chain: a[i] leaves a at the head, followed
  // by i.
  FormulaTree ielem(const char* name, FormulaTree sub, int primes = 0) const {
    identref_t* r = occ(name, primes);
    r->sub = sub;
    r->next = idchain;
    idchain = r;
    return etree_create(E_IDENT, r, nullptr, nullptr);
  }
  // Both operands are built before the body runs, so idchain then holds exactly their occurrences.
  // The E_IEXPR node takes the whole chain over, and idchain must be left empty, or the next
  // comparison would also claim these records.
  static FormulaTree cmp(int code, FormulaTree l, FormulaTree r) {
    FormulaTree node = etree_create(E_IEXPR, nullptr, nullptr, etree_create(code, nullptr, l, r));
    node->chain = idchain;
    idchain = nullptr;
    return node;
  }
  // The occurrence hangs on the node itself and not on idchain, so a boolean can stand next to a
  // comparison without being enumerated with it.
  FormulaTree bvar(const char* name, int primes = 0) const {
    return etree_create(E_BVAR, occ(name, primes), nullptr, nullptr);
  }
  // The node carries the array's own occurrence, while its chain holds just the integers that the
  // subscript reads. For b[a[i]] that is the element of a and i, not b.
  FormulaTree belem(const char* name, FormulaTree sub, int primes = 0) const {
    FormulaTree node = etree_create(E_BVAR, occ(name, primes), nullptr, sub);
    node->chain = idchain;
    idchain = nullptr;
    return node;
  }
  static FormulaTree num(int v) { return etree_create(E_NUMBER, v, nullptr, nullptr); }
  static FormulaTree op(int token, FormulaTree l, FormulaTree r = nullptr) {
    return etree_create(token, nullptr, l, r);
  }
  // The leaf stores a pointer to the bound variable, which is how it is tied to its quantifier; it
  // does not own the record.
  static FormulaTree qv(const_t* q) { return etree_create(E_QUANT, q, nullptr, nullptr); }
  /// A quantifier with constant bounds; the tree owns its bound variable.
  static FormulaTree quant(int token, int lower, int upper,
                           const std::function<FormulaTree(const_t*)>& body) {
    // The record is made before the body so that the leaves inside can point to it. All these
    // variables are named k, even in nested quantifiers, and are told apart by address.
    const_t* q = static_cast<const_t*>(common_malloc(sizeof(const_t)));
    *q = const_t{name_create("k"), 0, lower, upper, nullptr};
    return etree_create(token, q, body(q), nullptr);
  }

  // ---- property trees as the property reader builds them ----

  static FormulaTree pid(const char* name, FormulaTree sub = nullptr) {
    // A property leaf holds just a name. Whether it means a variable, a constant or nothing is
    // settled when the tree is interpreted for a particular block, so one tree can serve several
    // blocks. A subscript goes to the right child.
    return ftree_create(E_IDENT, name_create(name), nullptr, sub);
  }
  // Here the comparison code is the value of the E_IEXPR node and the operands are its children.
  // The guards of cmp instead have an extra node for the comparison below E_IEXPR, and
  // interpretation turns this shape into that one.
  static FormulaTree pcmp(int code, FormulaTree l, FormulaTree r) {
    return ftree_create(E_IEXPR, code, l, r);
  }
  // The bounds stay 0 because a property's bounds are expressions held in the tree. The record is
  // noted in parser_quants, so a test must not free it itself.
  const_t* parser_quant(const char* name) {
    const_t* q = static_cast<const_t*>(common_malloc(sizeof(const_t)));
    *q = const_t{name_create(name), 0, 0, 0, nullptr};
    parser_quants.push_back(q);
    return q;
  }
  // The right child is an E_PARAM node with the two bound expressions, which interpretation must
  // reduce to constants before the body can be expanded.
  FormulaTree pquant(int token, FormulaTree lower, FormulaTree upper,
                     const std::function<FormulaTree(const_t*)>& body) {
    const_t* q = parser_quant("k");
    return etree_create(token, q, body(q), op(E_PARAM, lower, upper));
  }
  static void define(const char* name, int value) { testutil::define_const(name, value); }

  /// Puts the one property `tree` on mc_properties (the caller releases both).
  static prop_t make_prop(const char* text, FormulaTree tree) {
    // The record is returned by value and lives in the test's own frame, so a test that puts it on
    // mc_properties has to take it off again before returning.
    return prop_t{name_create(text), tree, DD_NONE, nullptr};
  }

  // Follows next and does not descend into sub. Occurrences inside a subscript are still counted,
  // because they sit on the same chain as the element.
  static int chain_length(const identref_t* r) {
    int n = 0;
    for (; r; r = r->next) ++n;
    return n;
  }

  block_t* global = nullptr;
  block_t* blk_p = nullptr;
  block_t* blk_q = nullptr;
  Name pa = 0, pb = 0, qa = 0, gs = 0;
  // The scopes of unprimed, primed and double primed names in occ, set at the end of SetUp.
  Name y1 = 0, y2 = 0, y3 = 0;
  // Bound variables of property trees, kept until TearDown because the trees do not own them.
  std::vector<const_t*> parser_quants;
};

// One guard with its brute-force counterpart. The tree is built by a function, not stored, so that
// its allocations fall inside the measured part of the loop. An empty vars list means that the
// guard must be constant.
struct GuardCase {
  const char* text;
  std::function<FormulaTree()> build;
  std::vector<std::string> vars;
  Expected expected;
};

// Inclusive at both ends. The expectations call it before they read an element, because a label
// such as "a[7]" is not among the listed variables and must not be asked for.
bool in(int v, int lo, int hi) { return lo <= v && v <= hi; }

// Each guard is built, compared with its evaluator over all listed variables, and released. The
// loop also checks that the chain is handed over completely and that neither memory nor BDD nodes
// stay behind.
TEST_F(ExprTest, GuardsMatchBruteForce) {
  const std::vector<GuardCase> cases = {
      {"g", [&] { return bvar("g"); }, {"g"}, [](const Vals& v) { return v("g") == 1; }},
      {"!g'",
       [&] { return op(E_NOT, bvar("g", 1)); },
       {"g'"},
       [](const Vals& v) { return !v("g'"); }},
      {"l == l''",
       [&] { return op(E_EQV, bvar("l"), bvar("l", 2)); },
       {"P.l", "P.l''"},
       [](const Vals& v) { return v("P.l") == v("P.l''"); }},
      {"g ^ x = 1",
       [&] { return op(E_XOR, bvar("g"), cmp(E_EQ, ivar("x"), num(1))); },
       {"g", "x"},
       [](const Vals& v) { return (v("g") == 1) != (v("x") == 1); }},
      {"x = 1 | !(y = 2) & g",
       [&] {
         // The negation applies to y = 2 alone and the conjunction binds tighter than the
         // disjunction, so x=1, y=2, g=0 satisfies the guard through its first operand.
         return op(E_OR, cmp(E_EQ, ivar("x"), num(1)),
                   op(E_AND, op(E_NOT, cmp(E_EQ, ivar("y"), num(2))), bvar("g")));
       },
       {"x", "y", "g"},
       [](const Vals& v) { return v("x") == 1 || (v("y") != 2 && v("g")); }},
      // The two equality forms that avoid the enumeration, and their limits.
      {"x = 7",
       [&] { return cmp(E_EQ, ivar("x"), num(7)); },
       {"x"},
       [](const Vals& v) { return v("x") == 7; }},
      {"x = 8",
       [&] { return cmp(E_EQ, ivar("x"), num(8)); },
       {"x"},
       [](const Vals&) { return false; }},
      {"x = -1",
       [&] { return cmp(E_EQ, ivar("x"), num(-1)); },
       {"x"},
       [](const Vals&) { return false; }},
      {"z = 15",
       [&] { return cmp(E_EQ, ivar("z"), num(15)); },
       {"z"},
       [](const Vals& v) { return v("z") == 15; }},
      {"x = y",
       [&] { return cmp(E_EQ, ivar("x"), ivar("y")); },
       {"x", "y"},
       [](const Vals& v) { return v("x") == v("y"); }},
      {"x = z (widths 3 and 4)",
       [&] { return cmp(E_EQ, ivar("x"), ivar("z")); },
       {"x", "z"},
       [](const Vals& v) { return v("x") == v("z"); }},
      {"7 = x (number on the left)",
       [&] { return cmp(E_EQ, num(7), ivar("x")); },
       {"x"},
       [](const Vals& v) { return v("x") == 7; }},
      {"x = x",
       [&] { return cmp(E_EQ, ivar("x"), ivar("x")); },
       {"x"},
       [](const Vals&) { return true; }},
      // Enumerated comparisons.
      {"x + x < 3",
       [&] { return cmp(E_LT, op(E_PLUS, ivar("x"), ivar("x")), num(3)); },
       {"x"},
       [](const Vals& v) { return v("x") <= 1; }},
      {"x / y > 0",
       [&] { return cmp(E_GT, op(E_DIV, ivar("x"), ivar("y")), num(0)); },
       {"x", "y"},
       [](const Vals& v) { return v("y") != 0 && v("x") / v("y") > 0; }},
      {"x / y = 0 (a quotient by zero is no zero)",
       [&] { return cmp(E_EQ, op(E_DIV, ivar("x"), ivar("y")), num(0)); },
       {"x", "y"},
       [](const Vals& v) { return v("y") != 0 && v("x") < v("y"); }},
      {"x / 0 > 0",
       [&] { return cmp(E_GT, op(E_DIV, ivar("x"), num(0)), num(0)); },
       {"x"},
       [](const Vals&) { return false; }},
      {"x - y >= 2 * i",
       [&] { return cmp(E_GE, op(E_MINUS, ivar("x"), ivar("y")), op(E_MULT, num(2), ivar("i"))); },
       {"x", "y", "i"},
       [](const Vals& v) { return v("x") - v("y") >= 2 * v("i"); }},
      {"z << 1 != 6",
       [&] { return cmp(E_NE, op(E_SHL, ivar("z"), num(1)), num(6)); },
       {"z"},
       [](const Vals& v) { return v("z") != 3; }},
      {"i' = i + 1",
       [&] { return cmp(E_EQ, ivar("i", 1), op(E_PLUS, ivar("i"), num(1))); },
       {"i", "i'"},
       [](const Vals& v) { return v("i'") == v("i") + 1; }},
      {"y' <= y",
       [&] { return cmp(E_LE, ivar("y", 1), ivar("y")); },
       {"y", "y'"},
       [](const Vals& v) { return v("y'") <= v("y"); }},
      // Locals: n of p before (y') and in the caller's frame (y''); the target
      // frame qa has a local x that hides the global one, and m.
      {"n'' = n + 1",
       [&] { return cmp(E_EQ, ivar("n", 2), op(E_PLUS, ivar("n"), num(1))); },
       {"P.n", "P.n''"},
       [](const Vals& v) { return v("P.n''") == v("P.n") + 1; }},
      {"m' = n (same width, other copies)",
       [&] { return cmp(E_EQ, ivar("m", 1), ivar("n")); },
       {"Q.m'", "P.n"},
       [](const Vals& v) { return v("Q.m'") == v("P.n"); }},
      {"x' = 3 (the local of qa)",
       [&] { return cmp(E_EQ, ivar("x", 1), num(3)); },
       {"Q.x'"},
       [](const Vals& v) { return v("Q.x'") == 3; }},
      {"x' = x (local of qa, global)",
       [&] { return cmp(E_EQ, ivar("x", 1), ivar("x")); },
       {"Q.x'", "x"},
       [](const Vals& v) { return v("Q.x'") == v("x"); }},
      // Array elements.
      {"a[i] = 2",
       [&] { return cmp(E_EQ, ielem("a", ivar("i")), num(2)); },
       {"i", "a[2]", "a[3]", "a[4]"},
       [](const Vals& v) {
         // i has three bits and runs from 0 to 7, but just 2, 3 and 4 are subscripts of a. For
         // other values the guard is false, whatever the elements hold.
         return in(v("i"), 2, 4) && v("a[" + std::to_string(v("i")) + "]") == 2;
       }},
      {"a[i + 1] > a[i]",
       [&] { return cmp(E_GT, ielem("a", op(E_PLUS, ivar("i"), num(1))), ielem("a", ivar("i"))); },
       {"i", "a[2]", "a[3]", "a[4]"},
       [](const Vals& v) {
         int k = v("i");
         // Both subscripts must be in range, which leaves i = 2 and 3. At i = 4 the left side
         // would read a[5], so the guard is false there even though a[4] exists.
         return in(k, 2, 3) &&
                v("a[" + std::to_string(k + 1) + "]") > v("a[" + std::to_string(k) + "]");
       }},
      {"a[3] = 1",
       [&] { return cmp(E_EQ, ielem("a", num(3)), num(1)); },
       {"a[3]"},
       [](const Vals& v) { return v("a[3]") == 1; }},
      {"a[5] = 0 (out of range)",
       [&] { return cmp(E_EQ, ielem("a", num(5)), num(0)); },
       {},
       [](const Vals&) { return false; }},
      {"a[i / y] = 3",
       [&] { return cmp(E_EQ, ielem("a", op(E_DIV, ivar("i"), ivar("y"))), num(3)); },
       {"i", "y", "a[2]", "a[3]", "a[4]"},
       [](const Vals& v) {
         // A zero divisor leaves the subscript without a value, and a comparison on such an
         // element is false. With i=7 and y=2 the quotient is 3 and a[3] is read.
         if (v("y") == 0) return false;
         int k = v("i") / v("y");
         return in(k, 2, 4) && v("a[" + std::to_string(k) + "]") == 3;
       }},
      {"b[i]",
       [&] { return belem("b", ivar("i")); },
       {"i", "b[2]", "b[3]", "b[4]", "b[5]"},
       [](const Vals& v) { return in(v("i"), 2, 5) && v("b[" + std::to_string(v("i")) + "]"); }},
      {"b[i / y]",
       [&] { return belem("b", op(E_DIV, ivar("i"), ivar("y"))); },
       {"i", "y", "b[2]", "b[3]", "b[4]", "b[5]"},
       [](const Vals& v) {
         // The same rule for a boolean element, which goes through E_BVAR and not through a
         // comparison, so the missing quotient has to be caught on that path as well.
         if (v("y") == 0) return false;
         int k = v("i") / v("y");
         return in(k, 2, 5) && v("b[" + std::to_string(k) + "]");
       }},
      {"b[2 + i / y]",
       [&] { return belem("b", op(E_PLUS, num(2), op(E_DIV, ivar("i"), ivar("y")))); },
       {"i", "y", "b[2]", "b[3]", "b[4]", "b[5]"},
       [](const Vals& v) {
         // The missing quotient must carry through the sum. If i / 0 counted as 0, y=0 would read
         // b[2]; instead the guard is false.
         if (v("y") == 0) return false;
         int k = 2 + v("i") / v("y");
         return in(k, 2, 5) && v("b[" + std::to_string(k) + "]");
       }},
      {"b[a[i]]",
       [&] { return belem("b", ielem("a", ivar("i"))); },
       {"i", "a[2]", "a[3]", "a[4]", "b[2]", "b[3]"},
       [](const Vals& v) {
         // An element of a has two bits, so it lies between 0 and 3 and can reach just b[2] and
         // b[3]. That is why b[4] and b[5] are missing from the labels. Either subscript out of
         // range makes the guard false.
         if (!in(v("i"), 2, 4)) return false;
         int k = v("a[" + std::to_string(v("i")) + "]");
         return in(k, 2, 3) && v("b[" + std::to_string(k) + "]");
       }},
      {"b[1] (out of range)",
       [&] { return belem("b", num(1)); },
       {},
       [](const Vals&) { return false; }},
      {"b[i'] ^ b[i]",
       [&] { return op(E_XOR, belem("b", ivar("i", 1), 1), belem("b", ivar("i"))); },
       {"i", "i'", "b[2]", "b[3]", "b[4]", "b[5]", "b[2]'", "b[3]'", "b[4]'", "b[5]'"},
       [](const Vals& v) {
         // An element out of range is false by itself and does not make the whole exclusive or
         // false. With i'=3 and i=7 the right operand is false, so the guard equals b[3]'.
         auto at = [&](int k, const char* prime) {
           return in(k, 2, 5) && v("b[" + std::to_string(k) + "]" + prime);
         };
         return at(v("i'"), "'") != at(v("i"), "");
       }},
      // Quantifiers over constant ranges.
      {"A k (2, 4) a[k] = 1",
       [&] {
         // Expands into a conjunction of three comparisons, each reading one fixed element, so no
         // variable is needed for the subscript.
         return quant(E_FORALL, 2, 4,
                      [&](const_t* k) { return cmp(E_EQ, ielem("a", qv(k)), num(1)); });
       },
       {"a[2]", "a[3]", "a[4]"},
       [](const Vals& v) { return v("a[2]") == 1 && v("a[3]") == 1 && v("a[4]") == 1; }},
      {"E k (0, 7) x = k & y = k",
       [&] {
         // The range covers every value of a three-bit variable, so asking for a common k is the
         // same as x = y.
         return quant(E_EXISTS, 0, 7, [&](const_t* k) {
           // Completing this comparison first empties idchain, so the one for y starts with a
           // chain of its own.
           FormulaTree l = cmp(E_EQ, ivar("x"), qv(k));
           return op(E_AND, l, cmp(E_EQ, ivar("y"), qv(k)));
         });
       },
       {"x", "y"},
       [](const Vals& v) { return v("x") == v("y"); }},
      {"E k (3, 4) b[k + 1]",
       [&] {
         // The bound variable takes 3 and 4, so the subscript k + 1 picks b[4] and b[5].
         return quant(E_EXISTS, 3, 4,
                      [&](const_t* k) { return belem("b", op(E_PLUS, qv(k), num(1))); });
       },
       {"b[4]", "b[5]"},
       [](const Vals& v) { return v("b[4]") || v("b[5]"); }},
      {"A k (3, 2) x = 9 (empty range)",
       [&] {
         // A conjunction over no values is true, although the body itself could not hold for any
         // three-bit x.
         return quant(E_FORALL, 3, 2, [&](const_t*) { return cmp(E_EQ, ivar("x"), num(9)); });
       },
       {"x"},
       [](const Vals&) { return true; }},
      {"E k (3, 2) x = 0 (empty range)",
       [&] {
         // A disjunction over no values is false, although x = 0 could be satisfied.
         return quant(E_EXISTS, 3, 2, [&](const_t*) { return cmp(E_EQ, ivar("x"), num(0)); });
       },
       {"x"},
       [](const Vals&) { return false; }},
      {"A j (0, 1) E k (0, 1) x = k + 2 * j",
       [&] {
         // With j=0 x must be 0 or 1, with j=1 it must be 2 or 3. No x meets both, so the result
         // is false. It also shows that the inner body is built anew for each j.
         return quant(E_FORALL, 0, 1, [&](const_t* j) {
           return quant(E_EXISTS, 0, 1, [&](const_t* k) {
             return cmp(E_EQ, ivar("x"), op(E_PLUS, qv(k), op(E_MULT, num(2), qv(j))));
           });
         });
       },
       {"x"},
       [](const Vals&) { return false; }},
      {"E j (0, 1) E k (0, 3) x = k + 4 * j",
       [&] {
         // With j=0 the inner range gives 0 to 3, with j=1 it gives 4 to 7. Together that is every
         // value of x.
         return quant(E_EXISTS, 0, 1, [&](const_t* j) {
           return quant(E_EXISTS, 0, 3, [&](const_t* k) {
             return cmp(E_EQ, ivar("x"), op(E_PLUS, qv(k), op(E_MULT, num(4), qv(j))));
           });
         });
       },
       {"x"},
       [](const Vals&) { return true; }},
      // A body that never reads its own variable is built once, whatever the
      // range (these would otherwise take billions of rounds).
      {"E k (0, 2147483647) A j (2, 3) b[j] & x = 1",
       [&] {
         // The outer variable occurs nowhere in the body, while the inner j does, so the shortcut
         // must be decided for each quantifier separately: j still needs both of its rounds.
         return quant(E_EXISTS, 0, 2147483647, [&](const_t*) {
           FormulaTree all = quant(E_FORALL, 2, 3, [&](const_t* j) { return belem("b", qv(j)); });
           return op(E_AND, all, cmp(E_EQ, ivar("x"), num(1)));
         });
       },
       {"x", "b[2]", "b[3]"},
       [](const Vals& v) { return v("b[2]") && v("b[3]") && v("x") == 1; }},
      {"A j (0, 1) A k (-2147483647, 2147483647) x != j",
       [&] {
         // The inner body reads j, the variable of the outer quantifier, but not its own. Just the
         // inner quantifier can be cut to one round; j=0 and j=1 give x != 0 and x != 1, hence x >
         // 1.
         return quant(E_FORALL, 0, 1, [&](const_t* j) {
           return quant(E_FORALL, -2147483647, 2147483647,
                        [&](const_t*) { return cmp(E_NE, ivar("x"), qv(j)); });
         });
       },
       {"x"},
       [](const Vals& v) { return v("x") > 1; }},
  };
  for (const GuardCase& c : cases) {
    // Collecting before both counts keeps nodes that nobody refers to any more out of the
    // comparison.
    dd_collect_garbage(mc_mgr);
    const long live = dd_live_nodes(mc_mgr);
    const long memory = memory_current;
    FormulaTree t = c.build();
    // The build functions must have moved every occurrence onto a node. This is an ASSERT because
    // a leftover chain would be mixed into the next tree and spoil the later checks.
    ASSERT_EQ(idchain, nullptr) << c.text;
    DdNode f = build_expr(t);
    EXPECT_EQ(idchain, nullptr) << c.text;
    check(f, c.vars, c.expected, c.text);
    // The tree is released before the result, which shows that f does not depend on the tree it
    // was built from.
    free_expr_tree(t);
    EXPECT_EQ(idchain, nullptr) << c.text;
    EXPECT_EQ(memory_current, memory) << c.text;
    // Gives back the reference that build_expr returned with its result; without it the node count
    // below could not return to its starting value.
    dd_deref(mc_mgr, f);
    dd_collect_garbage(mc_mgr);
    EXPECT_EQ(dd_live_nodes(mc_mgr), live) << c.text;
  }
}

// The value fields of the chain's records must be 0 again once the BDD is built. They belong to a
// tree that lives on, so a value left over would be seen by whoever reads it next.
TEST_F(ExprTest, EnumerationLeavesValuesAtRest) {
  FormulaTree t = cmp(E_LT, op(E_PLUS, ivar("x"), ivar("y")), num(3));
  identref_t* chain = t->chain;
  // x and y are two scalars, so there is one record for each.
  ASSERT_EQ(chain_length(chain), 2);
  DdNode f = build_expr(t);
  for (identref_t* r = chain; r; r = r->next) EXPECT_EQ(r->value, 0);
  dd_deref(mc_mgr, f);
  free_expr_tree(t);
}

// Checks which declaration a name resolves to from a given symbol and which copies it then reads.
// Locals of the symbol's block come before globals, and a null context hides that kind of variable
// altogether.
TEST_F(ExprTest, OccurrencesResolveToTheirBlockAndCopy) {
  struct Case {
    const char* text;
    Name scope;
    const char* name;
    // pcontext is the set of copies offered for globals, ycontext the one for locals; context
    // further down is the one the found occurrence must carry.
    DdNode* pcontext;
    DdNode* ycontext;
    const ident_t* ident;  // null: not visible
    DdNode* context;
  };
  // Scope 0 means that there is no symbol, so no locals are visible even if ycontext is given.
  // With pb and a null pcontext, globals such as g cannot be found even though they are declared.
  const Case cases[] = {
      {"x in a guard from pa", pa, "x", ppvars, ypvars, var(global, "x"), ppvars},
      {"l in a guard from pa", pa, "l", ppvars, ypvars, var(blk_p, "l"), ypvars},
      {"x' pushing qa: its local x", qa, "x", pvars, yvars, var(blk_q, "x"), yvars},
      {"x' of a pop rule (no symbol)", 0, "x", pvars, yvars, var(global, "x"), pvars},
      {"l' of a pop rule", 0, "l", pvars, yvars, nullptr, nullptr},
      {"l'' below pb", pb, "l", nullptr, yppvars, var(blk_p, "l"), yppvars},
      {"x'' (globals have none)", pb, "x", nullptr, yppvars, nullptr, nullptr},
      {"x in the start state condition", 0, "x", pvars, nullptr, var(global, "x"), pvars},
      {"l in the start state condition", 0, "l", pvars, nullptr, nullptr, nullptr},
      {"n in a start symbol condition", pb, "n", nullptr, yvars, var(blk_p, "n"), yvars},
      {"g in a start symbol condition", pb, "g", nullptr, yvars, nullptr, nullptr},
      {"l from a global symbol", gs, "l", ppvars, ypvars, nullptr, nullptr},
      {"undeclared", pa, "nope", ppvars, ypvars, nullptr, nullptr},
  };
  // Taken before the lookups, so it also shows that a lookup without a result leaves no record
  // allocated.
  const long memory = memory_current;
  for (const Case& c : cases) {
    identref_t* r = find_ident(c.scope, name_create(c.name), c.pcontext, c.ycontext);
    if (!c.ident) {
      EXPECT_EQ(r, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(r, nullptr) << c.text;
    EXPECT_EQ(r->ident, c.ident) << c.text;
    EXPECT_EQ(r->context, c.context) << c.text;
    EXPECT_EQ(r->value, 0);
    EXPECT_EQ(r->sub, nullptr);
    EXPECT_EQ(r->next, nullptr);
    // find_ident returns a fresh record that is on no chain, so the caller releases it.
    common_free(r, sizeof(identref_t));
  }
  EXPECT_EQ(memory_current, memory);

  // maxval is the number of values, not the largest one: 2 for a boolean and 2 to the power of the
  // width otherwise, so x with three bits has 8. For an array it counts the values of one element.
  struct Maxval {
    const block_t* blk;
    const char* name;
    int maxval;
  };
  for (const Maxval& m : {Maxval{global, "g", 2}, Maxval{global, "x", 8}, Maxval{global, "z", 16},
                          Maxval{global, "a", 4}, Maxval{global, "b", 2}, Maxval{blk_q, "m", 4}}) {
    identref_t* r = find_in_block(const_cast<block_t*>(m.blk), name_create(m.name), pvars);
    ASSERT_NE(r, nullptr) << m.name;
    EXPECT_EQ(r->maxval, m.maxval) << m.name;
    common_free(r, sizeof(identref_t));
  }
  // A missing block is allowed and simply holds no variables.
  EXPECT_EQ(find_in_block(nullptr, name_create("x"), pvars), nullptr);
}

// occ allocates a record on each call, so adding x twice creates a duplicate. add_to_idchain must
// return the first record and release the second, which the memory check at the end confirms.
TEST_F(ExprTest, ChainHoldsEachScalarOncePerCopy) {
  const long memory = memory_current;
  identref_t* x1 = add_to_idchain(occ("x", 0));
  identref_t* x2 = add_to_idchain(occ("x", 0));
  identref_t* y = add_to_idchain(occ("y", 0));
  identref_t* yp = add_to_idchain(occ("y", 1));  // the same variable in another copy
  EXPECT_EQ(x1, x2);
  EXPECT_NE(yp, y);
  EXPECT_EQ(chain_length(idchain), 3);
  EXPECT_EQ(idchain, yp);  // new ones at the head
  // An array element is its own occurrence, with its subscript.
  FormulaTree e = ielem("a", ivar("i"));
  // Two more than before: i from the subscript and the element of a itself.
  EXPECT_EQ(chain_length(idchain), 5);
  // Deletes the tree node and leaves its occurrence on the chain. The element and its subscript
  // tree are then released by delete_idchain.
  ftree_node_delete(e);
  delete_idchain();
  EXPECT_EQ(idchain, nullptr);
  EXPECT_EQ(memory_current, memory);
}

// The chain is owned, so expr_reset must free it. The property and atom records are in this test's
// frame, so the two lists may just be set to null; freeing them would be an error.
TEST_F(ExprTest, ResetReleasesTheChainAndOnlyForgetsTheLists) {
  prop_t property = make_prop("\"g\"", nullptr);
  NameTreeListStruct atoms{pa, nullptr, 0, nullptr, nullptr};
  const long memory = memory_current;
  add_to_idchain(occ("x", 0));
  // The node goes at once, but the records for a and i stay on idchain, so the reset also meets an
  // element with a subscript tree.
  ftree_node_delete(ielem("a", ivar("i")));
  mc_properties = &property;
  mc_atoms = &atoms;
  exprbdd = fullset;
  expr_reset();
  EXPECT_EQ(idchain, nullptr);
  EXPECT_EQ(memory_current, memory);
  EXPECT_EQ(mc_properties, nullptr);
  EXPECT_EQ(mc_atoms, nullptr);
  EXPECT_EQ(exprbdd, DD_NONE);
}

// ---- properties ----------------------------------------------------------------

struct PropCase {
  const char* text;
  std::function<FormulaTree()> build;
  char block;  // 'G', 'P', 'Q'
  std::vector<std::string> vars;
  Expected expected;
};

TEST_F(ExprTest, PropertiesCompiledPerBlock) {
  // Defined constants that the cases use as a quantifier bound and as a term.
  define("HI", 4);
  define("SEVEN", 7);
  // Expected wherever a name cannot be read in the block. The whole property is then false and not
  // just the operand concerned: g | m = 1 in p is false even where g holds, because p has no m.
  const Expected never = [](const Vals&) { return false; };
  // Shared by three cases. From the global block and from p it reads the three-bit x, from q the
  // local two-bit one.
  auto x_plus_x = [&] { return pcmp(E_LT, op(E_PLUS, pid("x"), pid("x")), num(3)); };
  auto l = [&] { return pid("l"); };
  auto x3 = [&] { return pcmp(E_EQ, pid("x"), num(3)); };
  const std::vector<PropCase> cases = {
      {"x + x < 3", x_plus_x, 'G', {"x"}, [](const Vals& v) { return v("x") <= 1; }},
      {"x + x < 3 in p (the global x)",
       x_plus_x,
       'P',
       {"x"},
       [](const Vals& v) { return v("x") <= 1; }},
      {"x + x < 3 in q (its own 2-bit x)",
       x_plus_x,
       'Q',
       {"Q.x"},
       [](const Vals& v) { return v("Q.x") <= 1; }},
      {"l in p", l, 'P', {"P.l"}, [](const Vals& v) { return v("P.l") == 1; }},
      {"l in the global block", l, 'G', {}, never},
      {"l in q", l, 'Q', {}, never},
      {"x = 3 in q", x3, 'Q', {"Q.x"}, [](const Vals& v) { return v("Q.x") == 3; }},
      {"x = SEVEN",
       [&] { return pcmp(E_EQ, pid("x"), pid("SEVEN")); },
       'G',
       {"x"},
       [](const Vals& v) { return v("x") == 7; }},
      {"g & !(n = 2)",
       [&] { return op(E_AND, pid("g"), op(E_NOT, pcmp(E_EQ, pid("n"), num(2)))); },
       'P',
       {"g", "P.n"},
       [](const Vals& v) { return v("g") && v("P.n") != 2; }},
      {"g | m = 1 in p (no m)",
       [&] { return op(E_OR, pid("g"), pcmp(E_EQ, pid("m"), num(1))); },
       'P',
       {},
       never},
      {"g == x = y",
       [&] { return op(E_EQV, pid("g"), pcmp(E_EQ, pid("x"), pid("y"))); },
       'G',
       {"g", "x", "y"},
       [](const Vals& v) { return (v("g") == 1) == (v("x") == v("y")); }},
      {"g ^ b[i]",
       [&] { return op(E_XOR, pid("g"), pid("b", pid("i"))); },
       'G',
       {"g", "i", "b[2]", "b[3]", "b[4]", "b[5]"},
       [](const Vals& v) {
         return (v("g") == 1) != (in(v("i"), 2, 5) && v("b[" + std::to_string(v("i")) + "]"));
       }},
      {"a[i] > i",
       [&] { return pcmp(E_GT, pid("a", pid("i")), pid("i")); },
       'Q',
       {"i", "a[2]", "a[3]", "a[4]"},
       [](const Vals& v) {
         // An element is at most 3 and i is at least 2 here, so the one way to satisfy this is i=2
         // with a[2]=3.
         return in(v("i"), 2, 4) && v("a[" + std::to_string(v("i")) + "]") > v("i");
       }},
      {"x / y > 0",
       [&] { return pcmp(E_GT, op(E_DIV, pid("x"), pid("y")), num(0)); },
       'G',
       {"x", "y"},
       [](const Vals& v) { return v("y") && v("x") / v("y") > 0; }},
      {"A k (2, HI) a[k] = 1",
       [&] {
         // HI is replaced by 4 before the expansion, so the result is that of the range 2 to 4.
         return pquant(E_FORALL, num(2), pid("HI"), [&](const_t* k) {
           return pcmp(E_EQ, pid("a", etree_create(E_QUANT, k, nullptr, nullptr)), num(1));
         });
       },
       'G',
       {"a[2]", "a[3]", "a[4]"},
       [](const Vals& v) { return v("a[2]") == 1 && v("a[3]") == 1 && v("a[4]") == 1; }},
      {"E k (2 * 2 - 1, 1 << 2) b[k]",
       [&] {
         // The bounds are computed first: 2 * 2 - 1 = 3 and 1 << 2 = 4, which leaves b[3] and
         // b[4].
         return pquant(
             E_EXISTS, op(E_MINUS, op(E_MULT, num(2), num(2)), num(1)), op(E_SHL, num(1), num(2)),
             [&](const_t* k) { return pid("b", etree_create(E_QUANT, k, nullptr, nullptr)); });
       },
       'G',
       {"b[3]", "b[4]"},
       [](const Vals& v) { return v("b[3]") || v("b[4]"); }},
      {"E k (0, 17185) x = k (the old sentinel is a bound like any other)",
       [&] {
         // Values of k above 7 add nothing for a three-bit x, and 0 to 7 already cover every x, so
         // the result is true.
         return pquant(E_EXISTS, num(0), num(17185), [&](const_t* k) {
           return pcmp(E_EQ, pid("x"), etree_create(E_QUANT, k, nullptr, nullptr));
         });
       },
       'G',
       {"x"},
       [](const Vals&) { return true; }},
      {"A k (1, 0) x = 9",
       [&] { return pquant(E_FORALL, num(1), num(0), [&](const_t*) { return x3(); }); },
       'G',
       {"x"},
       [](const Vals&) { return true; }},
      {"E k (0, 1) l in the global block",
       [&] { return pquant(E_EXISTS, num(0), num(1), [&](const_t*) { return l(); }); },
       'G',
       {},
       never},
      // Not interpretable: false, not an error.
      {"nope", [&] { return pid("nope"); }, 'G', {}, never},
      {"x (an integer as a condition)", [&] { return pid("x"); }, 'G', {}, never},
      {"g < 1 (a boolean in a term)", [&] { return pcmp(E_LT, pid("g"), num(1)); }, 'G', {}, never},
      {"x[1] = 0 (subscript on a scalar)",
       [&] { return pcmp(E_EQ, pid("x", num(1)), num(0)); },
       'G',
       {},
       never},
      {"b (array without subscript)", [&] { return pid("b"); }, 'G', {}, never},
      {"a = 1 (array without subscript)",
       [&] { return pcmp(E_EQ, pid("a"), num(1)); },
       'G',
       {},
       never},
      {"b[nope]", [&] { return pid("b", pid("nope")); }, 'G', {}, never},
      {"g[1] (subscript on a scalar)", [&] { return pid("g", num(1)); }, 'G', {}, never},
      {"SEVEN (a constant as a condition)", [&] { return pid("SEVEN"); }, 'G', {}, never},
      {"x = k with k unbound",
       [&] {
         // No quantifier encloses this leaf, so its variable has no value and the comparison
         // cannot be interpreted.
         return pcmp(E_EQ, pid("x"), etree_create(E_QUANT, parser_quant("k"), nullptr, nullptr));
       },
       'G',
       {},
       never},
      {"x + nope < 3 (left side collected first)",
       [&] { return pcmp(E_LT, op(E_PLUS, pid("x"), pid("nope")), num(3)); },
       'G',
       {},
       never},
      {"a[i] = nope", [&] { return pcmp(E_EQ, pid("a", pid("i")), pid("nope")); }, 'G', {}, never},
  };
  for (const PropCase& c : cases) {
    block_t* blk = c.block == 'G' ? global : c.block == 'P' ? blk_p : blk_q;
    FormulaTree tree = c.build();
    // The list has this one entry, and it is a local of the loop body, so it must be taken off
    // mc_properties before the round ends.
    prop_t p = make_prop("\"case\"", tree);
    mc_properties = &p;
    dd_collect_garbage(mc_mgr);
    const long live = dd_live_nodes(mc_mgr);
    // The source tree is already counted here and still exists at the later check, so equal memory
    // means that compiling neither freed nor changed its allocation.
    const long memory = memory_current;
    build_properties(blk);
    ASSERT_NE(blk->props, nullptr) << c.text;
    EXPECT_EQ(blk->props->prop, p.prop) << c.text;
    // The compiled record keeps the name and the BDD but no tree, since the source tree may be
    // deleted while the block's properties are in use.
    EXPECT_EQ(blk->props->tree, nullptr) << c.text;
    EXPECT_EQ(blk->props->next, nullptr) << c.text;
    EXPECT_EQ(idchain, nullptr) << c.text;
    EXPECT_EQ(quantlist, nullptr) << c.text;
    check(blk->props->cond, c.vars, c.expected, c.text);
    // Releases both the records and their references to the conditions, which the memory and node
    // counts then verify.
    expr_delete_props(&blk->props);
    EXPECT_EQ(memory_current, memory) << c.text;
    dd_collect_garbage(mc_mgr);
    EXPECT_EQ(dd_live_nodes(mc_mgr), live) << c.text;
    mc_properties = nullptr;
    ftree_delete(tree);
  }
}

// The local l of p is covered by a constant of the same name. In a term it stands for its value,
// so n = l becomes n = 1. As a condition it is no boolean and gives false.
TEST_F(ExprTest, DefinedConstantsHideVariables) {
  define("l", 1);
  FormulaTree as_condition = pid("l");
  FormulaTree in_term = pcmp(E_EQ, pid("n"), pid("l"));
  prop_t second = make_prop("\"n = l\"", in_term);
  prop_t first = make_prop("\"l\"", as_condition);
  first.next = &second;
  mc_properties = &first;
  build_properties(blk_p);
  ASSERT_NE(blk_p->props, nullptr);
  ASSERT_NE(blk_p->props->next, nullptr);
  // Properties are added at the head, so the second entry of the list comes first here. P.l is
  // among the variables to show that the result does not depend on the hidden local.
  check(
      blk_p->props->cond, {"P.n", "P.l"}, [](const Vals& v) { return v("P.n") == 1; }, "n = l");
  check(
      blk_p->props->next->cond, {"P.l"}, [](const Vals&) { return false; }, "l");
  mc_properties = nullptr;
  ftree_delete(as_condition);
  ftree_delete(in_term);
}

// Looks at the interpreted tree itself. The number and order of the records on the chain decide
// what is enumerated, and a wrong sharing could still give a correct BDD by chance.
TEST_F(ExprTest, InterpretationSharesScalarsAndCollectsElements) {
  FormulaTree x_plus_x = pcmp(E_LT, op(E_PLUS, pid("x"), pid("x")), num(3));
  FormulaTree t = interpret_tree(x_plus_x, global);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->token, E_IEXPR);
  ASSERT_EQ(chain_length(t->chain), 1);  // x is enumerated once
  EXPECT_EQ(t->chain->context, ppvars);
  EXPECT_EQ(t->right->token, E_LT);
  // Both leaves point to the one record on the chain, so setting its value changes both operands
  // together.
  EXPECT_EQ(t->right->left->left->idref, t->chain);
  EXPECT_EQ(t->right->left->right->idref, t->chain);
  free_expr_tree(t);
  ftree_delete(x_plus_x);

  // In a local block the locals read y' and the globals pp.
  FormulaTree mixed = pcmp(E_EQ, pid("a", pid("n")), op(E_PLUS, pid("x"), pid("n")));
  t = interpret_tree(mixed, blk_p);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(chain_length(t->chain), 3);  // x, the element of a, n
  EXPECT_EQ(t->chain->ident, var(global, "x"));
  EXPECT_EQ(t->chain->context, ppvars);
  EXPECT_EQ(t->chain->next->ident, var(global, "a"));
  ASSERT_NE(t->chain->next->sub, nullptr);
  EXPECT_EQ(t->chain->next->next->ident, var(blk_p, "n"));
  EXPECT_EQ(t->chain->next->next->context, ypvars);
  free_expr_tree(t);
  EXPECT_EQ(idchain, nullptr);
  ftree_delete(mixed);

  // The chain of a boolean element holds the single shared i, while the subscript stays in the
  // right child as an expression.
  FormulaTree elem = pid("b", op(E_PLUS, pid("i"), pid("i")));
  t = interpret_tree(elem, global);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->token, E_BVAR);
  EXPECT_EQ(chain_length(t->chain), 1);
  EXPECT_EQ(t->right->token, E_PLUS);
  EXPECT_EQ(idchain, nullptr);
  free_expr_tree(t);
  ftree_delete(elem);
}

TEST_F(ExprTest, PropertiesGoToTheHeadInListOrderAndReplaceEarlierOnes) {
  FormulaTree g = pid("g");
  FormulaTree l = pid("l");
  prop_t second = make_prop("\"l\"", l);
  prop_t first = make_prop("\"g\"", g);
  first.next = &second;
  mc_properties = &first;
  build_properties(blk_p);
  // Measured after the first compilation, so the second one must release exactly as much as it
  // allocates.
  const long memory = memory_current;
  build_properties(blk_p);  // compiles again, releasing the first copies
  EXPECT_EQ(memory_current, memory);
  ASSERT_NE(blk_p->props, nullptr);
  // Each entry goes to the head, which reverses the order of mc_properties.
  EXPECT_EQ(blk_p->props->prop, name_create("\"l\""));
  ASSERT_NE(blk_p->props->next, nullptr);
  EXPECT_EQ(blk_p->props->next->prop, name_create("\"g\""));
  EXPECT_EQ(blk_p->props->next->next, nullptr);
  check(
      blk_p->props->cond, {"P.l"}, [](const Vals& v) { return v("P.l") == 1; }, "l");
  check(
      blk_p->props->next->cond, {"g"}, [](const Vals& v) { return v("g") == 1; }, "g");
  // The property list itself is not changed.
  EXPECT_EQ(first.tree, g);
  EXPECT_EQ(first.cond, DD_NONE);
  mc_properties = nullptr;
  ftree_delete(g);
  ftree_delete(l);
}

// interpret_const reports through its result whether the tree is a constant and stores the number
// through the pointer. Failure is thus separate from every possible value, including 17185.
TEST_F(ExprTest, ConstantBounds) {
  define("N", 5);
  struct Case {
    const char* text;
    std::function<FormulaTree()> build;
    bool constant;
    int value;
  };
  // Division truncates towards zero, so -7 / 2 is -3. The shift count is taken modulo 32, so 1 <<
  // 33 is 1 << 1 = 2. Sums and the quotient INT_MIN / -1 wrap around. A zero divisor, a variable,
  // a comparison or an empty tree is no constant.
  const Case cases[] = {
      {"42", [] { return num(42); }, true, 42},
      {"N", [] { return pid("N"); }, true, 5},
      {"N + 2 * 3", [] { return op(E_PLUS, pid("N"), op(E_MULT, num(2), num(3))); }, true, 11},
      {"1 - N", [] { return op(E_MINUS, num(1), pid("N")); }, true, -4},
      {"-7 / 2", [] { return op(E_DIV, num(-7), num(2)); }, true, -3},
      {"1 << 33", [] { return op(E_SHL, num(1), num(33)); }, true, 2},
      {"INT_MIN / -1", [] { return op(E_DIV, num(INT_MIN), num(-1)); }, true, INT_MIN},
      {"INT_MAX + 1", [] { return op(E_PLUS, num(INT_MAX), num(1)); }, true, INT_MIN},
      {"17185", [] { return num(17185); }, true, 17185},
      {"17184 + 1", [] { return op(E_PLUS, num(17184), num(1)); }, true, 17185},
      {"17185 - 1", [] { return op(E_MINUS, num(17185), num(1)); }, true, 17184},
      {"1 / 0", [] { return op(E_DIV, num(1), num(0)); }, false, 0},
      {"x", [] { return pid("x"); }, false, 0},
      {"N + x", [] { return op(E_PLUS, pid("N"), pid("x")); }, false, 0},
      {"1 < 2", [] { return op(E_LT, num(1), num(2)); }, false, 0},
      {"none", [] { return FormulaTree(nullptr); }, false, 0},
  };
  for (const Case& c : cases) {
    FormulaTree t = c.build();
    int value = 0;
    EXPECT_EQ(interpret_const(t, &value), c.constant) << c.text;
    // Without a constant the stored number has no meaning, so it is compared just for the others.
    if (c.constant) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    ftree_delete(t);
  }
  FormulaTree bound = etree_create(E_QUANT, parser_quant("k"), nullptr, nullptr);
  int value = 0;
  EXPECT_FALSE(interpret_const(bound, &value));
  ftree_delete(bound);
}

// EXPECT_EXIT runs its statement in a child process. The exit does not touch this one, so the
// trees are still whole afterwards and have to be deleted here.
TEST_F(ExprTest, InterpretationErrors) {
  const char* msg = "error: quantifier has non-constant limit in property\n";
  FormulaTree by_var = pquant(E_FORALL, num(0), pid("x"), [](const_t*) { return pid("g"); });
  EXPECT_EXIT(interpret_tree(by_var, global), testing::ExitedWithCode(1), msg);
  // A division by zero in a bound is treated like a variable there: the limit is not constant, and
  // the property is an error instead of being false.
  FormulaTree by_zero =
      pquant(E_EXISTS, op(E_DIV, num(1), num(0)), num(3), [](const_t*) { return pid("g"); });
  EXPECT_EXIT(interpret_tree(by_zero, global), testing::ExitedWithCode(1), msg);
  // An outer bound variable is no constant either.
  FormulaTree nested = pquant(E_FORALL, num(0), num(1), [&](const_t* j) {
    return pquant(E_FORALL, num(0), etree_create(E_QUANT, j, nullptr, nullptr),
                  [](const_t*) { return pid("g"); });
  });
  EXPECT_EXIT(interpret_tree(nested, global), testing::ExitedWithCode(1), msg);

  // A sum stands where a condition is expected. Unlike an unreadable name this is a malformed
  // tree, so it ends the program; the number in the message is the token's code.
  FormulaTree sum = op(E_PLUS, num(1), num(2));
  EXPECT_EXIT(interpret_tree(sum, global), testing::ExitedWithCode(1),
              "^error: unexpected token in tree \\(4\\)\n$");
  // The opposite mistake: a conjunction as the operand of a comparison, which expects integer
  // terms.
  FormulaTree conj = pcmp(E_EQ, op(E_AND, pid("g"), pid("g")), num(1));
  EXPECT_EXIT(interpret_tree(conj, global), testing::ExitedWithCode(1),
              "^error: unexpected token in intterm \\(16\\)\n$");
  ftree_delete(by_var);
  ftree_delete(by_zero);
  ftree_delete(nested);
  ftree_delete(sum);
  ftree_delete(conj);
}

// Each function meets a token it has no case for: build_expr a bare sum, free_expr_tree a pointer
// operator, build_condition a temporal operator. The parent process still owns all three trees.
TEST_F(ExprTest, FatalTokens) {
  FormulaTree sum = op(E_PLUS, num(1), num(2));
  EXPECT_EXIT(build_expr(sum), testing::ExitedWithCode(1),
              "^error: unexpected token in build_expr \\(4\\)\n$");
  FormulaTree ptr = op(E_POINTER, pid("p"));
  EXPECT_EXIT(free_expr_tree(ptr), testing::ExitedWithCode(1),
              "^error: unexpected token \\(23\\)\n$");
  FormulaTree until = ftree_create(F_U, 0, ftree_create(F_TRUE, 0, nullptr, nullptr), nullptr);
  EXPECT_EXIT(build_condition(until, pa, pa), testing::ExitedWithCode(1),
              "^error: unknown token \\(9\\)\n$");
  ftree_delete(sum);
  ftree_delete(ptr);
  ftree_delete(until);
}

// ---- Büchi guards --------------------------------------------------------------

TEST_F(ExprTest, BuechiGuards) {
  // Properties compiled in every block: "l" (a local of p) and "g".
  FormulaTree l = pid("l");
  FormulaTree g = pid("g");
  prop_t pl = make_prop("\"l\"", l);
  prop_t pg = make_prop("\"g\"", g);
  pl.next = &pg;
  mc_properties = &pl;
  // Compiling for each block lets a guard pick the version that fits its symbol. For l that is a
  // real condition in p and false in the other two blocks.
  for (block_t* blk = mc_blocks; blk; blk = blk->next) build_properties(blk);

  // mc_atoms: "at" given at pa; a later entry of the same name at qa does
  // not count.
  NameBalTree at_pa = nullptr;
  NameBalTree at_qa = nullptr;
  name_bal_insert(&at_pa, pa);
  name_bal_insert(&at_qa, qa);
  NameTreeListStruct later{name_create("at"), nullptr, 0, at_qa, nullptr};
  NameTreeListStruct first{name_create("at"), nullptr, 0, at_pa, &later};
  mc_atoms = &first;

  auto atom = [](const char* a) { return ftree_create(F_IDENT, name_create(a), nullptr, nullptr); };
  auto f = [](int token, FormulaTree left, FormulaTree right = nullptr) {
    return ftree_create(token, 0, left, right);
  };
  const Name s = name_create("s");
  struct Case {
    const char* text;
    std::function<FormulaTree()> build;
    Name state, symbol;
    std::vector<std::string> vars;
    Expected expected;
  };
  // Most atoms are decided completely by the state and the symbol, which makes the guard constant.
  // Just the properties leave variables in the result.
  const Expected yes = [](const Vals&) { return true; };
  const Expected no = [](const Vals&) { return false; };
  // For the long formula at pa the atom "at" is true, so the disjunction with g disappears and !l
  // is left; hence P.l is its only variable. At qa the same atom is false, although the later
  // entry lists qa.
  const std::vector<Case> cases = {
      {"1", [&] { return f(F_TRUE, nullptr); }, s, pa, {}, yes},
      {"0", [&] { return f(F_FALSE, nullptr); }, s, pa, {}, no},
      {"the state", [&] { return atom("s"); }, s, pa, {}, yes},
      {"the symbol", [&] { return atom("pa"); }, s, pa, {}, yes},
      {"another symbol", [&] { return atom("pb"); }, s, pa, {}, no},
      {"atom given at the symbol", [&] { return atom("at"); }, s, pa, {}, yes},
      {"atom given elsewhere (first entry decides)", [&] { return atom("at"); }, s, qa, {}, no},
      {"the procedure", [&] { return atom("p"); }, s, pb, {}, yes},
      {"another procedure", [&] { return atom("q"); }, s, pb, {}, no},
      {"property in p",
       [&] { return atom("\"l\""); },
       s,
       pa,
       {"P.l"},
       [](const Vals& v) { return v("P.l") == 1; }},
      {"property not readable in q", [&] { return atom("\"l\""); }, s, qa, {}, no},
      {"property in the global block",
       [&] { return atom("\"g\""); },
       s,
       gs,
       {"g"},
       [](const Vals& v) { return v("g") == 1; }},
      {"unknown atom", [&] { return atom("zz"); }, s, gs, {}, no},
      {"!\"l\" && (at || \"g\")",
       [&] { return f(F_AND, f(F_NOT, atom("\"l\"")), f(F_OR, atom("at"), atom("\"g\""))); },
       s,
       pa,
       {"P.l"},
       [](const Vals& v) { return v("P.l") == 0; }},
      {"\"g\" || \"l\"",
       [&] { return f(F_OR, atom("\"g\""), atom("\"l\"")); },
       s,
       pb,
       {"g", "P.l"},
       [](const Vals& v) { return v("g") || v("P.l"); }},
  };
  for (const Case& c : cases) {
    FormulaTree t = c.build();
    dd_collect_garbage(mc_mgr);
    const long live = dd_live_nodes(mc_mgr);
    DdNode bdd = build_condition(t, c.state, c.symbol);
    check(bdd, c.vars, c.expected, c.text);
    // build_condition returns a referenced result, also when it is constant or comes from a stored
    // property, so each result is given back once.
    dd_deref(mc_mgr, bdd);
    dd_collect_garbage(mc_mgr);
    EXPECT_EQ(dd_live_nodes(mc_mgr), live) << c.text;
    ftree_delete(t);
  }

  // Boolean programs decide their label atoms from the program's own records
  // (the symbol's function and the labels before its statement): a symbol no
  // program owns holds none, whatever its text.
  mc_bp = 1;
  // These symbols contain L1 in several positions, also as their whole text. The atom must still
  // be false, because no program record says that the label holds there.
  for (const char* symbol : {"main:L1", "f:a:b", "L1"}) {
    FormulaTree t = atom("L1");
    DdNode bdd = build_condition(t, s, name_create(symbol));
    EXPECT_TRUE(dd_is_zero(bdd)) << symbol;
    dd_deref(mc_mgr, bdd);
    ftree_delete(t);
  }
  // The flag is global, so it is cleared as soon as the loop is done.
  mc_bp = 0;

  // The lists refer to locals of this test, so they are unhooked before those go away. The symbol
  // sets were allocated and have to be deleted separately.
  mc_atoms = nullptr;
  name_bal_delete(&at_pa);
  name_bal_delete(&at_qa);
  mc_properties = nullptr;
  ftree_delete(l);
  ftree_delete(g);
}

// ---- atom arguments --------------------------------------------------------------

TEST_F(ExprTest, PrintedArguments) {
  auto w = [](const char* word) {
    return ftree_create(E_IDENT, name_create(word), nullptr, nullptr);
  };
  // A call keeps the function's name in the integer value of its node and the arguments in the
  // left child.
  auto func = [](const char* name, FormulaTree args) {
    return etree_create(E_FUNC, static_cast<int>(name_create(name)), args, nullptr);
  };
  struct Case {
    std::function<FormulaTree()> build;
    const char* text;
  };
  // Operators are printed fully in brackets, so nesting needs no precedence rules. A missing
  // operand prints as nothing, as in "(+b)". The word with percent signs must come out unchanged,
  // which it would not if it were used as a format.
  const std::vector<Case> cases = {
      {[] { return num(42); }, "42"},
      {[] { return num(-3); }, "-3"},
      {[&] { return w("eax"); }, "eax"},
      {[&] { return w("a%sb%n"); }, "a%sb%n"},
      {[] { return FormulaTree(nullptr); }, ""},
      {[&] { return op(E_PLUS, w("a"), num(1)); }, "(a+1)"},
      {[&] { return op(E_MINUS, w("a"), w("b")); }, "(a-b)"},
      {[&] { return op(E_MULT, w("a"), w("b")); }, "(a*b)"},
      {[&] { return op(E_DIV, w("a"), w("b")); }, "(a/b)"},
      {[&] { return op(E_SHL, w("a"), w("b")); }, "(a<<b)"},
      {[&] { return op(E_LT, w("a"), w("b")); }, "(a<b)"},
      {[&] { return op(E_LE, w("a"), w("b")); }, "(a<=b)"},
      {[&] { return op(E_EQ, w("a"), w("b")); }, "(a=b)"},
      {[&] { return op(E_NE, w("a"), w("b")); }, "(a!=b)"},
      {[&] { return op(E_GE, w("a"), w("b")); }, "(a>=b)"},
      {[&] { return op(E_GT, w("a"), w("b")); }, "(a>b)"},
      {[&] { return op(E_OR, w("a"), w("b")); }, "(a||b)"},
      {[&] { return op(E_AND, w("a"), w("b")); }, "(a&&b)"},
      {[&] { return op(E_EQV, w("a"), w("b")); }, "(a==b)"},
      {[&] { return op(E_XOR, w("a"), w("b")); }, "(a^b)"},
      {[&] { return op(E_MOD, w("a"), w("b")); }, "(a%b)"},
      {[&] { return op(E_ARROW, w("a"), w("b")); }, "(a->b)"},
      {[&] { return op(E_NOT, w("a")); }, "(!a)"},
      {[&] { return op(E_POINTER, w("p")); }, "(*p)"},
      {[&] { return op(E_DEFER, w("v")); }, "(&v)"},
      {[&] { return op(E_MEM, w("a"), num(1)); }, "(a[1])"},
      {[&] { return etree_create(E_ENUM, 3, w("color"), nullptr); }, "enum(color)3"},
      {[&] { return op(E_ARROW, op(E_POINTER, w("p")), w("next")); }, "((*p)->next)"},
      {[&] { return op(E_PLUS, nullptr, w("b")); }, "(+b)"},
      {[&] {
         // Arguments form a list that leans to the right: each E_PARAM has a value on the left and
         // the rest on the right, and null ends it. The separator is printed just between values,
         // so the final null leaves no trailing comma.
         return func("f", op(E_PARAM, w("a"), op(E_PARAM, num(1), op(E_PARAM, w("b"), nullptr))));
       },
       "f(a, 1, b)"},
      {[&] { return func("g", nullptr); }, "g()"},
      {[&] { return op(E_PARAM, w("a"), op(E_PARAM, op(E_PLUS, w("b"), num(2)), nullptr)); },
       "a, (b+2)"},
  };
  for (const Case& c : cases) {
    FormulaTree t = c.build();
    common_strbuf_new();
    // The mark put in front shows that print_etree appends to the buffer and does not start it
    // afresh.
    common_addbuf("<");
    print_etree(t);
    EXPECT_EQ(std::string(common_strbuf), std::string("<") + c.text) << c.text;
    ftree_delete(t);
  }
  // Tokens without a printed form end the program. The conversion to int gives the braced list a
  // single element type.
  for (int token : {int{E_BVAR}, int{E_IEXPR}, int{E_FORALL}, int{E_EXISTS}, int{E_QUANT}, 31}) {
    FormulaTree t = etree_create(token, nullptr, nullptr, nullptr);
    EXPECT_EXIT(print_etree(t), testing::ExitedWithCode(1),
                "^error: unexpected token in build prop \\(" + std::to_string(token) + "\\)\n$");
    ftree_delete(t);
  }
}

// A comparison takes the name of its left operand, or that of the right one if the left has none:
// x >= y gives x, 3 < y gives y. A negation passes its operand's name through. Pointer, address,
// field and element accesses are named by their printed text, while sums, logical operators and
// calls have no name.
TEST_F(ExprTest, PredicateNamesOfArguments) {
  auto w = [](const char* word) {
    return ftree_create(E_IDENT, name_create(word), nullptr, nullptr);
  };
  struct Case {
    const char* text;
    std::function<FormulaTree()> build;
    const char* name;  // null: no name (0)
  };
  const std::vector<Case> cases = {
      {"eax", [&] { return w("eax"); }, "eax"},
      {"3 < y", [&] { return op(E_LT, num(3), w("y")); }, "y"},
      {"x >= y", [&] { return op(E_GE, w("x"), w("y")); }, "x"},
      {"(1 + 2) = 3", [&] { return op(E_EQ, op(E_PLUS, num(1), num(2)), num(3)); }, nullptr},
      {"a == b", [&] { return op(E_EQV, w("a"), w("b")); }, "a"},
      {"!(3 != v)", [&] { return op(E_NOT, op(E_NE, num(3), w("v"))); }, "v"},
      {"*p", [&] { return op(E_POINTER, w("p")); }, "(*p)"},
      {"&v", [&] { return op(E_DEFER, w("v")); }, "(&v)"},
      {"p->f", [&] { return op(E_ARROW, w("p"), w("f")); }, "(p->f)"},
      {"a[1]", [&] { return op(E_MEM, w("a"), num(1)); }, "(a[1])"},
      {"*p = 1", [&] { return op(E_EQ, op(E_POINTER, w("p")), num(1)); }, "(*p)"},
      {"7", [] { return num(7); }, nullptr},
      {"a + b", [&] { return op(E_PLUS, w("a"), w("b")); }, nullptr},
      {"a % b", [&] { return op(E_MOD, w("a"), w("b")); }, nullptr},
      {"a || b", [&] { return op(E_OR, w("a"), w("b")); }, nullptr},
      {"a && b", [&] { return op(E_AND, w("a"), w("b")); }, nullptr},
      {"a ^ b", [&] { return op(E_XOR, w("a"), w("b")); }, nullptr},
      {"f(a)",
       [&] {
         return etree_create(E_FUNC, static_cast<int>(name_create("f")),
                             op(E_PARAM, w("a"), nullptr), nullptr);
       },
       nullptr},
      {"empty", [] { return FormulaTree(nullptr); }, nullptr},
  };
  for (const Case& c : cases) {
    FormulaTree t = c.build();
    // Since names are interned, comparing the numbers compares the text, and 0 is the result for
    // an argument without a name.
    EXPECT_EQ(build_prop(t), c.name ? name_create(c.name) : 0) << c.text;
    ftree_delete(t);
  }
  // These tokens are an error and not merely nameless, so they must not be confused with the cases
  // above that give 0.
  for (int token : {int{E_BVAR}, int{E_IEXPR}, int{E_FORALL}, int{E_EXISTS}, int{E_QUANT}, 40}) {
    FormulaTree t = etree_create(token, nullptr, nullptr, nullptr);
    EXPECT_EXIT(build_prop(t), testing::ExitedWithCode(1),
                "^error: unexpected token in build prop \\(" + std::to_string(token) + "\\)\n$");
    ftree_delete(t);
  }
}

}  // namespace
