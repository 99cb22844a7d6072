// test_name.cpp: the name table, the name containers and the number conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/name.h"

namespace {

// Each test starts from a table that holds just "*", so the handles the tests expect are plain
// small numbers. Both helpers read the table's globals directly instead of going through
// name_create, which lets them judge the structure on its own.
class NameTest : public testing::Test {
 protected:
  void SetUp() override {
    // Dropping the table first makes name_global_empty build a new one from nothing, so growth
    // left by an earlier test cannot shift the sizes checked below.
    name_reset();
    name_global_empty();
  }

  // The chain element of handle n and its bucket.
  static NameListElement* element_of(Name n, long* bucket) {
    // The scan visits all buckets rather than computing one from the hash, so the bucket reported
    // is where the element really sits. On a miss *bucket stays as the caller set it.
    for (long b = 0; b < name_current_size; b++) {
      for (NameListElement* e = name_globals_hash[b]; e; e = e->next) {
        if (e->name == n) {
          *bucket = b;
          return e;
        }
      }
    }
    return nullptr;
  }

  // Every handle sits once in the chain its hash selects, chains descending.
  static void expect_chains_sound() {
    long count = 0;
    for (long b = 0; b < name_current_size; b++) {
      const char* prev = nullptr;
      for (NameListElement* e = name_globals_hash[b]; e; e = e->next) {
        count++;
        // The mask equals a modulo because the bucket count is a power of two. "*" hashes to
        // 789356349, which is bucket 829 of 1024 and bucket 1853 of 2048, so a doubling has to
        // move elements between chains.
        EXPECT_EQ(static_cast<long>(e->hash & static_cast<unsigned long>(name_current_size - 1)),
                  b);
        const char* text = name_globals_array[e->name];
        if (prev) {
          // The order is strict, so two equal texts in one chain fail here as well. Equal texts
          // have equal hashes and would meet in the same chain.
          EXPECT_GT(std::strcmp(prev, text), 0) << prev << " before " << text;
        }
        prev = text;
      }
    }
    // An element lost or linked twice while the chains are rebuilt shows up as a wrong total, even
    // when each remaining chain is in order.
    EXPECT_EQ(count, name_globals_used);
  }
};

TEST_F(NameTest, StarIsHandleZeroAndHandlesAreDense) {
  EXPECT_EQ(name_globals_used, 1);
  EXPECT_STREQ(name_globals_array[0], "*");
  EXPECT_EQ(name_create("*"), 0);
  std::string text = "alpha";
  EXPECT_EQ(name_create(text.c_str()), 1);
  text[0] = 'x';  // the table keeps its own copy
  EXPECT_STREQ(name_globals_array[1], "alpha");
  EXPECT_EQ(name_create("beta"), 2);
  EXPECT_EQ(name_create("alpha"), 1);
  // The empty text is a name of its own with its own handle; it does not fall together with handle
  // 0.
  EXPECT_EQ(name_create(""), 3);
  EXPECT_EQ(name_create(""), 3);
  EXPECT_STREQ(name_globals_array[3], "");
  EXPECT_EQ(name_globals_used, 4);
  EXPECT_EQ(sharp, 0);
  expect_chains_sound();
}

TEST_F(NameTest, TextsHashOverEveryByte) {
  struct Case {
    const char* text;
    unsigned long hash;
  };
  // Three of the texts hold bytes above 0x7F. Their values must not depend on whether plain char
  // is signed, so a change in how bytes are widened shows up here.
  const Case cases[] = {
      {"", 2166136261u},
      {"*", 789356349u},
      {"a", 3826002220u},
      {"ab", 1294271946u},
      {"\xff", 2047574606u},
      {"a\x80", 2871368132u},
      {"\xe9t\xe9", 2745047931u},
      {"abcdefghijklmnopqrstuvwxyz0123456789", 1981843661u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    long bucket = -1;
    NameListElement* e = element_of(name_create(c.text), &bucket);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->hash, c.hash);
    // The modulo uses 1024 because these few names stay far below the first doubling.
    EXPECT_EQ(bucket, static_cast<long>(c.hash % 1024));
  }
  expect_chains_sound();
}

TEST_F(NameTest, BucketsDoubleAtHandle768AndTextsGrowAtHandle1024) {
  // Starting the list with "*" keeps index and handle equal, which the loops over `texts` below
  // rely on.
  std::vector<std::string> texts = {"*"};
  auto intern_next = [&] {
    // The number grows with the list, so each text is new: the first is "n7919", the next
    // "n15838".
    texts.push_back("n" + std::to_string(texts.size() * 7919));
    return name_create(texts.back().c_str());
  };
  const long per_name = static_cast<long>(sizeof(NameListElement));
  while (name_globals_used < 768) intern_next();
  EXPECT_EQ(name_current_size, 1024);
  EXPECT_EQ(name_globals_alloc, 1024);

  // The buckets double when a name is added to a table already three quarters full: 768 of 1024
  // here, 1536 of 2048 further down.
  long before = memory_current;
  EXPECT_EQ(intern_next(), 768);  // the 769th name
  EXPECT_EQ(name_current_size, 2048);
  // The growth is 1024 more bucket pointers, one chain element and the text with its terminator.
  // The text here is "n6081792", so 9 bytes. The array of texts still has room and adds nothing.
  EXPECT_EQ(memory_current - before, static_cast<long>(1024 * sizeof(NameListElement*)) + per_name +
                                         static_cast<long>(texts.back().size() + 1));
  // Looking up all names again must give the old handles, which shows that the rebuilt chains lose
  // nothing and that handles survive a doubling.
  for (size_t n = 0; n < texts.size(); n++) EXPECT_EQ(name_create(texts[n].c_str()), Name(n));
  expect_chains_sound();

  while (name_globals_used < 1024) intern_next();
  EXPECT_EQ(name_globals_alloc, 1024);
  const char* text5 = name_globals_array[5];
  before = memory_current;
  EXPECT_EQ(intern_next(), 1024);
  EXPECT_EQ(name_globals_alloc, 2048);
  // This time the array of texts is what doubles, from 1024 to 2048 pointers, while the 2048
  // buckets still suffice.
  EXPECT_EQ(memory_current - before, static_cast<long>(1024 * sizeof(char*)) + per_name +
                                         static_cast<long>(texts.back().size() + 1));
  // This compares addresses, not characters: the array may move when it grows, but a text pointer
  // taken earlier stays valid.
  EXPECT_EQ(name_globals_array[5], text5);  // the texts themselves stay put
  EXPECT_STREQ(name_globals_array[1024], texts.back().c_str());

  while (name_globals_used < 1536) intern_next();
  // With 1536 names the table is exactly at the threshold and has not grown yet; the next new name
  // doubles it.
  EXPECT_EQ(name_current_size, 2048);
  intern_next();
  EXPECT_EQ(name_current_size, 4096);
  for (size_t n = 0; n < texts.size(); n++) EXPECT_EQ(name_create(texts[n].c_str()), Name(n));
  EXPECT_EQ(name_globals_used, static_cast<long>(texts.size()));
  expect_chains_sound();
}

TEST_F(NameTest, EmptyingReleasesTheOldTable) {
  const long before = memory_current;
  for (int i = 0; i < 2000; i++) name_create(("t" + std::to_string(i)).c_str());
  name_global_empty();
  // Equality with the count for a table holding just "*" means that the enlarged arrays are given
  // up along with the names.
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(name_globals_used, 1);
  // Numbering starts over: "t5" had handle 6 in the loop above and is now the first name after
  // "*". Handles kept across an emptying are therefore meaningless.
  EXPECT_EQ(name_create("t5"), 1);
}

TEST_F(NameTest, ResetReleasesTheWholeTableAndForgetsSharp) {
  // The baseline is taken with no table at all, so the comparison after the second reset also
  // covers the arrays and "*" themselves.
  name_reset();
  const long before = memory_current;
  name_global_empty();
  for (int i = 0; i < 2000; i++) name_create(("t" + std::to_string(i)).c_str());
  sharp = name_create("sharp");
  name_reset();
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(name_globals_array, nullptr);
  EXPECT_EQ(name_globals_alloc, 0);
  EXPECT_EQ(name_globals_used, 0);
  EXPECT_EQ(name_globals_hash, nullptr);
  EXPECT_EQ(name_current_size, 0);
  // A handle into a released table would name nothing, so `sharp` has to go back to 0 together
  // with the table.
  EXPECT_EQ(sharp, 0);
  name_global_empty();  // a table again, as after start-up
  EXPECT_EQ(name_create("*"), 0);
  EXPECT_EQ(name_create("t5"), 1);
}

// ---- NameSet -----------------------------------------------------------------

TEST(NameSet, SortedDescendingWithoutDuplicates) {
  const long before = memory_current;
  NameSet set = nullptr;
  // The insertion returns the name for duplicates too (2 and 1 come twice), so the result does not
  // tell whether the set changed.
  for (Name n : {3, 1, 2, 2, 5, 1}) EXPECT_EQ(name_set_insert(&set, n), n);
  std::vector<Name> order;
  for (NameSet e = set; e; e = e->next) order.push_back(e->name);
  EXPECT_EQ(order, (std::vector<Name>{5, 3, 2, 1}));
  for (Name n : {1, 2, 3, 5}) EXPECT_EQ(name_set_find(set, n), 1) << n;
  for (Name n : {0, 4, 6}) EXPECT_EQ(name_set_find(set, n), 0) << n;
  // Six insertions leave four elements; a duplicate must not allocate or must give its element
  // back.
  EXPECT_EQ(memory_current - before, static_cast<long>(4 * sizeof(NameListElement)));
  name_set_delete(&set);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(name_set_find(set, 1), 0);
}

// ---- NameTree ----------------------------------------------------------------

std::vector<Name> tree_names(NameTree tree) {
  std::vector<Name> names;
  // A null tree, which is how an empty one starts, yields an empty list.
  for (int i = 0; tree && i < tree->used; i++) names.push_back(tree->data[i]->name);
  return names;
}

TEST(NameTree, InterpolationFindsEveryKeyOfAnyDistribution) {
  struct Case {
    const char* what;
    std::vector<Name> keys;
    std::vector<Name> absent;
  };
  std::vector<Name> spaced;
  // 389 and 700 share no factor, so k * 389 % 700 takes each value from 0 to 699 once. The keys
  // are thus the multiples of 3 from 0 to 2097 without duplicates, which would be fatal.
  for (int k = 0; k < 700; k++) spaced.push_back(3 * ((k * 389) % 700));  // scrambled order
  // Interpolation estimates a position from a key's value. In the skewed case the one huge key
  // pushes the estimate for all the small ones to the low end, so the search must still advance
  // from there. The absent keys lie in gaps and beyond the ends.
  const std::vector<Case> cases = {
      {"spaced, several array growths", spaced, {1, 2, 4, 2096, 2098, 2100}},
      {"skewed", {0, 1, 2, 3, 4, 5, 6, 7, 1000000000}, {8, 999999999, 1000000001}},
      // The probe's product overflows 32 bits here.
      {"extremes",
       {0, 1, 2, 3, INT_MAX - 1, INT_MAX, INT_MIN, INT_MIN + 1},
       {4, INT_MAX - 2, -1, INT_MIN + 2}},
      {"one", {42}, {41, 43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = memory_current;
    NameTree tree = nullptr;
    // The complement gives each node a second value to recognise it by, and unlike -k it is
    // defined for INT_MIN as well.
    for (Name k : c.keys) name_tree_insert(&tree, name_tree_mknode(k, ~k, nullptr));
    std::vector<Name> sorted(c.keys);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tree_names(tree), sorted);
    // The array grows in steps of 256 entries: 700 keys give 768, a single key gives 256.
    EXPECT_EQ(tree->alloc, static_cast<int>((c.keys.size() + 255) / 256 * 256));
    for (Name k : c.keys) {
      NameNode node = name_tree_find(tree, k);
      ASSERT_NE(node, nullptr) << k;
      EXPECT_EQ(node->name, k);
      EXPECT_EQ(node->refname, ~k);
    }
    for (Name k : c.absent) EXPECT_EQ(name_tree_find(tree, k), nullptr) << k;
    // Just the tree's header shows in memory_current, however many keys are inserted; the nodes
    // and the pointer array are not part of that count.
    EXPECT_EQ(memory_current - before, static_cast<long>(sizeof(NameTreeStruct)));
    name_tree_delete(&tree);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(memory_current, before);
  }
  EXPECT_EQ(name_tree_find(nullptr, 1), nullptr);
}

TEST(NameTreeDeathTest, DuplicateNameIsFatal) {
  // The error message prints the text of the handle, so the names must exist in the table. This
  // test has no fixture to create it.
  name_global_empty();
  const Name x = name_create("x");
  const Name y = name_create("y");
  NameTree tree = nullptr;
  name_tree_insert(&tree, name_tree_mknode(y, 0, nullptr));
  name_tree_insert(&tree, name_tree_mknode(x, 0, nullptr));
  // The failing insertion runs in the child process of the death test, so the tree here still
  // holds just x and y when it is deleted.
  EXPECT_EXIT(name_tree_insert(&tree, name_tree_mknode(x, 0, nullptr)), testing::ExitedWithCode(1),
              "^error: name x used twice\n$");
  name_tree_delete(&tree);
}

// ---- NameBalTree -------------------------------------------------------------

class NameBalTest : public testing::Test {
 protected:
  // Handle k has the text of k.
  void SetUp() override {
    // Emptying first makes the numbering start at 1, so handle and text agree for 1 to 399. Handle
    // 0 remains "*".
    name_global_empty();
    for (int k = 1; k < 400; k++) name_create(std::to_string(k).c_str());
  }

  static std::string printed(NameBalTree tree) {
    testing::internal::CaptureStdout();
    print_bal_tree(tree);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  static NameBalTree build(std::initializer_list<Name> names) {
    NameBalTree tree = nullptr;
    for (Name n : names) name_bal_insert(&tree, n);
    return tree;
  }

  // Height of the subtree; checks balances, order and the size of `seen`.
  static int check(NameBalTree t, std::vector<Name>* seen) {
    // A missing subtree has height 0, so a leaf gets height 1 and balance 0.
    if (!t) return 0;
    int l = check(t->left, seen);
    // Visiting the node between its subtrees lists a sound search tree in ascending order. Nothing
    // is compared here; the random test checks `seen` against a sorted set.
    seen->push_back(t->name);
    int r = check(t->right, seen);
    // The balance is right height minus left height; a positive value means the right side is
    // higher.
    EXPECT_EQ(t->bal, r - l) << "at " << t->name;
    EXPECT_LE(std::abs(r - l), 1) << "at " << t->name;
    return 1 + std::max(l, r);
  }
};

TEST_F(NameBalTest, RotationsGivePreOrderShapes) {
  struct Case {
    std::vector<Name> inserts;
    const char* printed;
  };
  // The expected texts list a node before its left and then its right subtree, which fixes the
  // shape. For 5, 2, 8, 1, 3, 4 the last insertion makes the left side of 5 two levels higher than
  // the right. 3 rises to the top, 2 goes to its left and 5 to its right, and 4, formerly below 3,
  // becomes the left child of 5.
  const Case cases[] = {
      {{1, 2, 3}, "2, 1, 3, "},           // single left rotation
      {{3, 2, 1}, "2, 1, 3, "},           // single right rotation
      {{1, 3, 2}, "2, 1, 3, "},           // right-left
      {{3, 1, 2}, "2, 1, 3, "},           // left-right
      {{5, 3, 8, 1}, "5, 3, 1, 8, "},     // no rotation
      {{5, 3, 8, 1, 1}, "5, 3, 1, 8, "},  // a duplicate changes nothing above it
      {{5, 3, 8, 1, 3, 5}, "5, 3, 1, 8, "},
      {{5, 2, 8, 1, 3, 4}, "3, 2, 1, 5, 4, 8, "},  // double rotation, inner bal +1
      {{5, 2, 8, 7, 9, 6}, "7, 5, 2, 6, 8, 9, "},  // double rotation, inner bal -1
  };
  for (const Case& c : cases) {
    NameBalTree tree = nullptr;
    for (Name n : c.inserts) name_bal_insert(&tree, n);
    EXPECT_EQ(printed(tree), c.printed);
    std::vector<Name> seen;
    check(tree, &seen);
    name_bal_delete(&tree);
    EXPECT_EQ(tree, nullptr);
  }
  NameBalTree tree = build({1, 2, 3});
  EXPECT_EQ(tree->name, 2);
  EXPECT_EQ(tree->bal, 0);
  name_bal_delete(&tree);
  EXPECT_EQ(printed(nullptr), "");
}

TEST_F(NameBalTest, RandomInsertionsStayBalancedAndReportGrowth) {
  // A fixed seed with a plain modulo gives the same sequence with any standard library, so a
  // failure can be repeated.
  std::mt19937 rng(12345);
  const long before = memory_current;
  NameBalTree tree = nullptr;
  std::set<Name> present;
  for (int i = 0; i < 2000; i++) {
    const Name n = static_cast<Name>(rng() % 300);
    std::vector<Name> ignored;
    const int height_before = check(tree, &ignored);
    const int grew = name_bal_insert(&tree, n);
    const bool is_new = present.insert(n).second;
    std::vector<Name> seen;
    const int height_after = check(tree, &seen);
    // The result is the growth in height, not whether the name was new. Adding 3 to a tree of 1
    // and 2 returns 0, because the rotation absorbs the extra level.
    ASSERT_EQ(grew, height_after - height_before) << "inserting " << n;
    if (!is_new) {
      ASSERT_EQ(grew, 0);
    }
    ASSERT_EQ(seen, std::vector<Name>(present.begin(), present.end()));
  }
  for (Name n = 0; n < 300; n++) EXPECT_EQ(name_bal_find(tree, n), present.count(n) ? 1 : 0);
  EXPECT_EQ(memory_current - before, static_cast<long>(present.size() * sizeof(NameBalTreeStruct)));
  name_bal_delete(&tree);
  EXPECT_EQ(memory_current, before);
}

using NameBalDeathTest = NameBalTest;

TEST_F(NameBalDeathTest, StrangeBalanceIsFatal) {
  NameBalTree tree = build({5, 8});
  // Inserting 9 below 8 makes the right subtree of 5 grow, and the insertion then meets a balance
  // of 2 at the root, outside the range -1 to 1.
  tree->bal = 2;  // corrupted: the right subtree is one higher than recorded
  EXPECT_EXIT(name_bal_insert(&tree, 9), testing::ExitedWithCode(1),
              "^error: name_bal_insert: strange bal value; can't happen\\?\\?\n$");
  // The insertion ran in the child process, so the tree still consists of 5 and 8, and 1 is again
  // its true balance.
  tree->bal = 1;
  name_bal_delete(&tree);
}

// ---- NameStack ---------------------------------------------------------------

TEST(NameStack, TopIsTheLastPushed) {
  const long before = memory_current;
  NameStack stack = nullptr;
  // The ids are arbitrary and just have to come back unchanged; the test sets up no BDD manager
  // for them.
  name_stack_push(&stack, 4, DdNode{11});  // the bottom symbol goes first
  name_stack_push(&stack, 7, DdNode{12});
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->name, 7);
  EXPECT_EQ(stack->bdd.id, 12);
  ASSERT_NE(stack->next, nullptr);
  EXPECT_EQ(stack->next->name, 4);
  EXPECT_EQ(stack->next->bdd.id, 11);
  EXPECT_EQ(stack->next->next, nullptr);
  EXPECT_EQ(memory_current - before, static_cast<long>(2 * sizeof(NameStackElement)));
  name_stack_delete(&stack);
  EXPECT_EQ(stack, nullptr);
  EXPECT_EQ(memory_current, before);
}

// ---- numbers as text ---------------------------------------------------------

std::string take(char* text) {
  std::string s(text);
  // The number conversions hand over a malloc buffer that the caller owns, to be released with
  // free rather than common_free.
  std::free(text);
  return s;
}

TEST(NameNumbers, Dec2HexWritesEightDigitsAndASign) {
  // A negative value is written as a sign and its magnitude, the sign taking the place of one
  // leading digit: -255 becomes "-00000FF", still eight characters. From -0x10000000 on all eight
  // digits are needed and the text has nine characters.
  const std::pair<int, const char*> cases[] = {
      {255, "000000FF"},         {-255, "-00000FF"},         {0, "00000000"},
      {0x1234ABCD, "1234ABCD"},  {INT_MAX, "7FFFFFFF"},      {-1, "-0000001"},
      {-0x0FFFFFFF, "-FFFFFFF"}, {-0x10000000, "-10000000"}, {-0x10000001, "-10000001"},
  };
  for (const auto& [h, text] : cases) EXPECT_EQ(take(Dec2Hex(h)), text) << h;
}

TEST(NameNumbersDeathTest, Dec2HexOfTheMostNegativeIntIsFatal) {
  // The magnitude of INT_MIN does not fit an int, so there is no value to write after the sign.
  EXPECT_EXIT(Dec2Hex(INT_MIN), testing::ExitedWithCode(1), "^error: error in Dec2Hex\n$");
}

TEST(NameNumbers, Hex2DecUpperCasesInPlaceAndValidatesNothing) {
  struct Case {
    const char* text;
    int value;
    const char* after;
  };
  // Each character adds its digit value to 16 times the previous result, whatever it is. "g" gives
  // 71 - 48 = 23, and the X of "0x10" counts as 40, so the result is (40 * 16 + 1) * 16 = 10256.
  // Of nine digits the first is shifted out.
  const Case cases[] = {
      {"ff", 255, "FF"},
      {"", 0, ""},
      {"1a2B", 0x1A2B, "1A2B"},
      {"FFFFFFFF", -1, "FFFFFFFF"},  // wraps
      {"100000010", 0x10, "100000010"},
      {"g", 'G' - '0', "G"},
      {"0x10", (('X' - '0') * 16 + 1) * 16, "0X10"},
  };
  for (const Case& c : cases) {
    // The conversion writes into its argument, so it needs a copy; a string literal must not be
    // modified.
    std::string buf = c.text;
    EXPECT_EQ(Hex2Dec(buf.data()), c.value) << c.text;
    EXPECT_EQ(buf, c.after);
  }
  for (int h : {0, 1, 255, 0x7FFFFFFF, 0x10000000}) {
    std::string text = take(Dec2Hex(h));
    EXPECT_EQ(Hex2Dec(text.data()), h);
  }
}

TEST(NameNumbers, Dec2StrAndDeleteSuffix) {
  // Unlike Dec2Hex, the decimal form covers INT_MIN too.
  for (int h : {0, -5, 42, INT_MAX, INT_MIN}) EXPECT_EQ(take(Dec2Str(h)), std::to_string(h));

  // The cut is at the last dot, unless that dot is the first character: ".profile" stays whole,
  // while ".." loses its second dot.
  const std::pair<const char*, const char*> cases[] = {
      {"a.b.c", "a.b"}, {".profile", ".profile"},
      {"abc", "abc"},   {"", ""},
      {"a.", "a"},      {"..", "."},
      {"x.y", "x"},
  };
  for (const auto& [in, out] : cases) {
    std::string buf = in;
    deleteSuffix(buf.data());
    // The text is compared as a C string because the cut ends it inside the buffer, while the size
    // that `buf` records stays the same.
    EXPECT_STREQ(buf.c_str(), out) << in;
  }
}

}  // namespace
