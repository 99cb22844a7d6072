// test_trace.cpp: witness runs replayed against the rules of their model (every
// step a rule whose guard holds, the configurations chaining, the loop closing
// on the repeating head and valuation) after post* and pre*, for reachability
// and LTL; and the automaton listings at their three levels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "core/cycle.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/reorder.h"
#include "core/trace.h"
#include "call_model.h"
#include "program_run.h"
#include "testutil.h"

namespace {

// Runs the program on `args` and returns its standard output (the exit status
// must be 0).
std::string trace_run(const std::vector<std::string>& args) {
  const testutil::ProgramRun run = testutil::run_program(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// ---- the model, mirrored -----------------------------------------------------------

struct TraceRule {
  const char* from;
  const char* sym;
  const char* to;
  std::vector<std::string> push;  // the new top symbols: none for a pop
  const char* label;              // null: none
  std::function<bool(bool, bool)> guard;  // (g before, g after)
};

using testutil::kCallModel;

const std::vector<TraceRule> kCallRules = {
    {"p", "m", "p", {"f", "r"}, nullptr, [](bool a, bool b) { return a == b; }},
    {"p", "f", "p", {"h", "fr"}, "call", [](bool a, bool b) { return a == b; }},
    {"p", "h", "p", {}, nullptr, [](bool a, bool b) { return b == !a; }},
    {"p", "fr", "p", {"f"}, "", [](bool a, bool b) { return b == !a; }},
    {"p", "f", "q", {"x"}, nullptr, [](bool a, bool) { return a; }},
    {"q", "x", "q", {"x"}, nullptr, [](bool a, bool b) { return a == b; }},
};

// Calls and returns on the way to the repeating head (q, z), which pushes at
// every turn; the first rule gives the start head.
const char* kReturnModel =
    "global bool g;\n"
    "( p < m # > )\n"
    "p < m > --> p < f r >     ( g' == g )\n"
    "p < f > --> p < h fr >    ( g' == !g )\n"
    "p < h > --> p < >         ( g' == !g )\n"
    "p < fr > --> p < >        ( g' == !g )\n"
    "p < r > --> q < z >       ( g && g' )\n"
    "q < z > --> q < z w >     ( g' == !g )\n";

const std::vector<TraceRule> kReturnRules = {
    {"p", "m", "p", {"f", "r"}, nullptr, [](bool a, bool b) { return a == b; }},
    {"p", "f", "p", {"h", "fr"}, nullptr, [](bool a, bool b) { return b == !a; }},
    {"p", "h", "p", {}, nullptr, [](bool a, bool b) { return b == !a; }},
    {"p", "fr", "p", {}, nullptr, [](bool a, bool b) { return b == !a; }},
    {"p", "r", "q", {"z"}, nullptr, [](bool a, bool b) { return a && b; }},
    {"q", "z", "q", {"z", "w"}, nullptr, [](bool a, bool b) { return b == !a; }},
};

// The repeating head lies below the top start frame.
const char* kLowModel =
    "global bool g;\n"
    "( p < a b > )\n"
    "p < a > --> q < >         ( g' == !g )\n"
    "q < b > --> q < b >       ( g' == !g )\n";

const std::vector<TraceRule> kLowRules = {
    {"p", "a", "q", {}, nullptr, [](bool a, bool b) { return b == !a; }},
    {"q", "b", "q", {"b"}, nullptr, [](bool a, bool b) { return b == !a; }},
};

const char* kAcceptAll =
    "never {\n"
    "accept_init:\n"
    "\tif\n"
    "\t:: (1) -> goto accept_init\n"
    "\tfi;\n"
    "}\n";

// ---- the printed run --------------------------------------------------------------

struct TraceConf {
  std::string state;
  bool g = false;
  std::vector<std::string> stack;
  std::string label_before;  // the label line printed before it, "-" for none
};

struct TraceRun {
  std::vector<TraceConf> start, loop;
  std::string trailing_label = "-";  // a label after the last configuration
  bool has_loop = false;
};

// Reads the configurations "state(g)" / " <s1 s2>" and the label lines.
TraceRun trace_parse(const std::string& text) {
  TraceRun run;
  std::istringstream in(text);
  std::string line;
  std::vector<TraceConf>* part = nullptr;
  std::string label = "-";
  TraceConf pending;
  bool have_state = false;
  while (std::getline(in, line)) {
    if (line == "--- START ---") {
      part = &run.start;
      continue;
    }
    if (line == "--- LOOP ---") {
      part = &run.loop;
      run.has_loop = true;
      continue;
    }
    if (!part || line.empty()) continue;
    if (line.rfind("  [ ", 0) == 0) {
      EXPECT_EQ(line.substr(line.size() - 2), " ]");
      label = line.substr(4, line.size() - 6);
      continue;
    }
    if (line.rfind(" <", 0) == 0) {
      EXPECT_TRUE(have_state) << line;
      std::istringstream syms(line.substr(2, line.size() - 3));
      EXPECT_EQ(line.back(), '>');
      std::string s;
      while (syms >> s) pending.stack.push_back(s);
      pending.label_before = label;
      label = "-";
      part->push_back(pending);
      pending = TraceConf{};
      have_state = false;
      continue;
    }
    const size_t paren = line.find('(');
    EXPECT_NE(paren, std::string::npos) << line;
    pending.state = line.substr(0, paren);
    const std::string val = line.substr(paren);
    EXPECT_TRUE(val == "(g)" || val == "(!g)") << val;
    pending.g = val == "(g)";
    have_state = true;
  }
  run.trailing_label = label;
  return run;
}

// The label line a rule shows: after post* only a non-empty label, after
// pre* any label.
std::string trace_shown(const TraceRule& r, bool pre) {
  if (!r.label) return "-";
  if (!pre && !r.label[0]) return "-";
  return r.label;
}

// Whether b follows from a by one rule (whose shown label is b's).
bool trace_is_step(const std::vector<TraceRule>& rules, const TraceConf& a, const TraceConf& b,
                   bool pre) {
  if (a.stack.empty()) return false;
  for (const TraceRule& r : rules) {
    if (a.state != r.from || a.stack[0] != r.sym || b.state != r.to) continue;
    std::vector<std::string> expect = r.push;
    expect.insert(expect.end(), a.stack.begin() + 1, a.stack.end());
    if (expect != b.stack || !r.guard(a.g, b.g)) continue;
    if (trace_shown(r, pre) != b.label_before) continue;
    return true;
  }
  return false;
}

std::string trace_show(const TraceConf& c) {
  std::string s = c.state + (c.g ? "(g)" : "(!g)") + " <";
  for (const std::string& x : c.stack) s += x + " ";
  return s + ">";
}

// Checks a whole run: the start, each step, and for LTL the loop.
void trace_replay(const std::string& out, const std::vector<TraceRule>& rules, bool pre,
                  bool reach) {
  TraceRun run = trace_parse(out);
  ASSERT_FALSE(run.start.empty()) << out;
  EXPECT_EQ(run.start[0].state, rules[0].from);
  EXPECT_EQ(run.start[0].stack[0], rules[0].sym);
  EXPECT_EQ(run.start[0].label_before, "-");
  for (size_t i = 0; i + 1 < run.start.size(); i++) {
    EXPECT_TRUE(trace_is_step(rules, run.start[i], run.start[i + 1], pre))
        << trace_show(run.start[i]) << " -> " << trace_show(run.start[i + 1]) << "\n" << out;
  }
  EXPECT_EQ(run.has_loop, !reach) << out;
  if (reach) return;
  ASSERT_FALSE(run.loop.empty()) << out;
  const TraceConf& rep = run.start.back();
  TraceConf prev = rep;
  for (const TraceConf& c : run.loop) {
    EXPECT_TRUE(trace_is_step(rules, prev, c, pre))
        << trace_show(prev) << " -> " << trace_show(c) << "\n" << out;
    prev = c;
  }
  // Back at the repeating head with its valuation, above the same stack.
  EXPECT_EQ(prev.state, rep.state);
  EXPECT_EQ(prev.g, rep.g);
  ASSERT_GE(prev.stack.size(), rep.stack.size());
  EXPECT_EQ(prev.stack[0], rep.stack[0]);
  EXPECT_TRUE(std::equal(rep.stack.begin() + 1, rep.stack.end(),
                         prev.stack.end() - static_cast<long>(rep.stack.size() - 1)))
      << out;
}

class TraceTest : public testing::Test {
 protected:
  void SetUp() override {
    testutil::write_file("call.pds", kCallModel);
    testutil::write_file("all.ba", kAcceptAll);
    testutil::write_file("ret.pds", kReturnModel);
    testutil::write_file("low.pds", kLowModel);
  }
  testutil::ScratchDir dir_;
};

TEST_F(TraceTest, RunsReplayAgainstTheRules) {
  struct Case {
    std::vector<std::string> args;
    bool pre, reach;
  };
  const Case cases[] = {
      {{"-s0", "-t", "-f", "call.pds", "all.ba"}, false, false},
      {{"-s0", "-pB", "-t", "-f", "call.pds", "all.ba"}, true, false},
      {{"-s0", "-t", "-r", "call.pds", "q:x"}, false, true},
      {{"-s0", "-pB", "-t", "-r", "call.pds", "q:x"}, true, true},
      {{"-s0", "-cS", "-t", "-f", "call.pds", "all.ba"}, false, false},
      {{"-s0", "-pB", "-cS", "-t", "-f", "call.pds", "all.ba"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
    std::string out = trace_run(c.args);
    trace_replay(out, kCallRules, c.pre, c.reach);
    TraceRun run = trace_parse(out);
    if (c.reach && !c.pre) {
      // The run stops before the target, whose rule is named.
      EXPECT_EQ(run.start.back().state, "q");
      EXPECT_EQ(run.trailing_label, "target reached");
    }
    if (c.reach && c.pre) {
      // The target configuration itself is not shown: one more step reaches it.
      const TraceConf& last = run.start.back();
      EXPECT_EQ(last.stack[0], "f");
      EXPECT_TRUE(last.g);
    }
    if (!c.reach) {
      // The loop passes the call: its label shows, and the empty one only after pre*.
      bool call = false, empty = false;
      for (const TraceConf& x : run.loop) {
        call |= x.label_before == "call";
        empty |= x.label_before.empty();
      }
      EXPECT_TRUE(call) << out;
      EXPECT_EQ(empty, c.pre) << out;
    }
  }
}

TEST_F(TraceTest, RunsThroughReturnsAndBelowTheStartFrameReplay) {
  for (const char* pre : {"-pF", "-pB"}) {
    for (const char* cycle : {"-cD", "-cS"}) {
      SCOPED_TRACE(std::string(pre) + " " + cycle);
      const bool is_pre = pre[2] == 'B';
      trace_replay(trace_run({"-s0", pre, cycle, "-t", "-f", "ret.pds", "all.ba"}), kReturnRules,
                   is_pre, false);
      trace_replay(trace_run({"-s0", pre, cycle, "-t", "-f", "low.pds", "all.ba"}), kLowRules,
                   is_pre, false);
    }
    const bool is_pre = pre[2] == 'B';
    trace_replay(trace_run({"-s0", pre, "-t", "-r", "ret.pds", "q:z"}), kReturnRules, is_pre,
                 true);
  }
}

TEST_F(TraceTest, ExactLayoutOfASmallRun) {
  testutil::write_file("loop.pds", "( p < a > )\np < a > --> p < a >\n");
  EXPECT_EQ(trace_run({"-s0", "-t", "-f", "loop.pds", "all.ba"}),
            "NO.\n\n--- START ---\np <a>\n\n--- LOOP ---\np <a>\n");
  EXPECT_EQ(trace_run({"-s0", "-pB", "-t", "-f", "loop.pds", "all.ba"}),
            "NO..........\n\n--- START ---\np <a>\n\n--- LOOP ---\np <a>\n");
  // Without -t after pre*: the verdict only.
  EXPECT_EQ(trace_run({"-s0", "-pB", "-f", "loop.pds", "all.ba"}), "NO..........\n");
  // A model state with a dot keeps it; globals and locals follow the names,
  // each valuation ending its line.
  testutil::write_file("dots.pds",
                       "global bool g;\nlocal(a) bool y;\n( s.1 < a > )\n"
                       "s.1 < a > --> s.1 < a > \"go\" ((g' == !g) && (y' == y))\n");
  const char* flip =
      "\n--- START ---\ns.1(!g)\n <a(!y)\n>\n\n--- LOOP ---\n"
      "  [ go ]\ns.1(g)\n <a(!y)\n>\n  [ go ]\ns.1(!g)\n <a(!y)\n>\n";
  EXPECT_EQ(trace_run({"-s0", "-t", "-f", "dots.pds", "all.ba"}), std::string("NO.\n") + flip);
  EXPECT_EQ(trace_run({"-s0", "-pB", "-t", "-f", "dots.pds", "all.ba"}),
            std::string("NO..........\n") + flip);
}

TEST_F(TraceTest, ListingsAtEachLevel) {
  testutil::write_file("small.pds",
                       "global bool g;\n( p < a # > )\np < a > --> p < b c > ( g' == g )\n"
                       "p < b > --> q < > ( g' == !g )\n");
  // In table order; the target's transitions are hidden, and at level 2 a
  // midstate's transition has no label.
  const char* fa1 =
      "YES.\n\n--- START FA ---\n"
      "p -[a]-> __s__\nq -[c]-> __s__\n^p~b^ -[c]-> __s__\np -[b]-> ^p~b^\n"
      "__s__ -[sharp]-> __s2__\n"
      "--- END FA ---The number of transition rules: 5\n\n";
  const char* fa2 =
      "YES.\n\n--- START FA ---\n"
      "p -[a]-> __s__\n \nq -[c]-> __s__\n \n^p~b^ -[c]-> __s__\np -[b]-> ^p~b^\n \n"
      "__s__ -[sharp]-> __s2__\n \n"
      "--- END FA ---The number of transition rules: 5\n\n";
  const char* fa3 =
      "YES.\n\n--- START FA ---\n"
      "p -[a]-> __s__\n \nq -[c]-> __s__\n \n^p~b^ -[c]-> __s__\n \n"
      "p -[b]-> ^p~b^\n(!g'' & !g) v (g'' & g)\n__s__ -[sharp]-> __s2__\n \n"
      "--- END FA ---The number of transition rules: 5\n\n";
  EXPECT_EQ(trace_run({"-s0", "-r1", "small.pds", "q:c"}), fa1);
  EXPECT_EQ(trace_run({"-s0", "-r2", "small.pds", "q:c"}), fa2);
  EXPECT_EQ(trace_run({"-s0", "-r3", "small.pds", "q:c"}), fa3);
  EXPECT_EQ(trace_run({"-s0", "-r9", "small.pds", "q:c"}), fa3);
  EXPECT_EQ(trace_run({"-s0", "-r", "small.pds", "q:c"}), "YES.\n");

  EXPECT_EQ(trace_run({"-s0", "-pB", "-r1", "small.pds", "q:c"}),
            "YES..........\n\n--- START FA ---\n"
            "p -[a]-> __s__\nq -[c]-> __s__\np -[b]-> q\n--- END FA ---\n\n");
  EXPECT_EQ(trace_run({"-s0", "-pB", "-r2", "small.pds", "q:c"}),
            "YES..........\n\n--- START FA ---\n"
            "p -[a]-> __s__\n \nq -[c]-> __s__\n \np -[b]-> q\n \n--- END FA ---\n\n");
}

}  // namespace
