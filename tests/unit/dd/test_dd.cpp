// The BDD layer against brute-force truth tables: operations, renamings, two
// managers at once, quit and re-create, order readings, references, printing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/common.h"
#include "dd/dd.h"
#include "testutil.h"

namespace {

// A function of n <= 6 variables: bit a holds f(a), where bit i of a is the
// value of variable i.
using Table = uint64_t;

Table all_ones(int n) { return n == 6 ? ~Table{0} : (Table{1} << (1 << n)) - 1; }

bool bit(Table t, int a) { return (t >> a) & 1; }

// Reads f back by walking it; uses only the node walks, not the operations.
Table table_of(DdManager* m, DdNode f, int n) {
  Table t = 0;
  for (int a = 0; a < (1 << n); a++) {
    DdNode g = f;
    while (!dd_is_const(g)) {
      int i = dd_index(m, g);
      if (i < 0 || i >= n) ADD_FAILURE() << "index " << i << " outside the manager";
      if (i < 0 || i >= n) return 0;
      g = (a >> i) & 1 ? dd_then(g) : dd_else(g);
    }
    if (dd_is_one(g)) t |= Table{1} << a;
  }
  return t;
}

// Builds t as a disjunction of minterms (referenced).
DdNode build(DdManager* m, Table t, int n) {
  DdNode r = dd_zero(m);
  for (int a = 0; a < (1 << n); a++) {
    if (!bit(t, a)) continue;
    DdNode c = dd_one(m);
    for (int i = 0; i < n; i++) {
      DdNode lit = (a >> i) & 1 ? dd_ithvar(m, i) : dd_nithvar(m, i);
      DdNode next = dd_and(m, c, lit);
      dd_deref(m, lit);
      dd_deref(m, c);
      c = next;
    }
    DdNode next = dd_or(m, r, c);
    dd_deref(m, c);
    dd_deref(m, r);
    r = next;
  }
  return r;
}

// exists / forall over the variables in `mask`.
Table quantify(Table t, int n, unsigned mask, bool exists) {
  Table r = 0;
  for (int a = 0; a < (1 << n); a++) {
    bool v = !exists;
    for (int b = 0; b < (1 << n); b++) {
      if ((a & ~mask) != (b & ~mask)) continue;
      v = exists ? (v || bit(t, b)) : (v && bit(t, b));
    }
    if (v) r |= Table{1} << a;
  }
  return r;
}

// f with every variable i replaced by variable map[i], simultaneously.
Table substitute(Table t, int n, const std::vector<int>& map) {
  Table r = 0;
  for (int a = 0; a < (1 << n); a++) {
    int b = 0;
    for (int i = 0; i < n; i++) b |= ((a >> map[i]) & 1) << i;
    if (bit(t, b)) r |= Table{1} << a;
  }
  return r;
}

// Output of `print` (which writes to the FILE* it gets) as a string.
template <class F>
std::string capture_file(F print) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  print(fp);
  fclose(fp);
  std::string s(buf, len);
  free(buf);
  return s;
}

// OR over i < k of (x_i and x_{i+k}): exponential in index order, linear once
// the pairs are neighbours. Referenced.
DdNode bad_order(DdManager* m, int k) {
  DdNode r = dd_zero(m);
  for (int i = 0; i < k; i++) {
    DdNode a = dd_ithvar(m, i);
    DdNode b = dd_ithvar(m, i + k);
    DdNode ab = dd_and(m, a, b);
    DdNode next = dd_or(m, r, ab);
    dd_deref(m, ab);
    dd_deref(m, r);
    r = next;
  }
  return r;
}

bool is_order(DdManager* m, int n) {
  std::vector<bool> seen(n);
  for (int i = 0; i < n; i++) {
    int l = dd_read_perm(m, i);
    if (l < 0 || l >= n || seen[l] || dd_read_invperm(m, l) != i) return false;
    seen[l] = true;
  }
  return true;
}

bool identity_order(DdManager* m, int n) {
  for (int i = 0; i < n; i++) {
    if (dd_read_perm(m, i) != i) return false;
  }
  return true;
}

constexpr int kN = 5;

class DdTest : public ::testing::Test {
 protected:
  void SetUp() override { m = dd_manager_new(kN); }
  void TearDown() override {
    if (m) dd_manager_quit(m);
  }
  Table random_table() { return rng() & all_ones(kN); }
  // Mostly random, but often a constant or `same`: the operations treat such
  // operands apart, and a result that is an operand needs a reference of its own.
  Table operand(Table same) {
    switch (rng() % 8) {
      case 0:
        return 0;
      case 1:
        return all_ones(kN);
      case 2:
        return same;
      default:
        return random_table();
    }
  }
  DdManager* m = nullptr;
  std::mt19937_64 rng{12345};
};

TEST_F(DdTest, OperationsMatchTruthTables) {
  DdNode one = dd_one(m);
  DdNode zero = dd_zero(m);
  EXPECT_NE(one, zero);
  EXPECT_EQ(table_of(m, one, kN), all_ones(kN));
  EXPECT_EQ(table_of(m, zero, kN), Table{0});
  for (int i = 0; i < kN; i++) {
    Table x = 0;
    for (int a = 0; a < (1 << kN); a++) x |= Table((a >> i) & 1) << a;
    EXPECT_EQ(table_of(m, dd_ithvar(m, i), kN), x);
    EXPECT_EQ(table_of(m, dd_nithvar(m, i), kN), x ^ all_ones(kN));
  }
  for (int round = 0; round < 200; round++) {
    Table tf = operand(random_table());
    Table tg = operand(tf), th = operand(tf);
    unsigned mask = rng() & ((1u << kN) - 1);
    DdNode f = build(m, tf, kN), g = build(m, tg, kN), h = build(m, th, kN);
    ASSERT_EQ(table_of(m, f, kN), tf);
    DdNode f2 = build(m, tf, kN);
    EXPECT_EQ(f, f2) << "equal functions must have equal handles";
    std::vector<int> idx;
    for (int i = kN - 1; i >= 0; i--) {
      if (mask >> i & 1) idx.push_back(i);
    }
    DdNode cube = dd_cube(m, idx.data(), static_cast<int>(idx.size()));
    struct Case {
      const char* op;
      DdNode got;
      Table want;
    } cases[] = {
        {"not", dd_not(f), ~tf & all_ones(kN)},
        {"not(m)", dd_not(m, f), ~tf & all_ones(kN)},
        {"and", dd_and(m, f, g), tf & tg},
        {"or", dd_or(m, f, g), tf | tg},
        {"xor", dd_xor(m, f, g), tf ^ tg},
        {"xnor", dd_xnor(m, f, g), ~(tf ^ tg) & all_ones(kN)},
        {"ite", dd_ite(m, f, g, h), (tf & tg) | (~tf & th)},
        {"exist", dd_exist(m, f, cube), quantify(tf, kN, mask, true)},
        {"forall", dd_forall(m, f, cube), quantify(tf, kN, mask, false)},
        {"and_exist", dd_and_exist(m, f, g, cube), quantify(tf & tg, kN, mask, true)},
        {"cube", dd_ref(cube),
         [&] {
           Table c = 0;
           for (int a = 0; a < (1 << kN); a++) {
             if ((a & mask) == mask) c |= Table{1} << a;
           }
           return c;
         }()},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(table_of(m, c.got, kN), c.want) << c.op << " round " << round;
      dd_deref(m, c.got);
    }
    EXPECT_EQ(dd_count_minterm(m, f), std::popcount(tf));
    for (DdNode d : {f, f2, g, h, cube}) dd_deref(m, d);
  }
}

TEST_F(DdTest, CubeFromVariableNodesEqualsCubeFromIndices) {
  int idx[] = {0, 2, 3};
  DdNode vars[] = {dd_ithvar(m, 0), dd_ithvar(m, 2), dd_ithvar(m, 3)};
  DdNode a = dd_cube(m, idx, 3);
  DdNode b = dd_cube(m, vars, 3);
  EXPECT_EQ(a, b);
  int unsorted[] = {3, 0, 2, 0};
  DdNode c = dd_cube(m, unsorted, 4);
  EXPECT_EQ(a, c);
  EXPECT_EQ(dd_cube(m, idx, 0), dd_one(m));
  for (DdNode d : {a, b, c}) dd_deref(m, d);
}

TEST_F(DdTest, PermuteIsSimultaneousSubstitution) {
  // Two "copies" of two bits: p = {0, 1}, q = {2, 3}, and a flag 4.
  std::vector<std::vector<int>> maps = {
      {0, 1, 2, 3, 4},  // identity
      {2, 3, 0, 1, 4},  // p <-> q: a bijection
      {1, 2, 3, 4, 0},  // a cycle
      {2, 3, 2, 3, 4},  // p -> q while q stays: the operand may use the target
      {0, 1, 0, 1, 4},  // q -> p while p stays
      {4, 4, 4, 4, 4},  // everything onto one variable
      {1, 0, 1, 0, 2},  // crossing and merging at once
  };
  for (int r = 0; r < 20; r++) {  // and random maps, bijective or not
    std::vector<int> map(kN);
    for (int& x : map) x = static_cast<int>(rng() % kN);
    maps.push_back(map);
  }
  for (const auto& map : maps) {
    DdPerm p = dd_perm_make(m, map.data());
    for (int round = 0; round < 20; round++) {
      Table t = random_table();
      DdNode f = build(m, t, kN);
      DdNode g = dd_permute(m, f, p);
      EXPECT_EQ(table_of(m, g, kN), substitute(t, kN, map))
          << "map " << map[0] << map[1] << map[2] << map[3] << map[4];
      dd_deref(m, g);
      dd_deref(m, f);
    }
  }
  // The map is copied: changing the array afterwards changes nothing.
  std::vector<int> map = {2, 3, 0, 1, 4};
  DdPerm p = dd_perm_make(m, map.data());
  map = {0, 1, 2, 3, 4};
  DdNode x0 = dd_ithvar(m, 0);
  DdNode g = dd_permute(m, x0, p);
  EXPECT_EQ(g, dd_ithvar(m, 2));
  dd_deref(m, g);
}

TEST_F(DdTest, VarmapSwapsPairs) {
  DdNode f0 = dd_ithvar(m, 0);
  DdNode same = dd_varmap(m, f0);  // no map set: unchanged
  EXPECT_EQ(same, f0);
  dd_deref(m, same);
  int x[] = {0, 1};
  int y[] = {3, 4};
  dd_set_varmap(m, x, y, 2);
  std::vector<int> swap = {3, 4, 2, 0, 1};
  for (int round = 0; round < 50; round++) {
    Table t = random_table();
    DdNode f = build(m, t, kN);
    DdNode g = dd_varmap(m, f);
    EXPECT_EQ(table_of(m, g, kN), substitute(t, kN, swap));
    DdNode back = dd_varmap(m, g);  // a swap undoes itself
    EXPECT_EQ(back, f);
    for (DdNode d : {f, g, back}) dd_deref(m, d);
  }
  // A new map replaces the old one.
  int x2[] = {2};
  int y2[] = {4};
  dd_set_varmap(m, x2, y2, 1);
  DdNode v2 = dd_ithvar(m, 2);
  DdNode g = dd_varmap(m, v2);
  EXPECT_EQ(g, dd_ithvar(m, 4));
  dd_deref(m, g);
}

TEST_F(DdTest, ReferencesDoNotLeakNodes) {
  int x[] = {0, 1};
  int y[] = {2, 3};
  dd_set_varmap(m, x, y, 2);
  int map[] = {1, 1, 3, 3, 4};
  DdPerm p = dd_perm_make(m, map);
  DdNode keep = build(m, 0x5a5a1234, kN);
  dd_collect_garbage(m);
  long baseline = dd_live_nodes(m);
  for (int round = 0; round < 500; round++) {
    Table tf = random_table(), tg = random_table();
    DdNode f = build(m, tf, kN), g = build(m, tg, kN);
    int idx[] = {static_cast<int>(rng() % kN), static_cast<int>(rng() % kN)};
    DdNode cube = dd_cube(m, idx, 2);
    DdNode results[] = {
        dd_not(f),
        dd_and(m, f, g),
        dd_or(m, f, keep),
        dd_xor(m, f, g),
        dd_xnor(m, f, g),
        dd_ite(m, f, g, keep),
        dd_exist(m, f, cube),
        dd_forall(m, g, cube),
        dd_and_exist(m, f, g, cube),
        dd_permute(m, f, p),
        dd_varmap(m, g),
        dd_ref(f),
    };
    for (DdNode r : results) dd_deref(m, r);
    for (DdNode d : {f, g, cube}) dd_deref(m, d);
  }
  dd_collect_garbage(m);
  EXPECT_EQ(dd_live_nodes(m), baseline);
  EXPECT_EQ(table_of(m, keep, kN), Table{0x5a5a1234});
  dd_deref(m, keep);
}

TEST_F(DdTest, MintermsPrintOneLinePerPathInIndexOrder) {
  dd_manager_quit(m);
  m = dd_manager_new(3);
  auto print = [&](DdNode f) {
    return capture_file([&](FILE* fp) { dd_print_minterms(m, f, fp); });
  };
  DdNode x0 = dd_ithvar(m, 0), x1 = dd_ithvar(m, 1), nx2 = dd_nithvar(m, 2);
  DdNode a = dd_and(m, x0, nx2);
  DdNode o = dd_or(m, x0, x1);
  DdNode x = dd_xor(m, x0, x1);
  EXPECT_EQ(print(a), "1-0 1\n");
  EXPECT_EQ(print(o), "01- 1\n1-- 1\n");  // the 0-child first
  EXPECT_EQ(print(x), "01- 1\n10- 1\n");
  EXPECT_EQ(print(dd_one(m)), "--- 1\n");
  EXPECT_EQ(print(dd_zero(m)), "");
  for (DdNode d : {a, o, x}) dd_deref(m, d);
}

TEST_F(DdTest, NoneIsDistinctFromTheConstants) {
  EXPECT_NE(DD_NONE, dd_zero(m));
  EXPECT_NE(DD_NONE, dd_one(m));
  EXPECT_EQ(dd_ref(DD_NONE), DD_NONE);
  dd_deref(m, DD_NONE);  // does nothing
  EXPECT_EQ(dd_index(m, dd_one(m)), DD_CONST_INDEX);
  EXPECT_EXIT(dd_and(m, DD_NONE, dd_one(m)), testing::ExitedWithCode(1),
              "^error: BDD package error: ");
}

TEST_F(DdTest, MisuseIsAFatalPackageError) {
  DdNode f = build(m, 0x12345678, kN);
  EXPECT_EXIT(
      {
        dd_deref(m, f);
        dd_deref(m, f);
      },
      testing::ExitedWithCode(1), "^error: BDD package error: ");
  EXPECT_EXIT(dd_ithvar(m, kN), testing::ExitedWithCode(1), "^error: BDD package error: ");
  EXPECT_EXIT(dd_then(dd_one(m)), testing::ExitedWithCode(1), "^error: BDD package error: ");
  dd_deref(m, f);
}

TEST_F(DdTest, EveryOperationPollsTheTimeLimit) {
  testutil::ScratchDir dir;  // the time-out appends to the run log
  DdNode f = dd_ithvar(m, 0), g = dd_ithvar(m, 1);
  EXPECT_EXIT(
      {
        if (!freopen("stdout.txt", "w", stdout)) abort();
        common_timed_out = 1;
        dd_and(m, f, g);
        fprintf(stderr, "not stopped");
      },
      testing::ExitedWithCode(1), "^$");
  EXPECT_EXIT(
      {
        if (!freopen("stdout.txt", "w", stdout)) abort();
        common_timed_out = 1;
        dd_exist(m, f, g);
        fprintf(stderr, "not stopped");
      },
      testing::ExitedWithCode(1), "^$");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(DdTest, OutOfMemoryIsFatal) {
  EXPECT_EXIT(
      {
        rlimit lim;
        getrlimit(RLIMIT_AS, &lim);
        lim.rlim_cur = 128L << 20;  // far below what 2^26 nodes need
        setrlimit(RLIMIT_AS, &lim);
        DdManager* big = dd_manager_new(52);
        bad_order(big, 26);
      },
      testing::ExitedWithCode(1), "^error: cannot allocate heap-space\n$");
}
#endif

TEST_F(DdTest, StatisticsReadings) {
  EXPECT_GE(dd_memory_in_use(m), 20L * (1 << 18));
  long before = dd_peak_live_nodes(m);
  EXPECT_GE(before, dd_live_nodes(m));
  dd_manager_quit(m);
  m = dd_manager_new(30);
  DdNode f = bad_order(m, 15);  // 2^16 nodes
  EXPECT_GE(dd_peak_live_nodes(m), 1L << 16);
  dd_deref(m, f);
  dd_collect_garbage(m);
  EXPECT_GE(dd_peak_live_nodes(m), 1L << 16) << "the peak stays";
  EXPECT_LT(dd_live_nodes(m), 1L << 10);
  std::string info = capture_file([&](FILE* fp) { dd_print_info(m, fp); });
  EXPECT_NE(info.find("BuDDy"), std::string::npos);
  EXPECT_NE(info.find("Node table size:"), std::string::npos);
}

// ---- several managers, quit and re-create ------------------------------------

TEST(DdManagers, TwoManagersAliveAtOnce) {
  std::mt19937_64 rng(7);
  DdManager* mc = dd_manager_new(kN);
  DdManager* val = dd_manager_new(3);
  EXPECT_EQ(dd_num_vars(mc), kN);
  EXPECT_EQ(dd_num_vars(val), 3);
  EXPECT_EQ(dd_one(mc), dd_one(val));  // constants are shared
  EXPECT_NE(dd_ithvar(mc, 0), dd_ithvar(val, 0));
  for (int round = 0; round < 50; round++) {
    Table tm = rng() & all_ones(kN), tv = rng() & all_ones(3), tv2 = rng() & all_ones(3);
    DdNode f = build(mc, tm, kN);
    DdNode g = build(val, tv, 3), g2 = build(val, tv2, 3);
    DdNode gg = dd_and(val, g, g2);
    int idx[] = {1};
    DdNode c = dd_cube(val, idx, 1);
    DdNode e = dd_exist(val, g, c);
    EXPECT_EQ(table_of(mc, f, kN), tm);
    EXPECT_EQ(table_of(val, g, 3), tv);
    EXPECT_EQ(table_of(val, gg, 3), tv & tv2);
    EXPECT_EQ(table_of(val, e, 3), quantify(tv, 3, 2, true));
    EXPECT_EQ(dd_count_minterm(val, g), std::popcount(tv));
    EXPECT_EQ(dd_count_minterm(mc, f), std::popcount(tm));
    for (DdNode d : {g, g2, gg, c, e}) dd_deref(val, d);
    dd_deref(mc, f);
  }
  DdNode v = dd_ithvar(val, 2);
  EXPECT_EQ(capture_file([&](FILE* fp) { dd_print_minterms(val, v, fp); }), "--1 1\n");
  // Quitting the valuation manager leaves the model's BDDs alone; a new one
  // with more variables works beside it.
  DdNode keep = build(mc, 0xdeadbeef & all_ones(kN), kN);
  dd_manager_quit(val);
  val = dd_manager_new(4);
  EXPECT_TRUE(identity_order(val, 4));
  DdNode w = build(val, 0xbeef, 4);
  EXPECT_EQ(table_of(val, w, 4), Table{0xbeef});
  EXPECT_EQ(table_of(mc, keep, kN), 0xdeadbeef & all_ones(kN));
  dd_deref(val, w);
  dd_deref(mc, keep);
  dd_manager_quit(val);
  dd_manager_quit(mc);
}

TEST(DdManagers, ReorderingMovesOnlyItsOwnRange) {
  constexpr int k = 8;
  // The valuation manager first, as the binary-code driver does, then the
  // model's, so the reordered range is not at the top.
  DdManager* val = dd_manager_new(2 * k);
  DdManager* mc = dd_manager_new(2 * k);
  DdNode fv = bad_order(val, k);
  DdNode fm = bad_order(mc, k);
  int size_before = dd_size(fm);
  EXPECT_EQ(dd_size(fv), size_before);
  dd_reorder_auto(mc, true);
  dd_reduce_heap(mc);
  EXPECT_TRUE(is_order(mc, 2 * k));
  EXPECT_FALSE(identity_order(mc, 2 * k));
  EXPECT_LT(dd_size(fm), size_before / 4);
  EXPECT_TRUE(identity_order(val, 2 * k));
  EXPECT_EQ(dd_size(fv), size_before);
  // The reordered function is still the same function: rebuilding it gives
  // the same handle.
  DdNode again = bad_order(mc, k);
  EXPECT_EQ(again, fm);
  dd_deref(mc, again);
  // Off: nothing moves any more.
  int perm[2 * k];
  for (int i = 0; i < 2 * k; i++) perm[i] = dd_read_perm(mc, i);
  dd_reorder_auto(mc, false);
  dd_reduce_heap(mc);
  for (int i = 0; i < 2 * k; i++) EXPECT_EQ(dd_read_perm(mc, i), perm[i]);
  // A model manager made again in the reordered range starts in index order.
  dd_deref(mc, fm);
  dd_manager_quit(mc);
  mc = dd_manager_new(2 * k + 3);
  EXPECT_TRUE(identity_order(mc, 2 * k + 3));
  fm = bad_order(mc, k);
  EXPECT_EQ(dd_size(fm), size_before);
  EXPECT_TRUE(identity_order(val, 2 * k));
  dd_deref(mc, fm);
  dd_deref(val, fv);
  dd_manager_quit(mc);
  dd_manager_quit(val);
}

TEST(DdManagers, AutomaticReorderingRunsBetweenOperations) {
  DdManager* mc = dd_manager_new(34);
  DdManager* val = dd_manager_new(3);
  DdNode v = build(val, 0x96, 3);
  dd_reorder_auto(mc, true);
  // 2^18 nodes in index order: the table fills, a collection finds many live
  // nodes, and the next operation's end sifts the range.
  DdNode f = bad_order(mc, 17);
  EXPECT_FALSE(identity_order(mc, 34));
  EXPECT_TRUE(is_order(mc, 34));
  EXPECT_LT(dd_size(f), 1000);
  EXPECT_TRUE(identity_order(val, 3));
  EXPECT_EQ(table_of(val, v, 3), Table{0x96});
  dd_deref(mc, f);
  dd_deref(val, v);
  dd_manager_quit(val);
  dd_manager_quit(mc);
}

TEST(DdManagers, QuitAndRecreateIsSilentAndKeepsTheHooks) {
  testing::internal::CaptureStdout();
  for (int cycle = 0; cycle < 5; cycle++) {
    DdManager* mc = dd_manager_new(34);
    EXPECT_LT(dd_peak_live_nodes(mc), 1000) << "a fresh instance starts a fresh peak";
    DdNode f = bad_order(mc, 17);  // fills the table: collections inside operations
    dd_deref(mc, f);
    dd_collect_garbage(mc);
    EXPECT_TRUE(identity_order(mc, 34));  // reordering is off by default
    dd_manager_quit(mc);
    DdManager* zero = dd_manager_new(0);  // the binary-code driver's empty case
    dd_collect_garbage(zero);
    dd_manager_quit(zero);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The error hook is BuDDy's default again after each start unless
  // reinstalled; the default would print "BDD error" and carry on.
  DdManager* mc = dd_manager_new(2);
  EXPECT_EXIT(
      {
        DdNode f = dd_and(mc, dd_ithvar(mc, 0), dd_ithvar(mc, 1));
        dd_deref(mc, f);
        dd_deref(mc, f);
      },
      testing::ExitedWithCode(1), "^error: BDD package error: ");
  dd_manager_quit(mc);
}

TEST(DdManagers, ZeroVariableManager) {
  DdManager* mc = dd_manager_new(kN);
  for (int alone = 0; alone < 2; alone++) {  // beside the model's manager, then alone
    DdManager* z = dd_manager_new(0);
    EXPECT_EQ(dd_num_vars(z), 0);
    DdNode one = dd_one(z), zero = dd_zero(z);
    EXPECT_NE(one, zero);
    DdNode cube = dd_cube(z, static_cast<const int*>(nullptr), 0);
    EXPECT_EQ(cube, one);
    DdNode e = dd_exist(z, one, cube);
    EXPECT_EQ(e, one);
    EXPECT_EQ(dd_count_minterm(z, one), 1);
    EXPECT_EQ(dd_count_minterm(z, zero), 0);
    EXPECT_EQ(capture_file([&](FILE* fp) { dd_print_minterms(z, one, fp); }), " 1\n");
    EXPECT_EQ(capture_file([&](FILE* fp) { dd_print_minterms(z, zero, fp); }), "");
    DdPerm p = dd_perm_make(z, nullptr);
    DdNode q = dd_permute(z, zero, p);
    EXPECT_EQ(q, zero);
    dd_set_varmap(z, nullptr, nullptr, 0);
    DdNode r = dd_varmap(z, one);
    EXPECT_EQ(r, one);
    for (DdNode d : {cube, e, q, r}) dd_deref(z, d);
    EXPECT_EXIT(dd_ithvar(z, 0), testing::ExitedWithCode(1), "^error: BDD package error: ");
    dd_manager_quit(z);
    if (mc) {
      DdNode f = build(mc, 0x1234, kN);
      EXPECT_EQ(table_of(mc, f, kN), Table{0x1234});
      dd_deref(mc, f);
      dd_manager_quit(mc);
      mc = nullptr;
    }
  }
}

}  // namespace
