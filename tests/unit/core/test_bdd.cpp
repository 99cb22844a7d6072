// test_bdd.cpp: the BDD variable layout: positions, renamings, the variable
// map, cubes, equality relations, the valuation printer and re-initialisation.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/reorder.h"
#include "core/seam_boolprog.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"

namespace {

using testutil::VarDecl;

/// A local section: its variables and its stack symbols.
struct LocalDecl {
  std::vector<VarDecl> vars;
  std::vector<const char*> symbols;
};

/// `n` booleans named prefix0, prefix1, ...
std::vector<VarDecl> booleans(const char* prefix, int n) {
  std::vector<VarDecl> v;
  for (int i = 0; i < n; i++) v.push_back({prefix + std::to_string(i), 0});
  return v;
}

/// Builds variable blocks as a model reader leaves them and lays them out.
class LayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();  // the printer's text buffer
    testutil::reset_run_state();
    name_global_empty();
    mc_stats = 0;
    mc_reorderproc = reorder_lgbitvarcopy;
  }
  void TearDown() override { testutil::reset_run_state(); }

  /// Replaces the model by `globals` and the local sections (declared in this
  /// order) and lays it out under post* or pre*.
  void layout(const std::vector<VarDecl>& globals, const std::vector<LocalDecl>& locals = {},
              bool post = true) {
    variables_reset();
    mc_blocks = store_.block(globals, &global_vars);
    int most = -1;
    for (const LocalDecl& l : locals) {
      int bits;
      block_t* b = store_.block(l.vars, &bits);
      b->next = mc_blocks->next;  // the last declared first, after the globals
      mc_blocks->next = b;
      for (const char* s : l.symbols)
        name_tree_insert(&mc_localtree, name_tree_mknode(name_create(s), 0, b));
      // The largest block, the first in mc_blocks (the later declared) on a tie.
      if (bits >= most) {
        most = bits;
        mc_maxblock = b;
      }
    }
    local_vars = most > 0 ? most : 0;
    mc_poststar = post;
    init_cudd();
  }

  // Copies by their names in the tables: p q pp y y' y'' y''' b.
  int copy_start(const std::string& c) const {
    const int g = global_vars, l = local_vars, k = bdd_layout_locals;
    if (c == "p") return 0;
    if (c == "q") return g;
    if (c == "pp") return 2 * g;
    if (c == "y") return 3 * g;
    if (c == "y'") return 3 * g + l;
    if (c == "y''") return 3 * g + 2 * l;
    if (c == "y'''") return 3 * g + (k == 4 ? 3 : 2) * l;
    if (c == "b") return 3 * g + k * l;
    ADD_FAILURE() << "no copy " << c;
    return 0;
  }
  int copy_length(const std::string& c) const {
    if (c == "b") return 1;
    return c[0] == 'p' || c == "q" ? global_vars : local_vars;
  }
  std::vector<std::string> words(const std::string& s) const {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
  }
  /// The positions of the copies named in `copies`.
  std::set<int> positions(const std::string& copies) const {
    std::set<int> r;
    for (const std::string& c : words(copies))
      for (int i = 0; i < copy_length(c); i++) r.insert(copy_start(c) + i);
    return r;
  }

  /// The position of a copy's bit: "q1", "y''0", "b".
  int at(const std::string& bit) const {
    size_t d = bit.find_first_of("0123456789");
    if (d == std::string::npos) return copy_start(bit);
    return copy_start(bit.substr(0, d)) + std::stoi(bit.substr(d));
  }

  /// The value of f under `val` (one entry per position).
  bool eval(DdNode f, const std::vector<int>& val) const {
    while (!dd_is_const(f)) f = val[mc_shuffle[dd_index(mc_mgr, f)]] ? dd_then(f) : dd_else(f);
    return dd_is_one(f);
  }

  /// The positions of the variables of a cube, walked along its then-branches.
  std::set<int> support_of_cube(DdNode f) const {
    std::set<int> r;
    while (!dd_is_const(f)) {
      EXPECT_TRUE(dd_is_zero(dd_else(f)));
      r.insert(mc_shuffle[dd_index(mc_mgr, f)]);
      f = dd_then(f);
    }
    EXPECT_TRUE(dd_is_one(f));
    return r;
  }

  /// The conjunction of literals "x=v" of positions (referenced).
  DdNode cube(std::initializer_list<std::pair<const char*, int>> lits) {
    DdNode r = dd_ref(fullset);
    for (const auto& [bit, v] : lits) {
      DdNode var = bddvars[at(bit)];
      DdNode lit = v ? dd_ref(var) : dd_not(mc_mgr, var);
      DdNode t = dd_and(mc_mgr, r, lit);
      dd_deref(mc_mgr, lit);
      dd_deref(mc_mgr, r);
      r = t;
    }
    return r;
  }
  /// f or g, consuming both.
  DdNode either(DdNode f, DdNode g) {
    DdNode r = dd_or(mc_mgr, f, g);
    dd_deref(mc_mgr, f);
    dd_deref(mc_mgr, g);
    return r;
  }

  std::string printed(DdNode f, print_templates dsc, const char* l1 = nullptr,
                      const char* l2 = nullptr, const char* l3 = nullptr,
                      const char* l4 = nullptr) {
    auto sym = [](const char* s) { return s ? name_create(s) : 0; };
    int s1 = sym(l1), s2 = sym(l2), s3 = sym(l3), s4 = sym(l4);
    testing::internal::CaptureStdout();
    print_bdd(f, dsc, s1, s2, s3, s4);
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  testutil::BlockStore store_;
};

// ---- positions ---------------------------------------------------------------

TEST_F(LayoutTest, CopiesAreSubArraysAndIndicesFollowTheShuffle) {
  struct Case {
    int g, l;
    bool post;
  };
  for (Case c : {Case{0, 0, true}, Case{0, 0, false}, Case{3, 0, true}, Case{0, 2, true},
                 Case{3, 2, true}, Case{3, 2, false}}) {
    SCOPED_TRACE(testing::Message() << "G=" << c.g << " L=" << c.l << " post=" << c.post);
    std::vector<LocalDecl> locals;
    if (c.l) locals.push_back({booleans("l", c.l), {"s"}});
    layout(booleans("g", c.g), locals, c.post);
    const int k = c.post ? 4 : 3, n = 3 * c.g + k * c.l + 1;
    EXPECT_EQ(bdd_layout_nvars, n);
    EXPECT_EQ(bdd_layout_locals, k);
    EXPECT_EQ(dd_num_vars(mc_mgr), n);
    EXPECT_EQ(qvars - bddvars, c.g);
    EXPECT_EQ(ppvars - bddvars, 2 * c.g);
    EXPECT_EQ(yvars - bddvars, 3 * c.g);
    EXPECT_EQ(ypvars - bddvars, 3 * c.g + c.l);
    EXPECT_EQ(yppvars - bddvars, 3 * c.g + 2 * c.l);
    EXPECT_EQ(ypppvars - bddvars, 3 * c.g + (c.post ? 3 : 2) * c.l);
    EXPECT_EQ(bvars - bddvars, n - 1);
    std::set<int> seen;
    for (int i = 0; i < n; i++) {
      seen.insert(mc_shuffle[i]);
      EXPECT_EQ(mc_rev_shuffle[mc_shuffle[i]], i);
      DdNode v = dd_ithvar(mc_mgr, i);
      EXPECT_EQ(bddvars[mc_shuffle[i]], v);
      dd_deref(mc_mgr, v);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(n));
    EXPECT_TRUE(dd_is_one(fullset));
    EXPECT_TRUE(dd_is_zero(emptyset));
  }
}

// ---- renamings, variable map ---------------------------------------------------

struct PermRow {
  DdPerm* perm;
  const char* moves;  // "a>b" moves copy a to b; "a<>b" swaps
};
const PermRow kPermRows[] = {
    {&mc_perm1, "pp>p y'>y"},        {&mc_perm2, "q>p y''>y"},
    {&mc_perm3, "p>q y>y''"},        {&mc_perm4, "pp>q"},
    {&mc_perm5, "pp>p p>q y'>y"},    {&mc_perm6, "p>pp y>y'"},
    {&mc_perm7, "q>pp"},             {&mc_perm8, "p>pp y>y''"},
    {&mc_perm9, "pp>p y''>y"},       {&mc_perm10, "y''>y'"},
    {&mc_perm11, "p>pp q>p y'''>y"}, {&mc_perm12, "p<>pp y<>y'"},
    {&mc_perm13, "p>q y>y'''"},      {&mc_perm14, "y'>y''"},
};

class RenamingTest : public LayoutTest {
 protected:
  /// Where each position goes under the moves of `row`.
  std::vector<int> targets(const char* moves) {
    std::vector<int> to(bdd_layout_nvars);
    for (int x = 0; x < bdd_layout_nvars; x++) to[x] = x;
    for (const std::string& m : words(moves)) {
      size_t swap = m.find("<>");
      size_t arrow = swap != std::string::npos ? swap : m.find('>');
      std::string a = m.substr(0, arrow), b = m.substr(arrow + (swap != std::string::npos ? 2 : 1));
      for (int i = 0; i < copy_length(a); i++) {
        to[copy_start(a) + i] = copy_start(b) + i;
        if (swap != std::string::npos) to[copy_start(b) + i] = copy_start(a) + i;
      }
    }
    return to;
  }
  /// Integers and booleans mixed, so that -m0 and -m1 give different orders.
  void mixed(bool post, bool varbit) {
    mc_reorderproc = varbit ? reorder_lgvarbitcopy : reorder_lgbitvarcopy;
    layout({{"n", 2}, {"a", 0}}, {{{{"v", 2}, {"c", 0}}, {"s"}}}, post);
  }
};

TEST_F(RenamingTest, EachRenamingMovesExactlyTheCopiesOfItsRow) {
  for (bool post : {true, false}) {
    for (bool varbit : {false, true}) {
      SCOPED_TRACE(testing::Message() << "post=" << post << " varbit=" << varbit);
      mixed(post, varbit);
      for (const PermRow& row : kPermRows) {
        std::vector<int> to = targets(row.moves);
        for (int x = 0; x < bdd_layout_nvars; x++) {
          DdNode r = dd_permute(mc_mgr, bddvars[x], *row.perm);
          EXPECT_EQ(r, bddvars[to[x]]) << row.moves << " at position " << x;
          dd_deref(mc_mgr, r);
        }
      }
    }
  }
}

TEST_F(RenamingTest, MovesApplyAtOnceAndMayMeet) {
  mixed(true, false);
  // pp -> p and p -> q together: the old p becomes q, not p twice.
  DdNode f = cube({{"pp0", 1}, {"p0", 0}});
  DdNode want = cube({{"p0", 1}, {"q0", 0}});
  DdNode r = dd_permute(mc_mgr, f, mc_perm5);
  EXPECT_EQ(r, want);
  dd_deref(mc_mgr, r);
  // pp -> p onto a p already there: both become the same variable.
  DdNode g = cube({{"p1", 1}, {"pp1", 0}});
  r = dd_permute(mc_mgr, g, mc_perm1);
  EXPECT_TRUE(dd_is_zero(r));
  for (DdNode d : {f, want, g, r}) dd_deref(mc_mgr, d);
}

TEST_F(RenamingTest, VariableMapSwapsPpWithQAndYpWithYpp) {
  for (bool post : {true, false}) {
    mixed(post, false);
    std::vector<int> to = targets("pp<>q y'<>y''");
    for (int x = 0; x < bdd_layout_nvars; x++) {
      DdNode r = dd_varmap(mc_mgr, bddvars[x]);
      EXPECT_EQ(r, bddvars[to[x]]) << "post=" << post << " position " << x;
      dd_deref(mc_mgr, r);
    }
  }
}

// ---- cubes and equality relations ----------------------------------------------

TEST_F(RenamingTest, CubesHoldExactlyTheirCopies) {
  struct CubeRow {
    DdNode* cube;
    const char* copies;
    bool post_only;
  };
  const CubeRow rows[] = {
      {&mc_cube1, "p y b", false},   {&mc_cube2, "q y''", false},
      {&mc_cube3, "pp y'", false},   {&mc_cube4, "q y", false},
      {&mc_cube5, "p q", false},     {&mc_cube6, "y''", false},
      {&mc_cube7, "q y' y'''", true}, {&mc_cube8, "q y'''", true},
      {&mc_cube9, "pp", true},       {&mc_cube10, "p", true},
  };
  for (bool post : {true, false}) {
    mixed(post, true);
    for (const CubeRow& row : rows) {
      if (row.post_only && !post) {
        EXPECT_EQ(*row.cube, DD_NONE) << row.copies;
        continue;
      }
      EXPECT_EQ(support_of_cube(*row.cube), positions(row.copies))
          << row.copies << " post=" << post;
    }
    if (!post) {
      EXPECT_EQ(mc_qyeqv, DD_NONE);
      EXPECT_EQ(mc_yyeqv, DD_NONE);
    }
  }
}

TEST_F(LayoutTest, EqualityRelationsHoldExactlyOnEqualCopies) {
  struct Case {
    int g, l;
    bool post;
  };
  for (Case c : {Case{1, 1, true}, Case{2, 1, true}, Case{1, 2, false}, Case{0, 2, true}}) {
    SCOPED_TRACE(testing::Message() << "G=" << c.g << " L=" << c.l << " post=" << c.post);
    layout(booleans("g", c.g), {{booleans("l", c.l), {"s"}}}, c.post);
    const int n = bdd_layout_nvars;
    auto same = [&](const std::vector<int>& v, const char* a, const char* b) {
      int len = copy_length(a);
      for (int i = 0; i < len; i++)
        if (v[copy_start(a) + i] != v[copy_start(b) + i]) return false;
      return true;
    };
    for (int bits = 0; bits < (1 << n); bits++) {
      std::vector<int> v(n);
      for (int x = 0; x < n; x++) v[x] = (bits >> x) & 1;
      ASSERT_EQ(eval(mc_pyeqv, v), same(v, "p", "q") && same(v, "y", "y''")) << bits;
      if (c.post) {
        ASSERT_EQ(eval(mc_qyeqv, v), same(v, "pp", "q") && same(v, "y'", "y'''")) << bits;
        ASSERT_EQ(eval(mc_yyeqv, v), same(v, "y'", "y''")) << bits;
      }
    }
  }
}

TEST_F(LayoutTest, ModelWithoutVariablesHasOnlyTheFlag) {
  layout({});
  ASSERT_EQ(bdd_layout_nvars, 1);
  for (const PermRow& row : kPermRows) {
    DdNode r = dd_permute(mc_mgr, bvars[0], *row.perm);
    EXPECT_EQ(r, bvars[0]) << row.moves;
    dd_deref(mc_mgr, r);
  }
  EXPECT_EQ(mc_cube1, bvars[0]);
  for (DdNode c : {mc_cube2, mc_cube3, mc_cube4, mc_cube5, mc_cube6, mc_cube7, mc_cube8,
                   mc_cube9, mc_cube10, mc_pyeqv, mc_qyeqv, mc_yyeqv}) {
    EXPECT_TRUE(dd_is_one(c));
  }
}

// ---- printing ------------------------------------------------------------------

class PrintTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // Globals: x 0, y 1, n 2..3, a[2] 4, a[3] 5, m[0] 6..7, m[1] 8..9;
    // locals of "s": c 0, v 1..2.
    layout({{"x", 0}, {"y", 0}, {"n", 2}, {"a", 0, 2, 2}, {"m", 2, 2}},
           {{{{"c", 0}, {"v", 2}}, {"s"}}});
  }
};

TEST_F(PrintTest, Valuations) {
  struct Case {
    std::initializer_list<std::pair<const char*, int>> lits;
    const char* const* dsc;
    const char* locals[4];
    const char* want;
  };
  const Case cases[] = {
      {{}, fatrans_set, {}, " \n"},
      {{{"p0", 1}, {"q1", 0}}, fatrans_set, {}, "(x & !y')\n"},
      {{{"p2", 1}}, fatrans_set, {}, "(n in {2,3})\n"},
      {{{"p3", 1}}, fatrans_set, {}, "(n in {1,3})\n"},
      {{{"p2", 1}, {"p3", 0}}, fatrans_set, {}, "(n=2)\n"},
      {{{"q5", 1}}, fatrans_set, {}, "(a[3]')\n"},
      {{{"p4", 0}}, fatrans_set, {}, "(!a[2])\n"},
      {{{"q8", 0}, {"q9", 1}}, fatrans_set, {}, "(m[1]'=1)\n"},
      {{{"pp6", 1}}, rule_set, {}, "(m[0] in {2,3})\n"},
      // Globals at p, q, pp, then the locals at y, y', y'', y''', then b.
      {{{"b", 1}, {"y''1", 1}, {"y''2", 1}, {"y'0", 0}, {"y0", 1}, {"pp0", 1}, {"p0", 0}},
       rule_set,
       {"s", "s", "s", nullptr},
       "(!x' & x & c' & !c & v''=3 & b)\n"},
      {{{"y'''0", 1}, {"q1", 1}}, post_set_init, {nullptr, nullptr, nullptr, "s"}, "(y'' & c'')\n"},
      // A local copy without a block prints nothing.
      {{{"y0", 1}}, fatrans_set, {"t"}, " \n"},
      {{{"y0", 1}}, fatrans_set, {nullptr, "s"}, " \n"},
      {{{"b", 0}}, fatrans_set, {}, "(!b)\n"},
      {{{"b", 1}, {"q0", 1}}, pre_set_all, {}, "(ERR & ERR)\n"},
  };
  for (const Case& c : cases) {
    DdNode f = cube(c.lits);
    EXPECT_EQ(printed(f, c.dsc, c.locals[0], c.locals[1], c.locals[2], c.locals[3]), c.want);
    dd_deref(mc_mgr, f);
  }
  EXPECT_EQ(printed(emptyset, fatrans_set), " false\n");
}

TEST_F(PrintTest, CubesComeElseBranchFirst) {
  DdNode f = either(cube({{"p2", 0}, {"p3", 0}}), cube({{"p2", 1}, {"p3", 1}}));
  EXPECT_EQ(printed(f, fatrans_set), "(n=0) v (n=3)\n");
  dd_deref(mc_mgr, f);
}

class WrapTest : public LayoutTest {
 protected:
  /// not A, or not B, or C, at the p copy: three cubes of the lengths of the names.
  std::string three_cubes(const std::string& a, const std::string& b, const std::string& c) {
    layout({{a, 0}, {b, 0}, {c, 0}});
    DdNode f = either(either(cube({{"p0", 1}}), cube({{"p1", 1}})), cube({{"p2", 1}}));
    std::string out = printed(f, fatrans_set);
    dd_deref(mc_mgr, f);
    return out;
  }
  /// The cube of the first `n` twelve-character booleans at the p copy, all 1.
  DdNode long_cube(int n) {
    DdNode r = dd_ref(fullset);
    for (int i = 0; i < n; i++) {
      DdNode t = dd_and(mc_mgr, r, bddvars[i]);
      dd_deref(mc_mgr, r);
      r = t;
    }
    return r;
  }
  void twelve_char_globals(int n) {
    std::vector<VarDecl> vars;
    for (int i = 0; i < n; i++) vars.push_back({v(i), 0});
    layout(vars);
  }
  static std::string v(int i) {
    char name[16];
    snprintf(name, sizeof name, "v%011d", i);
    return name;
  }
};

TEST_F(WrapTest, LaterCubesMoveToANewLinePastColumn77) {
  const std::string a(15, 'a');
  // Cubes of 33, 27 and 17 characters: 77 cube characters fit on one line;
  // the separators do not count.
  EXPECT_EQ(three_cubes(a, "bbbbbb", "cc"),
            "(!" + a + " & !bbbbbb & cc) v (!" + a + " & bbbbbb) v (" + a + ")\n");
  bdd_layout_quit();
  // Cubes of 35, 29 and 17: the third would reach column 81.
  EXPECT_EQ(three_cubes(a, "bbbbbbbb", "cc"),
            "(!" + a + " & !bbbbbbbb & cc) v (!" + a + " & bbbbbbbb)\n v (" + a + ")\n");
}

TEST_F(WrapTest, LongCubesSplitBeforeAnAmpersand) {
  twelve_char_globals(14);
  auto join = [](int from, int to) {
    std::string s;
    for (int i = from; i < to; i++) s += (i > from ? " & " : "") + v(i);
    return s;
  };
  // 8 names: 119 characters, split before the '&' at 74.
  DdNode f = long_cube(8);
  EXPECT_EQ(printed(f, fatrans_set), "(" + join(0, 5) + "\n    & " + join(5, 8) + ")\n");
  dd_deref(mc_mgr, f);
  // 14 names: the rest is split again and again, each time measured with its
  // indent (an '&' at 75 of the rest itself would be too far).
  f = long_cube(14);
  std::string split14 = "(" + join(0, 5) + "\n    & " + join(5, 9) + "\n    & " + join(9, 13) +
                        "\n    & " + join(13, 14) + ")";
  EXPECT_EQ(printed(f, fatrans_set), split14 + "\n");
  // After a short cube the long one starts a new line.
  DdNode g = either(dd_not(mc_mgr, bddvars[0]), dd_ref(f));
  EXPECT_EQ(printed(g, fatrans_set), "(!" + v(0) + ")\n v " + split14 + "\n");
  dd_deref(mc_mgr, g);
  dd_deref(mc_mgr, f);
}

TEST_F(WrapTest, LongNamesSplitAtTheNextAmpersandOrNotAtAll) {
  const std::string longname(80, 'w');
  layout({{longname, 0}, {"z", 0}});
  DdNode f = cube({{"p0", 1}, {"p1", 0}});
  EXPECT_EQ(printed(f, fatrans_set), "(" + longname + "\n    & !z)\n");
  dd_deref(mc_mgr, f);
  f = cube({{"p0", 1}});
  EXPECT_EQ(printed(f, fatrans_set), "(" + longname + ")\n");
  dd_deref(mc_mgr, f);
}

// ---- lookups and re-initialisation --------------------------------------------

TEST_F(LayoutTest, LocalBlocksAreFoundByStackSymbol) {
  layout({{"g", 0}}, {{{{"c", 0}}, {"s", "t"}}, {{{"d", 2}}, {"u"}}});
  block_t* ct = lookup_pds(name_create("s"));
  ASSERT_NE(ct, nullptr);
  EXPECT_EQ(ct, lookup_pds(name_create("t")));
  EXPECT_EQ(ct->idents->varname, name_create("c"));
  ASSERT_NE(lookup_pds(name_create("u")), nullptr);
  EXPECT_EQ(lookup_pds(name_create("u"))->idents->varname, name_create("d"));
  EXPECT_EQ(lookup_pds(name_create("other")), nullptr);
  EXPECT_EQ(lookup_pds(0), nullptr);
  EXPECT_EQ(lookup_bp(name_create("s")), nullptr);
  ASSERT_NE(bblock, nullptr);
  EXPECT_EQ(bblock->idents->varname, name_create("b"));
  EXPECT_EQ(bblock->idents->index, 0);
}

TEST_F(LayoutTest, ASecondModelReplacesTheFirst) {
  layout({{"x", 2}, {"y", 0}}, {{{{"c", 0}}, {"s"}}});
  EXPECT_EQ(bdd_layout_nvars, 3 * 3 + 4 * 1 + 1);

  // The next model, under pre*, without locals.
  layout({{"z", 0}}, {}, false);
  ASSERT_EQ(bdd_layout_nvars, 4);
  EXPECT_EQ(dd_num_vars(mc_mgr), 4);
  EXPECT_TRUE(dd_is_one(fullset));
  DdNode r = dd_permute(mc_mgr, ppvars[0], mc_perm4);
  EXPECT_EQ(r, qvars[0]);
  dd_deref(mc_mgr, r);
  EXPECT_EQ(support_of_cube(mc_cube1), positions("p b"));
  DdNode f = cube({{"pp0", 1}});
  EXPECT_EQ(printed(f, rule_set), "(z)\n");
  dd_deref(mc_mgr, f);

  // A manager quit elsewhere, as the binary LTPL check does between entries.
  dd_manager_quit(mc_mgr);
  mc_mgr = nullptr;
  fullset = emptyset = DD_NONE;
  layout({{"w", 0}, {"w2", 0}});
  EXPECT_EQ(bdd_layout_nvars, 7);
  f = cube({{"q1", 0}});
  EXPECT_EQ(printed(f, fatrans_set), "(!w2')\n");
  dd_deref(mc_mgr, f);

  bdd_layout_quit();
  EXPECT_EQ(mc_mgr, nullptr);
  EXPECT_EQ(fullset, DD_NONE);
  EXPECT_EQ(mc_cube1, DD_NONE);
  EXPECT_EQ(mc_perm1, nullptr);
  EXPECT_EQ(bddvars, nullptr);
  EXPECT_EQ(mc_shuffle, nullptr);
  EXPECT_EQ(bblock, nullptr);
  // Every counted array and block of a layout is released with it.
  long before = memory_current;
  init_cudd();
  EXPECT_GT(memory_current, before);
  bdd_layout_quit();
  EXPECT_EQ(memory_current, before);
}

TEST_F(LayoutTest, QuitPutsEveryGlobalOfTheLayoutBackToStartUp) {
  layout({{"x", 2}, {"y", 0}}, {{{{"c", 0}}, {"s"}}});
  bdd_layout_quit();
  EXPECT_EQ(mc_mgr, nullptr);
  EXPECT_EQ(bdd_layout_nvars, 0);
  EXPECT_EQ(bdd_layout_locals, 0);
  for (DdNode c : {fullset, emptyset, mc_cube1, mc_cube2, mc_cube3, mc_cube4, mc_cube5, mc_cube6,
                   mc_cube7, mc_cube8, mc_cube9, mc_cube10, mc_pyeqv, mc_qyeqv, mc_yyeqv})
    EXPECT_EQ(c, DD_NONE);
  for (DdPerm p : {mc_perm1, mc_perm2, mc_perm3, mc_perm4, mc_perm5, mc_perm6, mc_perm7, mc_perm8,
                   mc_perm9, mc_perm10, mc_perm11, mc_perm12, mc_perm13, mc_perm14})
    EXPECT_EQ(p, nullptr);
  for (DdNode* v : {bddvars, pvars, qvars, ppvars, yvars, ypvars, yppvars, ypppvars, bvars})
    EXPECT_EQ(v, nullptr);
  EXPECT_EQ(mc_shuffle, nullptr);
  EXPECT_EQ(mc_rev_shuffle, nullptr);
  EXPECT_EQ(bddval, nullptr);
  EXPECT_EQ(bblock, nullptr);
  EXPECT_EQ(bp_bblock, nullptr);
}

}  // namespace
