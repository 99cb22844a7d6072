// test_tree.cpp: the name trees of boolean programs (balance, scopes, the
// take-over of a name by a later function) and the BDD slots of every
// separation mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "core/mcheck.h"

namespace {

class BpTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  void TearDown() override { testutil::reset_bp_state(); }
};

// The height of `t`; every balance must match its subtrees and stay within 1.
int checked_height(bp_tree_t t) {
  if (!t) return 0;
  const int l = checked_height(t->left), r = checked_height(t->right);
  EXPECT_EQ(t->bal, r - l) << "at " << t->name;
  EXPECT_LE(std::abs(r - l), 1) << "at " << t->name;
  return 1 + std::max(l, r);
}

void in_order(bp_tree_t t, std::vector<Name>& out) {
  if (!t) return;
  in_order(t->left, out);
  out.push_back(t->name);
  in_order(t->right, out);
}

TEST_F(BpTreeTest, RandomInsertionsStayBalancedAndSorted) {
  testutil::RandomGen rng{20260101};
  for (int round = 0; round < 20; round++) {
    bp_tree_t tree = nullptr;
    std::set<Name> reference;
    std::vector<int> objects(600);
    const unsigned range = round % 2 ? 100000 : 700;  // with and without repeated names
    for (int i = 0; i < 600; i++) {
      const Name n = static_cast<Name>(rng.below(range));
      // A repeated name in another function's scope takes the node over.
      bp_insert_decl(&tree, n, i + 1, &objects[i]);
      reference.insert(n);
      EXPECT_EQ(bp_lookup(tree, n, i + 1), &objects[i]);
    }
    std::vector<Name> names;
    in_order(tree, names);
    EXPECT_EQ(names, std::vector<Name>(reference.begin(), reference.end()));
    const int height = checked_height(tree);
    // An AVL tree of n nodes is below 1.45 log2(n + 2).
    EXPECT_LT(height, 1.45 * std::log2(reference.size() + 2.0));
  }
}

TEST_F(BpTreeTest, ALaterFunctionTakesTheNodeOfANameOver) {
  bp_tree_t tree = nullptr;
  int first = 0, second = 0, global = 0;
  bp_insert_decl(&tree, 7, 1, &first);
  bp_insert_decl(&tree, 3, 0, &global);
  bp_insert_decl(&tree, 7, 2, &second);
  std::vector<Name> names;
  in_order(tree, names);
  EXPECT_EQ(names, (std::vector<Name>{3, 7}));
  EXPECT_EQ(bp_lookup(tree, 7, 1), nullptr);
  EXPECT_EQ(bp_lookup(tree, 7, 2), &second);
  // Globals are visible in every function, but not in the scope of labels or
  // functions.
  EXPECT_EQ(bp_lookup(tree, 3, 5), &global);
  EXPECT_EQ(bp_lookup(tree, 3, 0), &global);
  EXPECT_EQ(bp_lookup(tree, 3, BP_SCOPE_FUN), nullptr);
  EXPECT_EQ(bp_lookup(tree, 3, BP_SCOPE_LABEL), nullptr);
  EXPECT_EQ(bp_lookup(tree, 4, 5), nullptr);
  EXPECT_EXIT(bp_insert_decl(&tree, 7, 2, &first), testing::ExitedWithCode(1),
              "^error: conflicting declarations\n$");
  EXPECT_EXIT(bp_insert_decl(&tree, 3, 4, &first), testing::ExitedWithCode(1),
              "^error: conflicting declarations\n$");
}

TEST_F(BpTreeTest, ASecondLabelOfANameKeepsTheFirstObject) {
  bp_tree_t tree = nullptr;
  int first = 0, second = 0;
  EXPECT_EQ(bp_insert_decl(&tree, 9, BP_SCOPE_LABEL, &first), 1);
  EXPECT_EQ(bp_insert_decl(&tree, 9, BP_SCOPE_LABEL, &second), 0);
  EXPECT_EQ(bp_lookup(tree, 9, BP_SCOPE_LABEL), &first);
}

TEST_F(BpTreeTest, AMissingNameIsALookupFailureWithItsScope) {
  const Name y = name_create("y");
  EXPECT_EXIT(bp_find_var(nullptr, y, 1), testing::ExitedWithCode(1),
              "^error: name lookup failure \\(y/1\\)\n$");
  EXPECT_EXIT(bp_find_var(nullptr, y, -2), testing::ExitedWithCode(1),
              "^error: name lookup failure \\(y/-2\\)\n$");
}

std::string slot_list(bp_ident_t list) {
  std::string out;
  for (; list; list = list->next)
    out += (out.empty() ? "" : " ") + std::string(name_globals_array[list->varname]) + ":" +
           std::to_string(list->index);
  return out;
}

// Every variable and result with its slot, then the sizes and the slot lists.
std::string slots() {
  std::string out = "globals " + slot_list(bp_globals) + "\n";
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    out += std::string(name_globals_array[f->funname]) + " " + slot_list(f->locals);
    if (f->returns) out += " | " + slot_list(f->returns);
    out += "\n";
  }
  out += "maxrets " + std::to_string(bp_maxrets) + " maxlocs " + std::to_string(bp_maxlocs) + "\n";
  out += "globids " + slot_list(bp_globids) + "\nallglobids " + slot_list(bp_allglobids) +
         "\nlocids " + slot_list(bp_locids) + "\n";
  return out;
}

const char* const kSlotProgram =
    "decl g0, g1;\n"
    "bool<2> f(a, b) begin decl t; t := a & b; return t, g0; end\n"
    "bool g(c, d) begin decl t; u := c; return d; end\n"
    "void h(p1, p2, p3, p4, p5) begin skip; end\n"
    "void main() begin decl t; g0, g1 := f(g0, g1); h(g0, g1, T, F, t); end\n";

struct SlotCase {
  int mode;
  const char* slots;
};

const SlotCase kSlotCases[] = {
    // Results of one number coincide; locals share the local part by position.
    {0,
     "globals g1:1 g0:0\n"
     "f t:2 b:1 a:0 | *ret2:3 *ret1:2\n"
     "g u:3 t:2 d:1 c:0 | *ret1:2\n"
     "h p5:4 p4:3 p3:2 p2:1 p1:0\n"
     "main t:0\n"
     "maxrets 4 maxlocs 5\n"
     "globids g1:1 g0:0\n"
     "allglobids *ret2:3 *ret1:2 g1:1 g0:0\n"
     "locids p5:4 u:3 t:2 b:1 a:0\n"},
    // Nothing is shared.
    {1,
     "globals g1:1 g0:0\n"
     "f t:2 b:1 a:0 | *ret2:3 *ret1:2\n"
     "g u:6 t:5 d:4 c:3 | *ret1:4\n"
     "h p5:11 p4:10 p3:9 p2:8 p1:7\n"
     "main t:12\n"
     "maxrets 5 maxlocs 13\n"
     "globids g1:1 g0:0\n"
     "allglobids *ret1:4 *ret2:3 *ret1:2 g1:1 g0:0\n"
     "locids t:12 p5:11 p4:10 p3:9 p2:8 p1:7 u:6 t:5 d:4 c:3 t:2 b:1 a:0\n"},
    // Locals of one name share a slot.
    {2,
     "globals g1:1 g0:0\n"
     "f t:2 b:1 a:0 | *ret2:3 *ret1:2\n"
     "g u:5 t:2 d:4 c:3 | *ret1:2\n"
     "h p5:10 p4:9 p3:8 p2:7 p1:6\n"
     "main t:2\n"
     "maxrets 4 maxlocs 11\n"
     "globids g1:1 g0:0\n"
     "allglobids *ret2:3 *ret1:2 g1:1 g0:0\n"
     "locids p5:10 p4:9 p3:8 p2:7 p1:6 u:5 d:4 c:3 t:2 b:1 a:0\n"},
    // And the k-th parameters of all functions share one, named by position.
    {3,
     "globals g1:1 g0:0\n"
     "f t:2 b:1 a:0 | *ret2:3 *ret1:2\n"
     "g u:3 t:2 d:1 c:0 | *ret1:2\n"
     "h p5:6 p4:5 p3:4 p2:1 p1:0\n"
     "main t:2\n"
     "maxrets 4 maxlocs 7\n"
     "globids g1:1 g0:0\n"
     "allglobids *ret2:3 *ret1:2 g1:1 g0:0\n"
     "locids *param5:6 *param4:5 *param3:4 u:3 t:2 *param2:1 *param1:0\n"},
};

TEST_F(BpTreeTest, SlotsOfEverySeparationMode) {
  for (const SlotCase& c : kSlotCases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    testutil::reset_bp_state();
    mc_sepvar = c.mode;
    testutil::ScratchDir dir;
    testutil::read_bp(dir, kSlotProgram);
    EXPECT_EQ(slots(), c.slots);
  }
}

// -v takes any character; a mode without rules of its own shares nothing.
TEST_F(BpTreeTest, AnUnknownSeparationModeSharesNothing) {
  std::string expected;
  for (int mode : {1, 7, -3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    testutil::reset_bp_state();
    mc_sepvar = mode;
    testutil::ScratchDir dir;
    testutil::read_bp(dir, kSlotProgram);
    if (expected.empty()) expected = slots();
    EXPECT_EQ(slots(), expected);
  }
}

// Call buffers: in mode 0 by number after the globals, in mode 1 each a slot
// of its own, in modes 2 and 3 shared by name, new names after the results.
TEST_F(BpTreeTest, CallBufferSlotsBySeparationMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    testutil::reset_bp_state();
    mc_sepvar = mode;
    testutil::ScratchDir dir;
    testutil::read_bp(dir, "decl g; bool<2> f() begin return T, F; end\n");
    const Name cb0 = name_create("*cb0"), cb1 = name_create("*cb1");
    const int a = bp_assign_cb_index(cb0, 1, 0), b = bp_assign_cb_index(cb1, 1, 1);
    const int again = bp_assign_cb_index(cb0, 1, 0);
    if (mode == 0) {
      EXPECT_EQ(std::vector<int>({a, b, again, bp_maxrets}), std::vector<int>({1, 2, 1, 3}));
    } else if (mode == 1) {
      EXPECT_EQ(std::vector<int>({a, b, again, bp_maxrets}), std::vector<int>({3, 4, 5, 6}));
    } else {
      EXPECT_EQ(std::vector<int>({a, b, again, bp_maxrets}), std::vector<int>({3, 4, 3, 5}));
      EXPECT_EQ(slot_list(bp_allglobids), "*cb1:4 *cb0:3 *ret2:2 *ret1:1 g:0");
    }
  }
}

}  // namespace
