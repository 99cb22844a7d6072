// test_pdsread.cpp: the pushdown-system reader in both forms (rules, start
// configurations, declarations, guards checked against a brute-force
// evaluation, atoms and assignments, the grouping of argument expressions,
// every error message) and the model drivers with their front-end runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/pdsread.h"
#include "core/valuation.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"
#include "testutil.h"

namespace {

// Does no check for an absent name: rules() passes absent stack parts straight through and expects
// "*" back, while the block layout test checks procname first and prints "-" itself.
std::string text(Name n) { return name_globals_array[n]; }

/// Each symbol of mc_atoms to the first value of every entry that holds it.
std::map<std::string, std::string> values_by_symbol() {
  // Each entry that is visited must carry at least one value, because valList is dereferenced
  // unchecked. This suits models whose atoms are all predicates with arguments, not the
  // propositions of the listing form, which have none.
  std::map<std::string, std::string> out;
  // A std::function rather than auto, since the lambda has to name itself to recurse into the
  // subtrees.
  std::function<void(NameBalTree, const std::string&)> walk = [&](NameBalTree t,
                                                                   const std::string& v) {
    if (!t) return;
    // Plain assignment, so a symbol held by several entries keeps the value of the entry visited
    // last. As mc_atoms runs newest first, that is the oldest one. The tests that use this map
    // give each symbol a single atom.
    out[text(t->name)] = v;
    walk(t->left, v);
    walk(t->right, v);
  };
  for (NameTreeList e = mc_atoms; e; e = e->next) walk(e->tree, text(e->valList->name));
  return out;
}

/// Every rule of mc_pds as "p a -> q b c [label] prio", absent parts as "*".
std::vector<std::string> rules() {
  std::vector<std::string> out;
  for (PDSTransition t = mc_pds.transitions; t; t = t->next) {
    std::string s = text(t->from_state) + " " + text(t->from_stack) + " -> " +
                    text(t->to_state) + " " + text(t->to_stack1) + " " + text(t->to_stack2);
    // The label is optional and tested for null. When there is none the priority follows the last
    // stack part directly, as in "q b -> q c * 0".
    if (t->label) s += std::string(" [") + t->label + "]";
    out.push_back(s + " " + std::to_string(t->prio));
  }
  return out;
}

/// The start stack, top first.
std::vector<std::string> start_stack() {
  std::vector<std::string> out;
  for (NameStack e = mc_pds.start_stack; e; e = e->next) out.push_back(text(e->name));
  return out;
}

/// mc_atoms as "name(v1,v2) #length: s1 s2", one entry per line, newest first.
std::string atoms() {
  std::string out;
  for (NameTreeList e = mc_atoms; e; e = e->next) {
    out += text(e->name);
    // An entry without a value list is a plain proposition: it prints no parentheses and has
    // length 0, as in "in_f #0: f g". An argument that is present but empty still prints them, as
    // in "f() #1: t".
    if (e->valList) {
      out += "(";
      for (ValList v = e->valList; v; v = v->next) out += text(v->name) + (v->next ? "," : "");
      out += ")";
    }
    out += " #" + std::to_string(e->length) + ":";
    // Visiting left, node, right makes the printed order of the symbols depend on the tree's
    // ordering alone, not on its shape or on the order of insertion.
    std::function<void(NameBalTree)> walk = [&](NameBalTree t) {
      if (!t) return;
      walk(t->left);
      out += " " + text(t->name);
      walk(t->right);
    };
    walk(e->tree);
    out += "\n";
  }
  return out;
}

/// Whether `f` holds on every valuation that sets the listed BDD variables
/// to the listed values (true), on none of them (false); fails otherwise.
bool holds(DdNode f, const std::vector<std::pair<DdNode, int>>& lits) {
  // The cube starts as true and is narrowed by one literal per pair, so an empty list would ask
  // whether f is the constant true or false.
  DdNode cube = dd_one(mc_mgr);
  for (auto [var, val] : lits) {
    // Both branches yield a reference that this loop owns: dd_ref takes an extra one on the shared
    // variable, dd_not returns a new node. That is why the literal can be released in the same way
    // below.
    DdNode lit = val ? dd_ref(var) : dd_not(mc_mgr, var);
    DdNode c = dd_and(mc_mgr, cube, lit);
    dd_deref(mc_mgr, cube);
    dd_deref(mc_mgr, lit);
    cube = c;
  }
  DdNode both = dd_and(mc_mgr, f, cube);
  // BDDs of one manager are canonical, so comparing handles compares functions. f and the cube
  // give the cube back exactly when f holds on all of it, and zero when f holds nowhere on it.
  // Both answers are taken before the handles are released.
  const bool all = both == cube;
  const bool none = dd_is_zero(both);
  dd_deref(mc_mgr, both);
  dd_deref(mc_mgr, cube);
  // A guard that reads a bit the caller left out is true on only part of the cube. The expectation
  // reports this, and the function still returns false so that the loop over valuations goes on.
  EXPECT_TRUE(all || none) << "the BDD depends on variables outside the valuation";
  return all;
}

/// The literals that put `value` onto the `width` bits of `copy` from
/// `index`, most significant bit first.
void put(std::vector<std::pair<DdNode, int>>* lits, const DdNode* copy, int index, int width,
         int value) {
  // The first variable gets the highest bit. With width 2 and value 2, i = 0 shifts by 1 and gives
  // 1, i = 1 shifts by 0 and gives 0, so copy[index] is set and copy[index + 1] is clear.
  for (int i = 0; i < width; i++) lits->push_back({copy[index + i], (value >> (width - 1 - i)) & 1});
}

// The reader keeps its results in globals, which all tests of the process share. The fixture
// therefore clears them on both sides of each test, and the helpers leave their results in mc_pds,
// mc_blocks and mc_atoms for the test to inspect.
class PdsReadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The common resources are set up once per process; the buffer pointer tells whether an
    // earlier test has already done it.
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_reset();  // sharp too
    name_global_empty();
    mc_stats = 0;
    mc_reach = 1;
  }
  void TearDown() override { testutil::reset_run_state(); }

  /// Reads `model` through parse_pds.
  void read(const std::string& model) {
    // The same file is overwritten by each call, so a test may read several models in a row;
    // rules() then shows those of the latest one.
    testutil::write_file("m.pds", model);
    parse_pds("m.pds");
  }
  /// Reads `model` with the reader alone (no driver checks), with the
  /// working maps of the LTPL and CTL drivers when `maps`.
  void parse(const std::string& model, bool maps = false) {
    testutil::write_file("m.pds", model);
    // Ownership passes to the reader: nothing here deletes the two objects, and pdsread_reset
    // releases them and sets both pointers back to null. Without them the reader runs as it does
    // for a formula that tracks no assignments.
    if (maps) {
      assign_map = new std::map<int, int>();
      assign_pair_p = new std::pair<int, int>();
    }
    // The bottom symbol must exist before the parser meets "#". SetUp drops it along with all
    // other names, and this path goes round parse_pds, so it is created here on demand.
    if (!sharp) sharp = name_create("sharp");
    FILE* f = fopen("m.pds", "r");
    // A fatal assertion in a helper returns from the helper only; the calling test goes on and its
    // own expectations run as well.
    ASSERT_TRUE(f);
    pds_scan_file(f);
    EXPECT_EQ(pdsparse(), 0);
    fclose(f);
  }
  /// The mc_atoms text after reading `model`, in which f and ZERO are
  /// predicates of the formula and `domain` the values of the domain.
  std::string atoms_of(const std::string& model, const std::vector<const char*>& domain = {}) {
    // The predicates have to be registered before parsing, since items whose predicate the formula
    // does not use are dropped while reading. That is why g(x) leaves no entry in the predicate
    // test below.
    mc_ctl_insts.insert({name_create("f"), 1});
    mc_ctl_insts.insert({name_create("ZERO"), 1});
    // Each value is put in front of the list, so the domain ends up in the reverse of the order
    // given.
    for (const char* v : domain) abpdsValList = valuation_cell_new(name_create(v), abpdsValList);
    parse(model, true);
    return atoms();
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so the directory is
  // there for the whole life of a test.
  testutil::ScratchDir dir_;
};

// ---- the two forms ---------------------------------------------------------------

TEST_F(PdsReadTest, DeclarationFormGivesRulesLabelsAndStart) {
  // Covers both arrow spellings, rules with and without a label, and right sides of two, one and
  // no symbols. The "#" of the start configuration shows up as the name "sharp" at the bottom of
  // the stack.
  read("( p < a b # > )\n"
       "p < a > --> q < b a > \"call\"\n"
       "q < b > -> q < c >\n"
       "q < c > --> p < > \"return\"\n");
  EXPECT_EQ(rules(), (std::vector<std::string>{"p a -> q b a [call] 0", "q b -> q c * 0",
                                               "q c -> p * * [return] 0"}));
  EXPECT_EQ(text(mc_pds.start_state), "p");
  EXPECT_EQ(start_stack(), (std::vector<std::string>{"a", "b", "sharp"}));
  // Without guards every rule and the start hold everywhere.
  for (PDSTransition t = mc_pds.transitions; t; t = t->next) EXPECT_EQ(t->vars, fullset);
  EXPECT_EQ(mc_pds.start_bdd, fullset);
  for (NameStack e = mc_pds.start_stack; e; e = e->next) EXPECT_EQ(e->bdd, fullset);
}

TEST_F(PdsReadTest, ListingFormGivesRulesStartAndPropositions) {
  // This form has no start configuration of its own: the reader starts at csinit with only the
  // bottom symbol. "_" on the right side stands for a pop.
  read("Rules:\n"
       "csinit # -> csq main # ;\n"
       "csq main -> csq f main ;\n"
       "csq f -> csq g ;\n"
       "csq g -> csq _ ;\n"
       "csq # -> csend # ;\n"
       "Propositions:\n"
       "csq f csq f in_f ;\n"
       "csq g csq g in_g in_f a'b'c ;\n"
       "csend x csend x ignored ;\n"
       "csinit # csinit # ;\n");
  EXPECT_EQ(rules(),
            (std::vector<std::string>{"csinit sharp -> csq main sharp 0", "csq main -> csq f main 0",
                                      "csq f -> csq g * 0", "csq g -> csq * * 0",
                                      "csq sharp -> csend sharp * 0"}));
  EXPECT_EQ(text(mc_pds.start_state), "csinit");
  EXPECT_EQ(start_stack(), (std::vector<std::string>{"sharp"}));
  // A proposition is filed under the stack symbol, not the state. in_f is created by the line of f
  // and then extended by the line of g, hence "f g". The line for csend leaves no entry, and
  // neither does the one that names no proposition.
  EXPECT_EQ(atoms(), "a'b'c #0: g\nin_g #0: g\nin_f #0: f g\n");
}

TEST_F(PdsReadTest, RulesAfterDeclarationsChooseTheForm) {
  read("global bool b;\n( p < a > )\np < a > --> q < b >\n");
  EXPECT_EQ(rules(), (std::vector<std::string>{"p a -> q b * 0"}));
  // Declarations may come before either form, so the form is chosen only at what follows them. The
  // second model repeats the declaration and must read cleanly after the first.
  EXPECT_EQ(global_vars, 1);
  read("global bool b;\nRules:\np a -> q b ;\nPropositions:\n");
  EXPECT_EQ(rules(), (std::vector<std::string>{"p a -> q b * 0"}));
  // The listing form sets this start state even if no rule mentions it, as here, where the only
  // rule begins at p.
  EXPECT_EQ(text(mc_pds.start_state), "csinit");
}

TEST_F(PdsReadTest, TokensNeedBlanksAroundAnglesAndComments) {
  // "a>" and "c<" are words; "//" with text is a comment, "{" ends its line.
  read("( p < a> > ) // start\n"
       "{ a brace comment < with > anything\n"
       "p < a> > --> c< < d.e:f#1 >\n");
  EXPECT_EQ(rules(), (std::vector<std::string>{"p a> -> c< d.e:f#1 * 0"}));
  // A keyword only counts when it stands alone.
  read("( globalx < int2 > )\nglobalx < int2 > --> Ax < E1 >\n");
  EXPECT_EQ(rules(), (std::vector<std::string>{"globalx int2 -> Ax E1 * 0"}));
}

TEST_F(PdsReadTest, UnknownCharactersAreEchoed) {
  testing::internal::CaptureStdout();
  read("( p < a > ) $\np < a > --> q < a > `\n");
  // The characters come out in input order with nothing between them. Reading continues past each
  // one, so the rule is still there.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "$`");
  EXPECT_EQ(rules().size(), 1u);
}

TEST_F(PdsReadTest, VerboseReadingPrintsEachHead) {
  mc_verbose = 2;
  testing::internal::CaptureStdout();
  read("( p < a > )\np < a > --> q < b c >\nq < b > --> q < >\n");
  // One line per rule, with "*" for absent stack symbols as in the second rule. The start
  // configuration prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-## p a q b c\n-## q b q * *\n");
}

TEST_F(PdsReadTest, LaterModelsKeepCountingLines) {
  read("( p < a > )\np < a > --> q < a >\n");
  // The comparison is relative because the counter is not set back between models. For the same
  // reason the error tests below set pdslineno to 1 before they parse and check a line number.
  const int after_first = pdslineno;
  read("( p < a > )\np < a > --> q < a >\n");
  EXPECT_EQ(pdslineno, after_first + 2);
}

// ---- declarations -------------------------------------------------------------------

TEST_F(PdsReadTest, DeclarationsLayOutBlocks) {
  // N is 3. The global bits are laid out without gaps: g takes bit 0, h bits 1 to 3, x bits 4 to
  // 6, and y two elements of two bits, 7 to 10. That makes 11 bits. Each local block starts again
  // at 0.
  read("define N 2 + 1\n"
       "global\n"
       "  bool g, h [N];\n"
       "  int x(3), y [2, 3] (2);\n"
       "local f (f0, f1)\n"
       "  int d(2);\n"
       "local (g0)\n"
       "  bool l;\n"
       "( p < f0 > )\n");
  ASSERT_TRUE(mc_blocks);
  std::string layout;
  for (block_t* blk = mc_blocks; blk; blk = blk->next) {
    // The global block has no procedure name and neither does a local block declared without one,
    // so both print "-". The position in the list tells them apart.
    layout += (blk->procname ? text(blk->procname) : std::string("-")) + ":";
    for (ident_t* id = blk->idents; id; id = id->next)
      layout += " " + text(id->varname) + "/" + std::to_string(id->type) + "/" +
                std::to_string(id->dim) + "/" + std::to_string(id->lo) + ".." +
                std::to_string(id->hi) + "@" + std::to_string(id->index);
    layout += "\n";
  }
  // The global block first, then the locals, the last declared first.
  EXPECT_EQ(layout,
            "-: g/0/0/0..0@0 h/0/3/0..2@1 x/3/0/0..0@4 y/2/2/2..3@7\n"
            "-: l/0/0/0..0@0\n"
            "f: d/2/0/0..0@0\n");
  EXPECT_EQ(global_vars, 11);
  // The locals of different blocks share the same positions, so the count is that of the widest
  // block: 2 bits for f against 1 for the unnamed block.
  EXPECT_EQ(local_vars, 2);
  EXPECT_EQ(text(mc_maxblock->procname), "f");
  // Both symbols listed for f lead to the same block object, so the locals of f are found from f0
  // and from f1 alike.
  EXPECT_EQ(name_tree_find(mc_localtree, name_create("f1"))->block, mc_maxblock);
  EXPECT_EQ(name_tree_find(mc_localtree, name_create("g0"))->block, mc_blocks->next);
  // Three times the global bits, four times the local bits and one more: 33 + 8 + 1 = 42.
  EXPECT_EQ(bdd_layout_nvars, 3 * 11 + 4 * 2 + 1);
}

TEST_F(PdsReadTest, ResetReleasesWhatTheReaderHolds) {
  const std::string model =
      "global\n"
      "  bool g;\n"
      "local f (f0)\n"
      "  int d(2);\n"
      "( p < f0 > )\n"
      "atoms f0 f(x)\n"
      "Assignment x = y\n"
      "p < f0 > --> p < f0 f0 >  ( g' == g )\n";
  long memory = 0;
  // Two rounds are needed because the first one also fills the table of names, which outlives
  // pdsread_reset. Only from the second round on can the memory count come back to where it
  // started.
  for (int round = 0; round < 2; round++) {
    // The second round, once every name is interned.
    if (round == 1) memory = memory_current;
    mc_ctl_insts.insert({name_create("f"), 1});
    parse(model, true);
    ASSERT_NE(mc_atoms, nullptr);
    ASSERT_NE(mc_blocks, nullptr);
    ASSERT_NE(mc_localtree, nullptr);
    pdsread_reset();
    EXPECT_EQ(assign_map, nullptr);
    EXPECT_EQ(assign_pair_p, nullptr);
    EXPECT_EQ(mc_atoms, nullptr);
    EXPECT_EQ(mc_blocks, nullptr);
    EXPECT_EQ(mc_maxblock, nullptr);
    EXPECT_EQ(mc_localtree, nullptr);
    EXPECT_EQ(pds_p1, 0);
    EXPECT_EQ(pds_y1, 0);
    EXPECT_EQ(pds_p2, 0);
    EXPECT_EQ(pds_y2, 0);
    EXPECT_EQ(pds_y3, 0);
    EXPECT_EQ(pp_current_label, 0);
    EXPECT_EQ(pdsread_rule_count, 0);
    // The rules are the system's, and the layout the model's.
    EXPECT_EQ(rules().size(), 1u);
    // The rules, the BDD layout and the variables belong to other modules. They must be released
    // as well before the memory count can be compared with the baseline.
    pds_reset();
    bdd_layout_quit();
    variables_reset();
    if (round == 1) {
      EXPECT_EQ(memory_current, memory);
    }
  }
}

TEST_F(PdsReadTest, ConstantExpressionsGroupMultiplicationLoosest) {
  // "*" and "/" loosest, "<<" tightest: 1 + 2 * 3 is 9, 2 * 1 << 2 + 1 is 10,
  // 20 / 2 * 5 is 50; sums wrap around at 32 bits.
  read("global bool a [1 + 2 * 3], b [2 * 1 << 2 + 1], c [20 / 2 * 5], "
       "d [2147483647 + 2147483647 + 4];\n( p < a > )\n");
  std::vector<int> dims;
  for (ident_t* id = mc_blocks->idents; id; id = id->next) dims.push_back(id->dim);
  EXPECT_EQ(dims, (std::vector<int>{9, 10, 50, 2}));
  // This quotient does not fit into an int and would be undefined in plain C++, so the operation
  // has to handle it apart and return the wrapped value.
  EXPECT_EQ(pdsread_const_op(E_DIV, INT_MIN, -1), INT_MIN);
  // Division truncates towards zero: -3.5 becomes -3, not -4.
  EXPECT_EQ(pdsread_const_op(E_DIV, -7, 2), -3);
  // The shift count is taken modulo 32, so 33 shifts by 1.
  EXPECT_EQ(pdsread_const_op(E_SHL, 1, 33), 2);
  EXPECT_EQ(pdsread_const_op(E_MULT, 65536, 65536), 0);
}

TEST_F(PdsReadTest, CommandLineConstantsWinOverDefines) {
  // An array, because the function takes writable characters. The leading D is not part of the
  // name: the constant set is N, and it has to be set before the model is read.
  char dn[] = "DN=3";
  define_value(dn);
  read("define N 4\ndefine M N + 1\ndefine 7 8\nglobal bool b [N], c [M], e [7];\n( p < a > )\n");
  std::vector<int> dims;
  for (ident_t* id = mc_blocks->idents; id; id = id->next) dims.push_back(id->dim);
  // N keeps 3 against the define of 4, and M is computed from that winning value, 3 + 1 = 4. A
  // define whose name is a number has no effect, so 7 stays 7.
  EXPECT_EQ(dims, (std::vector<int>{3, 4, 7}));
}

// ---- guards -------------------------------------------------------------------------

// Globals g (bit 0), x (2 bits from 1), b[1..2] (bits 3, 4); the locals d of
// f0 and f1 (2 bits from 0).
constexpr const char* kVarsModel =
    "global\n"
    "  bool g;\n"
    "  int x(2);\n"
    "  bool b [1, 2];\n"
    "local f (f0, f1)\n"
    "  int d(2);\n";

TEST_F(PdsReadTest, RuleGuardsReadBeforeAndAfterCopies) {
  read(std::string(kVarsModel) +
       "( p (x = 1 && !g) < f0 (d = 2) m > )\n"
       // x, g: before the step; x', g': after it; d the old top's local, d' the
       // new top's, d'' the frame below the new top.
       "p < f0 > --> p < f1 f0 > \"rec\" (d < 3 && d' = d + 1 && d'' = d && (g' == g) || x' > x)\n"
       // Terms: "*" loosest, so x * 2 + 1 is x * 3.
       "p < m > --> q < m > (x * 2 + 1 < 4 ^ g)\n"
       // A subscript ranges over values out of the array's bounds too.
       "p < m > --> q < f1 > (b [x] && A i (1, 2) b [i] == b' [i] || g)\n");
  // The rules arrive in the order of the model, so r[0], r[1] and r[2] are the guards as written
  // above.
  std::vector<PDSTransition> r;
  for (PDSTransition t = mc_pds.transitions; t; t = t->next) r.push_back(t);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_STREQ(r[0]->label, "rec");

  // All 4096 valuations, unpacked from the bits of v: x, x', g, g' and then the three copies of d.
  // Every variable the guard can read has to be among the literals, otherwise holds() reports a
  // failure.
  for (int v = 0; v < 1 << 12; v++) {
    const int x = v & 3, x1 = (v >> 2) & 3, g = (v >> 4) & 1, g1 = (v >> 5) & 1;
    const int d = (v >> 6) & 3, d1 = (v >> 8) & 3, d2 = (v >> 10) & 3;
    std::vector<std::pair<DdNode, int>> lits;
    // The same bit positions select a variable in each copy; the copy decides which moment is
    // meant. ppvars are the globals before the step and pvars those after it; ypvars are the
    // locals of the old top, yvars of the new top and yppvars of the frame below.
    put(&lits, ppvars, 1, 2, x);
    put(&lits, pvars, 1, 2, x1);
    put(&lits, ppvars, 0, 1, g);
    put(&lits, pvars, 0, 1, g1);
    put(&lits, ypvars, 0, 2, d);
    put(&lits, yvars, 0, 2, d1);
    put(&lits, yppvars, 0, 2, d2);
    // "&&" binds tighter than "||", so x' > x alone is enough. For d = 3 the first part fails on d
    // < 3, so d + 1 never has to fit into two bits.
    const bool rec = (d < 3 && d1 == d + 1 && d2 == d && g1 == g) || x1 > x;
    EXPECT_EQ(holds(r[0]->vars, lits), rec) << v;
  }
  for (int v = 0; v < 1 << 3; v++) {
    const int x = v & 3, g = v >> 2;
    std::vector<std::pair<DdNode, int>> lits;
    put(&lits, ppvars, 1, 2, x);
    put(&lits, ppvars, 0, 1, g);
    // Terms are not cut to the width of their variables: x = 2 gives 6, and 6 < 4 is false. Cut to
    // two bits it would be 2 and the comparison true. "^" then flips the result when g is set.
    EXPECT_EQ(holds(r[1]->vars, lits), (x * 3 < 4) != (g == 1)) << v;
  }
  for (int v = 0; v < 1 << 8; v++) {
    const int x = v & 3, g = (v >> 2) & 1, b1 = (v >> 3) & 1, b2 = (v >> 4) & 1;
    const int n1 = (v >> 5) & 1, n2 = (v >> 6) & 1;
    std::vector<std::pair<DdNode, int>> lits;
    put(&lits, ppvars, 1, 2, x);
    put(&lits, ppvars, 0, 1, g);
    put(&lits, ppvars, 3, 1, b1);
    put(&lits, ppvars, 4, 1, b2);
    put(&lits, pvars, 3, 1, n1);
    put(&lits, pvars, 4, 1, n2);
    // x has two bits and so takes the values 0 to 3, while the array runs from 1 to 2. For 0 and 3
    // the subscript selects no element and b [x] is false.
    const bool bx = (x == 1 && b1) || (x == 2 && b2);
    // The quantifier's body reaches to the end, and "==" binds loosest:
    // A i (b[i] == (b'[i] || g)).
    const bool all = (b1 == (n1 || g)) && (b2 == (n2 || g));
    EXPECT_EQ(holds(r[2]->vars, lits), bx && all) << v;
  }
  // The start: globals in the first copy, the symbol's locals in y.
  for (int v = 0; v < 1 << 5; v++) {
    const int x = v & 3, g = (v >> 2) & 1, d = v >> 3;
    // Two separate lists, because the start configuration keeps two kinds of BDD: one over the
    // globals for the state and one over the locals for each stack symbol. A literal of the wrong
    // kind would not constrain the guard under test.
    std::vector<std::pair<DdNode, int>> glits, llits;
    put(&glits, pvars, 1, 2, x);
    put(&glits, pvars, 0, 1, g);
    put(&llits, yvars, 0, 2, d);
    EXPECT_EQ(holds(mc_pds.start_bdd, glits), x == 1 && !g) << v;
    EXPECT_EQ(holds(mc_pds.start_stack->bdd, llits), d == 2) << v;
  }
  // m carries no guard, so its part of the stack is unconstrained.
  EXPECT_EQ(mc_pds.start_stack->next->bdd, fullset);
}

TEST_F(PdsReadTest, QuantifierRangesAndConnectives) {
  read("global bool b [0, 1], c;\n( p < a > )\n"
       "p < a > --> p < a > (A i (3, 2) c)\n"
       "p < a > --> p < a > (E i (3, 2) c)\n"
       "p < a > --> p < a > (E i (0, 1) b [i] && !c)\n"
       // Loosest to tightest: ==, ^, ||, &&, !.
       "p < a > --> p < a > (c == b [0] ^ b [1] || c && !b [0])\n");
  std::vector<PDSTransition> r;
  for (PDSTransition t = mc_pds.transitions; t; t = t->next) r.push_back(t);
  ASSERT_EQ(r.size(), 4u);
  // The range from 3 to 2 is empty: "for all" is then true and "exists" false, whatever c is, so
  // the guards shrink to constants.
  EXPECT_EQ(r[0]->vars, fullset);
  EXPECT_EQ(r[1]->vars, emptyset);
  for (int v = 0; v < 8; v++) {
    const int b0 = v & 1, b1 = (v >> 1) & 1, c = v >> 2;
    std::vector<std::pair<DdNode, int>> lits;
    put(&lits, ppvars, 0, 1, b0);
    put(&lits, ppvars, 1, 1, b1);
    put(&lits, ppvars, 2, 1, c);
    EXPECT_EQ(holds(r[2]->vars, lits), (b0 || b1) && !c) << v;
    // Grouped as c == (b[0] ^ (b[1] || (c && !b[0]))). For b0 = 1, b1 = 0, c = 1 the innermost
    // part is 0, the "||" is 0 and the "^" is 1, which equals c, so the guard holds.
    EXPECT_EQ(holds(r[3]->vars, lits), c == (b0 != (b1 || (c && !b0)))) << v;
  }
}

TEST_F(PdsReadTest, GuardTermsGroupMultiplicationLoosest) {
  // Grouped as (1 + 2) * 3 the value is 9; the usual precedence would give 7. Four bits hold both
  // numbers, so the loop tells the two readings apart.
  read("global int x(4);\n( p < a > )\np < a > --> p < a > (x' = 1 + 2 * 3)\n");
  for (int x1 = 0; x1 < 16; x1++) {
    std::vector<std::pair<DdNode, int>> lits;
    put(&lits, pvars, 0, 4, x1);
    EXPECT_EQ(holds(mc_pds.transitions->vars, lits), x1 == 9) << x1;
  }
}

// ---- atoms and assignments ------------------------------------------------------------

TEST_F(PdsReadTest, PredicateItemsRecordTheirArguments) {
  // An empty argument in the middle becomes TOP, with or without a blank, while a trailing one
  // stays empty yet still counts towards the length. The "*" before f(z) is ignored. f(x,,y)
  // occurs under s and t and must end up as one entry holding both symbols.
  EXPECT_EQ(atoms_of("( p < a > )\n"
                     "atoms s f(x,,y), f(x, ,y), g(x)\n"
                     "atoms t f(x,,y), * f(z), f(), f(x,)\n"
                     "p < s > --> p < t >\n"),
            "f(x,) #2: t\n"
            "f() #1: t\n"
            "f(z) #1: t\n"
            "f(x,TOP,y) #3: s t\n");
  EXPECT_EQ(rules().size(), 1u);
}

TEST_F(PdsReadTest, NothingIsRecordedWithoutFormulaPredicates) {
  // Neither the predicates nor the assignment map are set up here, so this also checks that
  // "Assignment" lines are accepted when there is no map to fill.
  parse("( p < a > )\natoms s f(x), x\nAssignment a = b\np < s > --> p < t >\n");
  EXPECT_EQ(atoms(), "");
  EXPECT_EQ(rules().size(), 1u);
}

TEST_F(PdsReadTest, ExpressionItemsNameTheZeroPredicate) {
  // Bare expressions are filed under ZERO only if their text is in the domain: y < 3, 3 and w fall
  // out. "!x" reduces to x and so joins the entry that x has already made.
  EXPECT_EQ(atoms_of("( p < a > )\natoms s x, y < 3, !x, 3, *x, w\natoms t x\n", {"x", "(*x)"}),
            "ZERO((*x)) #1: s\nZERO(x) #1: s t\n");
}

TEST_F(PdsReadTest, AssignmentsMapArgumentWords) {
  // Assignments take effect in order and the first one for a word stays. a becomes b, c = a then
  // follows that to b, and the later a = d changes nothing. f(c) is therefore f(b), and f(a + 1)
  // becomes f((b+1)). The quoted text counts as TOP, which h takes over.
  EXPECT_EQ(atoms_of("( p < a > )\n"
                     "Assignment a = b\n"
                     "Assignment c = a\n"
                     "Assignment a = d\n"
                     "Assignment e = nowhere\n"
                     "Assignment & \"text\" = b\n"
                     "Assignment h = \"text\" [ 3 ]\n"
                     "atoms s f(c), f(e), f(h), f(a + 1)\n",
                     {"b", "d", "TOP"}),
            "f((b+1)) #1: s\nf(TOP) #1: s\nf(e) #1: s\nf(b) #1: s\n");
  EXPECT_EQ(assign_map->size(), 4u);
  EXPECT_EQ(text(assign_map->at(name_create("c"))), "b");
  EXPECT_EQ(text(assign_map->at(name_create("a"))), "b");
}

// How a op1 b op2 c groups inside an argument: L is (a op1 b) op2 c, R is
// a op1 (b op2 c).
TEST_F(PdsReadTest, ArgumentOperatorsGroupAsTheTableSays) {
  // The order fixes the meaning of the table: row i is the first operator and column j the second.
  // Adding an operator means extending this list, every row and the number of rows together.
  const std::vector<std::string> ops = {"+", "-", "&&", "*", "%", ".", "==", "<", "!=", "/",
                                        "<<", "->"};
  const char* table[] = {
      "LLLLLRLRRRRR", "LLLLLRLRRRRR", "RRLRRRLRRRRR", "RRLRRRLRRRRR",
      "RRLRRRLRRRRR", "RRRRRRRRRRRR", "RRRRRRLRRRRR", "RRRRRRRRRRRR",
      "RRRRRRRRRRRR", "LLLLLRLRRLRR", "LLLLLRLRRLLR", "RRRRRRRRRRRR",
  };
  // The member operators print alike, so "." between blanks shows up as "->".
  auto printed = [](const std::string& op) { return op == "." ? std::string("->") : op; };
  std::string model = "( p < a > )\n";
  std::vector<std::string> expected;
  for (size_t i = 0; i < ops.size(); i++)
    for (size_t j = 0; j < ops.size(); j++) {
      // Each pair gets its own symbol, numbered row by row, so that the loop below can recover
      // both operators from k by division and remainder. One model then covers all the pairs.
      const std::string sym = "s" + std::to_string(i * ops.size() + j);
      model += "atoms " + sym + " f(a " + ops[i] + " b " + ops[j] + " c)\n";
      const std::string o1 = printed(ops[i]), o2 = printed(ops[j]);
      // For example i = 0 and j = 3 are "+" and "*", the table says L, and s3 must hold
      // "((a+b)*c)". With "." as second operator it says R, giving "(a+(b->c))".
      expected.push_back(table[i][j] == 'L' ? "((a" + o1 + "b)" + o2 + "c)"
                                            : "(a" + o1 + "(b" + o2 + "c))");
    }
  atoms_of(model);
  std::map<std::string, std::string> got = values_by_symbol();
  for (size_t k = 0; k < expected.size(); k++) {
    const std::string sym = "s" + std::to_string(k);
    // A symbol without an entry reads as an empty string here, which equals none of the expected
    // groupings and so shows up as a failure.
    EXPECT_EQ(got[sym], expected[k]) << ops[k / ops.size()] << " then " << ops[k % ops.size()];
  }
}

TEST_F(PdsReadTest, ArgumentExpressionForms) {
  // The expected text shows what the reader simplifies. Casts, enum(...) and [[...]] annotations
  // vanish; "!" folds a number to 0 or 1 but is dropped before a word, as "~" is before a number.
  // A lone "*" and quoted text become TOP. With blanks "x . y" is a member access, without them
  // "x.y" is a single word.
  struct Case {
    const char* arg;
    const char* value;
  } cases[] = {
      {"& x", "(&x)"},
      {"* x", "(*x)"},
      {"*", "TOP"},
      {"x [ i + 1 ]", "(x[(i+1)])"},
      {"g(x, y) + 1", "(g(x, y)+1)"},
      {"( int ) x", "x"},
      {"enum ( x )", "x"},
      {"( x + y ) * z", "((x+y)*z)"},
      {"x [[ int * [ 3 ] ]]", "x"},
      {"x [[ unsigned [ 3 ]]]", "x"},
      {"a ? b : c", ""},
      {"!3", "0"},
      {"!0", "1"},
      {"~5", "5"},
      {"!x", "x"},
      {"x || y", "(x||y)"},
      {"x ^ y || z", "((x^y)||z)"},
      {"x ||", ""},
      {"&& \"quoted\"", "TOP"},
      {"\"quoted\" [ 3 ]", "TOP"},
      {"x +", "(x+)"},
      {"x < y", "(x<y)"},
      {"x >= y", "(x>=y)"},
      {"x = y", "(x=y)"},
      {"x <= y", "(x<=y)"},
      {"x . y", "(x->y)"},
      {"x.y", "x.y"},
  };
  std::string model = "( p < a > )\n";
  for (size_t k = 0; k < std::size(cases); k++)
    model += "atoms s" + std::to_string(k) + " f(" + cases[k].arg + ")\n";
  atoms_of(model);
  std::map<std::string, std::string> got = values_by_symbol();
  for (size_t k = 0; k < std::size(cases); k++)
    EXPECT_EQ(got["s" + std::to_string(k)], cases[k].value) << cases[k].arg;
}

// ---- errors -----------------------------------------------------------------------------

struct BrokenModel {
  // Becomes part of the generated test's name, so it must be unique in the table and consist of
  // letters and digits.
  const char* name;
  const char* model;
  // Used as part of a regular expression, hence the escaped brackets and parentheses in the table.
  const char* message;  // the whole line after "error: "
};

// Inherits the fixture, so each table row runs with freshly reset state and its own directory.
class PdsReadErrorTest : public PdsReadTest, public testing::WithParamInterface<BrokenModel> {};

TEST_P(PdsReadErrorTest, EndsWithItsMessage) {
  const BrokenModel& c = GetParam();
  testutil::write_file("m.pds", c.model);
  // parse_pds ends the process on an error, so it runs in a child process; the line counter is set
  // there and stays unchanged in the parent. The anchors make the message the whole error output,
  // with nothing before or after it.
  EXPECT_EXIT(
      {
        pdslineno = 1;
        parse_pds("m.pds");
      },
      testing::ExitedWithCode(1), "^error: " + std::string(c.message) + "\n$");
}

// The token named is the last one scanned, which can lie beyond the cause: in "(g = 1)" the
// complaint about g comes once "=" has been seen. At the end of the input the token is empty.
// Messages that carry a newline of their own are followed by a second one from the pattern.
const BrokenModel kBrokenModels[] = {
    {"AngleGluedToWord", "p <a> --> q <b>\n",
     "syntax error in pushdown system: syntax error, line 1, token -->"},
    {"SlashesAtLineEnd", "( p < a > ) //\np < a > --> q < a >\n",
     "syntax error in pushdown system: syntax error, line 1, token /"},
    {"RangeKeyword", "( p < a > )\nrange\n",
     "syntax error in pushdown system: syntax error, line 2, token range"},
    {"LineAfterTwoLineLabel", "( p < a > )\np < a > --> q < a > \"two\nlines\" ( ]\n",
     "syntax error in pushdown system: syntax error, line 3, token \\]"},
    {"ZeroWidth", "global int x(0);\n",
     "syntax error in pushdown system: positive integer expected, line 1, token \\)"},
    {"WideInteger", "global int x(40);\n",
     "syntax error in pushdown system: integer width below 32 expected, line 1, token \\)"},
    {"EmptyArray", "global bool b [0];\n",
     "syntax error in pushdown system: positive integer expected, line 1, token \\]"},
    {"ReversedBounds", "global bool b [3, 1];\n",
     "syntax error in pushdown system: positive integer expected, line 1, token \\]"},
    {"NegativeLowerBound", "global bool b [0 - 1, 1];\n",
     "syntax error in pushdown system: nonnegative integer expected, line 1, token \\]"},
    {"DivisionByZero", "global int x(4/0);\n",
     "syntax error in pushdown system: division by zero, line 1, token \\)"},
    {"UndeclaredVariable", "global bool g;\n( p < a > )\np < a > --> q < a > (h)\n",
     "syntax error in pushdown system: invalid identifier, line 3, token \\)"},
    {"PrimeInStartGuard", "global int x(2);\n( p (x' = 0) < a > )\n",
     "syntax error in pushdown system: invalid identifier, line 2, token ="},
    {"GlobalInStartSymbolGuard", "global bool g;\n( p < a (g) > )\n",
     "syntax error in pushdown system: invalid identifier, line 2, token \\)"},
    {"DoublePrimeOnRewrite", "local (a) bool l;\n( p < a > )\np < a > --> p < a > (l'')\n",
     "syntax error in pushdown system: invalid identifier, line 3, token \\)"},
    {"IntegerAsCondition", "global int x(2);\n( p < a > )\np < a > --> q < a > (x)\n",
     "syntax error in pushdown system: boolean variable expected, line 3, token \\)"},
    {"BooleanInTerm", "global bool g;\n( p < a > )\np < a > --> q < a > (g = 1)\n",
     "syntax error in pushdown system: integer variable expected, line 3, token ="},
    {"ArrayWithoutSubscript", "global bool b [2];\n( p < a > )\np < a > --> q < a > (b)\n",
     "syntax error in pushdown system: missing subscript, line 3, token \\)"},
    {"ScalarWithSubscript", "global int x(2);\n( p < a > )\np < a > --> q < a > (x [0] = 1)\n",
     "syntax error in pushdown system: unexpected subscript, line 3, token ="},
    {"ReservedState", "( p < a > )\n__s__ < a > --> p < a >\n",
     "syntax error in pushdown system: reserved name, line 2, token >"},
    {"ReservedSymbol", "( p < __s12__ > )\n",
     "syntax error in pushdown system: reserved name, line 1, token __s12__"},
    // The last line, with and without a final newline; at the end of the
    // input the line of the last token, whatever follows it.
    {"ErrorOnTheLastLine",
     "global bool g;\n( p < a > )\np < a > --> q < a >\np < a > --> q < a > (h)\n",
     "syntax error in pushdown system: invalid identifier, line 4, token \\)"},
    {"ErrorOnTheLastLineWithoutNewline",
     "global bool g;\n( p < a > )\np < a > --> q < a >\np < a > --> q < a > (h)",
     "syntax error in pushdown system: invalid identifier, line 4, token \\)"},
    {"EndOfInputAfterANewline", "( p < a > )\np < a > --> q <\n",
     "syntax error in pushdown system: syntax error, line 2, token "},
    {"EndOfInputWithoutNewline", "( p < a > )\np < a > --> q <",
     "syntax error in pushdown system: syntax error, line 2, token "},
    {"EndOfInputAfterBlankAndCommentLines", "( p < a > )\np < a > --> q <\n\n// done\n{ end\n",
     "syntax error in pushdown system: syntax error, line 2, token "},
    {"EndOfInputAfterATwoLineLabel", "( p < a > )\np < a > --> q < a > \"two\nlines\" (\n\n",
     "syntax error in pushdown system: syntax error, line 3, token "},
    {"SymbolListedTwice", "local (a, b) bool x;\nlocal (b) bool y;\n", "name b used twice"},
    {"NoStartConfiguration", "p < a > --> q < a >\n",
     "PushdownSystem does not have a start configuration!\n"},
    {"NoStartInEmptyFile", "", "PushdownSystem does not have a start configuration!\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, PdsReadErrorTest, testing::ValuesIn(kBrokenModels),
                         [](const testing::TestParamInfo<BrokenModel>& i) { return i.param.name; });

TEST_F(PdsReadTest, DeepNestingExhaustsTheParser) {
  std::string model = "global bool g;\n( p < a > )\np < a > --> q < a > ";
  // The parser's stack fills up while it is still taking in opening parentheses, so the message
  // names "(" and no closing one is reached. The model itself is well formed.
  model += std::string(10000, '(') + "g" + std::string(10000, ')') + "\n";
  testutil::write_file("m.pds", model);
  EXPECT_EXIT(
      {
        pdslineno = 1;
        parse_pds("m.pds");
      },
      testing::ExitedWithCode(1),
      "^error: syntax error in pushdown system: memory exhausted, line 3, token \\(\n$");
}

TEST_F(PdsReadTest, MissingModelFile) {
  EXPECT_EXIT(parse_pds("nope.pds"), testing::ExitedWithCode(1),
              "^error: modelfile nope.pds not found\n$");
}

// The LTPL modes register the model's states and symbols with the product
// (through the linear-time subsystem's hooks) and read the rules as usual.
TEST_F(PdsReadTest, LtplModeReadsTheRules) {
  // Has to be set before the call, as parse_pds consults the mode while it sets up reading.
  mc_LTPL = 1;
  testutil::write_file("m.pds", "( p < main > )\np < main > --> q < >\n");
  parse_pds("m.pds");
  ASSERT_NE(mc_pds.transitions, nullptr);
  // Names are interned, so creating "main" again yields the same value and the two can be compared
  // directly.
  EXPECT_EQ(mc_pds.transitions->from_stack, name_create("main"));
}

// ---- drivers and front ends --------------------------------------------------------------

/// A stand-in front end at `path`: it writes its arguments, one per line,
/// to "<path>.args" and runs `body` (shell lines) after that.
void stand_in(const std::string& path, const std::string& body) {
  testutil::write_recording_script(path, path + ".args", body + "\n");
}

// Both programs are looked up relative to the working directory. The scripts must be written to
// exactly these paths or the reader will not find them.
constexpr const char* kCFront = "./cbmc-4.1/src/goto-instrument/goto-instrument";
constexpr const char* kAndroidFront = "./smali/baksmali/build/libs/baksmali";

TEST_F(PdsReadTest, ListingFormPopsAndBottomRulesThroughTheDriver) {
  // No start is given and no rule begins at csinit, yet parse_pds accepts the model, since the
  // listing form supplies the start itself. A rule that keeps "#" below a new symbol has sharp as
  // its second stack part.
  read("Rules:\np # -> q # ;\np a -> q _ ;\np # -> q b # ;\nPropositions:\n");
  EXPECT_EQ(rules(), (std::vector<std::string>{"p sharp -> q sharp * 0", "p a -> q * * 0",
                                               "p sharp -> q b sharp 0"}));
}

TEST_F(PdsReadTest, CFrontEndWritesTheModel) {
  mc_API_Usage = 1;
  stand_in(kCFront, "echo 'Rules:'; echo 'Propositions:'");
  // Left over from an earlier run, as it were: the front end's standard output has to replace this
  // content, not add to it, so the first line read must be "Rules:".
  testutil::write_file("tmp.pds", "stale");
  // The blank and both kinds of quotes in the name must reach the program as one unchanged
  // argument, as the recorded list shows. The caller owns the returned stream and closes it.
  FILE* f = pdsread_open_input("my prog's \"file\".c", false);
  char buf[64] = {};
  ASSERT_TRUE(fgets(buf, sizeof buf, f));
  fclose(f);
  EXPECT_STREQ(buf, "Rules:\n");
  EXPECT_EQ(testutil::read_file(std::string(kCFront) + ".args"),
            "--show-goto-functions\nmy prog's \"file\".c\n");
  // This switch alone changes the option passed to the front end; the rest of the call stays the
  // same.
  mc_abstraction = 1;
  fclose(pdsread_open_input("x.c", false));
  EXPECT_EQ(testutil::read_file(std::string(kCFront) + ".args"),
            "--show-goto-functions-refined\nx.c\n");
}

TEST_F(PdsReadTest, AndroidFrontEndArguments) {
  // This front end writes tmp.pds itself, whereas the model of the C front end is taken from its
  // standard output.
  stand_in(kAndroidFront, "echo 'Rules:' > tmp.pds");
  // With mc_android set the value of mc_API_Usage must make no difference: the Android program
  // runs either way, with the same arguments.
  for (int api : {0, 1}) {
    mc_android = 1;
    mc_API_Usage = api;
    fclose(pdsread_open_input("app.apk", false));
    EXPECT_EQ(testutil::read_file(std::string(kAndroidFront) + ".args"),
              "-e0\napp.apk\noperator_name.txt\n");
    // The flag splits the option into two arguments, "-e" and "0", in place of the single "-e0".
    fclose(pdsread_open_input("app.apk", true));
    EXPECT_EQ(testutil::read_file(std::string(kAndroidFront) + ".args"),
              "-e\n0\napp.apk\noperator_name.txt\n");
  }
}

TEST_F(PdsReadTest, FrontEndThatWritesNothing) {
  const char* satisfies =
      "^error: modelfile tmp.pds not found, the program is regarded to satisfy the formula!\n$";
  // An old model must not be mistaken for the result of this run. The reader has to remove it
  // before it starts the front end.
  testutil::write_file("tmp.pds", "stale");
  mc_API_Usage = 1;
  stand_in(kCFront, "exit 3");
  EXPECT_EXIT(pdsread_open_input("x.c", false), testing::ExitedWithCode(1), satisfies);
  // The exit happens in a child process, but its changes to the directory are real, so the removal
  // can be checked from here. It also means the file has to be written again before the next case.
  EXPECT_FALSE(std::filesystem::exists("tmp.pds"));
  testutil::write_file("tmp.pds", "stale");
  // A front end that cannot be started must end in the same message as one that runs and fails.
  std::filesystem::remove(kCFront);
  EXPECT_EXIT(pdsread_open_input("x.c", false), testing::ExitedWithCode(1),
              "^error: modelfile tmp.pds not found, the program is regarded to satisfy the "
              "formula!\n$");
  mc_API_Usage = 0;
  mc_android = 1;
  testutil::write_file("tmp.pds", "stale");
  stand_in(kAndroidFront, "exit 0");
  EXPECT_EXIT(pdsread_open_input("app.apk", false), testing::ExitedWithCode(1),
              "^error: modelfile tmp.pds not found, the program is regarded as benign!\n$");
  EXPECT_FALSE(std::filesystem::exists("tmp.pds"));
}

TEST_F(PdsReadTest, ModelThatIsNoRegularFile) {
  std::filesystem::create_directory("adir");
  // Both paths exist, so this is a different error from the one for a file that is not found.
  for (const char* path : {"adir", "/dev/null"})
    EXPECT_EXIT(parse_pds(path), testing::ExitedWithCode(1),
                std::string("^error: cannot read file ") + path + "\n$")
        << path;
  // A front end that leaves a directory where its model should be.
  mc_android = 1;
  stand_in(kAndroidFront, "mkdir tmp.pds");
  EXPECT_EXIT(pdsread_open_input("app.apk", false), testing::ExitedWithCode(1),
              "^error: cannot read file tmp.pds\n$");
  // The C front end's output file is ours to write.
  mc_android = 0;
  mc_API_Usage = 1;
  stand_in(kCFront, "echo 'Rules:'");
  // tmp.pds is still the directory that the script made in the case before, so this line depends
  // on that order. The entry inside keeps it from being removed as an empty directory, and opening
  // it for writing must then fail with its own message.
  std::filesystem::create_directory("tmp.pds/keep");
  EXPECT_EXIT(pdsread_open_input("x.c", false), testing::ExitedWithCode(1),
              "^error: cannot open file tmp.pds\n$");
}

TEST_F(PdsReadTest, LtplDriverChecks) {
  // This model has a start but no rules and the next one the reverse, so each trips exactly one
  // check. Both messages bring their own newline, which is why the patterns end in two.
  testutil::write_file("norules.pds", "global bool b;\n( p < a > )\n");
  EXPECT_EXIT(build_epds("norules.pds"), testing::ExitedWithCode(1),
              "^error: PushdownSystem does not have any transition rule!\n\n$");
  testutil::write_file("nostart.pds", "p < a > --> p < a >\n");
  EXPECT_EXIT(build_epds("nostart.pds"), testing::ExitedWithCode(1),
              "^error: PushdownSystem does not have a start configuration!\n\n$");
  EXPECT_EXIT(build_epds("nope.pds"), testing::ExitedWithCode(1),
              "^error: modelfile nope.pds not found\n$");
  // A good model is read; a formula without regular predicates needs no
  // stack automaton.
  testutil::write_file("good.pds", "( p < a > )\np < a > --> p < a >\n");
  // Runs in the test process itself, since success returns and the rules must still be there
  // afterwards.
  build_epds("good.pds");
  EXPECT_NE(mc_pds.transitions, nullptr);
}

// The product of a formula may have no rule where the model has some, so the
// CTL driver counts the model's own rules (the product itself is tested with
// the alternating systems).
TEST_F(PdsReadTest, CtlDriverCountsTheModelsOwnRules) {
  mc_logic_lang_CTL = 1;
  testutil::write_file("norules.pds", "( p < a > )\n");
  EXPECT_EXIT(build_abpds("norules.pds"), testing::ExitedWithCode(1),
              "^error: PDS has no transition rule, the formula is regarded as true!\n$");
}

}  // namespace

// ---- the README's examples -------------------------------------------------------

namespace readme {

/// The shell words of a command line as a user types it: blanks separate
/// words, single and double quotes group (no escapes are used).
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      // Only the quote that opened a group closes it; the other kind is kept as text. So 'a "b" c'
      // gives the single word a "b" c.
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      // Marks a word as begun even if nothing follows inside the quotes, so that '' yields an
      // empty argument and does not vanish.
      in_word = true;
    } else if (c == ' ') {
      // Checking the flag keeps a run of several blanks from producing empty words.
      if (in_word) out.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) out.push_back(word);
  return out;
}

bool spin_on_path() {
  const char* path = getenv("PATH");
  // An unset PATH is treated like an empty one, and the loop below then does not run.
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    if (access((dir + "/spin").c_str(), X_OK) == 0) return true;
    // After the last entry there is no colon left, and the empty rest ends the loop. For
    // "/bin:/usr/bin" the first round tries /bin/spin and the second /usr/bin/spin.
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return false;
}

}  // namespace readme

TEST(ReadmeExamples, EveryCommandGivesTheVerdictItsCommentNames) {
  // Four steps up from tests/unit/core/test_pdsread.cpp lead to the root of the source tree.
  // Moving this file to another depth means changing their number.
  const std::filesystem::path root =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  std::ifstream readme(root / "README.md");
  ASSERT_TRUE(readme) << root;
  // The indented "stacksat" lines after "Examples (in `examples/`):", each
  // ending in a comment with the verdict in parentheses.
  std::vector<std::pair<std::string, std::string>> commands;
  bool in_examples = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("Examples (in `examples/`)", 0) == 0) {
      in_examples = true;
      continue;
    }
    // Blank lines may separate the heading and the commands. The first other line that is not a
    // command ends the block, so later "stacksat" lines in the README are not picked up.
    if (!in_examples || line.empty()) continue;
    if (line.rfind("    stacksat ", 0) != 0) break;
    const size_t hash = line.find('#');
    ASSERT_NE(hash, std::string::npos) << line;
    const std::string comment = line.substr(hash);
    const std::string verdict = comment.find("(YES.)") != std::string::npos  ? "YES."
                                : comment.find("(NO.)") != std::string::npos ? "NO."
                                                                             : "";
    ASSERT_NE(verdict, "") << "no verdict named: " << line;
    // Cuts off the four blanks of indentation and everything from the "#" on. A command may
    // therefore not contain a "#" of its own.
    commands.push_back({line.substr(4, hash - 4), verdict});
  }
  // Guards against passing without having run anything, should the heading or the layout of the
  // README change.
  ASSERT_GE(commands.size(), 3u);

  testutil::ScratchDir dir;
  // The files are copied flat under their bare names. copy_file throws on a subdirectory, so the
  // examples have to be plain files.
  for (const auto& entry : std::filesystem::directory_iterator(root / "examples"))
    std::filesystem::copy_file(entry.path(), entry.path().filename());
  const std::string program = STACKSAT_PROGRAM;
  for (const auto& [command, verdict] : commands) {
    std::vector<std::string> args = readme::words(command);
    const bool ltl = std::find(args.begin(), args.end(), "-r") == args.end();
    // Without "-r" a command takes the LTL path. On a machine without SPIN it is passed over, not
    // failed, while the remaining commands still run.
    if (ltl && !readme::spin_on_path()) continue;  // the LTL path needs SPIN
    args[0] = program;
    // The pointers refer into args, so the list is built only after args[0] has been replaced by
    // the program under test, and args must live until the process has ended. The null pointer
    // closes the list.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const process_result r = process_run(argv.data(), "out.txt");
    const std::string out = testutil::read_file("out.txt");
    EXPECT_TRUE(process_succeeded(r)) << command << "\n" << out;
    // Post* ends its verdict line at the dot, pre* adds more dots.
    EXPECT_NE(("\n" + out).find("\n" + verdict), std::string::npos) << command << "\n" << out;
  }
}
