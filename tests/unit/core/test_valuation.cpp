// test_valuation.cpp: parameter and value lists, the variable registry and
// domains, and the valuation BDDs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

namespace {

// Fixture for the tests that work on the valuation module's globals: the variable registry, the
// operand and stack domains, the mode flags and the BDD manager. The encoding tests follow a fixed
// order: register the variables, fill the domains, call init_CTL_BDD_Manager, and only then build
// BDDs, because the number of bits per variable is settled from the domain sizes at init. The
// static helpers build lists and decode BDDs independently of the builders under test. Diagrams
// that a test builds are given back with dd_deref while the manager still exists.
class ValuationTest : public testing::Test {
 protected:
  void SetUp() override {
    valuation_reset();
    mcheck_reset();
    name_global_empty();
  }
  void TearDown() override {
    valuation_reset();
    mcheck_reset();
  }
  /// Quits the valuation manager with its constants; the domains stay.
  static void quit_manager() {
    // The two constants hold references in the manager, so they are released before it quits.
    // Clearing the pointer afterwards keeps a later init or reset from meeting a manager that is
    // gone.
    dd_deref(CTLBDDMgr, CTLFullset);
    dd_deref(CTLBDDMgr, CTLEmptyset);
    dd_manager_quit(CTLBDDMgr);
    CTLBDDMgr = nullptr;
  }

  static Name n(const std::string& text) { return name_create(text.c_str()); }

  /// Registers the variables in this order, so the last is at position 0.
  static void register_vars(std::initializer_list<const char*> names) {
    // Registration is a side effect of createParam with flag 0. The one-element list it returns
    // can be deleted at once, because the registry keeps an element of its own.
    for (const char* v : names) deleteParams(createParam(n(v), 0, nullptr));
  }
  /// The operand domain v0 ... v<count-1>, built newest first: v<count-1> has
  /// index 0.
  static void fill_values(int count) {
    // Each cell is put in front, so v<i> ends at index count-1-i: for count 4 the list reads v3 v2
    // v1 v0, and v1 has index 2.
    for (int i = 0; i < count; i++) {
      abpdsValList = valuation_cell_new(n("v" + std::to_string(i)), abpdsValList);
    }
    // The count is assigned, not added to, so it matches the list only if the domain was empty
    // before the call.
    abpdsValNum = count;
  }
  // Each pair is a name and its flag, 0 for a variable and 1 for a constant. Variables not yet
  // registered are added to the registry on the way, the last of the list first.
  static ParamList params(std::initializer_list<std::pair<const char*, int>> list) {
    std::vector<std::pair<const char*, int>> v(list);
    ParamList r = nullptr;
    // createParam puts its element in front, so walking backwards yields the list in the order
    // written.
    for (auto it = v.rbegin(); it != v.rend(); ++it) r = createParam(n(it->first), it->second, r);
    return r;
  }
  // Makes one cell per name in the order written. Duplicates are kept, and the domain counters are
  // left alone, unlike with createVal and createOperVal.
  static ValList vals(std::initializer_list<const char*> list) {
    std::vector<const char*> v(list);
    ValList r = nullptr;
    for (auto it = v.rbegin(); it != v.rend(); ++it) r = valuation_cell_new(n(*it), r);
    return r;
  }

  /// f evaluated under an assignment of all of the manager's variables.
  static bool eval(DdNode f, const std::vector<bool>& assignment) {
    // Follows one path from the root to a constant, taking the then or else child by the bit
    // assigned to the node's variable. It takes no references, and the assignment needs an entry
    // for each variable index that occurs in f.
    while (!dd_is_const(f)) {
      f = assignment[static_cast<size_t>(dd_index(CTLBDDMgr, f))] ? dd_then(f) : dd_else(f);
    }
    return dd_is_one(f);
  }

  /// Brute force: the set of values that the bits of variable k take over all
  /// satisfying assignments, read most significant bit first; *count gets the
  /// number of satisfying assignments.
  static std::set<int> decode(DdNode f, int k, long* count) {
    // The loop below tries all 2^nvars assignments, so domains have to stay small: two variables
    // of three bits already mean 64 evaluations.
    int nvars = ctlQuantVarNum * step_length;
    std::set<int> values;
    *count = 0;
    for (long a = 0; a < (1L << nvars); a++) {
      std::vector<bool> assignment(static_cast<size_t>(nvars));
      // Bit b of the counter is the value of BDD variable b, so each assignment occurs exactly
      // once.
      for (int b = 0; b < nvars; b++) assignment[static_cast<size_t>(b)] = (a >> b) & 1;
      if (!eval(f, assignment)) continue;
      ++*count;
      int v = 0;
      for (int j = 0; j < step_length; j++) {
        // Variable k owns the BDD variables from k * step_length on. With two bits and k = 1 these
        // are 2 and 3; if they are true and false, v becomes 1 and then 2.
        v = 2 * v + (assignment[static_cast<size_t>(k * step_length + j)] ? 1 : 0);
      }
      // A result with a single element means that f pins variable k to one value. Freedom in the
      // other variables shows only in the count.
      values.insert(v);
    }
    return values;
  }

  // Ends the capture begun by CaptureStdout, so each call needs its own capture before it. The
  // flush moves text still buffered by stdio into the capture.
  static std::string captured() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

// ---- lists -------------------------------------------------------------------

TEST_F(ValuationTest, CreateParamRegistersEachVariableOnceNewestFirst) {
  Name x = n("x"), y = n("y"), c = n("c");
  ParamList l = createParam(x, 0, nullptr);
  l = createParam(c, 1, l);
  l = createParam(y, 0, l);
  l = createParam(x, 0, l);
  // The constant c is not registered, and the second x neither adds an entry nor moves x to the
  // front, so the registry reads y, x.
  EXPECT_EQ(ctlQuantVarNum, 2);
  EXPECT_EQ(findVarIndex(ctlQuantVarList, y), 0);
  EXPECT_EQ(findVarIndex(ctlQuantVarList, x), 1);
  EXPECT_EQ(findVarIndex(ctlQuantVarList, c), -1);
  EXPECT_EQ(IsVariable(x), 1);
  EXPECT_EQ(IsVariable(c), 0);
  // The list itself keeps every element, newest in front.
  EXPECT_EQ(findVarIndex(l, x), 0);
  EXPECT_EQ(findVarIndex(l, c), 2);
  long before = memory_current;
  deleteParams(l);
  // Exactly the four elements of l are released, which shows that the registry does not share
  // elements with the lists.
  EXPECT_EQ(before - memory_current, static_cast<long>(4 * sizeof(ParamListStruct)));
}

TEST_F(ValuationTest, ParamsCopyKeepsOrderAndRegistersFromTheLastBack) {
  ParamList l = nullptr;
  for (const char* v : {"c", "b", "a"}) {  // a, b, c without registering
    // Allocated by hand because createParam would register the names now, and the registry order
    // checked below could then not be traced to paramsCopy.
    ParamList e = static_cast<ParamList>(common_malloc(sizeof(ParamListStruct)));
    *e = {n(v), 0, l};
    l = e;
  }
  ParamList copy = paramsCopy(l);
  EXPECT_EQ(compareParams(l, copy), 1);
  EXPECT_NE(copy, l);
  // The copy creates its elements from the tail: c is registered first, then b, then a, which
  // lands at position 0. The order matters because registry positions decide which BDD bits a
  // variable owns.
  EXPECT_EQ(findVarIndex(ctlQuantVarList, n("a")), 0);  // registered last
  EXPECT_EQ(findVarIndex(ctlQuantVarList, n("c")), 2);
  EXPECT_EQ(paramsCopy(nullptr), nullptr);
  deleteParams(copy);
  deleteParams(l);
}

TEST_F(ValuationTest, CreateValCountsOnlyNewValuesInTheBinaryModes) {
  Name a = n("a"), b = n("b");
  ValList l = createVal(a, nullptr);
  l = createVal(a, l);
  // Looking past the head shows that the second call added another a, although the value was
  // already in the list.
  EXPECT_EQ(findValIndex(l->next, a), 0);  // outside: always a new element
  EXPECT_EQ(abpdsStackValNum, 0);
  deleteVal(l);

  mc_check_binary = 1;
  l = createVal(a, nullptr);
  // In this mode a value already present gives back the list unchanged and is not counted, so
  // after b the count is 2 and not 3.
  ValList same = createVal(a, l);
  EXPECT_EQ(same, l);
  l = createVal(b, l);
  EXPECT_EQ(l->name, b);
  EXPECT_EQ(abpdsStackValNum, 2);
  deleteVal(l);
}

TEST_F(ValuationTest, CreateOperValDestroysAnEqualSet) {
  // Operand values here are handles of integer sets. createOperVal compares contents and takes
  // over the handle: it keeps a new set in the list and destroys one that equals a set already
  // held.
  int s1 = valuation_set_new();
  valuation_set(s1) = {4, 8};
  ValList l = createOperVal(s1, nullptr);
  int s2 = valuation_set_new();
  valuation_set(s2) = {8};
  l = createOperVal(s2, l);
  EXPECT_EQ(abpdsValNum, 2);
  int s3 = valuation_set_new();
  // Written in the other order, but equal to s1 as a set, so s3 is a duplicate.
  valuation_set(s3) = {8, 4};
  ValList same = createOperVal(s3, l);
  EXPECT_EQ(same, l);
  EXPECT_EQ(abpdsValNum, 2);
  EXPECT_FALSE(valuation_set_alive(s3));
  EXPECT_TRUE(valuation_set_alive(s1));
  // s1 equals a held set because it is that very set. Destroying it as a duplicate would leave the
  // list with a dead handle.
  EXPECT_EQ(createOperVal(s1, l), l);  // handing back a held set keeps it
  EXPECT_TRUE(valuation_set_alive(s1));

  int probe = valuation_set_new();
  valuation_set(probe) = {4, 8};
  // The probe is found by its contents although its handle is not in the list. The list reads s2,
  // s1, hence index 1.
  EXPECT_EQ(findOperValIndex(l, probe), 1);
  valuation_set(probe) = {5};
  testing::internal::CaptureStdout();
  EXPECT_EQ(findOperValIndex(l, probe), -1);
  EXPECT_EQ(captured(), "Error in findOperValIndex, " + std::to_string(probe) + "\n");
  EXPECT_GT(probe, s3);  // handles are never reused
  deleteVal(l);
}

TEST_F(ValuationTest, CellsHaveDenseIdsAndAreForgottenWhenReleased) {
  ValList l = vals({"a", "b"});
  // vals creates the last cell first, so b gets the lower id and a the next one.
  int first = l->next->cell;  // built from the back
  EXPECT_GT(first, 0);
  EXPECT_EQ(l->cell, first + 1);
  EXPECT_EQ(valuation_cell_from_id(l->cell), l);
  int id = l->cell;
  long before = memory_current;
  deleteVal(l);
  EXPECT_EQ(before - memory_current, static_cast<long>(2 * sizeof(ValListStruct)));
  // A released id must no longer lead to a cell, or the lookup would return freed memory. Id 0
  // belongs to no cell, as ids are positive.
  EXPECT_EQ(valuation_cell_from_id(id), nullptr);
  EXPECT_EQ(valuation_cell_from_id(0), nullptr);
}

TEST_F(ValuationTest, Add2VallistTakesValuesAtVariablePositionsOnce) {
  Name p = n("p"), q = n("q");
  // Each pair links a name to an argument position, counted from 1: p takes a and c through
  // positions 1 and 3, q takes b through 2, and p's position 0 adds nothing further.
  mc_ctl_insts.insert({p, 0});
  mc_ctl_insts.insert({p, 3});
  mc_ctl_insts.insert({p, 1});
  mc_ctl_insts.insert({q, 2});
  ValList occurrence = vals({"a", "b", "c", "a"});
  add2Vallist(p, occurrence);
  EXPECT_EQ(abpdsValNum, 2);
  // c is in front because a, from the lower position, was added before it, though position 3 was
  // inserted first.
  EXPECT_EQ(findValIndex(abpdsValList, n("c")), 0);
  EXPECT_EQ(findValIndex(abpdsValList, n("a")), 1);
  // Neither call changes the domain: p's values are already there, and r has no positions.
  add2Vallist(p, occurrence);
  add2Vallist(n("r"), occurrence);
  EXPECT_EQ(abpdsValNum, 2);
  add2Vallist(q, occurrence);
  EXPECT_EQ(abpdsValNum, 3);
  EXPECT_EQ(findValIndex(abpdsValList, n("b")), 0);
  deleteVal(occurrence);
}

TEST_F(ValuationTest, Comparisons) {
  ParamList xc = params({{"x", 0}, {"c", 1}});
  ParamList xc2 = params({{"x", 0}, {"c", 1}});
  // Same names as xc, but c carries the variable flag here, which alone makes the lists unequal.
  ParamList xc_var = params({{"x", 0}, {"c", 0}});
  ParamList x = params({{"x", 0}});
  EXPECT_EQ(compareParams(xc, xc2), 1);
  EXPECT_EQ(compareParams(xc, xc_var), 0);
  EXPECT_EQ(compareParams(xc, x), 0);
  EXPECT_EQ(compareParams(x, xc), 0);
  EXPECT_EQ(compareParams(nullptr, nullptr), 1);
  EXPECT_EQ(compareParams(x, nullptr), 0);
  ValList ab = vals({"a", "b"}), ab2 = vals({"a", "b"}), ba = vals({"b", "a"}), a = vals({"a"});
  EXPECT_EQ(compareVal(ab, ab2), 1);
  EXPECT_EQ(compareVal(ab, ba), 0);
  EXPECT_EQ(compareVal(ab, a), 0);
  EXPECT_EQ(compareVal(nullptr, nullptr), 1);
  EXPECT_EQ(findValIndex(ab, n("b")), 1);
  EXPECT_EQ(findValIndex(ab, n("z")), -1);

  struct Case {
    ParamList params;
    ValList values;
    int consistent;
  };
  // A constant must equal the value at its own position, while a variable accepts any value.
  // Creating xc_var registered c as a variable, yet c against d is still inconsistent, so the flag
  // of the element decides and not the registry.
  const Case cases[] = {
      {params({{"x", 0}, {"c", 1}}), vals({"v", "c"}), 1},
      {params({{"x", 0}, {"c", 1}}), vals({"v", "d"}), 0},
      {params({{"x", 0}, {"TOP", 1}}), vals({"v", "d"}), 1},
      {params({{"c", 1}}), vals({"TOP"}), 0},          // "TOP" counts on the parameter side only
      {params({{"c", 1}, {"d", 1}}), vals({"c"}), 1},  // until either list ends
      {params({{"x", 0}}), vals({"anything"}), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_prop_consistent(c.params, c.values), c.consistent);
  }
}

TEST_F(ValuationTest, FindStackValIndexByNameOrByCell) {
  Name s = n("s"), t = n("t"), u = n("u");
  ValList l = vals({"s", "t"});
  EXPECT_EQ(findStackValIndex(l, t), 1);

  testing::internal::CaptureStdout();
  EXPECT_EQ(findStackValIndex(l, u), -1);
  // A miss prints the number looked for and, if it is a known Name, its text. An unknown number
  // leaves the text empty, as in the next check.
  EXPECT_EQ(captured(), std::to_string(u) + ", u \nError in findStackValIndex!\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(findStackValIndex(l, 9999), -1);  // not a Name
  EXPECT_EQ(captured(), "9999,  \nError in findStackValIndex!\n");

  // Binary LTPL mode: the value is the cell itself.
  mc_check_binary = 1;
  mc_LTPL = 1;
  EXPECT_EQ(findStackValIndex(l, l->next->cell), 1);
  // Ids are dense and the two cells of l are neighbours, so a number this far beyond them belongs
  // to no cell.
  const int no_cell = l->next->cell + 1000;
  testing::internal::CaptureStdout();
  EXPECT_EQ(findStackValIndex(l, no_cell), -1);
  std::string out = captured();
  EXPECT_EQ(out, std::to_string(no_cell) + ",  \nError in findStackValIndex!\n");

  // Other binary modes compare the name (a value-set handle); a miss never
  // prints a text, since the value is no Name.
  mc_LTPL = 0;
  EXPECT_EQ(findStackValIndex(l, s), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(findStackValIndex(l, 7), -1);
  EXPECT_EQ(captured(), "7,  \nError in findStackValIndex!\n");
  deleteVal(l);
}

TEST_F(ValuationTest, NameTreeListDeleteReleasesEntriesListsAndTrees) {
  // Interning allocates memory that deleting the list does not give back. Done after the baseline,
  // it would spoil the final comparison.
  for (const char* t : {"q", "p", "a", "b", "s1", "s2", "s3"}) n(t);  // interned up front
  long before = memory_current;
  NameTreeList list = nullptr;
  for (const char* pred : {"q", "p"}) {
    NameTreeList e = static_cast<NameTreeList>(common_malloc(sizeof(NameTreeListStruct)));
    e->name = n(pred);
    e->valList = vals({"a", "b"});
    e->length = 2;
    // A null root is the empty tree; name_bal_insert gets the address of the pointer so that it
    // can change the root.
    e->tree = nullptr;
    for (const char* state : {"s2", "s1", "s3"}) name_bal_insert(&e->tree, n(state));
    e->next = list;
    list = e;
  }
  testing::internal::CaptureStdout();
  print_bal_tree_list(list);  // the first entry only
  print_bal_tree_list(nullptr);
  EXPECT_EQ(captured(), "\n Predicate p: \nAccepting States: s2, s1, s3, \n");
  nameTreeListDelete(list);
  // Returning to the baseline needs both entries, their value cells and their tree nodes to be
  // released.
  EXPECT_EQ(memory_current, before);
}

// ---- valuation manager -------------------------------------------------------

TEST(ComputeStepLength, CeilingOfTheBinaryLogarithm) {
  // The result is the smallest number of bits whose power of two reaches num, so 32 needs 5 and 33
  // needs 6. The exception is 1, which gets one bit instead of none. Zero and negative counts give
  // 0, and INT_MAX needs 31, where the power itself no longer fits an int.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 1},  {3, 2},  {4, 2},        {5, 3},
                                       {8, 3}, {9, 4}, {32, 5}, {33, 6}, {INT_MAX, 31}, {-1, 0}};
  for (auto [num, bits] : cases) EXPECT_EQ(compute_step_length(num), bits) << num;
}

TEST_F(ValuationTest, EncodingMatchesABruteForceDecoder) {
  struct Domain {
    int values;
    std::initializer_list<const char*> vars;
  };
  // The sizes cover exact powers of two and sizes between them. With 3 values in two bits, code 3
  // stands for no value and must not turn up in any decoded set.
  const Domain domains[] = {
      {1, {"x", "y"}}, {2, {"x", "y"}}, {3, {"x", "y"}},      {4, {"x"}},
      {5, {"x", "y"}}, {8, {"x", "y"}}, {3, {"x", "y", "z"}},
  };
  for (const Domain& d : domains) {
    // The fixture runs its set-up once per test, but each domain needs empty globals, as
    // fill_values would otherwise extend the previous domain. The explicit TearDown at the end of
    // the loop also means that resetting an already reset state has to work.
    SetUp();
    register_vars(d.vars);
    fill_values(d.values);
    init_CTL_BDD_Manager();
    SCOPED_TRACE(std::to_string(d.values) + " values, " + std::to_string(ctlQuantVarNum) +
                 " variables");
    ASSERT_EQ(step_length, compute_step_length(d.values));
    ASSERT_EQ(dd_num_vars(CTLBDDMgr), ctlQuantVarNum * step_length);
    // With 5 values and two variables each has 3 bits, so fixing one leaves 3 bits free and 2^3 =
    // 8 satisfying assignments.
    int free_bits = (ctlQuantVarNum - 1) * step_length;
    int k = 0;
    // k runs along the registry, whose positions decide the bit blocks, and index runs along the
    // domain list, whose positions are the encoded numbers.
    for (ParamList var = ctlQuantVarList; var; var = var->next, k++) {
      int index = 0;
      for (ValList v = abpdsValList; v; v = v->next, index++) {
        DdNode f = build_var_bdd(var->name, v->name);
        long count;
        EXPECT_EQ(decode(f, k, &count), std::set<int>{index}) << "variable " << k;
        EXPECT_EQ(count, 1L << free_bits);  // the other variables stay free
        dd_deref(CTLBDDMgr, f);
      }
    }
    TearDown();
  }
}

TEST_F(ValuationTest, TheLaterRegisteredVariableOwnsTheFirstBits) {
  // x is registered last and so stands at position 0 with bits 0 and 1; y at position 1 has bits 2
  // and 3.
  register_vars({"y", "x"});
  fill_values(4);
  init_CTL_BDD_Manager();
  ASSERT_EQ(step_length, 2);
  // Value index 2 is "10": bit variable 0 true, bit variable 1 false.
  Name index2 = abpdsValList->next->next->name;
  DdNode f = build_var_bdd(n("x"), index2);
  DdNode expected = dd_and(CTLBDDMgr, bddValVar[0], dd_nithvar(CTLBDDMgr, 1));
  // Handles can be compared directly because equal functions have one representation within a
  // manager.
  EXPECT_EQ(f, expected);
  DdNode g = build_var_bdd(n("y"), index2);
  DdNode expected_y = dd_and(CTLBDDMgr, bddValVar[2], dd_nithvar(CTLBDDMgr, 3));
  EXPECT_EQ(g, expected_y);
  for (DdNode h : {f, expected, g, expected_y}) dd_deref(CTLBDDMgr, h);
}

TEST_F(ValuationTest, AMissingValueHasNoValuation) {
  register_vars({"x"});
  fill_values(2);  // one bit: the literal all-ones index would be v0's
  init_CTL_BDD_Manager();
  ASSERT_EQ(step_length, 1);
  // The list search reports a missing value as -1, and the lowest bit of -1 is 1, which is the
  // code of v0 here. The miss therefore has to be caught before any encoding.
  DdNode f = build_var_bdd(n("x"), n("absent"));
  EXPECT_EQ(f, CTLEmptyset);
  dd_deref(CTLBDDMgr, f);

  ParamList xs = params({{"x", 0}});
  ValList absent = vals({"absent"});
  DdNode conj = build_conj_bdd(xs, absent);
  EXPECT_EQ(conj, CTLEmptyset);
  // build_disj_bdd joins the negated conditions. "x is not absent" holds for every x, so the
  // result is the full set where the conjunction is empty.
  DdNode disj = build_disj_bdd(xs, absent);
  EXPECT_EQ(disj, CTLFullset);
  dd_deref(CTLBDDMgr, conj);
  dd_deref(CTLBDDMgr, disj);
}

TEST_F(ValuationTest, StackValuesFollowTheOperandValues) {
  register_vars({"x", "s"});
  Name s = n("s");
  stack_vars.insert(s);
  // Set before init, so that the stack values count towards the bits: 2 + 2 values need two bits,
  // where the operand values alone would need one.
  mc_stack_variable = 1;
  fill_values(2);
  abpdsStackValList = vals({"top", "bottom"});
  abpdsStackValNum = 2;
  init_CTL_BDD_Manager();
  ASSERT_EQ(step_length, 2);  // four values in all

  struct Mode {
    int binary, api;
  };
  // Either flag alone is enough to make a stack variable take its values from the stack domain.
  for (Mode mode : {Mode{1, 0}, Mode{0, 1}}) {
    mc_check_binary = mode.binary;
    mc_API_Usage = mode.api;
    DdNode f = build_var_bdd(s, n("bottom"));
    long count;
    // bottom has index 1 in the stack list and follows the 2 operand values, giving 2 + 1 = 3. s
    // was registered last, so it is variable 0 for the decoder.
    EXPECT_EQ(decode(f, 0, &count), std::set<int>{3});  // abpdsValNum + 1
    dd_deref(CTLBDDMgr, f);

    testing::internal::CaptureStdout();
    f = build_var_bdd(s, n("v1"));  // an operand value is no stack value
    std::string out = captured();
    EXPECT_EQ(f, CTLEmptyset);
    EXPECT_NE(out.find("Error in findStackValIndex!\n"), std::string::npos);
    dd_deref(CTLBDDMgr, f);
  }
  // Outside those modes a stack variable takes the operand domain.
  mc_check_binary = 0;
  mc_API_Usage = 0;
  DdNode f = build_var_bdd(s, n("v1"));
  long count;
  EXPECT_EQ(decode(f, 0, &count), std::set<int>{0});
  dd_deref(CTLBDDMgr, f);
}

TEST_F(ValuationTest, TupleBuilders) {
  register_vars({"y", "x"});
  fill_values(4);  // v3 v2 v1 v0
  init_CTL_BDD_Manager();
  Name x = n("x"), y = n("y");
  DdNode x_v2 = build_var_bdd(x, n("v2"));
  DdNode y_v0 = build_var_bdd(y, n("v0"));

  ParamList xc = params({{"x", 0}, {"c", 1}});
  ParamList x_top = params({{"x", 0}, {"TOP", 1}});
  ParamList xy = params({{"x", 0}, {"y", 0}});
  ParamList c = params({{"c", 1}});
  ValList v2_c = vals({"v2", "c"}), v2_d = vals({"v2", "d"}), v2_v0 = vals({"v2", "v0"});
  ValList d_only = vals({"d"}), c_only = vals({"c"});

  // The constant c matches its value and adds no condition, so only the condition on x remains.
  DdNode r = build_conj_bdd(xc, v2_c);
  EXPECT_EQ(r, x_v2);
  dd_deref(CTLBDDMgr, r);
  // A constant that differs yields DD_NONE, not the empty set, so callers must test for it before
  // using the result. There is no reference to release.
  EXPECT_EQ(build_conj_bdd(xc, v2_d), DD_NONE);
  r = build_conj_bdd(x_top, v2_d);
  EXPECT_EQ(r, x_v2);
  dd_deref(CTLBDDMgr, r);
  r = build_conj_bdd(xy, v2_v0);
  DdNode both = dd_and(CTLBDDMgr, x_v2, y_v0);
  EXPECT_EQ(r, both);
  dd_deref(CTLBDDMgr, r);

  // For the disjunction a differing constant makes its negated condition true, hence the full set.
  // A matching one contributes nothing, hence the empty set below.
  r = build_disj_bdd(c, d_only);
  EXPECT_EQ(r, CTLFullset);
  dd_deref(CTLBDDMgr, r);
  r = build_disj_bdd(c, c_only);
  EXPECT_EQ(r, CTLEmptyset);
  dd_deref(CTLBDDMgr, r);
  r = build_disj_bdd(xy, v2_v0);
  // "x is not v2 or y is not v0" is the negation of the conjunction.
  DdNode neither = dd_not(CTLBDDMgr, both);
  EXPECT_EQ(r, neither);
  dd_deref(CTLBDDMgr, r);
  // The differing constant alone makes the disjunction true, whatever x is.
  r = build_disj_bdd(xc, v2_d);
  EXPECT_EQ(r, CTLFullset);
  dd_deref(CTLBDDMgr, r);

  // Abstracting one variable leaves the other's condition; the argument keeps
  // its reference.
  r = varExistAbstract(both, x);
  EXPECT_EQ(r, y_v0);
  dd_deref(CTLBDDMgr, r);
  r = varExistAbstract(both, y);
  EXPECT_EQ(r, x_v2);
  dd_deref(CTLBDDMgr, r);
  for (DdNode h : {x_v2, y_v0, both, neither}) dd_deref(CTLBDDMgr, h);

  // Every intermediate result was released.
  dd_collect_garbage(CTLBDDMgr);
  // Counted after a collection, so that dead nodes do not blur the baseline. A reference lost in
  // any round below would keep nodes alive and raise the final count.
  long live = dd_live_nodes(CTLBDDMgr);
  for (int round = 0; round < 3; round++) {
    // Both diagrams are built before the body first runs, and each is released in its own pass
    // after its abstraction.
    for (DdNode h : {build_conj_bdd(xy, v2_v0), build_disj_bdd(xy, v2_v0)}) {
      DdNode a = varExistAbstract(h, y);
      dd_deref(CTLBDDMgr, a);
      dd_deref(CTLBDDMgr, h);
    }
  }
  dd_collect_garbage(CTLBDDMgr);
  EXPECT_EQ(dd_live_nodes(CTLBDDMgr), live);
}

TEST_F(ValuationTest, ManagerWithoutValuesHasNoVariables) {
  register_vars({"x", "y"});
  init_CTL_BDD_Manager();
  EXPECT_EQ(step_length, 0);
  EXPECT_EQ(dd_num_vars(CTLBDDMgr), 0);
  EXPECT_TRUE(dd_is_one(CTLFullset));
  EXPECT_TRUE(dd_is_zero(CTLEmptyset));
  // x has no bits in this manager, so abstracting it changes nothing.
  DdNode r = varExistAbstract(CTLFullset, n("x"));
  EXPECT_EQ(r, CTLFullset);
  dd_deref(CTLBDDMgr, r);
  ParamList c = params({{"c", 1}});
  ValList c_only = vals({"c"});
  r = build_conj_bdd(c, c_only);
  EXPECT_EQ(r, CTLFullset);
  dd_deref(CTLBDDMgr, r);
  // With no domain every value is missing.
  r = build_var_bdd(n("x"), n("v"));
  EXPECT_EQ(r, CTLEmptyset);
  dd_deref(CTLBDDMgr, r);
}

TEST_F(ValuationTest, ManagerWithoutVariables) {
  fill_values(5);
  init_CTL_BDD_Manager();
  EXPECT_EQ(step_length, 3);
  // The width of 3 bits still follows from the 5 values, but the number of BDD variables is
  // variables times width, here 0 times 3.
  EXPECT_EQ(dd_num_vars(CTLBDDMgr), 0);
  EXPECT_TRUE(dd_is_one(CTLFullset));
  ParamList c = params({{"c", 1}});
  ValList d_only = vals({"d"});
  // Constants are compared by name and need no BDD variables, so the mismatch is still reported.
  EXPECT_EQ(build_conj_bdd(c, d_only), DD_NONE);
}

TEST_F(ValuationTest, StackValuesCountOnlyWithStackVariables) {
  register_vars({"x"});
  fill_values(2);
  abpdsStackValList = vals({"a", "b", "c"});
  abpdsStackValNum = 3;
  init_CTL_BDD_Manager();
  EXPECT_EQ(step_length, 1);
  // valuation_reset would also empty the domains, which the second init needs. Only the flag
  // differs between the two: 2 values give one bit, 2 + 3 = 5 values give three.
  quit_manager();
  mc_stack_variable = 1;
  init_CTL_BDD_Manager();
  EXPECT_EQ(step_length, 3);
}

TEST_F(ValuationTest, ResetReleasesTheRegistryTheDomainsAndTheManager) {
  long memory = 0;
  // The first round interns the names, whose memory outlives the reset. Only the second round can
  // therefore be expected to end at the memory it began with.
  for (int round = 0; round < 2; round++) {
    // The second round, once every name is interned.
    if (round == 1) memory = memory_current;
    register_vars({"x", "s"});
    fill_values(3);
    abpdsStackValList = vals({"top", "bottom"});
    abpdsStackValNum = 2;
    mc_ctl_insts.insert({n("p"), 1});
    stack_vars.insert(n("s"));
    mc_stack_variable = 1;
    init_CTL_BDD_Manager();
    valuation_reset();
    EXPECT_EQ(ctlQuantVarList, nullptr);
    EXPECT_EQ(ctlQuantVarNum, 0);
    EXPECT_EQ(abpdsValList, nullptr);
    EXPECT_EQ(abpdsValNum, 0);
    EXPECT_EQ(abpdsStackValList, nullptr);
    EXPECT_EQ(abpdsStackValNum, 0);
    EXPECT_TRUE(mc_ctl_insts.empty());
    EXPECT_TRUE(stack_vars.empty());
    EXPECT_EQ(mc_stack_variable, 0);
    EXPECT_EQ(step_length, 0);
    EXPECT_EQ(CTLBDDMgr, nullptr);
    EXPECT_EQ(bddValVar, nullptr);
    EXPECT_EQ(CTLFullset, DD_NONE);
    EXPECT_EQ(CTLEmptyset, DD_NONE);
  }
  EXPECT_EQ(memory_current, memory);
}

}  // namespace
