// test_ctl_differential.cpp: the CTL check (-l1) against the LTL engine and
// the reachability check, on hand-written models with recursion and on small
// random ones (seeded, so the cases are the same on every run).
//
// Every model writes "#" at the bottom of its start stack and no rule pops
// it; rules name it "sharp". In the CTL run that is the bottom symbol, in the
// other runs an ordinary symbol that is never popped, so the stack never
// empties and the runs see the same configurations.
//
// (a) Against LTL, on models in which every head has a rule: the CTL run
//     treats a head without a rule as its own successor, the LTL engine drops
//     finite runs, so only deadlock-free models have the same runs in both.
//     A universal formula must have the verdict of its LTL twin, an
//     existential one the opposite of the LTL check of its negation.
// (b) Against reachability, deadlocks allowed: "EF (q && y)" holds exactly
//     when post* and pre* find the head (q, y) reachable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "program_run.h"
#include "testutil.h"

namespace {

using testutil::RandomGen;

// ---- the models ------------------------------------------------------------------

/// ⟨from, top⟩ → ⟨to, push⟩, push top first (empty: a pop).
struct Rule {
  std::string from, top, to;
  std::vector<std::string> push;
};

struct Model {
  std::string name;
  std::vector<std::string> states;   ///< the first is the start state
  std::vector<std::string> symbols;  ///< without the bottom
  std::vector<std::string> start;    ///< above the bottom, top first
  std::vector<Rule> rules;
};

const char kBottom[] = "sharp";

std::string pds_text(const Model& m) {
  std::string s = "( " + m.states[0] + " <";
  for (const std::string& y : m.start) s += " " + y;
  s += " # > )\n";
  for (const Rule& r : m.rules) {
    s += r.from + " < " + r.top + " > --> " + r.to + " <";
    for (const std::string& y : r.push) s += " " + y;
    s += " >\n";
  }
  return s;
}

Rule rule(const std::string& from, const std::string& top, const std::string& to,
          std::vector<std::string> push) {
  return Rule{from, top, to, std::move(push)};
}

/// Deadlock-free models whose verdicts hang on the stack: a run may recurse
/// forever or return, and a state comes back only after a return.
std::vector<Model> fixtures() {
  const std::vector<std::string> states{"p0", "p1", "p2"}, symbols{"x0", "x1"};
  std::vector<Model> ms;
  // p0 calls; p1 recurses or returns; the returns pass p2 back to p0. A run
  // may stay in p1 forever, with an ever higher stack.
  ms.push_back({"calls",
                states,
                symbols,
                {"x0"},
                {rule("p0", "x0", "p1", {"x1", "x0"}), rule("p1", "x1", "p1", {"x1", "x1"}),
                 rule("p1", "x1", "p2", {}), rule("p2", "x1", "p2", {}),
                 rule("p2", "x0", "p0", {"x0"}), rule("p0", "x1", "p0", {"x1"}),
                 rule("p1", "x0", "p1", {"x0"}), rule("p0", kBottom, "p0", {kBottom}),
                 rule("p1", kBottom, "p1", {kBottom}), rule("p2", kBottom, "p2", {kBottom})}});
  // p0 counts up as long as it likes, p1 counts down to the bottom, which
  // sends p2 back to p0: every p1 reaches p2, but p0 may never leave.
  ms.push_back({"counter",
                states,
                symbols,
                {"x0"},
                {rule("p0", "x0", "p0", {"x0", "x0"}), rule("p0", "x0", "p1", {"x0"}),
                 rule("p1", "x0", "p1", {}), rule("p1", kBottom, "p2", {kBottom}),
                 rule("p2", kBottom, "p0", {"x0", kBottom}), rule("p0", kBottom, "p0", {kBottom}),
                 rule("p2", "x0", "p2", {"x0"}), rule("p0", "x1", "p0", {"x1"}),
                 rule("p1", "x1", "p1", {"x1"}), rule("p2", "x1", "p2", {"x1"})}});
  // One run only: p0 pushes x1 and p1 pops it, so p0 and p1 take turns at a
  // stack that never grows past two above the bottom; p2 is never entered.
  ms.push_back({"turns",
                states,
                symbols,
                {"x0"},
                {rule("p0", "x0", "p1", {"x1", "x0"}), rule("p1", "x1", "p0", {}),
                 rule("p1", "x0", "p2", {"x0"}), rule("p2", "x0", "p2", {"x0"}),
                 rule("p0", "x1", "p0", {"x1"}), rule("p2", "x1", "p2", {"x1"}),
                 rule("p0", kBottom, "p0", {kBottom}), rule("p1", kBottom, "p1", {kBottom}),
                 rule("p2", kBottom, "p2", {kBottom})}});
  // p0 recurses and returns but never leaves p0; p1 and p2 are never
  // entered.
  ms.push_back({"stays",
                states,
                symbols,
                {"x0"},
                {rule("p0", "x0", "p0", {"x1", "x0"}), rule("p0", "x1", "p0", {"x1", "x1"}),
                 rule("p0", "x1", "p0", {}), rule("p0", kBottom, "p0", {"x0", kBottom}),
                 rule("p1", "x0", "p2", {"x0"}), rule("p1", "x1", "p0", {}),
                 rule("p1", kBottom, "p1", {kBottom}), rule("p2", "x0", "p1", {"x1", "x0"}),
                 rule("p2", "x1", "p2", {"x1"}), rule("p2", kBottom, "p0", {kBottom})}});
  return ms;
}

/// A random model over 2-3 states and 2-3 symbols above the bottom, with
/// pushes and pops of every symbol but the bottom. Without deadlocks every
/// head has a rule; with them a head has none now and then.
Model random_model(RandomGen& g, bool deadlocks) {
  Model m;
  m.name = "random";
  const unsigned n_states = 2 + g.below(2), n_symbols = 2 + g.below(2);
  for (unsigned i = 0; i < n_states; i++) m.states.push_back("p" + std::to_string(i));
  for (unsigned i = 0; i < n_symbols; i++) m.symbols.push_back("x" + std::to_string(i));
  auto state = [&] { return m.states[g.below(n_states)]; };
  auto symbol = [&] { return m.symbols[g.below(n_symbols)]; };
  m.start = {symbol()};
  if (g.below(3) == 0) m.start.push_back(symbol());
  std::vector<std::string> tops = m.symbols;
  tops.push_back(kBottom);
  for (const std::string& p : m.states)
    for (const std::string& top : tops) {
      const unsigned count = deadlocks && g.below(4) == 0 ? 0 : 1 + g.below(2);
      for (unsigned k = 0; k < count; k++) {
        Rule r{p, top, state(), {}};
        const unsigned shape = g.below(10);
        if (top == kBottom)
          r.push = shape < 5 ? std::vector<std::string>{kBottom}
                             : std::vector<std::string>{symbol(), kBottom};
        else if (shape < 4)
          r.push = {};
        else if (shape < 7)
          r.push = {symbol()};
        else
          r.push = {symbol(), symbol()};
        m.rules.push_back(r);
      }
    }
  // A model without rules is decided without a product.
  if (m.rules.empty()) m.rules.push_back(rule("p0", m.start[0], "p1", {}));
  return m;
}

// ---- the verdicts ----------------------------------------------------------------


/// The first "YES."/"NO." line from `from` on: 1, 0, or -1 for none.
int yes_no_from(const std::string& out, size_t from) {
  while (from < out.size()) {
    const size_t end = out.find('\n', from);
    const std::string line = out.substr(from, end == std::string::npos ? end : end - from);
    if (line.rfind("YES.", 0) == 0) return 1;
    if (line.rfind("NO.", 0) == 0) return 0;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return -1;
}

/// The LTL verdict follows the line that shows the formula given to SPIN.
int ltl_verdict(const testutil::ProgramRun& run) {
  const size_t stars = run.out.rfind("**********", 0) == 0 ? 0 : run.out.find("\n**********");
  return stars == std::string::npos ? -1 : yes_no_from(run.out, stars + 1);
}

int reach_verdict(const testutil::ProgramRun& run) { return yes_no_from(run.out, 0); }

const char* shown(int verdict) { return verdict < 0 ? "no verdict" : verdict ? "yes" : "no"; }

bool spin_on_path() { return std::system("command -v spin > /dev/null 2>&1") == 0; }

class CtlDifferentialTest : public testing::Test {
 protected:
  int ctl(const std::string& formula) {
    testutil::write_file("f.ctl", formula + "\n");
    const testutil::ProgramRun run = testutil::run_program({"-s0", "-l1", "model.pds", "f.ctl"});
    EXPECT_EQ(run.status, 0) << formula << "\n" << run.err;
    return testutil::ctl_verdict(run);
  }
  int ltl(const std::string& formula) {
    const testutil::ProgramRun run = testutil::run_program({"-s0", "model.pds", formula});
    EXPECT_EQ(run.status, 0) << formula << "\n" << run.err;
    return ltl_verdict(run);
  }
  int reach(const std::string& target, bool backward) {
    std::vector<std::string> args{"-s0"};
    if (backward) args.push_back("-pB");
    args.insert(args.end(), {"-r", "model.pds", target});
    const testutil::ProgramRun run = testutil::run_program(args);
    EXPECT_EQ(run.status, 0) << target << "\n" << run.err;
    return reach_verdict(run);
  }

  testutil::ScratchDir dir;
  int faults = 0;
};

// ---- (a) against LTL -------------------------------------------------------------

/// A CTL formula and its LTL twin over the control states P and Q. A dual
/// row holds in CTL exactly when the LTL formula fails.
struct Twin {
  const char* ctl;
  const char* ltl;
  bool dual;
};

const Twin kTwins[] = {
    {"(AG (P))", "[] (P)", false},
    {"(AF (P))", "<> (P)", false},
    {"(AG (AF (P)))", "[] (<> (P))", false},
    {"(AG ((P) -> (AF (Q))))", "[] ((P) -> (<> (Q)))", false},
    {"(A [ (P) U (Q) ])", "(P) U (Q)", false},
    // Release on both sides: Q up to and including the first P.
    {"(A [ (P) W (Q) ])", "(P) V (Q)", false},
    {"(EF (P))", "[] (!(P))", true},
    {"(EG (P))", "<> (!(P))", true},
    {"(E [ (P) U (Q) ])", "!((P) U (Q))", true},
};

std::string with(const char* pattern, const std::string& p, const std::string& q) {
  std::string s;
  for (const char* c = pattern; *c; c++) s += *c == 'P' ? p : *c == 'Q' ? q : std::string(1, *c);
  return s;
}

class CtlAgainstLtlTest : public CtlDifferentialTest {
 protected:
  void SetUp() override {
    if (!spin_on_path()) GTEST_SKIP() << "the LTL engine needs spin on PATH";
  }

  /// Every twin on `m` with the states p and q.
  void compare(const Model& m, const std::string& p, const std::string& q) {
    const std::string model = pds_text(m);
    testutil::write_file("model.pds", model);
    for (size_t row = 0; row < std::size(kTwins); row++) {
      const Twin& t = kTwins[row];
      const std::string f = with(t.ctl, p, q), l = with(t.ltl, p, q);
      const int c = ctl(f), v = ltl(l);
      ASSERT_NE(c, -1) << model << f;
      ASSERT_NE(v, -1) << model << l;
      const int expected = t.dual ? 1 - v : v;
      row_verdicts[row][c]++;
      if (c != expected) {
        ADD_FAILURE() << m.name << " model:\n"
                      << model << "CTL " << f << ": " << shown(c) << "\nLTL " << l << ": "
                      << shown(v);
        if (++faults == 10) FAIL() << "stopping after 10 disagreements";
      }
    }
  }

  /// Each twin must meet both answers, or its row tests little.
  void expect_both_answers() const {
    for (size_t row = 0; row < std::size(kTwins); row++) {
      EXPECT_GT(row_verdicts[row][0], 0) << kTwins[row].ctl << " never fails";
      EXPECT_GT(row_verdicts[row][1], 0) << kTwins[row].ctl << " always fails";
    }
  }

  int row_verdicts[std::size(kTwins)][2] = {};
};

TEST_F(CtlAgainstLtlTest, ModelsWithRecursion) {
  const std::pair<const char*, const char*> pairs[] = {
      {"p0", "p1"}, {"p1", "p0"}, {"p0", "p2"}, {"p2", "p0"}};
  for (const Model& m : fixtures())
    for (const auto& [p, q] : pairs) {
      compare(m, p, q);
      if (HasFatalFailure()) return;
    }
  expect_both_answers();
}

TEST_F(CtlAgainstLtlTest, RandomDeadlockFreeModels) {
  RandomGen g{303};
  for (int i = 0; i < 16; i++) {
    const Model m = random_model(g, false);
    const unsigned n = static_cast<unsigned>(m.states.size());
    // One of the two is the start state, or the rows on the start's own
    // state (AG, W) would seldom hold.
    const std::string& other = m.states[1 + g.below(n - 1)];
    for (const auto& [p, q] : {std::pair{m.states[0], other}, std::pair{other, m.states[0]}}) {
      compare(m, p, q);
      if (HasFatalFailure()) return;
    }
  }
  expect_both_answers();
}

// ---- (b) against reachability ----------------------------------------------------

class CtlAgainstReachTest : public CtlDifferentialTest {
 protected:
  /// "EF (q && y)" for every head (q, y) above the bottom, against post* and
  /// pre* asked for q:y.
  void compare(const Model& m) {
    const std::string model = pds_text(m);
    testutil::write_file("model.pds", model);
    for (const std::string& q : m.states)
      for (const std::string& y : m.symbols) {
        const std::string f = "(EF ((" + q + ") && (" + y + ")))", target = q + ":" + y;
        const int c = ctl(f), post = reach(target, false), pre = reach(target, true);
        ASSERT_NE(c, -1) << model << f;
        ASSERT_NE(post, -1) << model << "-r " << target;
        ASSERT_NE(pre, -1) << model << "-pB -r " << target;
        verdicts[c]++;
        if (c != post || c != pre) {
          ADD_FAILURE() << m.name << " model:\n"
                        << model << "CTL " << f << ": " << shown(c) << "\npost* " << target << ": "
                        << shown(post) << "\npre* " << target << ": " << shown(pre);
          if (++faults == 10) FAIL() << "stopping after 10 disagreements";
        }
      }
  }

  int verdicts[2] = {0, 0};
};

TEST_F(CtlAgainstReachTest, ModelsWithRecursion) {
  for (const Model& m : fixtures()) {
    compare(m);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(verdicts[0], 2);
  EXPECT_GT(verdicts[1], 2);
}

TEST_F(CtlAgainstReachTest, RandomModelsWithDeadlocks) {
  RandomGen g{404};
  int heads = 0;
  for (int i = 0; i < 16; i++) {
    const Model m = random_model(g, true);
    heads += static_cast<int>(m.states.size() * m.symbols.size());
    compare(m);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(verdicts[0], heads / 6);
  EXPECT_GT(verdicts[1], heads / 6);
}

}  // namespace
