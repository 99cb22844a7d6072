// ltpl_runner.h: runs the whole program on a model and an LTPL formula in the
// working directory and reads its verdict, and makes seeded random models and
// formulas for the differential tests.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ltpl_oracle.h"
#include "testutil.h"

namespace ltpltest {

// Drives the program under test and feeds it random input. check writes a model and a formula into
// two files in the working directory and hands their names to run, which starts the program, reads
// back its two output files and boils them down to a Verdict. Generator draws models and formulas
// as oracle values, so the same input can go to the program as text and to the oracle as a
// structure. All draws come from one random engine, so what a seed yields depends on the order of
// the calls made on the Generator.
struct Verdict {
  int answer = -1;  ///< 1 "YES.", 0 "NO.", -1 neither
  int status = -1;
  std::string out, err;
};

/// Runs the program on `args` in the working directory; the answer is the
/// last "YES."/"NO." line of its output.
inline Verdict run(const std::vector<std::string>& args) {
  // The answer starts at -1 and stays there when no line matches exactly, so a crash or an error
  // message is told apart from a "NO.".
  Verdict v;
  v.status = testutil::exec_program(STACKSAT_PROGRAM, args);
  v.out = testutil::read_file("run.out");
  v.err = testutil::read_file("run.err");
  // Walks the output line by line without stopping at a match, which is how a later answer
  // replaces an earlier one. A last line without a newline is still read: find gives npos, substr
  // takes the rest, and the loop ends after the comparison.
  for (size_t from = 0; from < v.out.size();) {
    const size_t end = v.out.find('\n', from);
    const std::string line = v.out.substr(from, end == std::string::npos ? end : end - from);
    if (line == "YES.") v.answer = 1;
    if (line == "NO.") v.answer = 0;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return v;
}

/// The verdict of `-s0 -l4` (with `options` before them) on `model` and the
/// formula text `formula`.
inline Verdict check(const std::string& model, const std::string& formula,
                     const std::vector<std::string>& options = {}) {
  // Both file names are fixed, so each call overwrites the files of the one before; two checks
  // must not run at once in the same directory.
  testutil::write_file("m.pds", model);
  testutil::write_file("f.ltpl", formula + "\n");
  std::vector<std::string> args = options;
  for (const char* a : {"-s0", "-l4", "m.pds", "f.ltpl"}) args.push_back(a);
  return run(args);
}

// A null expression ends the recursion, since leaves such as Sym and Any have no children.
inline bool regex_has_variable(const oracle::Re& re) {
  if (!re) return false;
  return re->kind == oracle::Regex::Var || regex_has_variable(re->l) || regex_has_variable(re->r);
}

/// Whether `f` holds a regular predicate over a stack variable: the product
/// then needs a start stack of one symbol.
inline bool has_variable_regex(const oracle::Fm& f) {
  // Reg is a leaf of the formula, so the search moves into its expression there; other nodes are
  // searched through both operands, a null one counting as false.
  if (!f) return false;
  if (f->kind == oracle::Formula::Reg) return regex_has_variable(f->re);
  return has_variable_regex(f->l) || has_variable_regex(f->r);
}

/// Seeded random models and formulas. Popped symbols have one character, so
/// no pop is split into a step to the bottom marker.
class Generator {
 public:
  // An extra draw anywhere shifts all later models and formulas of the same seed.
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Gives 0 to n - 1, both included; n must be at least 1, or the distribution's range is empty.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  oracle::Model model() {
    oracle::Model m;
    // Two or three control states, named p0 up to p2.
    const int states = 2 + pick(2);
    const std::vector<std::string> symbols = {"a", "b", "c"};
    m.start = "p0";
    m.stack.push_back(symbols[static_cast<size_t>(pick(3))]);
    if (chance(40)) m.stack.push_back(symbols[static_cast<size_t>(pick(3))]);
    const bool bottom = chance(70);
    if (bottom) m.stack.push_back("sharp");
    std::vector<std::string> heads = symbols;
    // Rules for the bottom marker are made only when the start stack holds it.
    if (bottom) heads.push_back("sharp");
    for (int p = 0; p < states; p++) {
      for (const std::string& g : heads) {
        // About one head in ten gets no rule, so some runs get stuck and the model may have no
        // infinite run through that configuration.
        if (!chance(90)) continue;
        // A second rule for the same head makes the model nondeterministic.
        const int count = chance(25) ? 2 : 1;
        for (int k = 0; k < count; k++) {
          oracle::Rule r{"p" + std::to_string(p), g, "p" + std::to_string(pick(states)), {}};
          // Bands of 45, 20, 25 and 10 percent replace, pop, push and keep the top symbol. The
          // marker is neither popped nor replaced by a letter: for g = "sharp", a kind of 50 fails
          // the pop test and falls to the push, giving {s, "sharp"} with s on top.
          const int kind = pick(100);
          const std::string s = symbols[static_cast<size_t>(pick(3))];
          if (kind < 45)
            r.push = {g == "sharp" ? "sharp" : s};
          else if (kind < 65 && g != "sharp")
            r.push = {};
          else if (kind < 90)
            r.push = {s, g};
          else
            r.push = {g};
          m.rules.push_back(r);
        }
      }
      // Three states in ten get no fact, the others one or two. T takes two values and P and Q
      // one, matching the argument counts that leaf uses.
      for (int k = chance(70) ? 1 + pick(2) : 0; k > 0; k--) {
        const std::string state = "p" + std::to_string(p);
        if (chance(20))
          m.facts.push_back({state, "T", {value(), value()}});
        else
          m.facts.push_back({state, chance(50) ? "P" : "Q", {value()}});
      }
    }
    return m;
  }

  /// A formula of at most `depth` levels over every operator.
  oracle::Fm formula(int depth) { return node(depth, {}, {}, 0); }

  /// An expression whose language lacks the empty word.
  oracle::Re regex(int depth, const std::vector<std::string>& stack_vars) {
    // Each way out keeps the promise about the empty word: an atom matches one symbol, a starred
    // part is joined to a part that is not starred, and both sides of a choice come from regex
    // itself. A new case must keep this too.
    if (depth <= 0 || chance(30)) return atom(stack_vars);
    switch (pick(5)) {
      case 0:
        return oracle::re_cat(regex(depth - 1, stack_vars), oracle::re_star(oracle::re_any()));
      case 1:
        return oracle::re_cat(regex(depth - 1, stack_vars), regex(depth - 1, stack_vars));
      case 2:
        return oracle::re_alt(regex(depth - 1, stack_vars), regex(depth - 1, stack_vars));
      case 3:
        return oracle::re_cat(oracle::re_star(atom(stack_vars)), regex(depth - 1, stack_vars));
      default:
        return oracle::re_cat(atom(stack_vars), regex(depth - 1, stack_vars));
    }
  }

 private:
  std::mt19937 rng_;

  std::string value() { return std::to_string(1 + pick(3)); }

  oracle::Re atom(const std::vector<std::string>& stack_vars) {
    // Without stack variables, draws 0 and 1 fall through to the wildcard, whose share grows from
    // 10 to 30 percent.
    const int k = pick(10);
    if (k < 2 && !stack_vars.empty())
      return oracle::re_var(
          stack_vars[static_cast<size_t>(pick(static_cast<int>(stack_vars.size())))]);
    if (k < 3) return oracle::re_any();
    static const char* const kSymbols[] = {"a", "b", "c", "sharp", "z"};
    // Only k = 9 can reach "z", a symbol no generated model uses, so expressions that cannot match
    // it are tried as well.
    return oracle::re_sym(kSymbols[pick(k < 9 ? 4 : 5)]);
  }

  std::string argument(const std::vector<std::string>& operand_vars) {
    // Without operand variables in scope, draws 0 to 3 end up as constants.
    const int k = pick(10);
    if (k < 4 && !operand_vars.empty())
      return operand_vars[static_cast<size_t>(pick(static_cast<int>(operand_vars.size())))];
    if (k == 4 && chance(30)) return "x";  // free, or bound further out
    if (k == 5 && chance(30)) return "*";
    // Facts hold the values 1 to 3, so the '4 that k = 9 allows matches none of them.
    return "'" + std::to_string(1 + pick(k == 9 ? 4 : 3));
  }

  oracle::Fm leaf(const std::vector<std::string>& operand_vars,
                  const std::vector<std::string>& stack_vars) {
    const int k = pick(20);
    if (k == 0) return oracle::f_const(chance(50));
    if (k < 3) {
      // A name such as "p2" may belong to no state when the model has only two.
      static const char* const kNames[] = {"p0", "p1", "p2", "a", "b"};
      return oracle::f_pred(kNames[pick(5)], {});
    }
    if (k < 7) return oracle::f_reg(regex(2, stack_vars));
    if (k < 9) return oracle::f_pred("T", {argument(operand_vars), argument(operand_vars)});
    return oracle::f_pred(chance(50) ? "P" : "Q", {argument(operand_vars)});
  }

  static bool uses(const oracle::Fm& f, const std::string& var) {
    if (!f) return false;
    if (f->kind == oracle::Formula::Pred)
      for (const std::string& a : f->args)
        if (a == var) return true;
    // An inner quantifier of the same name hides var, so occurrences below it do not count: for x,
    // E x P(x) gives false.
    if ((f->kind == oracle::Formula::E || f->kind == oracle::Formula::A) && f->name == var)
      return false;
    return uses(f->l, var) || uses(f->r, var);
  }

  // The variable lists are taken by value, so a name added for a quantifier is in scope for its
  // body but not for sibling subformulas.
  oracle::Fm node(int depth, std::vector<std::string> operand_vars,
                  std::vector<std::string> stack_vars, int quantifiers) {
    using K = oracle::Formula::Kind;
    if (depth <= 0 || chance(15)) return leaf(operand_vars, stack_vars);
    // Once two quantifiers enclose this node the draw stops at 12, which leaves out cases 13 to 15
    // and bounds the nesting.
    const int k = pick(quantifiers < 2 ? 16 : 13);
    auto sub = [&](int d) { return node(d, operand_vars, stack_vars, quantifiers); };
    switch (k) {
      case 0:
        return oracle::f_unary(K::Not, sub(depth - 1));
      case 1:
        return oracle::f_binary(K::And, sub(depth - 1), sub(depth - 1));
      case 2:
        return oracle::f_binary(K::Or, sub(depth - 1), sub(depth - 1));
      case 3:
        return oracle::f_binary(K::Implies, sub(depth - 1), sub(depth - 1));
      case 4:
        return oracle::f_binary(K::Iff, sub(depth - 1), sub(depth - 1));
      case 5:
      case 6:
        return oracle::f_unary(K::X, sub(depth - 1));
      case 7:
        return oracle::f_unary(K::F, sub(depth - 1));
      case 8:
        return oracle::f_unary(K::G, sub(depth - 1));
      case 9:
      case 10:
        return oracle::f_binary(K::U, sub(depth - 1), sub(depth - 1));
      case 11:
      case 12:
        return oracle::f_binary(K::R, sub(depth - 1), sub(depth - 1));
      case 13:
      case 14: {
        // An operand variable: its body names it as an argument, so the
        // reader takes it for one.
        const std::string var = chance(50) ? "x" : "y";
        operand_vars.push_back(var);
        oracle::Fm body = node(depth - 1, operand_vars, stack_vars, quantifiers + 1);
        if (!uses(body, var))
          body = oracle::f_binary(chance(50) ? K::And : K::Or, body,
                                  oracle::f_pred(chance(50) ? "P" : "Q", {var}));
        return oracle::f_quant(chance(60) ? K::E : K::A, var, false, body);
      }
      // Reached only for k = 15. The body may leave the stack variable unused, because the true
      // passed to f_quant already marks its kind.
      default: {
        const std::string var = chance(50) ? "s" : "t";
        stack_vars.push_back(var);
        oracle::Fm body = node(depth - 1, operand_vars, stack_vars, quantifiers + 1);
        return oracle::f_quant(chance(60) ? K::E : K::A, var, true, body);
      }
    }
  }
};

}  // namespace ltpltest
