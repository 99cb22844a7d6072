// ltpl_oracle.h: a direct decision procedure for LTPL formulas on pushdown
// systems whose reachable stacks stay short, to hold the product check
// against. It shares nothing with the program: its own formulas, its own
// expansion of the quantifiers over their domains, and a search for a lasso
// in the product of the configuration graph with a tableau over sets of
// obligations built here.
//
// What it decides: whether some infinite run from the start configuration
// satisfies the formula. Predicates hold at the control state that an "atoms"
// line names (a predicate without arguments at the control state or the top
// symbol of its name), regular predicates describe the whole stack from the
// top down, E and A range over the values that facts give at the argument
// positions where the formula has variables (operand variables) or over the
// stack symbols (stack variables), and a variable that no quantifier binds is
// read as bound by an A at the root.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace oracle {

/// A rule (from, symbol) -> (to, push), `push` top first: empty pops, one
/// symbol replaces, two push.
struct Rule {
  std::string from, symbol, to;
  std::vector<std::string> push;
};

/// P(values) holds at the control state `state`.
struct Fact {
  std::string state, pred;
  std::vector<std::string> values;
};

/// A guard-free pushdown system. The bottom marker is the symbol "sharp",
/// written "#" in the start stack.
struct Model {
  std::string start;
  std::vector<std::string> stack;  ///< top first
  std::vector<Rule> rules;
  std::vector<Fact> facts;

  /// The model as a pushdown-system file.
  std::string text() const;
};

struct Regex;
using Re = std::shared_ptr<const Regex>;

/// A regular expression over stack symbols.
struct Regex {
  enum Kind { Sym, Var, Any, Cat, Alt, Star } kind;
  std::string name;  ///< Sym, Var
  Re l, r;
};

struct Formula;
using Fm = std::shared_ptr<const Formula>;

/// An LTPL formula as written (before any normal form).
struct Formula {
  enum Kind { True, False, Pred, Reg, Not, And, Or, Implies, Iff, X, F, G, U, R, E, A } kind;
  std::string name;               ///< predicate name, or the bound variable of E, A
  bool stack = false;             ///< E, A: over a stack variable
  std::vector<std::string> args;  ///< Pred: "'c" constant, "*" any value, else a variable
  Re re;                          ///< Reg
  Fm l, r;
};

Re re_sym(const std::string& s);
Re re_var(const std::string& v);
Re re_any();
Re re_cat(Re l, Re r);
Re re_alt(Re l, Re r);
Re re_star(Re e);

Fm f_const(bool value);
Fm f_pred(const std::string& name, std::vector<std::string> args);
Fm f_reg(Re re);
Fm f_unary(Formula::Kind kind, Fm operand);
Fm f_binary(Formula::Kind kind, Fm l, Fm r);
Fm f_quant(Formula::Kind kind, const std::string& var, bool stack, Fm body);

/// The expression's text, every operation in parentheses.
std::string text(const Re& re);
/// The formula's text for a formula file, every operation in parentheses.
/// Quantifiers over stack variables are written "Es"/"As" when `marked`.
std::string text(const Fm& f, bool marked = true);

/// 1 when some infinite run of `model` satisfies `f`, 0 when none does, -1
/// when a reachable stack grows beyond `bound` symbols or the configurations
/// number more than `max_configs`.
int decide(const Model& model, const Fm& f, int bound = 6, int max_configs = 400);

}  // namespace oracle
