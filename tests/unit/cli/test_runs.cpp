// test_runs.cpp: checks decided one after another in one process, post* and
// pre*, for reachability and LTL, with their listings and witness runs: each
// gives its verdict and, once reported, leaves no engine table, no BDD node
// and no counted memory behind, so deciding it again gives the same output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/common.h"
#include "call_model.h"
#include "cli/runs.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/reorder.h"
#include "dd/dd.h"
#include "testutil.h"

namespace {

// Only the loop at q accepts with all.ba.
using testutil::kCallModel;

const char* kAcceptAll = "never {\naccept_init:\n\tif\n\t:: (1) -> goto accept_init\n\tfi;\n}\n";
const char* kNoAcceptance = "never {\nT0_init:\n\tdo\n\t:: (1) -> goto T0_init\n\tod;\n}\n";

// The process as the driver sets it up before a run, with quiet statistics.
class RunsTest : public testing::Test {
 protected:
  void SetUp() override {
    testutil::reset_run_state();
    testutil::write_file("m.pds", kCallModel);
    testutil::write_file("all.ba", kAcceptAll);
    testutil::write_file("none.ba", kNoAcceptance);
    if (!common_strbuf) common_resource_init();
    name_global_empty();
    mc_sstate = name_create("__s__");
    product_buffer = static_cast<char*>(common_malloc(kProductBufferSize));
    mc_reorderproc = reorder_lgbitvarcopy;
    mc_cyclemethod = owcty_method;
    mc_edgemethod = find_direct;
    mc_stats = 0;
  }
  void TearDown() override {
    common_free(product_buffer, kProductBufferSize);
    testutil::reset_run_state();
    // The reader keeps the bottom symbol's handle across name tables; the next
    // table must get its own.
    sharp = 0;
  }

  // What a read holds besides the layout, which the next read replaces.
  static void release_model() {
    pds_reset();
    ba_reset();
  }

  // Live BDD nodes once the garbage is collected.
  static long live_nodes() {
    dd_collect_garbage(mc_mgr);
    return dd_live_nodes(mc_mgr);
  }

  // The report stage has released every table a saturation builds.
  static void expect_no_engine_tables() {
    EXPECT_EQ(mc_heads.data, nullptr);
    EXPECT_EQ(p_heads.data, nullptr);
    EXPECT_EQ(mc_starthead, nullptr);
    EXPECT_EQ(p_trans.data, nullptr);
    EXPECT_EQ(p_index.data, nullptr);
    EXPECT_EQ(mc_trans.data, nullptr);
    EXPECT_EQ(mc_index.data, nullptr);
    EXPECT_EQ(dfs_found, nullptr);
  }

  static constexpr size_t kProductBufferSize = 2048;
  testutil::ScratchDir dir_;
};

struct RunCase {
  const char* name;
  bool post;
  int reach;           ///< mc_reach: 0 LTL with a never claim, 1 reachability, 2+ with a listing
  const char* target;  ///< the target, or the claim file
  const char* verdict;
  const char* shows;  ///< a line the rest of the output holds, or "" for none
};

// Post* and pre* by turns, each with a witness run (-t) where there is one.
const RunCase kRunCases[] = {
    {"reach post*", true, 1, "q:x", "YES.\n", "--- START ---\n"},
    {"reach pre*", false, 1, "q:x", "YES..........\n", "--- START ---\n"},
    {"listing post*", true, 4, "q:x", "YES.\n", "--- START FA ---\n"},
    {"listing pre*", false, 4, "q:x", "YES..........\n", "--- START FA ---\n"},
    {"unreached post*", true, 1, "q:r", "NO.\n", ""},
    {"unreached pre*", false, 1, "q:r", "NO..........\n", ""},
    {"ltl post*", true, 0, "all.ba", "NO.\n", "--- LOOP ---\n"},
    {"ltl pre*", false, 0, "all.ba", "NO..........\n", "--- LOOP ---\n"},
    {"ltl holds post*", true, 0, "none.ba", "YES.\n", ""},
    {"ltl holds pre*", false, 0, "none.ba", "YES..........\n", ""},
};

TEST_F(RunsTest, EachCheckComesBackToItsBaseline) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.name);
    release_model();
    mc_poststar = c.post ? 1 : 0;
    mc_reach = c.reach;
    mc_use_ba = c.reach ? 0 : 1;
    mc_trace = 1;
    if (c.reach) {
      run_read_reachability("m.pds", c.target);
    } else {
      run_read_ltl("m.pds", c.target);
    }
    const long nodes_before = live_nodes();
    long memory_before = memory_current;
    long names_before = name_globals_used;

    std::vector<std::string> outputs;
    for (int repeat = 0; repeat < 2; repeat++) {
      testing::internal::CaptureStdout();
      run_check();
      outputs.push_back(testing::internal::GetCapturedStdout());
      const std::string& out = outputs.back();
      EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.verdict) << out;
      if (c.shows[0]) {
        EXPECT_NE(out.find(c.shows), std::string::npos) << out;
      }
      expect_no_engine_tables();
      EXPECT_EQ(live_nodes(), nodes_before) << "check " << repeat;
      // A post* check interns the names of its midstates and start-stack
      // states the first time, which live for the process as every name does;
      // a check that interns none gives back every counted byte.
      if (repeat == 0 && name_globals_used != names_before) {
        EXPECT_TRUE(c.post);
        memory_before = memory_current;
        names_before = name_globals_used;
      }
      EXPECT_EQ(name_globals_used, names_before) << "check " << repeat;
      EXPECT_EQ(memory_current, memory_before) << "check " << repeat;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
  }
}

TEST_F(RunsTest, WholeRunsBackToBack) {
  // Post*, pre*, and both again: a run reads its model anew, so a run left
  // behind by the one before it would show as growth from the first round to
  // the second.
  struct Round {
    long nodes, memory;
    std::string out;
  };
  std::vector<Round> rounds;
  for (int i = 0; i < 4; i++) {
    const bool post = i % 2 == 0;
    SCOPED_TRACE(post ? "post*" : "pre*");
    release_model();
    mc_poststar = post ? 1 : 0;
    mc_reach = 1;
    mc_trace = 1;
    testing::internal::CaptureStdout();
    run_reachability("m.pds", "q:x");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), post ? "YES.\n" : "YES..........\n") << out;
    expect_no_engine_tables();
    const long nodes = live_nodes();
    rounds.push_back(Round{nodes, memory_current, out});
  }
  for (size_t i = 2; i < rounds.size(); i++) {
    EXPECT_EQ(rounds[i].nodes, rounds[i - 2].nodes) << i;
    EXPECT_EQ(rounds[i].memory, rounds[i - 2].memory) << i;
    EXPECT_EQ(rounds[i].out, rounds[i - 2].out) << i;
  }
}

}  // namespace
