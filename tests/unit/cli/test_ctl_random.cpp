// test_ctl_random.cpp: the CTL check (-l1) against an explicit oracle on
// small random models and formulas (seeded, so the cases are the same on
// every run). The oracle builds the reachable configuration graph by
// breadth-first search and evaluates the formula by the CTL fixpoints on it.
// Only models whose whole reachable graph stays within a small stack height
// are kept, so the bound never decides a verdict.
//
// The graph follows the checker's conventions: a configuration whose head has
// no rule is its own only successor; a configuration with an empty stack has
// no successor and satisfies no formula. Negations are pushed down to the
// atoms before evaluation, as the checker does, so the duals EX/AX, U/W meet
// the empty stack the same way there.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "program_run.h"
#include "testutil.h"

namespace {

using testutil::RandomGen;

// ---- the models ------------------------------------------------------------------

/// ⟨from, top⟩ → ⟨to, push⟩, push top first (empty: a pop). Symbols are
/// indices into Model::symbols, whose last entry is the bottom "sharp".
struct Rule {
  int from, top, to;
  std::vector<int> push;
};

struct Model {
  int states = 0;
  std::vector<std::string> symbols;
  std::vector<int> start;  ///< as written, top first, without the bottom
  std::vector<Rule> rules;
  int bottom() const { return static_cast<int>(symbols.size()) - 1; }
};

std::string state_name(int p) { return "p" + std::to_string(p); }

std::string pds_text(const Model& m) {
  std::string s = "( p0 <";
  for (int y : m.start) s += " " + m.symbols[y];
  s += " > )\n";
  for (const Rule& r : m.rules) {
    s += state_name(r.from) + " < " + m.symbols[r.top] + " > --> " + state_name(r.to) + " <";
    for (int y : r.push) s += " " + m.symbols[y];
    s += " >\n";
  }
  return s;
}

/// A random model over 2-3 states and the symbols x0.. above sharp. Some
/// heads get no rule; rules on sharp mostly keep it, and pop it only when
/// `pop_bottom` allows, and then rarely.
Model random_model(RandomGen& g, bool pop_bottom) {
  Model m;
  m.states = 2 + static_cast<int>(g.below(2));
  const int n = 2 + static_cast<int>(g.below(2));
  for (int i = 0; i < n; i++) m.symbols.push_back("x" + std::to_string(i));
  m.symbols.push_back("sharp");
  auto symbol = [&] { return static_cast<int>(g.below(static_cast<unsigned>(n))); };
  m.start = {symbol()};
  if (g.below(3) == 0) m.start.push_back(symbol());
  for (int p = 0; p < m.states; p++)
    for (int top = 0; top <= m.bottom(); top++) {
      const int count = g.below(4) == 0 ? 0 : 1 + static_cast<int>(g.below(2));
      for (int k = 0; k < count; k++) {
        Rule r{p, top, static_cast<int>(g.below(static_cast<unsigned>(m.states))), {}};
        const unsigned shape = g.below(10);
        if (top == m.bottom()) {
          if (pop_bottom && shape < 2)
            r.push = {};
          else if (shape < 6)
            r.push = {m.bottom()};
          else
            r.push = {symbol(), m.bottom()};
        } else if (shape < 4) {
          r.push = {};
        } else if (shape < 8) {
          r.push = {symbol()};
        } else {
          r.push = {symbol(), symbol()};
        }
        m.rules.push_back(r);
      }
    }
  // A model without rules is decided true without a product.
  if (m.rules.empty()) m.rules.push_back({0, m.start[0], 1, {}});
  return m;
}

// ---- the configuration graph -----------------------------------------------------

constexpr size_t kMaxHeight = 6;  ///< stack length, sharp included
constexpr size_t kMaxConfigurations = 2000;

struct Graph {
  std::vector<int> state;
  std::vector<std::vector<int>> stack;  ///< top first
  std::vector<std::vector<int>> succ;   ///< none only for the empty stack
  size_t size() const { return state.size(); }
  bool empty_stack(size_t v) const { return stack[v].empty(); }
};

/// The graph reachable from the start (node 0), or false when it outgrows
/// the bounds.
bool explore(const Model& m, Graph* graph) {
  Graph& gr = *graph;
  std::map<std::pair<int, std::vector<int>>, int> index;
  auto node = [&](int state, std::vector<int> stack) {
    auto [it, fresh] = index.emplace(std::make_pair(state, stack), static_cast<int>(gr.size()));
    if (fresh) {
      gr.state.push_back(state);
      gr.stack.push_back(std::move(stack));
      gr.succ.emplace_back();
    }
    return it->second;
  };
  std::vector<int> start = m.start;
  start.push_back(m.bottom());
  node(0, start);
  for (size_t v = 0; v < gr.size(); v++) {
    if (gr.size() > kMaxConfigurations) return false;
    if (gr.empty_stack(v)) continue;
    const std::vector<int> here = gr.stack[v];
    const int state = gr.state[v];
    std::vector<int> next;
    for (const Rule& r : m.rules) {
      if (r.from != state || r.top != here[0]) continue;
      std::vector<int> w = r.push;
      w.insert(w.end(), here.begin() + 1, here.end());
      if (w.size() > kMaxHeight) return false;
      next.push_back(node(r.to, std::move(w)));
    }
    if (next.empty()) next.push_back(static_cast<int>(v));
    gr.succ[v] = std::move(next);
  }
  return true;
}

// ---- the formulas ----------------------------------------------------------------

enum class Op { Atom, True, False, Not, And, Or, Imp, Eqv, EX, AX, EF, AF, EG, AG, EU, AU, EW, AW };

struct Formula {
  Op op;
  std::string atom;
  std::shared_ptr<Formula> a, b;
};
using FormulaPtr = std::shared_ptr<Formula>;

FormulaPtr make(Op op, FormulaPtr a = nullptr, FormulaPtr b = nullptr, std::string atom = "") {
  return std::make_shared<Formula>(Formula{op, std::move(atom), std::move(a), std::move(b)});
}

/// Every compound subformula in parentheses: the reader's binding is not the
/// usual one. "A[" would scan as one identifier, and "<->" needs a blank
/// before it.
std::string text(const Formula& f) {
  auto un = [&](const char* op) { return std::string("(") + op + " " + text(*f.a) + ")"; };
  auto bin = [&](const char* op) { return "(" + text(*f.a) + " " + op + " " + text(*f.b) + ")"; };
  auto until = [&](const char* q, const char* op) {
    return std::string("(") + q + " [ " + text(*f.a) + " " + op + " " + text(*f.b) + " ])";
  };
  switch (f.op) {
    case Op::Atom: return "(" + f.atom + ")";
    case Op::True: return "(true)";
    case Op::False: return "(false)";
    case Op::Not: return un("!");
    case Op::And: return bin("&&");
    case Op::Or: return bin("||");
    case Op::Imp: return bin("->");
    case Op::Eqv: return bin("<->");
    case Op::EX: return un("EX");
    case Op::AX: return un("AX");
    case Op::EF: return un("EF");
    case Op::AF: return un("AF");
    case Op::EG: return un("EG");
    case Op::AG: return un("AG");
    case Op::EU: return until("E", "U");
    case Op::AU: return until("A", "U");
    case Op::EW: return until("E", "W");
    case Op::AW: return until("A", "W");
  }
  return "?";
}

/// Atoms naming states, symbols (the bottom too), and one nothing names.
FormulaPtr random_leaf(RandomGen& g) {
  static const char* const atoms[] = {"p0", "p1", "p2", "x0", "x1", "p0", "x0", "sharp", "err"};
  const unsigned k = g.below(12);
  if (k == 9) return make(Op::True);
  if (k == 10) return make(Op::False);
  if (k == 11) return make(Op::Not, make(Op::Atom, nullptr, nullptr, atoms[g.below(9)]));
  return make(Op::Atom, nullptr, nullptr, atoms[k]);
}

/// "<->" doubles the checker's text of its operands, so one per formula.
FormulaPtr random_formula(RandomGen& g, int depth, bool* eqv_left) {
  if (depth == 0 || g.below(5) == 0) return random_leaf(g);
  static const Op ops[] = {Op::Not, Op::And, Op::Or, Op::Imp, Op::Eqv, Op::EX, Op::AX, Op::EF,
                           Op::AF,  Op::EG,  Op::AG, Op::EU,  Op::AU,  Op::EW, Op::AW};
  Op op = ops[g.below(15)];
  if (op == Op::Eqv) {
    if (!*eqv_left) op = Op::Imp;
    *eqv_left = false;
  }
  FormulaPtr a = random_formula(g, depth - 1, eqv_left);
  const bool binary = op == Op::And || op == Op::Or || op == Op::Imp || op == Op::Eqv ||
                      op == Op::EU || op == Op::AU || op == Op::EW || op == Op::AW;
  return make(op, a, binary ? random_formula(g, depth - 1, eqv_left) : nullptr);
}

// ---- the oracle ------------------------------------------------------------------

using Set = std::vector<char>;

class Oracle {
 public:
  Oracle(const Model& m, const Graph& gr) : m_(m), gr_(gr) {}

  bool holds(const Formula& f) { return eval(f, false)[0] != 0; }

 private:
  const Model& m_;
  const Graph& gr_;

  Set all(bool value) const {
    Set s(gr_.size());
    for (size_t v = 0; v < gr_.size(); v++) s[v] = value && !gr_.empty_stack(v);
    return s;
  }

  bool atom(const std::string& name, size_t v) const {
    return state_name(gr_.state[v]) == name || m_.symbols[gr_.stack[v][0]] == name;
  }

  Set ex(const Set& z) const {
    Set s(gr_.size());
    for (size_t v = 0; v < gr_.size(); v++)
      for (int u : gr_.succ[v]) s[v] = s[v] || z[u];
    return s;
  }
  /// The empty stack satisfies nothing, so a step into it fails AX too.
  Set ax(const Set& z) const {
    Set s(gr_.size());
    for (size_t v = 0; v < gr_.size(); v++) {
      s[v] = !gr_.empty_stack(v);
      for (int u : gr_.succ[v]) s[v] = s[v] && z[u];
    }
    return s;
  }

  /// μZ. b ∨ (a ∧ step Z)
  Set until(const Set& a, const Set& b, bool universal) const {
    Set z(gr_.size(), 0);
    for (;;) {
      const Set step = universal ? ax(z) : ex(z);
      Set next(gr_.size());
      for (size_t v = 0; v < gr_.size(); v++) next[v] = b[v] || (a[v] && step[v]);
      if (next == z) return z;
      z = next;
    }
  }
  /// νZ. b ∧ (a ∨ step Z): b up to and including the first a, or forever.
  Set release(const Set& a, const Set& b, bool universal) const {
    Set z = all(true);
    for (;;) {
      const Set step = universal ? ax(z) : ex(z);
      Set next(gr_.size());
      for (size_t v = 0; v < gr_.size(); v++) next[v] = b[v] && (a[v] || step[v]);
      if (next == z) return z;
      z = next;
    }
  }

  static Set join(const Set& x, const Set& y, bool conj) {
    Set s(x.size());
    for (size_t v = 0; v < x.size(); v++) s[v] = conj ? (x[v] && y[v]) : (x[v] || y[v]);
    return s;
  }

  /// The set of f, or of its negation pushed down to the atoms.
  Set eval(const Formula& f, bool neg) {
    switch (f.op) {
      case Op::Atom: {
        Set s(gr_.size());
        for (size_t v = 0; v < gr_.size(); v++)
          s[v] = !gr_.empty_stack(v) && atom(f.atom, v) != neg;
        return s;
      }
      case Op::True: return all(!neg);
      case Op::False: return all(neg);
      case Op::Not: return eval(*f.a, !neg);
      case Op::And: return join(eval(*f.a, neg), eval(*f.b, neg), !neg);
      case Op::Or: return join(eval(*f.a, neg), eval(*f.b, neg), neg);
      case Op::Imp: return join(eval(*f.a, !neg), eval(*f.b, neg), neg);
      case Op::Eqv: {
        // (a ∧ b) ∨ (¬a ∧ ¬b), negated (a ∧ ¬b) ∨ (¬a ∧ b)
        const Set first = join(eval(*f.a, false), eval(*f.b, neg), true);
        const Set second = join(eval(*f.a, true), eval(*f.b, !neg), true);
        return join(first, second, false);
      }
      case Op::EX: return neg ? ax(eval(*f.a, true)) : ex(eval(*f.a, false));
      case Op::AX: return neg ? ex(eval(*f.a, true)) : ax(eval(*f.a, false));
      case Op::EF: return neg ? release(all(false), eval(*f.a, true), true)
                              : until(all(true), eval(*f.a, false), false);
      case Op::AF: return neg ? release(all(false), eval(*f.a, true), false)
                              : until(all(true), eval(*f.a, false), true);
      case Op::EG: return neg ? until(all(true), eval(*f.a, true), true)
                              : release(all(false), eval(*f.a, false), false);
      case Op::AG: return neg ? until(all(true), eval(*f.a, true), false)
                              : release(all(false), eval(*f.a, false), true);
      case Op::EU: return neg ? release(eval(*f.a, true), eval(*f.b, true), true)
                              : until(eval(*f.a, false), eval(*f.b, false), false);
      case Op::AU: return neg ? release(eval(*f.a, true), eval(*f.b, true), false)
                              : until(eval(*f.a, false), eval(*f.b, false), true);
      case Op::EW: return neg ? until(eval(*f.a, true), eval(*f.b, true), true)
                              : release(eval(*f.a, false), eval(*f.b, false), false);
      case Op::AW: return neg ? until(eval(*f.a, true), eval(*f.b, true), false)
                              : release(eval(*f.a, false), eval(*f.b, false), true);
    }
    return all(false);
  }
};

// ---- the checker -----------------------------------------------------------------


class CtlRandomTest : public testing::Test {
 protected:

  int check(const std::string& model, const std::string& formula) {
    testutil::write_file("model.pds", model);
    testutil::write_file("f.ctl", formula + "\n");
    const testutil::ProgramRun run = testutil::run_program({"-s0", "-l1", "model.pds", "f.ctl"});
    EXPECT_EQ(run.status, 0) << "model:\n" << model << "formula: " << formula << "\n" << run.err;
    return testutil::ctl_verdict(run);
  }

  /// Runs `formulas` random formulas on each of `models` random models that
  /// fit the bounds; every verdict must be the oracle's.
  void differential(uint64_t seed, bool pop_bottom, int models, int formulas) {
    RandomGen g{seed};
    int kept = 0, rejected = 0, reach_empty = 0, verdicts[2] = {0, 0}, faults = 0;
    while (kept < models) {
      const Model m = random_model(g, pop_bottom);
      Graph gr;
      const bool fits = explore(m, &gr);
      bool empty = false;
      for (size_t v = 0; fits && v < gr.size(); v++) empty = empty || gr.empty_stack(v);
      // Where the bottom may go, only models that reach the empty stack count.
      if (!fits || (pop_bottom && !empty)) {
        rejected++;
        ASSERT_LT(rejected, 50 * models) << "the generator's models seldom fit";
        continue;
      }
      kept++;
      reach_empty += empty;
      const std::string model = pds_text(m);
      Oracle oracle(m, gr);
      for (int i = 0; i < formulas; i++) {
        bool eqv_left = true;
        const FormulaPtr f = random_formula(g, 1 + static_cast<int>(g.below(4)), &eqv_left);
        const std::string formula = text(*f);
        const bool expected = oracle.holds(*f);
        const int got = check(model, formula);
        verdicts[expected]++;
        if (got != static_cast<int>(expected)) {
          ADD_FAILURE() << "model:\n" << model << "formula: " << formula << "\noracle: "
                        << (expected ? "satisfied" : "not satisfied") << ", checker: "
                        << (got < 0 ? "no verdict" : got ? "satisfied" : "not satisfied");
          if (++faults == 10) FAIL() << "stopping after 10 disagreements";
        }
      }
    }
    // Both answers must be common, or the table tests little.
    const int total = models * formulas;
    EXPECT_GT(verdicts[0], total / 6);
    EXPECT_GT(verdicts[1], total / 6);
    RecordProperty("rejected_models", rejected);
    RecordProperty("models_reaching_the_empty_stack", reach_empty);
  }

  testutil::ScratchDir dir;
};

/// Each row pins one convention by hand, for the oracle as for the checker.
TEST_F(CtlRandomTest, ConventionsOnSmallModels) {
  // Symbols 0 and 1 are x0 and x1, 2 is sharp.
  auto model = [](std::vector<Rule> rules) { return Model{3, {"x0", "x1", "sharp"}, {0}, rules}; };
  // The start has no rule: it is its own only successor.
  const Model deadlock = model({{0, 1, 1, {1}}});
  // The start pops x0, then sharp: the last configuration has no stack.
  const Model popped = model({{0, 0, 1, {}}, {1, 2, 2, {}}});
  // p0 once, then p1 forever.
  const Model chain = model({{0, 0, 1, {0}}, {1, 0, 1, {0}}});
  struct Row {
    const Model& model;
    FormulaPtr f;
    bool expected;
  };
  auto at = [](const char* name) { return make(Op::Atom, nullptr, nullptr, name); };
  const FormulaPtr t = make(Op::True), ff = make(Op::False);
  const Row rows[] = {
      {deadlock, make(Op::AX, at("p0")), true},
      {deadlock, make(Op::EX, at("p1")), false},
      {deadlock, make(Op::AU, ff, at("x0")), true},
      {deadlock, make(Op::EU, at("p0"), at("p1")), false},
      {deadlock, make(Op::AW, at("p1"), at("p0")), true},
      {deadlock, make(Op::EG, make(Op::Not, at("x1"))), true},
      {popped, make(Op::EX, at("p1")), true},
      {popped, make(Op::EX, make(Op::EX, t)), false},
      // Pushed down, "! EX true" is "AX false", which fails before the empty stack.
      {popped, make(Op::EX, make(Op::Not, make(Op::EX, t))), false},
      {popped, make(Op::AF, at("p2")), false},
      {popped, make(Op::EG, t), false},
      {popped, make(Op::Not, make(Op::EG, t)), false},
      {popped, make(Op::EU, t, at("sharp")), true},
      {popped, make(Op::AW, at("x0"), at("p0")), true},
      // Release, not the weak until: p0 must hold until p1 does, p1 included.
      {chain, make(Op::AW, at("p1"), at("p0")), false},
      {chain, make(Op::AW, at("p0"), t), true},
      {chain, make(Op::AU, at("p0"), at("p1")), true},
      {chain, make(Op::AG, at("p1")), false},
      {chain, make(Op::Eqv, at("p0"), at("x0")), true},
      {chain, make(Op::Imp, at("p1"), at("err")), true},
      {chain, make(Op::AG, make(Op::Not, at("err"))), true},
  };
  for (const Row& row : rows) {
    Graph gr;
    ASSERT_TRUE(explore(row.model, &gr));
    const std::string text_of_model = pds_text(row.model), formula = text(*row.f);
    EXPECT_EQ(Oracle(row.model, gr).holds(*row.f), row.expected) << "oracle on " << formula;
    EXPECT_EQ(check(text_of_model, formula), static_cast<int>(row.expected))
        << "model:\n" << text_of_model << "formula: " << formula;
  }
}

TEST_F(CtlRandomTest, ModelsThatKeepTheBottom) { differential(101, false, 40, 5); }

TEST_F(CtlRandomTest, ModelsThatMayPopTheBottom) { differential(202, true, 40, 5); }

}  // namespace
