// test_emptiness_random.cpp: the emptiness check of alternating systems
// against the LTL engine on small random pushdown systems (seeded, so the
// cases are the same on every run). Each system is written twice: as a model
// with a never claim, and as an alternating system whose accepting runs are
// the runs the claim accepts.
//
// (a) Each rule its own transition: an accepting run exists exactly when
//     some run visits the accepting states infinitely often, that is when
//     the claim "infinitely often F" finds a violation ("NO.").
// (b) All rules of a head as one conjunction (no deadlocks): an accepting run
//     exists exactly when every run visits F infinitely often, that is when
//     the claim "finally never again F" holds ("YES.").
// (c) The product of the model with a claim (hand-written ones, and SPIN's
//     for a few formulas when SPIN is there): no accepting run exactly when
//     the LTL check of that claim answers "YES.".
//
// The number of levels the fixpoint needs is recorded: it must stay small.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/process.h"
#include "program_run.h"
#include "testutil.h"

namespace {

using testutil::RandomGen;

/// ⟨from, top⟩ → ⟨to, push⟩ with push the new top first (empty: a pop).
struct Rule {
  int from, to;
  std::string top;
  std::vector<std::string> push;
};

struct Model {
  int states = 0;
  std::vector<std::string> symbols;  ///< the last one is the bottom "z"
  std::vector<Rule> rules;
  std::set<int> accepting;
};

std::string state_name(int p) { return "p" + std::to_string(p); }

/// A random system over `states` states and the symbols a0.. and the bottom
/// z, which is never popped. Without deadlocks every head has a rule.
Model random_model(RandomGen& g, bool deadlocks) {
  Model m;
  m.states = 2 + static_cast<int>(g.below(4));
  const int symbols = 1 + static_cast<int>(g.below(3));
  for (int i = 0; i < symbols; i++) m.symbols.push_back("a" + std::to_string(i));
  m.symbols.push_back("z");
  auto symbol = [&] { return m.symbols[g.below(static_cast<unsigned>(symbols))]; };
  for (int p = 0; p < m.states; p++)
    for (const std::string& top : m.symbols) {
      int n = static_cast<int>(g.below(3)) + (deadlocks ? 0 : 1);
      if (deadlocks && g.below(4) == 0) n = 0;
      for (int k = 0; k < n; k++) {
        Rule r{p, static_cast<int>(g.below(static_cast<unsigned>(m.states))), top, {}};
        const unsigned shape = g.below(4);
        if (top == "z") {
          // The bottom stays: z, or a symbol pushed above it.
          r.push = shape < 2 ? std::vector<std::string>{"z"} : std::vector<std::string>{symbol(), "z"};
        } else if (shape == 0) {
          r.push = {};
        } else if (shape == 1) {
          r.push = {symbol()};
        } else {
          r.push = {symbol(), symbol()};
        }
        m.rules.push_back(r);
      }
    }
  for (int p = 0; p < m.states; p++)
    if (g.below(3) == 0) m.accepting.insert(p);
  if (m.accepting.empty()) m.accepting.insert(static_cast<int>(g.below(static_cast<unsigned>(m.states))));
  return m;
}

std::string configuration(const std::string& state, const std::vector<std::string>& push) {
  std::string s = state + " <";
  for (const std::string& w : push) s += " " + w;
  return s + " >";
}

std::string pds_text(const Model& m) {
  std::string s = "( p0 < a0 z > )\n";
  for (const Rule& r : m.rules)
    s += state_name(r.from) + " < " + r.top + " > --> " + configuration(state_name(r.to), r.push) + "\n";
  return s;
}

std::string accepting_line(const std::vector<std::string>& names) {
  std::string s = "accepting ";
  for (size_t i = 0; i < names.size(); i++) s += (i ? ", " : "") + names[i];
  return s + "\n";
}

/// The alternating system: each rule a transition of its own, or all rules
/// of a head as one conjunction.
std::string abpds_text(const Model& m, bool universal) {
  std::vector<std::string> acc;
  for (int p : m.accepting) acc.push_back(state_name(p));
  std::string s = "( p0 < a0 z > )\n" + accepting_line(acc);
  if (!universal) {
    for (const Rule& r : m.rules)
      s += state_name(r.from) + " < " + r.top + " > --> " + configuration(state_name(r.to), r.push) + "\n";
    return s;
  }
  std::map<std::pair<int, std::string>, std::vector<const Rule*>> heads;
  for (const Rule& r : m.rules) heads[{r.from, r.top}].push_back(&r);
  for (const auto& [head, rules] : heads) {
    s += state_name(head.first) + " < " + head.second + " > --> ";
    for (size_t i = 0; i < rules.size(); i++)
      s += (i ? " & " : "") + configuration(state_name(rules[i]->to), rules[i]->push);
    s += "\n";
  }
  return s;
}

/// A never claim over the model's states and symbols: `guard` says where a
/// transition may be taken (state, top symbol).
struct ClaimEdge {
  int from, to;
  std::string text;
  std::function<bool(int, const std::string&)> holds;
};
struct Claim {
  std::vector<std::string> states;  ///< the first is the initial one
  std::vector<bool> accepting;
  std::vector<ClaimEdge> edges;
};

std::string claim_text(const Claim& c) {
  std::string s = "never {\n";
  for (size_t q = 0; q < c.states.size(); q++) {
    s += c.states[q] + ":\n\tif\n";
    for (const ClaimEdge& e : c.edges)
      if (e.from == static_cast<int>(q)) s += "\t:: (" + e.text + ") -> goto " + c.states[e.to] + "\n";
    s += "\tfi;\n";
  }
  return s + "}\n";
}

std::string any_of(const std::set<int>& states) {
  std::string s;
  for (int p : states) s += (s.empty() ? "" : " || ") + state_name(p);
  return s;
}

/// Runs visiting F infinitely often.
Claim infinitely_often(const std::set<int>& f) {
  const std::string in = any_of(f);
  auto holds = [f](int p, const std::string&) { return f.count(p) > 0; };
  return Claim{{"T0_init", "accept_S1"},
               {false, true},
               {{0, 1, in, holds},
                {0, 0, "1", [](int, const std::string&) { return true; }},
                {1, 0, "1", [](int, const std::string&) { return true; }}}};
}

/// Runs that finally never visit F again.
Claim finally_never(const std::set<int>& f) {
  const std::string out = "!(" + any_of(f) + ")";
  auto holds = [f](int p, const std::string&) { return f.count(p) == 0; };
  return Claim{{"T0_init", "accept_S1"},
               {false, true},
               {{0, 0, "1", [](int, const std::string&) { return true; }},
                {0, 1, out, holds},
                {1, 1, out, holds}}};
}

/// Runs in which a0 is on top infinitely often while p1 is never entered.
Claim a0_often_avoiding_p1() {
  auto away = [](int p, const std::string&) { return p != 1; };
  auto top = [](int p, const std::string& y) { return p != 1 && y == "a0"; };
  return Claim{{"T0_init", "accept_S1"},
               {false, true},
               {{0, 1, "a0 && !p1", top}, {0, 0, "!p1", away}, {1, 0, "!p1", away}}};
}

/// The product of the model with a claim as an alternating system: the claim
/// steps on the source of every rule, as the LTL engine pairs them.
std::string product_text(const Model& m, const Claim& c) {
  auto name = [](int p, int q) { return state_name(p) + "_c" + std::to_string(q); };
  std::vector<std::string> acc;
  for (int p = 0; p < m.states; p++)
    for (size_t q = 0; q < c.states.size(); q++)
      if (c.accepting[q]) acc.push_back(name(p, static_cast<int>(q)));
  std::string s = "( " + name(0, 0) + " < a0 z > )\n" + accepting_line(acc);
  for (const Rule& r : m.rules)
    for (const ClaimEdge& e : c.edges)
      if (e.holds(r.from, r.top))
        s += name(r.from, e.from) + " < " + r.top + " > --> " + configuration(name(r.to, e.to), r.push) + "\n";
  return s;
}

int levels_of(const std::string& out) {
  const std::string key = "The recusive times: ";
  size_t at = out.find(key);
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + key.size()));
}

/// 1 for "has an accepting run", 0 for "has not", -1 for neither.
int emptiness_verdict(const testutil::ProgramRun& run) {
  if (run.out.find("The ABPDS has an accepting run") != std::string::npos) return 1;
  if (run.out.find("The ABPDS has not an accepting run") != std::string::npos) return 0;
  return -1;
}

/// 1 for "YES.", 0 for "NO.", -1 for neither.
int ltl_verdict(const testutil::ProgramRun& run) {
  if (run.out.rfind("YES.", 0) == 0) return 1;
  if (run.out.rfind("NO.", 0) == 0) return 0;
  return -1;
}

/// Cases per table.
constexpr int kCases = 80;

class EmptinessRandomTest : public testing::Test {
 protected:
  struct Outcome {
    int emptiness, ltl, levels;
  };
  Outcome check(const std::string& system, const std::string& model, const std::string& claim) {
    testutil::write_file("sys.abpds", system);
    testutil::write_file("model.pds", model);
    testutil::write_file("claim.ba", claim);
    testutil::ProgramRun e = testutil::run_program({"-s0", "-l2", "sys.abpds"});
    testutil::ProgramRun l = testutil::run_program({"-s0", "-f", "model.pds", "claim.ba"});
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(l.status, 0) << l.err;
    return {emptiness_verdict(e), ltl_verdict(l), levels_of(e.out)};
  }
  testutil::ScratchDir dir;
  int max_levels = 0;
  /// A level is one more visit to an accepting state; on a small system the
  /// shapes settle after a few, never more than one per head and two more.
  void note_levels(int levels, const Model& m) {
    EXPECT_GT(levels, 0);
    EXPECT_LE(levels, 2 + m.states * static_cast<int>(m.symbols.size()));
    max_levels = std::max(max_levels, levels);
  }
};

TEST_F(EmptinessRandomTest, EachRuleItsOwnTransition) {
  RandomGen g{11};
  for (int i = 0; i < kCases; i++) {
    Model m = random_model(g, true);
    const std::string system = abpds_text(m, false);
    Outcome o = check(system, pds_text(m), claim_text(infinitely_often(m.accepting)));
    ASSERT_NE(o.emptiness, -1);
    ASSERT_NE(o.ltl, -1);
    EXPECT_EQ(o.emptiness == 1, o.ltl == 0) << "case " << i << ":\n" << system;
    note_levels(o.levels, m);
  }
  RecordProperty("max_levels", max_levels);
}

TEST_F(EmptinessRandomTest, AllRulesOfAHeadAsOneConjunction) {
  RandomGen g{23};
  for (int i = 0; i < kCases; i++) {
    Model m = random_model(g, false);
    const std::string system = abpds_text(m, true);
    Outcome o = check(system, pds_text(m), claim_text(finally_never(m.accepting)));
    ASSERT_NE(o.emptiness, -1);
    ASSERT_NE(o.ltl, -1);
    EXPECT_EQ(o.emptiness == 1, o.ltl == 1) << "case " << i << ":\n" << system;
    note_levels(o.levels, m);
  }
  RecordProperty("max_levels", max_levels);
}

TEST_F(EmptinessRandomTest, ProductWithANeverClaim) {
  RandomGen g{37};
  for (int i = 0; i < kCases; i++) {
    Model m = random_model(g, true);
    const Claim claims[] = {infinitely_often({1}), finally_never({0}), a0_often_avoiding_p1()};
    const Claim& c = claims[i % 3];
    const std::string system = product_text(m, c);
    Outcome o = check(system, pds_text(m), claim_text(c));
    ASSERT_NE(o.emptiness, -1);
    ASSERT_NE(o.ltl, -1);
    EXPECT_EQ(o.emptiness == 0, o.ltl == 1) << "case " << i << ":\n" << system;
    note_levels(o.levels, m);
  }
  RecordProperty("max_levels", max_levels);
}

// ---- claims that SPIN writes ------------------------------------------------------

/// A guard of a SPIN claim over atoms that name control states and top
/// symbols: "(! ((p1)) && (p0))", "(1)".
struct GuardParser {
  const std::string& t;
  size_t i = 0;
  void blanks() {
    while (i < t.size() && t[i] == ' ') i++;
  }
  bool take(const char* w) {
    blanks();
    const size_t n = std::string(w).size();
    if (t.compare(i, n, w) != 0) return false;
    i += n;
    return true;
  }
  using Test = std::function<bool(int, const std::string&)>;
  Test disjunction() {
    Test l = conjunction();
    while (take("||")) {
      Test r = conjunction();
      l = [l, r](int p, const std::string& y) { return l(p, y) || r(p, y); };
    }
    return l;
  }
  Test conjunction() {
    Test l = factor();
    while (take("&&")) {
      Test r = factor();
      l = [l, r](int p, const std::string& y) { return l(p, y) && r(p, y); };
    }
    return l;
  }
  Test factor() {
    if (take("!")) {
      Test f = factor();
      return [f](int p, const std::string& y) { return !f(p, y); };
    }
    if (take("(")) {
      Test f = disjunction();
      EXPECT_TRUE(take(")")) << t;
      return f;
    }
    blanks();
    size_t j = i;
    while (j < t.size() && (isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) j++;
    const std::string word = t.substr(i, j - i);
    i = j;
    if (word == "1" || word == "true") return [](int, const std::string&) { return true; };
    if (word == "0" || word == "false") return [](int, const std::string&) { return false; };
    return [word](int p, const std::string& y) { return word == state_name(p) || word == y; };
  }
};

/// The claim of a SPIN 6 output: labelled states of ":: (guard) -> goto X"
/// lines in do/od or if/fi, and "skip" for the state that accepts whatever
/// follows.
Claim parse_spin_claim(const std::string& text) {
  Claim c;
  std::map<std::string, int> index;
  auto state = [&](const std::string& name) {
    auto [it, fresh] = index.try_emplace(name, static_cast<int>(c.states.size()));
    if (fresh) {
      c.states.push_back(name);
      c.accepting.push_back(name.rfind("accept", 0) == 0);
    }
    return it->second;
  };
  std::istringstream in(text);
  int current = -1;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    if (line.back() == ':' && line.find(' ') == std::string::npos) {
      current = state(line.substr(0, line.size() - 1));
    } else if (line.rfind("::", 0) == 0) {
      const size_t arrow = line.find("-> goto ");
      std::string guard = line.substr(2, arrow - 2);
      GuardParser parser{guard};
      const int to = state(line.substr(arrow + 8));
      c.edges.push_back({current, to, guard, parser.disjunction()});
    } else if (line.rfind("skip", 0) == 0) {
      c.edges.push_back({current, current, "1", [](int, const std::string&) { return true; }});
    }
  }
  // The initial state first, as the product expects.
  EXPECT_EQ(c.states.empty() ? "" : c.states[0], "T0_init");
  return c;
}

// SPIN's claims of a few formulas (written for the negated property, as the
// LTL run asks SPIN), each used both as the claim file and for the product.
TEST_F(EmptinessRandomTest, ProductWithClaimsFromSpin) {
  const char* spin = "/usr/bin/spin";
  if (access(spin, X_OK) != 0) GTEST_SKIP() << spin << " not found";
  // Claims of plain labelled states (no two labels on one state, no atomic
  // blocks), which the converter below reads.
  const char* formulas[] = {"!([] <> p1)", "!([] (p0 -> <> p1))", "!(<> [] !a0)",
                            "!([] (a0 -> <> p2))"};
  std::vector<std::string> claims;
  for (const char* f : formulas) {
    const char* argv[] = {spin, "-f", f, nullptr};
    process_run(argv, "spin.out");
    claims.push_back(testutil::read_file("spin.out"));
    ASSERT_NE(claims.back().find("never"), std::string::npos) << f;
  }
  RandomGen g{59};
  for (int i = 0; i < kCases; i++) {
    Model m = random_model(g, true);
    const std::string& claim = claims[static_cast<size_t>(i) % claims.size()];
    const Claim c = parse_spin_claim(claim);
    const std::string system = product_text(m, c);
    Outcome o = check(system, pds_text(m), claim);
    ASSERT_NE(o.emptiness, -1);
    ASSERT_NE(o.ltl, -1);
    EXPECT_EQ(o.emptiness == 0, o.ltl == 1) << "case " << i << ":\n" << claim << system;
    note_levels(o.levels, m);
  }
}

}  // namespace
