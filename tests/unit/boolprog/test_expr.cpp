// Boolean expressions as BDDs and the relation builder, checked against truth
// tables over the copies on layouts whose BDD order differs from the
// position order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "core/bddvars.h"
#include "core/mcheck.h"

namespace {

using testutil::Vals;

// ---- the two orders ----

uint64_t shuffle_seed = 1;

/// An order procedure that puts the positions at a seeded random permutation
/// of the BDD indices.
void shuffled_order() {
  // Three copies of the globals, three or four of the locals and one more position: two global and
  // three local slots give 6 + 9 + 1 = 16, or 19 with mc_poststar set.
  const int n = 3 * global_vars + (mc_poststar ? 4 : 3) * local_vars + 1;
  // The array stays in the global mc_shuffle after the return, so nothing here frees it.
  mc_shuffle = static_cast<int*>(common_malloc(sizeof(int) * static_cast<size_t>(n)));
  for (int i = 0; i < n; i++) mc_shuffle[i] = i;
  // A fresh generator per call makes the permutation depend on shuffle_seed and n alone, so a
  // failing layout can be made again.
  testutil::RandomGen gen{shuffle_seed};
  // Walks down from the last entry and swaps it with one at or below it. With n = 3, entry 2
  // trades with one of 0..2, then entry 1 with one of 0..1. Nothing but swaps touches the array,
  // so it stays a permutation.
  for (int i = n - 1; i > 0; i--) std::swap(mc_shuffle[i], mc_shuffle[gen.below(unsigned(i + 1))]);
}

// The parameter of the suite: proc goes to the layout, name becomes the suffix of the test name.
struct Order {
  const char* name;
  mc_reorder_fn proc;
};
const Order kOrders[] = {{"identity", testutil::identity_order}, {"shuffled", shuffled_order}};
// gtest finds this by argument-dependent lookup; without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const Order& order, std::ostream* os) { *os << order.name; }

// ---- records made by hand ----

bp_ident_t var(const char* name, int slot, int scope) {
  bp_ident_t v = bp_new<bp_ident_element>();
  v->varname = name_create(name);
  v->index = slot;
  // Scope 0 marks a global for copy_of and assignment; any other value makes the variable a local.
  v->fun = scope;
  return v;
}

// A use with primed = 1 reads the next value, one with 0 the current value: for global slot 0 that
// is p0 against pp0.
bp_expr_t ref(bp_ident_t v, int primed) {
  bp_expr_t e = bp_new<bp_expr_element>();
  e->token = BP_IDENT;
  e->idref = bp_new<bp_idref_element>();
  e->idref->ident = v;
  e->idref->primed = static_cast<unsigned char>(primed);
  return e;
}

// A unary operator keeps its operand in left and leaves right null.
bp_expr_t op(unsigned char token, bp_expr_t left, bp_expr_t right = nullptr) {
  bp_expr_t e = bp_new<bp_expr_element>();
  e->token = token;
  e->left = left;
  e->right = right;
  return e;
}

bp_expr_t konst(int value) {
  bp_expr_t e = bp_new<bp_expr_element>();
  e->token = BP_CONST;
  e->value = value;
  return e;
}

// A leaf: the token alone carries the meaning, both operands stay null.
bp_expr_t nd() { return op(BP_ND, nullptr); }

/// Chains `vars` (given first to last) newest first, as the reader leaves lists.
bp_ident_t chain(const std::vector<bp_ident_t>& vars) {
  // Pushing at the head turns {a, b, c} into c, b, a. Each push overwrites v->next, so a record
  // can sit in one chain at a time.
  bp_ident_t head = nullptr;
  for (bp_ident_t v : vars) {
    v->next = head;
    head = v;
  }
  return head;
}

// ---- the copies by label ----

/// Labels of the copies a rule of the test programs reads or writes: "p0" and
/// "pp0" for global slot 0, "y0" and "y'0" for local slot 0.
struct Copies {
  // Parallel lists: entry k of labels names the BDD variables in entry k of vars, here a single
  // one. Adding through add keeps them in step.
  std::vector<std::string> labels;
  std::vector<std::vector<DdNode>> vars;
  void add(const std::string& label, DdNode v) {
    labels.push_back(label);
    vars.push_back({v});
  }
};

// Call this after the layout is made, since it reads the variable arrays at once. The yppvars
// copies get no label.
Copies copies(int globals, int locals) {
  Copies c;
  for (int s = 0; s < globals; s++) {
    c.add("p" + std::to_string(s), pvars[s]);
    c.add("pp" + std::to_string(s), ppvars[s]);
  }
  for (int s = 0; s < locals; s++) {
    c.add("y" + std::to_string(s), yvars[s]);
    c.add("y'" + std::to_string(s), ypvars[s]);
  }
  return c;
}

/// The label of the copy a use reads.
std::string copy_of(bp_idref_t r) {
  const std::string slot = std::to_string(r->ident->index);
  // The mark in a label runs against the primed flag: an unprimed use of local slot 1 is "y'1",
  // the current value, and a primed one is "y1", the next value. The labels must match those made
  // by copies.
  if (r->ident->fun == 0) return (r->primed ? "p" : "pp") + slot;
  return (r->primed ? "y" : "y'") + slot;
}

/// The value of an expression (no "*" or schoose inside) under `v`.
bool eval(bp_expr_t e, const Vals& v) {
  return testutil::eval_expr(e, [&](bp_idref_t r) { return v(copy_of(r)) != 0; });
}

long live_nodes() {
  // Collecting first drops nodes that nobody references any more; otherwise the count would depend
  // on when the last collection ran.
  dd_collect_garbage(mc_mgr);
  return dd_live_nodes(mc_mgr);
}

// ---- the fixture ----

class BpExprTest : public ::testing::TestWithParam<Order> {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  // The bp state goes first, while the layout still exists; the seed loop in
  // IntraproceduralSetIsSortedByBddIndex keeps the same order between its rounds.
  void TearDown() override {
    testutil::reset_bp_state();
    testutil::quit_layout();
  }

  /// Lays out the slots with the order under test and records the live nodes.
  void lay_out(int globals, int locals, uint64_t seed = 7) {
    // The seed has to be in place before the layout runs, because shuffled_order takes no
    // arguments and reads it from the global.
    shuffle_seed = seed;
    testutil::lay_out_bits(globals, locals, true, GetParam().proc);
    // Counted after the layout, so the nodes the layout itself keeps do not look like leaks.
    baseline_ = live_nodes();
  }

  /// Everything this file built is released by its reset.
  void expect_released() {
    // The reset drops the BDDs the builder still holds, but not those handed to a test. A test
    // therefore has to dereference its own results before it calls this.
    bpexpr_reset();
    EXPECT_EQ(live_nodes(), baseline_);
  }

  long baseline_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Orders, BpExprTest, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- expressions ----

/// A random expression over `vars` with both kinds of use.
bp_expr_t random_expr(testutil::RandomGen& gen, const std::vector<bp_ident_t>& vars, int depth) {
  // Depth 0 allows picks 0 and 1 alone, which are leaves, so the recursion ends. Above that, picks
  // 0 and 1 still give leaves, 2 a negation and 3 to 7 a binary operator.
  const unsigned pick = depth == 0 ? gen.below(2) : gen.below(8);
  switch (pick) {
    case 0:
      // One time in four pick 0 yields a constant; otherwise it falls through and becomes a
      // variable like pick 1.
      if (gen.below(4) == 0) return konst(int(gen.below(2)));
      [[fallthrough]];
    case 1:
      return ref(vars[gen.below(unsigned(vars.size()))], int(gen.below(2)));
    case 2:
      return op(BP_NOT, random_expr(gen, vars, depth - 1));
    default: {
      static const unsigned char kBinary[] = {BP_EQ, BP_NE, BP_AND, BP_OR, BP_IMP};
      // The five tokens answer to picks 3 to 7, so pick 7 takes index 4, BP_IMP. A token added to
      // the table also needs a larger range in the draw above.
      const unsigned char token = kBinary[pick - 3];
      // Both operands draw from the same generator, and C++ leaves open which argument is
      // evaluated first, so the seed alone does not fix the expressions across compilers.
      return op(token, random_expr(gen, vars, depth - 1), random_expr(gen, vars, depth - 1));
    }
  }
}

// Two global and two local slots with two copies apiece make eight variables, or 256 assignments
// per expression. The expressions mix current and next values.
TEST_P(BpExprTest, RandomExpressionsMatchTheirTruthTables) {
  lay_out(2, 2);
  const std::vector<bp_ident_t> vars = {var("g0", 0, 0), var("g1", 1, 0), var("l0", 0, 1),
                                        var("l1", 1, 1)};
  const Copies c = copies(2, 2);
  testutil::RandomGen gen{2024};
  for (int round = 0; round < 200; round++) {
    bp_expr_t e = random_expr(gen, vars, 4);
    DdNode f = bp_make_expr(e);
    testutil::check_bdd(
        f, c.labels, c.vars, [e](const Vals& v) { return eval(e, v); },
        "expression " + std::to_string(round));
    // The caller owns the reference that bp_make_expr returns; keeping it would upset the node
    // count at the end.
    dd_deref(mc_mgr, f);
  }
  expect_released();
}

// Reduced ordered BDDs are canonical within one manager and order, so equal functions share one
// node and comparing the two handles is a full equivalence check. No truth table is needed.
TEST_P(BpExprTest, ImplicationIsTheSameBddAsNegatedDisjunction) {
  lay_out(2, 2);
  const std::vector<bp_ident_t> vars = {var("g0", 0, 0), var("g1", 1, 0), var("l0", 0, 1),
                                        var("l1", 1, 1)};
  testutil::RandomGen gen{99};
  for (int round = 0; round < 20; round++) {
    bp_expr_t a = random_expr(gen, vars, 2);
    bp_expr_t b = random_expr(gen, vars, 2);
    DdNode imp = bp_make_expr(op(BP_IMP, a, b));
    DdNode disj = bp_make_expr(op(BP_OR, op(BP_NOT, a), b));
    EXPECT_EQ(imp, disj) << "round " << round;
    dd_deref(mc_mgr, imp);
    dd_deref(mc_mgr, disj);
  }
  expect_released();
}

TEST_P(BpExprTest, BindingAValue) {
  lay_out(2, 2);
  bp_ident_t g0 = var("g0", 0, 0), l1 = var("l1", 1, 1);
  const Copies c = copies(2, 2);

  // "*" puts no condition on the target, so the result is the constant true set rather than a
  // relation on y0.
  DdNode free = bp_make_choose_expr(yvars[0], nd());
  EXPECT_EQ(free, fullset);

  // a (pp0) forces 1; else b (y'1) forces 0; neither: free.
  DdNode chosen = bp_make_choose_expr(yvars[0], op(BP_CHOOSE, ref(g0, 0), ref(l1, 0)));
  testutil::check_bdd(
      chosen, c.labels, c.vars,
      [](const Vals& v) {
        // The first operand wins when both hold: pp0 = 1 and y'1 = 1 still demand y0 = 1.
        if (v("pp0")) return v("y0") == 1;
        if (v("y'1")) return v("y0") == 0;
        return true;
      },
      "schoose[g0, l1]");

  // An ordinary value ties the target to the expression in both directions. With pp0 = 1 and y1 =
  // 0, p1 must be 1; with pp0 = 0 it must be 0.
  DdNode plain = bp_make_choose_expr(pvars[1], op(BP_AND, ref(g0, 0), op(BP_NOT, ref(l1, 1))));
  testutil::check_bdd(
      plain, c.labels, c.vars, [](const Vals& v) { return v("p1") == (v("pp0") && !v("y1")); },
      "g1 := g0 & !l1'");

  // The constant is dereferenced like the others, since each result comes with a reference of its
  // own.
  for (DdNode f : {free, chosen, plain}) dd_deref(mc_mgr, f);
  expect_released();
}

// Works on the tree alone and builds no BDD, which is why schoose may stand below an operator
// here; bp_make_expr would exit on such a tree.
TEST_P(BpExprTest, PrimingReachesEveryUseAndBothChooseOperands) {
  lay_out(1, 1);
  bp_ident_t g = var("g", 0, 0), l = var("l", 0, 1);
  std::vector<bp_idref_t> uses;
  auto use = [&uses](bp_expr_t e) {
    // Keeps the pointer into the tree, not a copy, so the checks below see what bp_prime_enforce
    // wrote.
    uses.push_back(e->idref);
    return e;
  };
  bp_expr_t e = op(BP_OR, op(BP_CHOOSE, use(ref(g, 0)), op(BP_NOT, use(ref(l, 1)))),
                   op(BP_IMP, konst(1), use(ref(l, 0))));
  // The uses start out mixed (0, 1, 0). The first pass must level them to 1, and the next two show
  // that the flags can be set back and forth.
  for (int value : {1, 0, 1}) {
    bp_prime_enforce(e, value);
    for (bp_idref_t r : uses) EXPECT_EQ(r->primed, value);
  }
}

// "*" and schoose have no BDD of their own inside an operator, nor "*" as a
// whole enforce expression.
TEST_P(BpExprTest, NondeterminismInsideAnOperatorCannotHappen) {
  lay_out(1, 1);
  bp_ident_t g = var("g", 0, 0);
  const std::vector<std::pair<const char*, bp_expr_t>> cases = {
      {"(*) & g", op(BP_AND, nd(), ref(g, 0))},
      {"!(*)", op(BP_NOT, nd())},
      {"g | schoose[g, g]", op(BP_OR, ref(g, 0), op(BP_CHOOSE, ref(g, 0), ref(g, 0)))},
      {"*", nd()},
  };
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test and the
  // parent's BDDs are untouched. The pattern is anchored at both ends, so extra text on stderr
  // fails too.
  for (const auto& [text, e] : cases)
    EXPECT_EXIT(bp_make_expr(e), ::testing::ExitedWithCode(1), "^error: can't happen\n$") << text;

  bp_fun_t fun = bp_new<bp_fun_element>();
  fun->funname = name_create("main");
  fun->enforce = nd();
  // The set of copies is prepared first, as in the other tests that call bp_setup_enforce.
  bpa_setup(fun);
  EXPECT_EXIT(bp_setup_enforce(fun), ::testing::ExitedWithCode(1), "^error: can't happen\n$");
}

// The same two forms as the reader leaves them.
TEST_P(BpExprTest, NondeterminismReadFromAProgramCannotHappen) {
  testutil::ScratchDir dir;
  testutil::read_bp(dir,
                    "decl g;\n"
                    "void main() begin decl x; enforce *; x := (*) & g; end\n");
  // The slot counts are known once the program has been read, so the layout comes after read_bp
  // here.
  lay_out(bp_maxrets, bp_maxlocs);
  bp_fun_t main_fun = bp_functions;
  ASSERT_NE(main_fun, nullptr);
  ASSERT_NE(main_fun->enforce, nullptr);
  // The body starts with the assignment to x, and its one target holds the value to build.
  bp_expr_t value = main_fun->stmt->e.a.asgnlist->expr;
  // Makes sure the reader kept "(*) & g" as an operator over "*"; otherwise the exit below would
  // test another case.
  ASSERT_EQ(value->token, BP_AND);
  EXPECT_EXIT(bp_make_expr(value), ::testing::ExitedWithCode(1), "^error: can't happen\n$");
  bpa_setup(main_fun);
  bp_build_equalities();
  EXPECT_EXIT(bp_setup_enforce(main_fun), ::testing::ExitedWithCode(1), "^error: can't happen\n$");
}

// ---- the relation builder ----

/// A function "f" of scope 1 with globals g0, g1 (slots 0, 1) and locals
/// l0, l1, l2 (slots 0 to 2, l0 at the head of locals).
struct Program {
  // The variables are kept by slot, so that a test can name them without walking the lists.
  bp_ident_t g[2];
  bp_ident_t l[3];
  bp_fun_t fun;
};

Program small_program(const char* name = "f") {
  // Also fills the reader's globals (bp_globals, bp_numglobals, bp_maxrets, bp_maxlocs), so a
  // later call replaces the program of an earlier one. The slots fit a layout of two globals and
  // three locals.
  Program p;
  p.g[0] = var("g0", 0, 0);
  p.g[1] = var("g1", 1, 0);
  p.l[0] = var("l0", 0, 1);
  p.l[1] = var("l1", 1, 1);
  p.l[2] = var("l2", 2, 1);
  bp_globals = chain({p.g[0], p.g[1]});
  bp_numglobals = 2;
  p.fun = bp_new<bp_fun_element>();
  p.fun->funname = name_create(name);
  // Given in reverse so that l0 ends at the head: position in the list then equals the slot, and
  // live arrays can be written in slot order.
  p.fun->locals = chain({p.l[2], p.l[1], p.l[0]});
  p.fun->num_locals = 3;
  // Has to agree with the globals the function uses; the mod-ref test lowers it to 1 when it marks
  // a single one.
  p.fun->num_globals = 2;
  bp_maxrets = 2;
  bp_maxlocs = 3;
  return p;
}

/// The relation of the assignment `targets := values` in p.fun the way the
/// translator builds it.
DdNode assignment(const Program& p, const std::vector<std::pair<bp_ident_t, bp_expr_t>>& asg,
                  const unsigned char* live) {
  // The last build consumed every bound entry.
  for (int k = 0; k < bpa_size; k++) bp_flag[k] = BP_IGNORE;
  // Values read current copies and targets are next copies, so several targets are assigned at
  // once and their order does not matter.
  for (const auto& [target, value] : asg) {
    const bool global = target->fun == 0;
    // Translates the slot to its entry in the copy set. The target must have one: a slot mapped to
    // -1 would index bp_flag and bp_expr out of range.
    const int k = global ? bpa_gxlat[target->index] : bpa_lxlat[target->index];
    bp_flag[k] = BP_HAVE_EXPR;
    bp_expr[k] = bp_make_choose_expr(global ? pvars[target->index] : yvars[target->index], value);
  }
  // Entries still at BP_IGNORE get their "unchanged" condition here, except for locals that live
  // marks as dead. Running it before the targets are bound would leave it nothing to tell them
  // apart by.
  bp_add_equivs(p.fun, live, bpa_gxlat, bpa_lxlat);
  // Starts from true, so no condition beyond the bound entries and the function's enforce is
  // added. The caller dereferences the result.
  return bpa_build_expr(p.fun, dd_one(mc_mgr));
}

bool same(const Vals& v, const std::string& a, const std::string& b) { return v(a) == v(b); }
bool unchanged_globals(const Vals& v) { return same(v, "p0", "pp0") && same(v, "p1", "pp1"); }

// The cases cover simultaneous assignment, free targets, schoose, globals and dead locals. All
// share one set-up, so each also shows that the build before it left nothing behind.
TEST_P(BpExprTest, StatementRelationsMatchBruteForce) {
  lay_out(2, 3);
  Program p = small_program();
  // The tests that use assignment run these three calls in this order: the copy set, then the
  // equalities over it, then enforce and skip.
  bpa_setup(p.fun);
  bp_build_equalities();
  bp_setup_enforce(p.fun);
  const Copies c = copies(2, 3);
  bp_ident_t *g = p.g, *l = p.l;
  // Live after the statement, by position in locals (l0 at the head).
  static const unsigned char kOnlyL1Live[] = {0, 1, 0};

  struct Case {
    const char* text;
    std::vector<std::pair<bp_ident_t, bp_expr_t>> asg;
    // Null keeps every local. Otherwise a 0 leaves that local's next value open even if the
    // statement assigns it, so "l0 := g0 with only l1 live" says nothing about y0. Globals are not
    // covered by the array and stay constrained.
    const unsigned char* live;
    testutil::Expected expected;
  };
  const std::vector<Case> cases = {
      {"l0, l1 := l1, l0",
       {{l[0], ref(l[1], 0)}, {l[1], ref(l[0], 0)}},
       nullptr,
       [](const Vals& v) {
         // Both sides read the old values, so this is a true swap: y'0 = 1 and y'1 = 0 give y0 = 0
         // and y1 = 1.
         return same(v, "y0", "y'1") && same(v, "y1", "y'0") && same(v, "y2", "y'2") &&
                unchanged_globals(v);
       }},
      {"l2 := *",
       {{l[2], nd()}},
       nullptr,
       [](const Vals& v) {
         // y2 does not appear at all: both of its values are allowed, whatever y'2 was.
         return same(v, "y0", "y'0") && same(v, "y1", "y'1") && unchanged_globals(v);
       }},
      {"l0 := schoose[g0, l1]",
       {{l[0], op(BP_CHOOSE, ref(g[0], 0), ref(l[1], 0))}},
       nullptr,
       [](const Vals& v) {
         // With pp0 = 0 and y'1 = 0 neither operand forces a value, and y0 is free.
         const bool bound = v("pp0") ? v("y0") == 1 : v("y'1") ? v("y0") == 0 : true;
         return bound && same(v, "y1", "y'1") && same(v, "y2", "y'2") && unchanged_globals(v);
       }},
      {"g1 := l0 & !g1",
       {{g[1], op(BP_AND, ref(l[0], 0), op(BP_NOT, ref(g[1], 0)))}},
       nullptr,
       [](const Vals& v) {
         return v("p1") == (v("y'0") && !v("pp1")) && same(v, "p0", "pp0") &&
                same(v, "y0", "y'0") && same(v, "y1", "y'1") && same(v, "y2", "y'2");
       }},
      {"l0 := g0 without live information",
       {{l[0], ref(g[0], 0)}},
       nullptr,
       [](const Vals& v) {
         return same(v, "y0", "pp0") && same(v, "y1", "y'1") && same(v, "y2", "y'2") &&
                unchanged_globals(v);
       }},
      {"l0 := g0 with only l1 live",
       {{l[0], ref(g[0], 0)}},
       kOnlyL1Live,
       [](const Vals& v) { return same(v, "y1", "y'1") && unchanged_globals(v); }},
      {"l1 := !l1 with only l1 live",
       {{l[1], op(BP_NOT, ref(l[1], 0))}},
       kOnlyL1Live,
       [](const Vals& v) { return v("y1") != v("y'1") && unchanged_globals(v); }},
  };
  for (const Case& cs : cases) {
    DdNode r = assignment(p, cs.asg, cs.live);
    testutil::check_bdd(r, c.labels, c.vars, cs.expected, cs.text);
    dd_deref(mc_mgr, r);
  }

  // The builder owns bp_skip_expr, so it is checked but not dereferenced here; bpexpr_reset lets
  // it go.
  testutil::check_bdd(
      bp_skip_expr, c.labels, c.vars,
      [](const Vals& v) {
        return unchanged_globals(v) && same(v, "y0", "y'0") && same(v, "y1", "y'1") &&
               same(v, "y2", "y'2");
      },
      "skip");
  expect_released();
}

TEST_P(BpExprTest, EnforceReadsNextValuesInRulesAndCurrentOnesAtTheStart) {
  lay_out(2, 3);
  // "main" has to come first: the round for "f" checks that the start condition built for main is
  // still there.
  for (const char* name : {"main", "f"}) {
    Program p = small_program(name);
    // enforce g0 | !l2
    p.fun->enforce = op(BP_OR, ref(p.g[0], 0), op(BP_NOT, ref(p.l[2], 1)));
    // The enforce expression mixes an unprimed g0 with a primed l2, yet each check below expects
    // one kind of copy throughout. The flags set when the tree was made must not show in the
    // result.
    bpa_setup(p.fun);
    bp_build_equalities();
    bp_setup_enforce(p.fun);
    const Copies c = copies(2, 3);
    testutil::check_bdd(
        bp_enforce_expr, c.labels, c.vars, [](const Vals& v) { return v("p0") || !v("y2"); },
        std::string(name) + ": enforce");
    // Main's start condition, left as it was by the later function.
    testutil::check_bdd(
        bp_main_enforce, c.labels, c.vars, [](const Vals& v) { return v("pp0") || !v("y'2"); },
        std::string(name) + ": start condition");
    auto unchanged = [](const Vals& v) {
      return unchanged_globals(v) && same(v, "y0", "y'0") && same(v, "y1", "y'1") &&
             same(v, "y2", "y'2");
    };
    testutil::check_bdd(
        bp_skip_expr, c.labels, c.vars,
        [unchanged](const Vals& v) { return unchanged(v) && (v("p0") || !v("y2")); },
        std::string(name) + ": skip");
    // The free target is still held by enforce: with p0 = 0, y2 must be 0, although "*" alone
    // would allow both values.
    DdNode r = assignment(p, {{p.l[2], nd()}}, nullptr);
    testutil::check_bdd(
        r, c.labels, c.vars,
        [](const Vals& v) {
          return unchanged_globals(v) && same(v, "y0", "y'0") && same(v, "y1", "y'1") &&
                 (v("p0") || !v("y2"));
        },
        std::string(name) + ": l2 := *");
    dd_deref(mc_mgr, r);
    // Drops the sets of this function before the next one is set up. bp_main_enforce has to
    // survive it.
    bp_release_sets();
  }
  expect_released();
}

// ---- the copy sets ----

/// The positions of a copy set, and that they ascend by BDD index.
std::set<int> positions(const int* perm, int size) {
  // The order is by BDD index, not by position: if positions 0 and 1 sit at indices 9 and 4, the
  // set must list 1 before 0. Strict ascent also rules out duplicates, which the returned std::set
  // would hide.
  for (int k = 1; k < size; k++)
    EXPECT_LT(mc_rev_shuffle[perm[k - 1]], mc_rev_shuffle[perm[k]]) << "entry " << k;
  return std::set<int>(perm, perm + size);
}

TEST_P(BpExprTest, IntraproceduralSetIsSortedByBddIndex) {
  for (uint64_t seed : {3, 11, 12345}) {
    lay_out(2, 3, seed);
    Program p = small_program();
    bpa_setup(p.fun);
    // The pointer difference turns the start of the y copies into a position, the unit in which
    // bpa_perm counts.
    const int y = int(yvars - bddvars);
    ASSERT_EQ(bpa_size, 5);
    EXPECT_EQ(positions(bpa_perm, bpa_size), (std::set<int>{0, 1, y, y + 1, y + 2}));
    // Two steps that must cancel out: slot to entry through the translation, entry to position
    // through the permutation. Global slots start at position 0, hence plain s.
    for (int s = 0; s < 2; s++) EXPECT_EQ(bpa_perm[bpa_gxlat[s]], s);
    for (int s = 0; s < 3; s++) {
      EXPECT_EQ(bpa_perm[bpa_lxlat[s]], y + s);
      EXPECT_EQ(bp_livexlat[s], s);  // l0 heads the locals
    }
    expect_released();
    // The next round lays out anew, so the old state and layout must go first. TearDown repeats
    // both calls after the last round.
    testutil::reset_bp_state();
    testutil::quit_layout();
  }
}

TEST_P(BpExprTest, ModRefKeepsOnlyTheUsedGlobals) {
  lay_out(2, 3);
  Program p = small_program();
  p.fun->funnode = bp_new<bp_funnode_element>();
  p.fun->funnode->fun = p.fun;
  p.fun->funnode->usedglob = static_cast<unsigned char*>(bp_alloc(2));
  // One byte per global slot; g1 is marked as used and g0 is not.
  p.fun->funnode->usedglob[1] = 1;
  p.fun->num_globals = 1;
  // Set before bpa_setup, together with the use marks and the count, since the set is chosen
  // there.
  mc_globals = 1;
  bpa_setup(p.fun);
  bp_build_equalities();
  bp_setup_enforce(p.fun);
  // One used global and three locals.
  EXPECT_EQ(bpa_size, 4);
  // -1 says that the slot has no entry in the set.
  EXPECT_EQ(bpa_gxlat[0], -1);
  EXPECT_EQ(bpa_perm[bpa_gxlat[1]], 1);
  const Copies c = copies(2, 3);
  DdNode r = assignment(p, {{p.l[0], ref(p.g[1], 0)}}, nullptr);
  testutil::check_bdd(
      r, c.labels, c.vars,
      [](const Vals& v) {
        // p0 and pp0 are missing on purpose: for a global outside the set the relation does not
        // even demand that it stays unchanged.
        return same(v, "y0", "pp1") && same(v, "p1", "pp1") && same(v, "y1", "y'1") &&
               same(v, "y2", "y'2");
      },
      "l0 := g1, g0 not used");
  dd_deref(mc_mgr, r);
  expect_released();
}

// The call set of a caller with locals v0..v5 (slots 0 to 5, call buffers
// *cb0..*cb5 in global slots 3 to 8) and globals g0, g1, calling c with five
// parameters (slots 0 to 4) and one result (global slot 2).
TEST_P(BpExprTest, CallSetHoldsWhatACallMoves) {
  // Nine global slots: two globals, one result and six call buffers.
  lay_out(9, 6);
  bp_globals = chain({var("g0", 0, 0), var("g1", 1, 0)});
  bp_maxrets = 9;
  bp_maxlocs = 6;
  bp_fun_t caller = bp_new<bp_fun_element>(), callee = bp_new<bp_fun_element>();
  caller->funname = name_create("main");
  callee->funname = name_create("c");
  std::vector<bp_ident_t> locals, buffers, parms;
  for (int s = 0; s < 6; s++) {
    // The buffers have scope 0 because they live in global slots, while the caller's locals have
    // scope 1 and the callee's parameters scope 2.
    locals.push_back(var(("v" + std::to_string(s)).c_str(), s, 1));
    buffers.push_back(var(("*cb" + std::to_string(s)).c_str(), 3 + s, 0));
  }
  for (int s = 0; s < 5; s++) parms.push_back(var(("a" + std::to_string(s)).c_str(), s, 2));
  // Lists run newest first: v0 and *cb0 at their heads, pairing by position.
  caller->locals = chain({locals[5], locals[4], locals[3], locals[2], locals[1], locals[0]});
  caller->callbuf = chain({buffers[5], buffers[4], buffers[3], buffers[2], buffers[1], buffers[0]});
  caller->num_locals = 6;
  caller->num_globals = callee->num_globals = 2;
  callee->parms = chain(parms);
  // The parameters are the callee's only locals, so both fields share one list.
  callee->locals = callee->parms;
  callee->num_args = callee->num_locals = 5;
  callee->num_returns = 1;
  callee->returns = var("*ret0", 2, 0);
  caller->funnode = bp_new<bp_funnode_element>();
  callee->funnode = bp_new<bp_funnode_element>();
  caller->funnode->fun = caller;
  callee->funnode->fun = callee;
  // A call graph made by hand with a single edge, from the caller to the callee.
  caller->funnode->edges = bp_new<bp_funedge_element>();
  caller->funnode->edges->fn = callee->funnode;

  bpa_setup(caller);
  bpc_setup(caller);
  const int y = int(yvars - bddvars), ypp = int(yppvars - bddvars);
  std::set<int> expected = {0, 1, 2};                  // globals, the callee's result
  for (int s = 0; s < 5; s++) expected.insert(3 + s);  // buffers of v0..v4
  // The callee's parameters use y slots 0 to 4, which the caller's six locals already cover. That
  // makes 3 + 5 + 12 = 20 entries.
  for (int s = 0; s < 6; s++) expected.insert({y + s, ypp + s});
  ASSERT_EQ(bpc_size, int(expected.size()));
  EXPECT_EQ(positions(bpc_perm, bpc_size), expected);
  EXPECT_EQ(bpc_gxlat[8], -1);  // *cb5 pairs with v5, not a parameter slot
  // Each local has two entries, reached through separate translations: bpc_lxlat for the y copy
  // and bpc_sxlat for the ypp copy.
  for (int s = 0; s < 6; s++) {
    EXPECT_EQ(bpc_perm[bpc_lxlat[s]], y + s);
    EXPECT_EQ(bpc_perm[bpc_sxlat[s]], ypp + s);
  }
  expect_released();
}

bp_ident_t local_named(bp_fun_t fun, const char* name) {
  for (bp_ident_t v = fun->locals; v; v = v->next)
    if (std::string(name_globals_array[v->varname]) == name) return v;
  // Not fatal by itself, so the caller has to test for null before it uses the result.
  ADD_FAILURE() << "no local " << name;
  return nullptr;
}

// A program read and analysed: the live information of the reader's
// statements prunes the relation, and the call set holds the callee's
// parameter slot.
TEST_P(BpExprTest, ReadProgramWithLiveLocalsAndACall) {
  testutil::ScratchDir dir;
  testutil::read_bp(dir,
                    "decl g;\n"
                    "void f(a) begin skip; end\n"
                    "void main() begin decl x, y; x := g; y := x; f(y); end\n");
  mc_stats = 0;
  // Has to be set before the flow graph is built; the test depends on the statements carrying live
  // information afterwards.
  mc_elimdead = 2;
  bp_build_call_graph();
  bp_build_flow_graph();
  bp_mod_ref();
  lay_out(bp_maxrets, bp_maxlocs);
  // bp_functions is in source order, so f comes first and main second.
  bp_fun_t f = bp_functions, main_fun = bp_functions->next;
  ASSERT_EQ(std::string(name_globals_array[main_fun->funname]), "main");
  bp_ident_t x = local_named(main_fun, "x"), y = local_named(main_fun, "y");
  bp_ident_t g = bp_globals;
  ASSERT_TRUE(x && y && g);

  bpa_setup(main_fun);
  bpc_setup(main_fun);
  bp_build_equalities();
  bp_setup_enforce(main_fun);
  const int ypos = int(yvars - bddvars), ypp = int(yppvars - bddvars);
  const std::set<int> call = positions(bpc_perm, bpc_size);
  EXPECT_TRUE(call.count(g->index));
  EXPECT_TRUE(call.count(ypos + f->parms->index));
  for (bp_ident_t v : {x, y})
    EXPECT_TRUE(call.count(ypos + v->index) && call.count(ypp + v->index));

  // Starts empty and goes by name, because the reader chose the slots. "x" is the next value and
  // "x'" the current one.
  Copies c = copies(0, 0);
  c.add("p", pvars[g->index]);
  c.add("pp", ppvars[g->index]);
  for (bp_ident_t v : {x, y}) {
    const std::string n = name_globals_array[v->varname];
    c.add(n, yvars[v->index]);
    c.add(n + "'", ypvars[v->index]);
  }
  // x := g; y is assigned before it is read, so it is dead here.
  bp_stmt_t first = main_fun->stmt;
  ASSERT_NE(first->live, nullptr);
  // assignment reads nothing but fun, so the identifier arrays may stay null.
  Program p{};
  p.fun = main_fun;
  const std::vector<std::pair<bp_ident_t, bp_expr_t>> asg = {{x, ref(g, 0)}};
  // Differs from the full relation below in y alone: here its next value is open, there it must
  // equal y'. Both are built from the same asg, since a build leaves the expression records
  // intact.
  DdNode pruned = assignment(p, asg, first->live);
  testutil::check_bdd(
      pruned, c.labels, c.vars,
      [](const Vals& v) { return same(v, "x", "pp") && same(v, "p", "pp"); }, "x := g, y dead");
  DdNode full = assignment(p, asg, nullptr);
  testutil::check_bdd(
      full, c.labels, c.vars,
      [](const Vals& v) { return same(v, "x", "pp") && same(v, "p", "pp") && same(v, "y", "y'"); },
      "x := g, no live information");
  dd_deref(mc_mgr, pruned);
  dd_deref(mc_mgr, full);
  expect_released();
}

}  // namespace
