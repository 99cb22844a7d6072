// test_sort.cpp: the three-way quicksort of ints and of weighted pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/sort.h"

namespace {

struct IntCase {
  std::vector<int> in;
  int left, right;
  std::vector<int> out;
};

TEST(SortInt, Table) {
  const IntCase cases[] = {
      {{3, 1, 3, 2}, 0, 3, {1, 2, 3, 3}},
      {{7}, 0, 0, {7}},                          // one element
      {{5, 4}, 1, 0, {5, 4}},                    // empty range
      {{5, 4, 3}, 2, 2, {5, 4, 3}},              // one element inside
      {{9, 3, 2, 1, 0}, 1, 3, {9, 1, 2, 3, 0}},  // only the range moves
      {{2, 2, 2, 2}, 0, 3, {2, 2, 2, 2}},
      {{4, 3, 2, 1}, 0, 3, {1, 2, 3, 4}},
      {{-1, 2147483647, -2147483647 - 1, 0}, 0, 3, {-2147483647 - 1, -1, 0, 2147483647}},
  };
  for (const IntCase& c : cases) {
    std::vector<int> a = c.in;
    sort_int(a.data(), c.left, c.right);
    EXPECT_EQ(a, c.out) << "range " << c.left << ".." << c.right;
  }
}

TEST(SortInt, RandomArraysMatchStdSort) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; round++) {
    int n = static_cast<int>(rng() % 200);
    int spread = 1 + static_cast<int>(rng() % 50);  // small spreads give many ties
    std::vector<int> a(n);
    for (int& x : a) x = static_cast<int>(rng() % spread) - spread / 2;
    std::vector<int> expected = a;
    std::sort(expected.begin(), expected.end());
    sort_int(a.data(), 0, n - 1);
    ASSERT_EQ(a, expected) << "round " << round;
  }
}

TEST(SortInt, PresortedInputs) {
  // The pivot is the last element, so sorted input is the worst case.
  const int n = 3000;
  std::vector<int> up(n), down(n);
  for (int k = 0; k < n; k++) up[k] = k, down[k] = n - k;
  std::vector<int> a = up;
  sort_int(a.data(), 0, n - 1);
  EXPECT_EQ(a, up);
  a = down;
  sort_int(a.data(), 0, n - 1);
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
}

/// Items are labelled by letters, the pair's `p` pointing at the label.
std::string sorted_labels(const std::vector<int>& weights, std::vector<char>& labels) {
  std::vector<bp_iwp_element> a(weights.size());
  for (size_t k = 0; k < weights.size(); k++) a[k] = {weights[k], &labels[k]};
  sort_iwp_rev(a.data(), 0, static_cast<int>(a.size()) - 1);
  std::string out;
  for (const bp_iwp_element& e : a) {
    out += std::to_string(e.i);
    out += *static_cast<char*>(e.p);
    out += ' ';
  }
  return out;
}

TEST(SortIwpRev, TieOrderTable) {
  // Expected orders worked out step by step from the partition.
  struct Case {
    std::vector<int> weights;
    std::string out;
  };
  const Case cases[] = {
      {{1, 5, 5, 2}, "5B 5C 2D 1A "},
      {{5, 5}, "5B 5A "},
      {{3, 3, 3}, "3C 3A 3B "},
      {{2, 1, 2}, "2C 2A 1B "},
      {{1, 2, 2}, "2C 2B 1A "},
      {{2, 2, 1}, "2B 2A 1C "},
      {{4}, "4A "},
      {{1, 2, 1, 2, 1}, "2D 2B 1E 1C 1A "},
      {{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3},
       "9F 9O 9M 8L 7N 6H 5K 5E 5I 4C 3J 3P 3A 2G 1B 1D "},
  };
  for (const Case& c : cases) {
    std::vector<char> labels;
    for (size_t k = 0; k < c.weights.size(); k++) labels.push_back(static_cast<char>('A' + k));
    EXPECT_EQ(sorted_labels(c.weights, labels), c.out);
  }
}

TEST(SortIwpRev, SubrangeOnly) {
  int x = 0;
  std::vector<bp_iwp_element> a = {{1, &x}, {2, &x}, {3, &x}, {0, &x}};
  sort_iwp_rev(a.data(), 0, 2);
  EXPECT_EQ(a[0].i, 3);
  EXPECT_EQ(a[1].i, 2);
  EXPECT_EQ(a[2].i, 1);
  EXPECT_EQ(a[3].i, 0);
  sort_iwp_rev(a.data(), 3, 2);  // empty range
  EXPECT_EQ(a[0].i, 3);
}

/// Sorts pairs with the given weights whose items lie at `items` in the given
/// slot order, and returns the original positions in output order.
std::vector<int> tie_permutation(const std::vector<int>& weights, const std::vector<int>& slot_of,
                                 std::vector<int>& items) {
  std::vector<bp_iwp_element> a(weights.size());
  for (size_t k = 0; k < weights.size(); k++) {
    items[slot_of[k]] = static_cast<int>(k);
    a[k] = {weights[k], &items[slot_of[k]]};
  }
  sort_iwp_rev(a.data(), 0, static_cast<int>(a.size()) - 1);
  std::vector<int> perm;
  for (const bp_iwp_element& e : a) perm.push_back(*static_cast<int*>(e.p));
  return perm;
}

TEST(SortIwpRev, RandomPairsSortedAndTieOrderIndependentOfItems) {
  std::mt19937 rng(777);
  for (int round = 0; round < 200; round++) {
    int n = 1 + static_cast<int>(rng() % 150);
    int spread = 1 + static_cast<int>(rng() % 20);
    std::vector<int> weights(n);
    for (int& w : weights) w = static_cast<int>(rng() % spread);

    // The items once in ascending and once in descending memory order: the
    // pairs must come out in the same order, since only weights decide it.
    std::vector<int> items(n), ascending(n), descending(n);
    for (int k = 0; k < n; k++) ascending[k] = k, descending[k] = n - 1 - k;
    std::vector<int> perm = tie_permutation(weights, ascending, items);
    ASSERT_EQ(tie_permutation(weights, descending, items), perm) << "round " << round;

    // A permutation of the input, each pair keeping its item, in descending
    // weight order.
    std::vector<int> seen = perm;
    std::sort(seen.begin(), seen.end());
    for (int k = 0; k < n; k++) ASSERT_EQ(seen[k], k);
    std::vector<int> out_weights;
    for (int k : perm) out_weights.push_back(weights[k]);
    std::vector<int> expected = weights;
    std::sort(expected.begin(), expected.end(), std::greater<int>());
    ASSERT_EQ(out_weights, expected) << "round " << round;
  }
}

}  // namespace
