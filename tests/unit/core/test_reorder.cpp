// test_reorder.cpp: the two initial variable orders and the listing of the
// order in force.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/reorder.h"
#include "core/variables.h"
#include "model_fixture.h"

namespace {

using testutil::VarDecl;

// Lays out small sets of variables under reorder_lgbitvarcopy or reorder_lgvarbitcopy and compares
// the resulting BDD order with literal strings. The core keeps its state in globals, so layout
// fills these and calls init_cudd. Then order() reads the raw index table, while shuffle_listing()
// captures the printed names. A layout must be read before bdd_layout_quit ends it.
class OrderTest : public testing::Test {
 protected:
  void SetUp() override {
    testutil::reset_run_state();
    name_global_empty();
    // Off by default; a test that wants the name of the order printed turns it on before calling
    // layout.
    mc_stats = 0;
  }
  void TearDown() override { testutil::reset_run_state(); }

  /// Lays out the globals and the local blocks (declared in this order; the
  /// one named by `max` is the largest) with the given order procedure.
  void layout(const std::vector<VarDecl>& globals, const std::vector<std::vector<VarDecl>>& locals,
              int max, bool post, mc_reorder_fn order) {
    mc_blocks = store_.block(globals, &global_vars);
    // Stays zero when there are no locals, as the loop then never picks a largest block.
    local_vars = 0;
    for (size_t i = 0; i < locals.size(); i++) {
      int bits;
      block_t* b = store_.block(locals[i], &bits);
      // Each block goes right behind the globals, so the globals stay at the head and the locals
      // end up in reverse order of declaration.
      b->next = mc_blocks->next;
      mc_blocks->next = b;
      // The largest block alone sets the number of local bits; smaller blocks add none.
      if (static_cast<int>(i) == max) {
        mc_maxblock = b;
        local_vars = bits;
      }
    }
    // Decides whether locals have a fourth copy, y''', so it has to be set before init_cudd, like
    // the blocks and the order procedure.
    mc_poststar = post;
    mc_reorderproc = order;
    init_cudd();
  }

  /// The copy and bit at each BDD index, as "b", "pp2", "y'''0".
  std::string order() const {
    const int g = global_vars, l = local_vars;
    static const char* const gcopy[] = {"p", "q", "pp"};
    static const char* const lcopy[] = {"y", "y'", "y''", "y'''"};
    std::string s;
    for (int i = 0; i < bdd_layout_nvars; i++) {
      // Positions run copy by copy: g bits each for p, q and pp, then l bits for each local copy,
      // and b last. With g = 3 and l = 5, position 4 is q1 (4 / 3 = 1, 4 % 3 = 1) and position 14
      // is y'0 (14 - 9 = 5).
      int pos = mc_shuffle[i];
      if (i) s += ' ';
      // Tested first because b lies past the copies: without locals it would reach the last branch
      // and divide by l = 0.
      if (pos == bdd_layout_nvars - 1) s += "b";
      else if (pos < 3 * g) s += gcopy[pos / g] + std::to_string(pos % g);
      else s += lcopy[(pos - 3 * g) / l] + std::to_string((pos - 3 * g) % l);
    }
    return s;
  }

  // Captures print_shuffle alone, so nothing printed while laying out gets into the compared text.
  static std::string shuffle_listing() {
    testing::internal::CaptureStdout();
    print_shuffle();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  // A member rather than a local of layout, so it still exists when TearDown resets the globals
  // that point to its blocks.
  testutil::BlockStore store_;
};

TEST_F(OrderTest, BitOfCopyAtEachIndex) {
  // Globals n (2 bits) and a; locals of the largest block c, v[0..1] (2 bits
  // each); a smaller block w (3 bits) declared later.
  const std::vector<VarDecl> mixed_globals = {{"n", 2}, {"a", 0}};
  // In the first block c is bit 0, v[0] bits 1 and 2, v[1] bits 3 and 4: five bits in all, so w
  // with its three adds no index.
  const std::vector<std::vector<VarDecl>> mixed_locals = {{{"c", 0}, {"v", 2, 2}}, {{"w", 3}}};
  struct Case {
    const char* what;
    std::vector<VarDecl> globals;
    std::vector<std::vector<VarDecl>> locals;
    bool post;
    mc_reorder_fn proc;
    const char* want;
  };
  // The copies of a bit are always neighbours, with b at index 0 and locals before globals. For
  // x[0..1], -m0 takes the first bit of every element, last element first, then the second bits: 2
  // 0 3 1. With -m1 each element is finished before the next: 0 1 2 3.
  const Case cases[] = {
      {"no variables -m0", {}, {}, true, reorder_lgbitvarcopy, "b"},
      {"no variables -m1", {}, {}, false, reorder_lgvarbitcopy, "b"},
      {"x[0..1] -m0", {{"x", 2, 2}}, {}, true, reorder_lgbitvarcopy,
       "b pp2 p2 q2 pp0 p0 q0 pp3 p3 q3 pp1 p1 q1"},
      {"x[0..1] -m1", {{"x", 2, 2}}, {}, true, reorder_lgvarbitcopy,
       "b pp0 p0 q0 pp1 p1 q1 pp2 p2 q2 pp3 p3 q3"},
      {"locals post* -m0", mixed_globals, mixed_locals, true, reorder_lgbitvarcopy,
       "b y'0 y''0 y0 y'''0 y'3 y''3 y3 y'''3 y'1 y''1 y1 y'''1 y'4 y''4 y4 y'''4 "
       "y'2 y''2 y2 y'''2 pp0 p0 q0 pp2 p2 q2 pp1 p1 q1"},
      {"locals post* -m1", mixed_globals, mixed_locals, true, reorder_lgvarbitcopy,
       "b y'0 y''0 y0 y'''0 y'1 y''1 y1 y'''1 y'2 y''2 y2 y'''2 y'3 y''3 y3 y'''3 "
       "y'4 y''4 y4 y'''4 pp0 p0 q0 pp1 p1 q1 pp2 p2 q2"},
      {"locals pre* -m0", mixed_globals, mixed_locals, false, reorder_lgbitvarcopy,
       "b y'0 y''0 y0 y'3 y''3 y3 y'1 y''1 y1 y'4 y''4 y4 y'2 y''2 y2 "
       "pp0 p0 q0 pp2 p2 q2 pp1 p1 q1"},
      {"locals pre* -m1", mixed_globals, mixed_locals, false, reorder_lgvarbitcopy,
       "b y'0 y''0 y0 y'1 y''1 y1 y'2 y''2 y2 y'3 y''3 y3 y'4 y''4 y4 "
       "pp0 p0 q0 pp1 p1 q1 pp2 p2 q2"},
      {"locals only -m0", {}, {{{"v", 2}}}, true, reorder_lgbitvarcopy,
       "b y'0 y''0 y0 y'''0 y'1 y''1 y1 y'''1"},
  };
  for (const Case& c : cases) {
    layout(c.globals, c.locals, 0, c.post, c.proc);
    EXPECT_EQ(order(), c.want) << c.what;
    bdd_layout_quit();
    // layout leaves mc_maxblock alone when a case has no locals, so the previous case's block must
    // not linger.
    mc_blocks = mc_maxblock = nullptr;
  }
}

// Two layouts in one capture give one line for each order procedure, each followed by an empty
// line.
TEST_F(OrderTest, NameLinesWithStatistics) {
  mc_stats = 1;
  testing::internal::CaptureStdout();
  layout({{"g", 0}}, {}, 0, true, reorder_lgbitvarcopy);
  bdd_layout_quit();
  layout({{"g", 0}}, {}, 0, true, reorder_lgvarbitcopy);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Initial ordering is lg/bit/var/copy.\n\nInitial ordering is lg/var/bit/copy.\n\n");
}

TEST_F(OrderTest, BlocksShortOfTheLayoutAreFatal) {
  // The statement runs in a child process, so the exit and the changed globals don't touch the
  // other tests. It bypasses layout, which would take global_vars from the block itself; here the
  // block has 2 bits while global_vars claims 3.
  EXPECT_EXIT(
      {
        int bits;
        mc_blocks = store_.block({{"x", 2}}, &bits);
        global_vars = 3;
        mc_poststar = 1;
        mc_reorderproc = reorder_lgbitvarcopy;
        init_cudd();
      },
      testing::ExitedWithCode(1), "error: the variable blocks do not cover 3 bits");
}

TEST_F(OrderTest, ListingOfTheOrderInForce) {
  struct Case {
    std::vector<VarDecl> globals;
    std::vector<std::vector<VarDecl>> locals;
    bool post;
    mc_reorder_fn proc;
    const char* want;
  };
  // Bits are listed by significance, not by offset: pp2, the first bit of x[1], appears as
  // "x[1].p' bit 1" and pp3 as "bit 0". Booleans carry no bit number.
  const Case cases[] = {
      {{}, {}, true, reorder_lgbitvarcopy, "\n*** Current variable ordering:\npos #0: b\n\n"},
      {{{"x", 2, 2}},
       {},
       true,
       reorder_lgbitvarcopy,
       "\n*** Current variable ordering:\n"
       "pos #0: b\n"
       "pos #1: x[1].p' bit 1\npos #2: x[1].p bit 1\npos #3: x[1].q bit 1\n"
       "pos #4: x[0].p' bit 1\npos #5: x[0].p bit 1\npos #6: x[0].q bit 1\n"
       "pos #7: x[1].p' bit 0\npos #8: x[1].p bit 0\npos #9: x[1].q bit 0\n"
       "pos #10: x[0].p' bit 0\npos #11: x[0].p bit 0\npos #12: x[0].q bit 0\n\n"},
      {{{"x", 2, 2}},
       {},
       true,
       reorder_lgvarbitcopy,
       "\n*** Current variable ordering:\n"
       "pos #0: b\n"
       "pos #1: x[0].p' bit 1\npos #2: x[0].p bit 1\npos #3: x[0].q bit 1\n"
       "pos #4: x[0].p' bit 0\npos #5: x[0].p bit 0\npos #6: x[0].q bit 0\n"
       "pos #7: x[1].p' bit 1\npos #8: x[1].p bit 1\npos #9: x[1].q bit 1\n"
       "pos #10: x[1].p' bit 0\npos #11: x[1].p bit 0\npos #12: x[1].q bit 0\n\n"},
      // Boolean array elements count from the lower bound; locals name their
      // copies, the fourth only under post*.
      {{{"a", 0, 2, 2}},
       {{{"v", 2}}},
       true,
       reorder_lgbitvarcopy,
       "\n*** Current variable ordering:\n"
       "pos #0: b\n"
       "pos #1: v.y' bit 1\npos #2: v.y'' bit 1\npos #3: v.y bit 1\npos #4: v.y''' bit 1\n"
       "pos #5: v.y' bit 0\npos #6: v.y'' bit 0\npos #7: v.y bit 0\npos #8: v.y''' bit 0\n"
       "pos #9: a[3].p'\npos #10: a[3].p\npos #11: a[3].q\n"
       "pos #12: a[2].p'\npos #13: a[2].p\npos #14: a[2].q\n\n"},
      {{{"g", 0}},
       {{{"c", 0}, {"v", 2}}},
       false,
       reorder_lgvarbitcopy,
       "\n*** Current variable ordering:\n"
       "pos #0: b\n"
       "pos #1: c.y'\npos #2: c.y''\npos #3: c.y\n"
       "pos #4: v.y' bit 1\npos #5: v.y'' bit 1\npos #6: v.y bit 1\n"
       "pos #7: v.y' bit 0\npos #8: v.y'' bit 0\npos #9: v.y bit 0\n"
       "pos #10: g.p'\npos #11: g.p\npos #12: g.q\n\n"},
  };
  for (const Case& c : cases) {
    layout(c.globals, c.locals, 0, c.post, c.proc);
    EXPECT_EQ(shuffle_listing(), c.want);
    bdd_layout_quit();
    mc_blocks = mc_maxblock = nullptr;
  }
  // After the last layout is gone not even the heading appears, whereas a layout without variables
  // still lists b.
  EXPECT_EQ(shuffle_listing(), "");  // no manager
}

}  // namespace
