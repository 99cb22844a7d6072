// test_ctpl_expansion.cpp: two differential tests of the CTL check (-l1).
//
// (a) A CTPL formula against the same formula with its quantifiers expanded
//     over the domain into constants: "E x p(x)" into "p('v1) || p('v2) ...",
//     "A x" into "&&". Under -l1 the domain of a variable that is a plain
//     predicate argument (E, A, Eo, Ao) is every stack symbol of the model,
//     sharp included, plus every value an "atoms" item gives at a position
//     where the formula has a variable for that predicate, whichever variable
//     it is. Es and As make a stack variable, and under -l1 a stack variable
//     ranges over the same domain (the values are offered only when the
//     formula has an operand variable, so without one it is the stack
//     symbols alone). A
//     quantifier whose variable the body never uses changes nothing (Eo/Ao
//     drop it; E/A make it a stack variable over a domain that is never
//     empty). The run's "|D|=" must count the domain the expansion used.
// (b) The listing form that the front ends write ("Rules:", run through an
//     Android front-end stand-in under -l6) against the same rules in the
//     declaration form under -l1, for formulas over control states and stack
//     symbols. The listing form starts at csinit with the bottom alone.
//     Rules of the declaration form take plain words as states, and
//     "csinit" and "csq" are keywords of the model scanner, so the twin
//     writes those two states as "init" and "cq" and the formulas follow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "program_run.h"
#include "testutil.h"

namespace {

using testutil::RandomGen;

// ---- the formulas ----------------------------------------------------------------

enum class Op { Atom, True, False, Not, And, Or, EX, AX, EF, AF, EG, AG, EU, AU, EW, AW, Quant };

struct Formula;
using FormulaPtr = std::shared_ptr<const Formula>;

struct Formula {
  Op op;
  std::string name;  ///< an atom's or predicate's name; a quantifier's word
  std::vector<std::string>
      args;  ///< a variable "x", a constant "'c" or "*"; a quantifier's variable
  FormulaPtr a, b;
};

FormulaPtr make(Op op, FormulaPtr a = nullptr, FormulaPtr b = nullptr) {
  return std::make_shared<const Formula>(Formula{op, "", {}, std::move(a), std::move(b)});
}
FormulaPtr atom(const std::string& name, std::vector<std::string> args = {}) {
  return std::make_shared<const Formula>(
      Formula{Op::Atom, name, std::move(args), nullptr, nullptr});
}
FormulaPtr quant(const std::string& word, const std::string& var, FormulaPtr body) {
  return std::make_shared<const Formula>(Formula{Op::Quant, word, {var}, std::move(body), nullptr});
}
FormulaPtr neg(FormulaPtr f) { return make(Op::Not, std::move(f)); }
FormulaPtr conj(FormulaPtr f, FormulaPtr g) { return make(Op::And, std::move(f), std::move(g)); }
FormulaPtr disj(FormulaPtr f, FormulaPtr g) { return make(Op::Or, std::move(f), std::move(g)); }
FormulaPtr imp(FormulaPtr f, FormulaPtr g) { return disj(neg(std::move(f)), std::move(g)); }
FormulaPtr un(Op op, FormulaPtr f) { return make(op, std::move(f)); }
FormulaPtr bin(Op op, FormulaPtr f, FormulaPtr g) { return make(op, std::move(f), std::move(g)); }

/// Every compound part in parentheses (the reader's binding is not the usual
/// one), a blank between A/E and "[" ("A[" would scan as one word). States
/// are written through `names`, where the two model forms differ.
std::string text(const Formula& f, const std::map<std::string, std::string>& names = {}) {
  auto sub = [&](const FormulaPtr& g) { return text(*g, names); };
  auto prefix = [&](const char* op) { return std::string("(") + op + " " + sub(f.a) + ")"; };
  auto infix = [&](const char* op) { return "(" + sub(f.a) + " " + op + " " + sub(f.b) + ")"; };
  auto until = [&](const char* q, const char* op) {
    return std::string("(") + q + " [ " + sub(f.a) + " " + op + " " + sub(f.b) + " ])";
  };
  switch (f.op) {
    case Op::Atom: {
      const auto renamed = names.find(f.name);
      std::string s = "(" + (renamed == names.end() ? f.name : renamed->second);
      for (size_t i = 0; i < f.args.size(); i++) s += (i ? ", " : "(") + f.args[i];
      return s + (f.args.empty() ? ")" : "))");
    }
    case Op::True:
      return "(true)";
    case Op::False:
      return "(false)";
    case Op::Not:
      return prefix("!");
    case Op::And:
      return infix("&&");
    case Op::Or:
      return infix("||");
    case Op::EX:
      return prefix("EX");
    case Op::AX:
      return prefix("AX");
    case Op::EF:
      return prefix("EF");
    case Op::AF:
      return prefix("AF");
    case Op::EG:
      return prefix("EG");
    case Op::AG:
      return prefix("AG");
    case Op::EU:
      return until("E", "U");
    case Op::AU:
      return until("A", "U");
    case Op::EW:
      return until("E", "W");
    case Op::AW:
      return until("A", "W");
    case Op::Quant:
      return "(" + f.name + " " + f.args[0] + " " + sub(f.a) + ")";
  }
  return "?";
}

bool uses(const Formula& f, const std::string& var) {
  if (f.op == Op::Atom) {
    for (const std::string& arg : f.args)
      if (arg == var) return true;
    return false;
  }
  return (f.a && uses(*f.a, var)) || (f.b && uses(*f.b, var));
}

bool stack_quantifier(const Formula& f) { return f.name == "Es" || f.name == "As"; }

/// Whether some variable is a plain argument under E, A, Eo or Ao: only then
/// does the model offer its values.
bool has_operand_variable(const Formula& f) {
  if (f.op == Op::Quant && !stack_quantifier(f) && uses(*f.a, f.args[0])) return true;
  return (f.a && has_operand_variable(*f.a)) || (f.b && has_operand_variable(*f.b));
}

/// The (predicate, position) pairs at which the formula has a variable,
/// positions from 1.
void variable_positions(const Formula& f, std::set<std::pair<std::string, size_t>>* out) {
  if (f.op == Op::Atom)
    for (size_t i = 0; i < f.args.size(); i++)
      if (f.args[i] != "*" && f.args[i][0] != '\'') out->insert({f.name, i + 1});
  if (f.a) variable_positions(*f.a, out);
  if (f.b) variable_positions(*f.b, out);
}

struct Domains {
  std::vector<std::string> operand;  ///< of E, A, Eo and Ao
  std::vector<std::string> stack;    ///< of Es and As
};

/// `f` with every quantifier replaced by the "||" (E) or "&&" (A) of its body
/// over the variable's domain, each variable by the constant of its value.
FormulaPtr expand(const Formula& f, const Domains& d, std::map<std::string, std::string> env = {}) {
  auto sub = [&](const FormulaPtr& g) { return g ? expand(*g, d, env) : nullptr; };
  if (f.op == Op::Atom) {
    std::vector<std::string> args;
    for (const std::string& arg : f.args) {
      const auto bound = env.find(arg);
      args.push_back(bound == env.end() ? arg : "'" + bound->second);
    }
    return atom(f.name, args);
  }
  if (f.op != Op::Quant)
    return std::make_shared<const Formula>(Formula{f.op, f.name, f.args, sub(f.a), sub(f.b)});
  const std::string& var = f.args[0];
  if (!uses(*f.a, var)) return sub(f.a);
  const bool universal = f.name[0] == 'A';
  FormulaPtr chain;
  for (const std::string& value : d.operand) {
    env[var] = value;
    FormulaPtr copy = expand(*f.a, d, env);
    chain = !chain ? copy : universal ? conj(chain, copy) : disj(chain, copy);
  }
  return chain;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t end = s.find(' ', i);
    if (end != i)
      out.push_back(s.substr(i, end == std::string::npos ? std::string::npos : end - i));
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return out;
}

// ---- the runs --------------------------------------------------------------------

struct Outcome {
  int verdict = -1;  ///< 1 satisfied, 0 not, -1 neither text
  int domain = -1;   ///< the "|D|=" count, -1 without one
};

Outcome outcome(const testutil::ProgramRun& run) {
  Outcome o;
  o.verdict = testutil::ctl_verdict(run);
  const size_t at = run.out.find(",|D|=");
  if (at != std::string::npos) o.domain = std::atoi(run.out.c_str() + at + 5);
  return o;
}

const char* shown(int verdict) {
  return verdict < 0 ? "no verdict" : verdict ? "satisfied" : "not satisfied";
}

class CtlRunTest : public testing::Test {
 protected:

  Outcome check(const std::vector<std::string>& args, const std::string& formula) {
    testutil::write_file("f.ctl", formula + "\n");
    const testutil::ProgramRun run = testutil::run_program(args);
    EXPECT_EQ(run.status, 0) << formula << "\n" << run.err;
    return outcome(run);
  }
  Outcome ctl(const std::string& model, const std::string& formula) {
    testutil::write_file("model.pds", model);
    return check({"-s0", "-l1", "model.pds", "f.ctl"}, formula);
  }

  bool enough_faults() { return ++faults == 10; }

  testutil::ScratchDir dir;
  int faults = 0;
  int verdicts[2] = {0, 0};
};

// ---- (a) quantifiers against their expansion -------------------------------------

class CtplExpansionTest : public CtlRunTest {
 protected:
  /// The quantified formula and its expansion over `d` must agree, with the
  /// domain size the run reports; -1 for the verdict when they do not.
  int compare(const std::string& model, const Formula& f, const Domains& d) {
    const std::string quantified = text(f), expanded = text(*expand(f, d));
    const Outcome q = ctl(model, quantified), e = ctl(model, expanded);
    EXPECT_NE(q.verdict, -1) << model << quantified;
    EXPECT_NE(e.verdict, -1) << model << expanded;
    std::string domain;
    for (const std::string& v : d.operand) domain += " " + v;
    EXPECT_EQ(q.domain, static_cast<int>(d.operand.size()))
        << "model:\n"
        << model << "formula: " << quantified << "\nexpected domain:" << domain;
    if (q.verdict != e.verdict) {
      ADD_FAILURE() << "model:\n"
                    << model << "formula: " << quantified << ": " << shown(q.verdict)
                    << "\ndomain:" << domain << "\nexpansion: " << expanded << ": "
                    << shown(e.verdict);
      return -1;
    }
    if (q.verdict >= 0) verdicts[q.verdict]++;
    return q.verdict;
  }
};

// One run from s alternates s and t forever, the stack growing: s has a on
// top, t has b. Values c and d are given, c in s and d in t.
const char kAlternate[] =
    "( s < a # > )\n"
    "atoms s p(c)\n"
    "atoms t p(d)\n"
    "atoms a q(d, d)\n"
    "atoms b q(c, d)\n"
    "s < a > --> t < b a >\n"
    "t < b > --> s < a b >\n";

// From s a run either stays in t, where r(a) and r(c) hold, or goes to u,
// where r(b) holds and, while b is on top, r(sharp). r(d) is given only in
// v, which no run enters.
const char kFork[] =
    "( s < a # > )\n"
    "atoms t r(a), r(c)\n"
    "atoms u r(b)\n"
    "atoms b r(sharp)\n"
    "atoms v r(d)\n"
    "s < a > --> t < a >\n"
    "s < a > --> u < b a >\n"
    "t < a > --> t < a >\n"
    "u < b > --> u < >\n"
    "u < a > --> u < a >\n"
    "v < a > --> v < a >\n";

// s and t take turns; p is given in s for both stack symbols and c, q(d) in
// t. A variable argument of q adds d to the domain of every variable.
const char kCover[] =
    "( s < a # > )\n"
    "atoms s p(a), p(sharp), p(c)\n"
    "atoms t q(d)\n"
    "s < a > --> t < a >\n"
    "t < a > --> s < a >\n";

// p is given for c alone, which is no stack symbol.
const char kOffered[] =
    "( s < a > )\n"
    "atoms s p(c)\n"
    "s < a > --> s < a >\n";

TEST_F(CtplExpansionTest, HandModels) {
  auto p = [](const char* v) { return atom("p", {v}); };
  auto q = [](const char* v, const char* w) { return atom("q", {v, w}); };
  auto r = [](const char* v) { return atom("r", {v}); };
  auto E = [](const char* v, FormulaPtr f) { return quant("E", v, std::move(f)); };
  auto A = [](const char* v, FormulaPtr f) { return quant("A", v, std::move(f)); };
  struct Row {
    const char* model;
    const char* stack;   ///< the stack symbols
    const char* domain;  ///< of the operand variables: the stack symbols, then the offered values
    FormulaPtr f;
    bool expected;
  };
  const char* const ab = "a b sharp";
  const Row rows[] = {
      {kAlternate, ab, "a b sharp c d", E("x", p("x")), true},
      {kAlternate, ab, "a b sharp c d", A("x", p("x")), false},
      // The quantifier under the path operator and over it.
      {kAlternate, ab, "a b sharp c d", un(Op::AG, E("x", p("x"))), true},
      {kAlternate, ab, "a b sharp c d", E("x", un(Op::AG, p("x"))), false},
      {kAlternate, ab, "a b sharp c d", E("x", un(Op::AG, disj(p("x"), un(Op::EX, p("x"))))), true},
      {kAlternate, ab, "a b sharp c d", A("x", un(Op::AG, imp(p("x"), un(Op::AX, neg(p("x")))))),
       true},
      {kAlternate, ab, "a b sharp c d", E("x", un(Op::EX, neg(p("x")))), true},
      {kAlternate, ab, "a b sharp c d", A("x", un(Op::EF, p("x"))), false},
      {kAlternate, ab, "a b sharp c d", un(Op::AG, E("x", E("y", q("x", "y")))), true},
      {kAlternate, ab, "a b sharp c d", E("x", un(Op::AG, E("y", q("y", "x")))), true},
      {kAlternate, ab, "a b sharp c d", E("x", un(Op::AG, E("y", q("x", "y")))), false},
      // Only the second position of q has a variable: c is not offered.
      {kAlternate, ab, "a b sharp d", E("x", un(Op::AG, q("*", "x"))), true},
      {kAlternate, ab, "a b sharp c d", E("x", un(Op::AG, q("x", "*"))), false},
      {kAlternate, ab, "a b sharp c d", quant("Eo", "x", p("x")), true},
      {kAlternate, ab, "a b sharp c d", A("x", un(Op::AG, neg(p("x")))), false},
      // Stack variables: c and d are no stack symbols, nor offered.
      {kAlternate, ab, "a b sharp", quant("Es", "x", p("x")), false},
      {kAlternate, ab, "a b sharp", quant("As", "x", un(Op::AG, neg(p("x")))), true},
      // Eo and Ao without a plain use are dropped.
      {kAlternate, ab, "a b sharp", quant("Ao", "x", un(Op::AX, atom("s"))), false},
      {kAlternate, ab, "a b sharp", quant("Eo", "x", un(Op::EX, atom("t"))), true},
      {kFork, ab, "a b sharp c d", un(Op::AX, E("x", r("x"))), true},
      {kFork, ab, "a b sharp c d", E("x", un(Op::AX, r("x"))), false},
      {kFork, ab, "a b sharp c d", un(Op::AF, E("x", r("x"))), true},
      {kFork, ab, "a b sharp c d", E("x", un(Op::AF, r("x"))), false},
      {kFork, ab, "a b sharp c d", A("x", un(Op::EF, r("x"))), false},
      {kFork, ab, "a b sharp", quant("As", "x", un(Op::EF, r("x"))), true},
      {kFork, ab, "a b sharp c d", E("x", un(Op::AG, neg(r("x")))), true},
      {kFork, ab, "a b sharp", quant("Es", "x", un(Op::AG, neg(r("x")))), false},
      {kFork, ab, "a b sharp c d", A("x", bin(Op::EU, neg(r("x")), r("x"))), false},
      {kFork, ab, "a b sharp", quant("As", "x", bin(Op::EU, neg(r("x")), r("x"))), true},
      {kFork, ab, "a b sharp c d", quant("Ao", "x", un(Op::AG, imp(r("x"), un(Op::AX, r("x"))))),
       false},
      {kCover, "a sharp", "a sharp c", A("x", p("x")), true},
      {kCover, "a sharp", "a sharp c d", conj(A("x", p("x")), un(Op::EX, E("y", atom("q", {"y"})))),
       false},
      {kCover, "a sharp", "a sharp c", conj(A("x", p("x")), un(Op::EX, atom("q", {"'d"}))), true},
      {kCover, "a sharp", "a sharp c d",
       conj(A("x", p("x")), quant("Es", "y", un(Op::EX, neg(atom("q", {"y"}))))), false},
      {kCover, "a sharp", "a sharp c d",
       un(Op::AG,
          E("y", disj(atom("q", {"y"}), A("x", disj(p("x"), un(Op::EX, atom("q", {"x"}))))))),
       true},
      // An operand variable elsewhere has c offered, and a stack variable
      // ranges over the same domain.
      {kOffered, "a sharp", "a sharp c", disj(E("x", atom("q", {"x"})), quant("Es", "y", p("y"))),
       true},
      {kOffered, "a sharp", "a sharp c",
       disj(E("x", atom("q", {"x"})), quant("As", "y", neg(p("y")))), false},
  };
  for (const Row& row : rows) {
    const Domains d{words(row.domain), words(row.stack)};
    const int got = compare(row.model, *row.f, d);
    if (got >= 0) {
      EXPECT_EQ(got, static_cast<int>(row.expected)) << "model:\n"
                                                     << row.model << "formula: " << text(*row.f);
    }
  }
}

/// A random model over 2-3 states and 2-3 symbols above the bottom, in
/// which every head has one or two rules and no rule pops the bottom, with a
/// few "atoms" lines of p(v) and q(v, w).
struct RandomModel {
  std::string text;
  std::vector<std::string> states, symbols;                                ///< symbols with sharp
  std::map<std::pair<std::string, size_t>, std::set<std::string>> values;  ///< given at a position
};

RandomModel random_model(RandomGen& g) {
  RandomModel m;
  const unsigned n_states = 2 + g.below(2), n_symbols = 2 + g.below(2);
  for (unsigned i = 0; i < n_states; i++) m.states.push_back("p" + std::to_string(i));
  for (unsigned i = 0; i < n_symbols; i++) m.symbols.push_back("x" + std::to_string(i));
  auto state = [&] { return m.states[g.below(n_states)]; };
  auto symbol = [&] { return m.symbols[g.below(n_symbols)]; };
  m.text = "( p0 < " + symbol() + " # > )\n";
  const std::string values[] = {"c", "d", "x0", "x1", "sharp"};
  for (unsigned line = 0, lines = 2 + g.below(3); line < lines; line++) {
    const std::string at = g.below(2) ? state() : symbol();
    m.text += "atoms " + at + " ";
    for (unsigned item = 0, items = 1 + g.below(2); item < items; item++) {
      if (item) m.text += ", ";
      const std::string v = values[g.below(5)];
      if (g.below(2)) {
        m.text += "p(" + v + ")";
        m.values[{"p", 1}].insert(v);
      } else {
        const std::string w = values[g.below(5)];
        m.text += "q(" + v + ", " + w + ")";
        m.values[{"q", 1}].insert(v);
        m.values[{"q", 2}].insert(w);
      }
    }
    m.text += "\n";
  }
  std::vector<std::string> tops = m.symbols;
  tops.push_back("sharp");
  for (const std::string& from : m.states)
    for (const std::string& top : tops)
      for (unsigned k = 0, count = 1 + g.below(2); k < count; k++) {
        std::string push;
        const unsigned shape = g.below(10);
        if (top == "sharp")
          push = shape < 5 ? "sharp" : symbol() + " sharp";
        else if (shape < 3)
          push = "";
        else if (shape < 7)
          push = symbol();
        else
          push = symbol() + " " + symbol();
        m.text += from + " < " + top + " > --> " + state() + " < " + push + " >\n";
      }
  m.symbols.push_back("sharp");
  return m;
}

/// A random formula over p and q, the states and the symbols, with at most
/// `*quants` quantifiers; `scope` holds the variables bound here.
FormulaPtr random_formula(RandomGen& g, const RandomModel& m, int depth,
                          std::vector<std::string> scope, int* quants) {
  auto argument = [&](bool top) {
    const unsigned k = g.below(6);
    if (!scope.empty() && k < 4) return scope[g.below(static_cast<unsigned>(scope.size()))];
    return std::string(k == 4 ? "'c" : top && k == 5 && g.below(2) ? "*" : "'x0");
  };
  // "*" never fills all arguments: a predicate of "*" alone leaves the
  // expansion a plain run, in which no predicate holds.
  if (depth == 0 || g.below(6) == 0) {
    const unsigned k = g.below(10);
    if (k < 4) return atom("p", {argument(false)});
    if (k < 7) {
      const std::string v = argument(true);
      return atom("q", {v, argument(v != "*")});
    }
    if (k == 7) return atom(m.states[g.below(static_cast<unsigned>(m.states.size()))]);
    if (k == 8) return atom(m.symbols[g.below(static_cast<unsigned>(m.symbols.size()))]);
    return make(Op::True);
  }
  static const Op ops[] = {Op::Not, Op::And, Op::Or, Op::EX, Op::AX, Op::EF, Op::AF,
                           Op::EG,  Op::AG,  Op::EU, Op::AU, Op::EW, Op::AW};
  if (*quants > 0 && g.below(3) == 0) {
    static const char* const kinds[] = {"E", "A", "Eo", "Ao", "Es", "As"};
    const std::string var = *quants == 2 ? "x" : "y";
    --*quants;
    scope.push_back(var);
    return quant(kinds[g.below(6)], var, random_formula(g, m, depth - 1, scope, quants));
  }
  const Op op = ops[g.below(13)];
  FormulaPtr a = random_formula(g, m, depth - 1, scope, quants);
  const bool binary = op == Op::And || op == Op::Or || op >= Op::EU;
  return make(op, a, binary ? random_formula(g, m, depth - 1, scope, quants) : nullptr);
}

TEST_F(CtplExpansionTest, RandomModels) {
  RandomGen g{515};
  int runs = 0;
  for (int i = 0; i < 8; i++) {
    const RandomModel m = random_model(g);
    int formulas = 0;
    while (formulas < 12) {
      int quants = 2;
      const FormulaPtr f = random_formula(g, m, 3, {}, &quants);
      if (quants == 2) continue;  // no quantifier: nothing to expand
      formulas++;
      Domains d{m.symbols, m.symbols};
      if (has_operand_variable(*f)) {
        std::set<std::pair<std::string, size_t>> positions;
        variable_positions(*f, &positions);
        std::set<std::string> seen(m.symbols.begin(), m.symbols.end());
        for (const auto& at : positions) {
          const auto given = m.values.find(at);
          if (given == m.values.end()) continue;
          for (const std::string& v : given->second)
            if (seen.insert(v).second) d.operand.push_back(v);
        }
      }
      runs++;
      if (compare(m.text, *f, d) < 0 && enough_faults())
        FAIL() << "stopping after 10 disagreements";
    }
  }
  // Both answers must be common, or the table tests little.
  EXPECT_GT(verdicts[0], runs / 6);
  EXPECT_GT(verdicts[1], runs / 6);
}

// ---- (b) the listing form against the declaration form ---------------------------

/// ⟨from, top⟩ → ⟨to, push⟩ over state indices (0 the start) and symbol
/// names, the bottom written "sharp"; push top first, empty for a pop.
struct Step {
  int from;
  std::string top;
  int to;
  std::vector<std::string> push;
};

const char* const kListingStates[] = {"csinit", "csq", "p2"};
const char* const kDeclarationStates[] = {"init", "cq", "p2"};

std::string listing_text(const std::vector<Step>& rules, const std::vector<std::string>& symbols) {
  auto sym = [](const std::string& y) { return y == "sharp" ? std::string("#") : y; };
  std::string s = "Rules:\n";
  for (const Step& r : rules) {
    s += std::string(kListingStates[r.from]) + " " + sym(r.top) + " -> " + kListingStates[r.to];
    if (r.push.empty()) s += " _";
    for (const std::string& y : r.push) s += " " + sym(y);
    s += " ;\n";
  }
  // Atoms named after their own symbol, and one no formula asks for: neither
  // changes a verdict.
  s += "Propositions:\n";
  for (const std::string& y : symbols)
    if (y != "sharp") s += "csq " + y + " csq " + y + " " + y + " other ;\n";
  return s;
}

std::string declaration_text(const std::vector<Step>& rules) {
  std::string s = "( init < # > )\n";
  for (const Step& r : rules) {
    s += std::string(kDeclarationStates[r.from]) + " < " + r.top + " > --> " +
         kDeclarationStates[r.to] + " <";
    for (const std::string& y : r.push) s += " " + y;
    s += " >\n";
  }
  return s;
}

class ListingFormTest : public CtlRunTest {
 protected:
  void SetUp() override {
    testutil::write_script("smali/baksmali/build/libs/baksmali", "cp listing.txt tmp.pds\n");
    testutil::write_file("app.apk", "");
  }

  void compare(const std::vector<Step>& rules, const std::vector<std::string>& symbols,
               const std::vector<FormulaPtr>& formulas) {
    const std::string listing = listing_text(rules, symbols);
    const std::string declaration = declaration_text(rules);
    testutil::write_file("listing.txt", listing);
    testutil::write_file("model.pds", declaration);
    const std::map<std::string, std::string> names{{"csinit", "init"}, {"csq", "cq"}};
    for (const FormulaPtr& f : formulas) {
      const std::string as_listing = text(*f), as_declaration = text(*f, names);
      const Outcome l = check({"-s0", "-l6", "app.apk", "f.ctl"}, as_listing);
      const Outcome d = check({"-s0", "-l1", "model.pds", "f.ctl"}, as_declaration);
      ASSERT_NE(l.verdict, -1) << listing << as_listing;
      ASSERT_NE(d.verdict, -1) << declaration << as_declaration;
      verdicts[d.verdict]++;
      if (l.verdict != d.verdict) {
        ADD_FAILURE() << "listing form (-l6):\n"
                      << listing << as_listing << ": " << shown(l.verdict)
                      << "\ndeclaration form (-l1):\n"
                      << declaration << as_declaration << ": " << shown(d.verdict);
        if (enough_faults()) FAIL() << "stopping after 10 disagreements";
      }
    }
  }
};

/// A random formula over the states and the symbols, without predicates.
FormulaPtr random_plain(RandomGen& g, const std::vector<std::string>& symbols, int depth) {
  if (depth == 0 || g.below(5) == 0) {
    const unsigned k = g.below(8);
    if (k < 3) return atom(kListingStates[k]);
    if (k < 7) return atom(symbols[g.below(static_cast<unsigned>(symbols.size()))]);
    return make(Op::True);
  }
  static const Op ops[] = {Op::Not, Op::And, Op::Or, Op::EX, Op::AX, Op::EF, Op::AF,
                           Op::EG,  Op::AG,  Op::EU, Op::AU, Op::EW, Op::AW};
  const Op op = ops[g.below(13)];
  FormulaPtr a = random_plain(g, symbols, depth - 1);
  const bool binary = op == Op::And || op == Op::Or || op >= Op::EU;
  return make(op, a, binary ? random_plain(g, symbols, depth - 1) : nullptr);
}

TEST_F(ListingFormTest, HandModels) {
  const std::vector<std::string> symbols{"main", "f", "sharp"};
  // csinit calls main; csq recurses on f and returns through p2, which gives
  // main back to csq.
  const std::vector<Step> calls{{0, "sharp", 1, {"main", "sharp"}},
                                {1, "main", 1, {"f", "main"}},
                                {1, "f", 1, {"f", "f"}},
                                {1, "f", 2, {}},
                                {2, "f", 2, {}},
                                {2, "main", 1, {"main"}},
                                {1, "sharp", 1, {"sharp"}},
                                {2, "sharp", 2, {"sharp"}}};
  // Every change happens at the bottom: f is pushed and popped over it, and
  // the bottom is replaced by itself in another state.
  const std::vector<Step> bottom{{0, "sharp", 0, {"f", "sharp"}}, {0, "f", 2, {}},
                                 {2, "sharp", 0, {"sharp"}},      {0, "sharp", 1, {"sharp"}},
                                 {1, "sharp", 1, {"sharp"}},      {2, "f", 2, {"main"}}};
  const FormulaPtr csinit = atom("csinit"), csq = atom("csq"), p2 = atom("p2"), main = atom("main"),
                   f = atom("f"), sharp = atom("sharp");
  const std::vector<FormulaPtr> formulas{
      un(Op::EX, conj(csq, main)),
      un(Op::EX, un(Op::EX, conj(csq, f))),
      un(Op::EF, conj(p2, f)),
      un(Op::AF, p2),
      un(Op::EG, neg(p2)),
      bin(Op::EU, neg(p2), conj(p2, main)),
      un(Op::AG, imp(p2, un(Op::AF, csq))),
      un(Op::AG, un(Op::EF, csinit)),
      un(Op::EF, conj(csq, sharp)),
      un(Op::AX, un(Op::AX, disj(main, f))),
      bin(Op::AW, csq, neg(p2)),
      un(Op::EF, un(Op::AG, csq)),
      conj(csinit, sharp),
  };
  compare(calls, symbols, formulas);
  if (HasFatalFailure()) return;
  compare(bottom, symbols, formulas);
  if (HasFatalFailure()) return;
  EXPECT_GT(verdicts[0], 4);
  EXPECT_GT(verdicts[1], 4);
}

TEST_F(ListingFormTest, RandomModels) {
  RandomGen g{616};
  for (int i = 0; i < 6; i++) {
    std::vector<std::string> symbols{"main", "f", "g"};
    symbols.resize(2 + g.below(2));
    std::vector<std::string> tops = symbols;
    tops.push_back("sharp");
    auto symbol = [&] { return symbols[g.below(static_cast<unsigned>(symbols.size()))]; };
    std::vector<Step> rules;
    for (int from = 0; from < 3; from++)
      for (const std::string& top : tops)
        for (unsigned k = 0, count = g.below(3); k < count; k++) {
          Step r{from, top, static_cast<int>(g.below(3)), {}};
          const unsigned shape = g.below(10);
          if (top == "sharp")
            r.push = shape < 5 ? std::vector<std::string>{"sharp"}
                               : std::vector<std::string>{symbol(), "sharp"};
          else if (shape < 4)
            r.push = {};
          else if (shape < 7)
            r.push = {symbol()};
          else
            r.push = {symbol(), symbol()};
          rules.push_back(r);
        }
    // The start must move, or every formula is decided at csinit alone.
    rules.push_back({0, "sharp", 1, {symbol(), "sharp"}});
    symbols.push_back("sharp");
    std::vector<FormulaPtr> formulas;
    for (int k = 0; k < 12; k++) formulas.push_back(random_plain(g, symbols, 1 + g.below(3)));
    compare(rules, symbols, formulas);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(verdicts[0], 72 / 6);
  EXPECT_GT(verdicts[1], 72 / 6);
}

}  // namespace
