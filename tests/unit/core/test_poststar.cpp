// test_poststar.cpp: the post* saturation and its verdict on systems built in
// place (start stacks, calls and returns, variables kept across calls, the
// reuse of a finished call), the relations of passive and pop transitions,
// and the verdict table of the binary over every cycle, edge, elimination,
// demand and worklist option.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/fatrans.h"
#include "core/ftree.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/poststar.h"
#include "core/report.h"
#include "core/variables.h"
#include "dd/dd.h"
#include "model_fixture.h"
#include "testutil.h"

namespace {

// One global bit g and one local bit l per frame. A rule relates g, l before
// (pp, y') to g', l' after (p, y); l'' (y'') is the frame below a push.
class PostStarTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_global_empty();
    mc_sstate = name_create("__s__");
    testutil::lay_out_bits(1, 1);
    mc_reach = 1;
    mc_stats = 0;
    mc_cyclemethod = owcty_method;
    mc_edgemethod = find_direct;
  }
  void TearDown() override { testutil::reset_run_state(); }

  static Name n(const char* text) { return name_create(text); }

  // The start configuration: state `state`, globals `globals`, the symbols of
  // `stack` (top first) each with the condition `local`.
  static void start(const char* state, DdNode globals, std::vector<const char*> stack,
                    DdNode local) {
    mc_pds.start_state = n(state);
    mc_pds.start_bdd = globals;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      name_stack_push(&mc_pds.start_stack, n(*it), dd_ref(local));
    }
    dd_deref(mc_mgr, local);
  }

  // Adds <p a> -> <q w> with relation `vars` (consumed).
  static void rule(const char* p, const char* a, const char* q, const char* w1, const char* w2,
                   DdNode vars) {
    pds_insert_trans(&mc_pds, n(p), n(a), n(q), w1 ? n(w1) : 0, w2 ? n(w2) : 0, vars, nullptr, 0);
    dd_deref(mc_mgr, vars);
  }

  static DdNode g_before() { return dd_ref(ppvars[0]); }
  static DdNode g_after() { return dd_ref(pvars[0]); }
  static DdNode l_before() { return dd_ref(ypvars[0]); }
  static DdNode keep_g() { return dd_xnor(mc_mgr, ppvars[0], pvars[0]); }
  static DdNode both(DdNode a, DdNode b) {
    DdNode r = dd_and(mc_mgr, a, b);
    dd_deref(mc_mgr, a);
    dd_deref(mc_mgr, b);
    return r;
  }
  static DdNode neg(DdNode a) {
    DdNode r = dd_not(a);
    dd_deref(mc_mgr, a);
    return r;
  }

  // Runs post* and its report stage and returns their standard output.
  static std::string run() {
    testing::internal::CaptureStdout();
    report_poststar(compute_poststar());
    return testing::internal::GetCapturedStdout();
  }

  testutil::ScratchDir dir_;
};

TEST_F(PostStarTest, TargetsBelowTheStartFrames) {
  // Returns uncover the frames below the top one by one.
  struct Case {
    const char* target;
    const char* verdict;
  };
  const Case cases[] = {{"p:a", "YES.\n"}, {"q:b", "YES.\n"}, {"r:c", "YES.\n"},
                        {"q:c", "NO.\n"},  {"r:b", "NO.\n"},  {"p:b", "NO.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    TearDown();
    SetUp();
    start("p", dd_ref(fullset), {"a", "b", "c"}, dd_ref(fullset));
    rule("p", "a", "q", nullptr, nullptr, dd_ref(fullset));
    rule("q", "b", "r", nullptr, nullptr, dd_ref(fullset));
    pds_add_reach_target(&mc_pds, c.target);
    EXPECT_EQ(run(), c.verdict);
  }
}

TEST_F(PostStarTest, HeadWithoutRulesAfterAReturn) {
  // (q, b) is reached by the pop but has no rule of its own.
  start("p", dd_ref(fullset), {"a", "b"}, dd_ref(fullset));
  rule("p", "a", "q", nullptr, nullptr, dd_ref(fullset));
  pds_add_reach_target(&mc_pds, "q:c");
  EXPECT_EQ(run(), "NO.\n");
  EXPECT_EQ(testutil::read_file("com-with-kelvo.txt"), "0");
  EXPECT_EQ(testutil::read_file("result.c"), "  No ");
}

TEST_F(PostStarTest, VariablesAcrossACall) {
  // main (local l = 1, g = 0) calls f, which sets g and scrambles its own l;
  // after the return g comes from the callee and l from the caller's frame.
  struct Case {
    const char* name;
    DdNode (*guard)();
    const char* verdict;
  };
  const Case cases[] = {
      {"g and l", [] { return both(g_before(), l_before()); }, "YES.\n"},
      {"not g", [] { return neg(g_before()); }, "NO.\n"},
      {"not l", [] { return neg(l_before()); }, "NO.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    start("p", dd_not(pvars[0]), {"m"}, dd_ref(yvars[0]));
    // The return frame r keeps main's local: l'' = l.
    rule("p", "m", "p", "f", "r", both(keep_g(), dd_xnor(mc_mgr, ypvars[0], yppvars[0])));
    rule("p", "f", "p", "f2", nullptr, both(dd_ref(pvars[0]), dd_not(yvars[0])));
    rule("p", "f2", "p", "f3", nullptr, both(keep_g(), dd_ref(fullset)));
    rule("p", "f3", "p", nullptr, nullptr, keep_g());
    rule("p", "r", "q", "t", nullptr, c.guard());
    pds_add_reach_target(&mc_pds, "q:t");
    EXPECT_EQ(run(), c.verdict);
  }
}

TEST_F(PostStarTest, GuardsFollowTheGlobals) {
  // g starts false; a flips it, b needs it set.
  for (bool flip : {true, false}) {
    SCOPED_TRACE(flip);
    TearDown();
    SetUp();
    start("p", dd_not(pvars[0]), {"a"}, dd_ref(fullset));
    rule("p", "a", "p", "b", nullptr, flip ? dd_xor(mc_mgr, ppvars[0], pvars[0]) : keep_g());
    rule("p", "b", "q", "c", nullptr, both(g_before(), g_after()));
    pds_add_reach_target(&mc_pds, "q:c");
    EXPECT_EQ(run(), flip ? "YES.\n" : "NO.\n");
  }
}

// main calls f twice; only the second return leads on. The second call adds
// nothing new to f, so the continuation must come from f's return found at
// the first call (a join with the returns already found, or a summary edge).
void second_call_model(const char* after) {
  mc_pds.start_state = name_create("p");
  mc_pds.start_bdd = dd_ref(fullset);
  name_stack_push(&mc_pds.start_stack, name_create("m"), dd_ref(fullset));
  auto rule = [](const char* p, const char* a, const char* q, const char* w1, const char* w2) {
    pds_insert_trans(&mc_pds, name_create(p), name_create(a), name_create(q),
                     w1 ? name_create(w1) : 0, w2 ? name_create(w2) : 0, fullset, nullptr, 0);
  };
  rule("p", "m", "p", "f", "r1");
  rule("p", "f", "p", nullptr, nullptr);
  rule("p", "r1", "p", "f", "r2");
  rule("p", "r2", after, "r2", nullptr);
  rule(after, "r2", after, "r2", nullptr);
}

TEST_F(PostStarTest, ReachabilityReusesAFinishedCall) {
  for (int queue : {0, 1, 2}) {
    for (int demand : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "queue " << queue << " demand " << demand);
      TearDown();
      SetUp();
      mc_queue = queue;
      mc_demand = demand;
      second_call_model("q");
      pds_add_reach_target(&mc_pds, "q:r2");
      EXPECT_EQ(run(), "YES.\n");
    }
  }
}

TEST_F(PostStarTest, StepsPrintedWhenVerbose) {
  second_call_model("q");
  pds_add_reach_target(&mc_pds, "q:r2");
  mc_verbose = 3;
  const std::string out = run();
  mc_verbose = 0;
  for (const char* line :
       {"<< p m (0)>>\n ==> (p, f r1)\n===\n", "<< p f (0)>>\n< p f > --> < p * * > [0]\n",
        "adding rule <p m> -> <p r1>\n", "adding rule <p r1> -> <p r2>\n", " ==> ($target, r2)\n",
        "<$target r2>\n", "YES.\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  // Taken once each: the start, f (both calls share its entry), r1, r2, q and
  // the target's two twins.
  EXPECT_NE(out.find("\n7 edges in the automaton\n"), std::string::npos) << out;
}

// A claim with the one state `state` and a loop under `guard` (consumed).
void one_state_claim(const char* state, FormulaTree guard) {
  mc_ba = ba_empty();
  Name s = name_create(state);
  mc_ba.start_state = s;
  ba_insert_trans(&mc_ba, s, guard, s);
}

TEST_F(PostStarTest, LtlVerdictFilesAndInverse) {
  struct Case {
    const char* state;
    int inverse;
    const char* verdict;
    const char* peer;
    const char* log;
  };
  // An accepting loop is a counterexample: "NO."; the inverse mode swaps.
  const Case cases[] = {{"accept_all", 0, "NO.\n", "0", "  No "},
                        {"T0_init", 0, "YES.\n", "1", "  Yes "},
                        {"accept_all", 1, "YES.\n", "1", "  Yes "},
                        {"T0_init", 1, "NO.\n", "0", "  No "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " inverse " << c.inverse);
    TearDown();
    SetUp();
    std::filesystem::remove("result.c");
    mc_reach = 0;
    mc_inverse = c.inverse;
    one_state_claim(c.state, ftree_create(F_TRUE, 0, nullptr, nullptr));
    start("p", dd_ref(fullset), {"a"}, dd_ref(fullset));
    rule("p", "a", "p", "a", nullptr, keep_g());
    EXPECT_EQ(run(), c.verdict);
    EXPECT_EQ(testutil::read_file("com-with-kelvo.txt"), c.peer);
    EXPECT_EQ(testutil::read_file("result.c"), c.log);
  }
}

TEST_F(PostStarTest, LtlCarriesAFinishedCallOverItsSummary) {
  // Accepting only once the control state is q, which the second return
  // reaches; with the loop at p instead, no run accepts.
  for (const char* after : {"q", "p"}) {
    for (int queue : {0, 1}) {
      SCOPED_TRACE(testing::Message() << after << " queue " << queue);
      TearDown();
      SetUp();
      mc_reach = 0;
      mc_queue = queue;
      mc_ba = ba_empty();
      const Name init = n("T0_init"), acc = n("accept_S1");
      mc_ba.start_state = init;
      ba_insert_trans(&mc_ba, acc, ftree_create(F_IDENT, n("q"), nullptr, nullptr), acc);
      ba_insert_trans(&mc_ba, init, ftree_create(F_IDENT, n("q"), nullptr, nullptr), acc);
      ba_insert_trans(&mc_ba, init, ftree_create(F_TRUE, 0, nullptr, nullptr), init);
      second_call_model(after);
      EXPECT_EQ(run(), after[0] == 'q' ? "NO.\n" : "YES.\n");
    }
  }
}

TEST_F(PostStarTest, RelationsOfPassiveAndPopTransitions) {
  p_trans = fatrans_table_empty();
  p_index = fatrans_table_empty();
  mc_trace = 1;
  mc_age = 7;
  int rules[2];
  PDSTransition r1 = reinterpret_cast<PDSTransition>(&rules[0]);
  PDSTransition r2 = reinterpret_cast<PDSTransition>(&rules[1]);
  const Name m = n("^p~f^"), s = n("__s__"), p = n("p"), a = n("a");

  // A pop transition keeps one origin per rule; what it already holds makes
  // no origin; it is indexed once under (0, 0, to).
  FATransition e = fatrans_table_get(&p_index, p, 0, m, 0);
  add_post_rel(e, dd_ref(pvars[0]), r1);
  add_post_rel(e, dd_ref(ppvars[0]), r1);
  add_post_rel(e, dd_ref(pvars[0]), r2);
  add_post_rel(e, dd_ref(yvars[0]), r2);
  ASSERT_NE(e->origin, nullptr);
  EXPECT_EQ(e->origin->pt, r2);
  DdNode r2_part = dd_ite(mc_mgr, dd_or(mc_mgr, pvars[0], ppvars[0]), emptyset, yvars[0]);
  EXPECT_EQ(e->origin->bdd, r2_part);
  ASSERT_NE(e->origin->next, nullptr);
  EXPECT_EQ(e->origin->next->pt, r1);
  EXPECT_EQ(e->origin->next->bdd, dd_or(mc_mgr, pvars[0], ppvars[0]));
  EXPECT_EQ(e->origin->next->n, 7);
  EXPECT_EQ(e->origin->next->next, nullptr);
  FATransition key = fatrans_table_lookup_exact(&p_index, 0, 0, m, 0);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->list, e);
  EXPECT_EQ(e->list, nullptr);

  // A passive transition gets an origin for each addition with new valuations,
  // and goes under (from, 0, 0), the newest first.
  FATransition t1 = fatrans_table_get(&p_trans, m, a, s, 0);
  FATransition t2 = fatrans_table_get(&p_trans, m, n("b"), s, 1);
  add_post_rel(t1, dd_ref(pvars[0]), r1);
  add_post_rel(t1, dd_ref(ppvars[0]), r1);
  add_post_rel(t2, dd_ref(fullset), nullptr);
  int origins = 0;
  for (OriginList o = t1->origin; o; o = o->next) origins++;
  EXPECT_EQ(origins, 2);
  EXPECT_EQ(t1->rel, dd_or(mc_mgr, pvars[0], ppvars[0]));
  key = fatrans_table_lookup_exact(&p_index, m, 0, 0, 0);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->list, t2);
  EXPECT_EQ(t2->list, t1);
  EXPECT_EQ(t1->f & fatrans_queued, 0);
  EXPECT_EQ(p_trans.stack, nullptr);
  EXPECT_EQ(mc_age, 7);
  mc_trace = 0;
}

// ---- the verdict table of the binary ------------------------------------------

struct VerdictCase {
  const char* name;
  const char* model;   ///< the model text (written to m.pds)
  const char* mode;    ///< "-r" (reachability), "-f" (a claim in c.ba) or "" (LTL)
  const char* target;  ///< the target, the claim text, or the formula
  const char* answer;  ///< "YES" or "NO"
};

// Test names show the case's name, not its bytes.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

// Every cycle method, edge method, with and without the elimination step,
// demand-driven and exhaustive, and each worklist order; then pre*.
std::vector<std::vector<std::string>> poststar_option_sets() {
  std::vector<std::vector<std::string>> sets;
  for (const char* cycle : {"C", "E", "O", "X"})
    for (const char* edge : {"D", "S"})
      for (const char* elim : {"N", "T"})
        for (const char* demand : {"-pD", "-pE"})
          for (const char* queue : {"-q0", "-q1", "-q2"})
            sets.push_back({std::string("-c") + cycle + edge + elim, demand, queue});
  // Pre* must give the same verdicts, with every cycle and edge method.
  for (const char* cycle : {"C", "E", "O", "X"})
    for (const char* edge : {"D", "S"})
      for (const char* elim : {"N", "T"})
        for (const char* demand : {"-pBD", "-pBE"})
          sets.push_back({std::string("-c") + cycle + edge + elim, demand});
  return sets;
}

// The verdict of one run: "YES" or "NO" from its last verdict line, else a
// description of what went wrong.
std::string poststar_verdict(const std::string& program, const VerdictCase& c,
                             const std::vector<std::string>& options) {
  std::vector<std::string> args = {program, "-s0"};
  args.insert(args.end(), options.begin(), options.end());
  if (c.mode[0]) args.push_back(c.mode);
  args.push_back("m.pds");
  args.push_back(std::string(c.mode) == "-f" ? "c.ba" : c.target);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const process_result r = process_run(argv.data(), "out.txt");
  const std::string out = testutil::read_file("out.txt");
  if (!r.started || r.status != 0) return "exit " + std::to_string(r.status) + ": " + out;
  // Post* ends its verdict line at "YES." or "NO.", pre* adds more dots.
  std::string verdict;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.rfind("YES.", 0) == 0) verdict = "YES";
    if (line.rfind("NO.", 0) == 0) verdict = "NO";
    start = end + 1;
  }
  return verdict.empty() ? "no verdict: " + out : verdict;
}

class PostStarVerdictTable : public testing::TestWithParam<VerdictCase> {};

TEST_P(PostStarVerdictTable, OneVerdictUnderEveryOption) {
  const std::string program = STACKSAT_PROGRAM;
  const VerdictCase& c = GetParam();
  testutil::ScratchDir dir;
  testutil::write_file("m.pds", c.model);
  if (std::string(c.mode) == "-f") testutil::write_file("c.ba", c.target);
  std::string wrong;
  for (const std::vector<std::string>& options : poststar_option_sets()) {
    const std::string got = poststar_verdict(program, c, options);
    if (got == c.answer) continue;
    for (const std::string& o : options) wrong += o + " ";
    wrong += "-> " + got + "\n";
  }
  EXPECT_EQ(wrong, "") << c.name << ": expected " << c.answer;
}

std::string poststar_case_name(const testing::TestParamInfo<VerdictCase>& info) {
  return info.param.name;
}

// Models with known answers: with and without variables, recursive and not,
// reachable and unreachable targets, formulas that hold and that fail.
constexpr const char* kChain = R"(
( p < a > )
p < a > --> q < b >
)";
constexpr const char* kFrames = R"(
( p < a b c > )
p < a > --> q < >
q < b > --> r < >
)";
constexpr const char* kBelowStart = R"(
( p < a b > )
p < a > --> p < >
p < b > --> p < b >
)";
constexpr const char* kRecursion = R"(
( p < m > )
p < m > --> p < f r >
p < f > --> p < f f_ret >
p < f > --> q < >
q < f_ret > --> q < >
q < r > --> t < done >
t < done > --> p < m >
)";
constexpr const char* kSecondCall = R"(
( p < m > )
p < m > --> p < f r1 >
p < f > --> p < >
p < r1 > --> p < f r2 >
p < r2 > --> q < r2 >
q < r2 > --> q < r2 >
p < dead > --> err < x >
)";
constexpr const char* kFlip = R"(
global bool x;
( p ( !x ) < a > )
p < a > --> p < b >  ( x' == !x )
p < b > --> q < c >  ( x && x' )
)";
constexpr const char* kKeep = R"(
global bool x;
( p ( !x ) < a > )
p < a > --> p < b >  ( x' == x )
p < b > --> q < c >  ( x && x' )
)";
constexpr const char* kCounter = R"(
global int v(3);
( p ( v = 0 ) < a > )
p < a > --> p < a >  ( v' = v + 2 )
p < a > --> q < b >  ( v = 6 && v' = v )
p < a > --> r < b >  ( v = 5 && v' = v )
)";
constexpr const char* kLocals = R"(
global bool g;
local main (m, r) bool l;
local f (f, f2, f_ret) bool k;
( p ( !g ) < m ( l ) > )
p < m > --> p < f r >          ( (g' == g) && (l'' == l) )
p < f > --> p < f f_ret >      ( (g' == g) && (k'' == k) )
p < f > --> p < f2 >           ( g' && !k' )
p < f2 > --> p < >             ( g' == g )
p < f_ret > --> p < >          ( g' == g )
p < r > --> q < done >         ( g && l )
p < r > --> q < odd >          ( !l )
)";
// Every call toggles g and every return toggles it back, so g is false again
// after the outermost return; in kParity a return keeps it.
constexpr const char* kToggleBack = R"(
global bool g;
( p ( !g ) < m > )
p < m > --> p < f r >          ( g' == g )
p < f > --> p < f f_ret >      ( g' == !g )
p < f > --> p < >              ( g' == g )
p < f_ret > --> p < >          ( g' == !g )
p < r > --> q < done >         ( g && g' )
q < done > --> q < done >      ( g' == g )
p < r > --> s < done >         ( !g && !g' )
s < done > --> s < done >      ( g' == g )
)";
constexpr const char* kParity = R"(
global bool g;
( p ( !g ) < m > )
p < m > --> p < f r >          ( g' == g )
p < f > --> p < f f_ret >      ( g' == !g )
p < f > --> p < >              ( g' == g )
p < f_ret > --> p < >          ( g' == g )
p < r > --> q < done >         ( g && g' )
q < done > --> q < done >      ( g' == g )
)";
constexpr const char* kLoop = R"(
( p < a > )
p < a > --> p < a >
)";
constexpr const char* kToggle = R"(
( p < a > )
p < a > --> q < a >
q < a > --> p < a >
q < a > --> q < a >
)";
constexpr const char* kAlternate = R"(
global bool x;
( p ( !x ) < a > )
p < a > --> p < a >  ( x' == !x )
)";
constexpr const char* kAcceptAll = R"(never {
accept_init:
	if
	:: (1) -> goto accept_init
	fi;
}
)";
constexpr const char* kNoAcceptance = R"(never {
T0_init:
	do
	:: (1) -> goto T0_init
	od;
}
)";
constexpr const char* kEventuallyQ = R"(never {
T0_init:
	do
	:: (q) -> goto accept_S1
	:: (1) -> goto T0_init
	od;
accept_S1:
	do
	:: (q) -> goto accept_S1
	od;
}
)";

const VerdictCase kVerdictCases[] = {
    {"rewrite_reached", kChain, "-r", "q:b", "YES"},
    {"rewrite_missed", kChain, "-r", "q:c", "NO"},
    {"start_frames_reached", kFrames, "-r", "r:c", "YES"},
    {"start_frames_missed", kFrames, "-r", "r:b", "NO"},
    {"recursion_reached", kRecursion, "-r", "t:done", "YES"},
    {"recursion_missed", kRecursion, "-r", "p:r", "NO"},
    {"second_call_reached", kSecondCall, "-r", "q:r2", "YES"},
    {"dead_symbol_missed", kSecondCall, "-r", "err:x", "NO"},
    {"flip_reached", kFlip, "-r", "q:c", "YES"},
    {"keep_missed", kKeep, "-r", "q:c", "NO"},
    {"counter_reached", kCounter, "-r", "q:b", "YES"},
    {"counter_missed", kCounter, "-r", "r:b", "NO"},
    {"locals_reached", kLocals, "-r", "q:done", "YES"},
    {"locals_missed", kLocals, "-r", "q:odd", "NO"},
    {"toggle_back_reached", kToggleBack, "-r", "s:done", "YES"},
    {"toggle_back_missed", kToggleBack, "-r", "q:done", "NO"},
    {"parity_reached", kParity, "-r", "q:done", "YES"},
    {"loop_holds", kLoop, "", "[] p", "YES"},
    {"loop_fails", kLoop, "", "<> q", "NO"},
    {"toggle_holds", kToggle, "", "[] (p -> <> q)", "YES"},
    {"toggle_fails", kToggle, "", "[] <> p", "NO"},
    {"below_start_holds", kBelowStart, "", "<> b", "YES"},
    {"below_start_fails", kBelowStart, "", "[] ! b", "NO"},
    {"recursion_holds", kRecursion, "", "[] (q -> <> p)", "YES"},
    {"recursion_fails", kRecursion, "", "[] <> q", "NO"},
    {"second_call_holds", kSecondCall, "", "<> q", "YES"},
    {"second_call_fails", kSecondCall, "", "[] p", "NO"},
    {"toggle_back_holds", kToggleBack, "", "[] ! q", "YES"},
    {"toggle_back_fails", kToggleBack, "", "[] ! s", "NO"},
    {"parity_fails", kParity, "", "[] ! q", "NO"},
    {"alternate_holds", kAlternate, "", "[] <> \"x\"", "YES"},
    {"alternate_fails", kAlternate, "", "<> [] \"x\"", "NO"},
    {"claim_accept_all", kLoop, "-f", kAcceptAll, "NO"},
    {"claim_no_acceptance", kLoop, "-f", kNoAcceptance, "YES"},
    {"claim_second_call", kSecondCall, "-f", kEventuallyQ, "NO"},
    {"claim_recursion", kRecursion, "-f", kEventuallyQ, "YES"},
    {"claim_toggle_back", kToggleBack, "-f", kEventuallyQ, "YES"},
};

INSTANTIATE_TEST_SUITE_P(Models, PostStarVerdictTable, testing::ValuesIn(kVerdictCases),
                         poststar_case_name);

}  // namespace
