// ltpl_oracle.cpp: the direct decision procedure of ltpl_oracle.h.
#include "ltpl_oracle.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace oracle {

// ---- building and writing ------------------------------------------------------

Re re_sym(const std::string& s) { return std::make_shared<Regex>(Regex{Regex::Sym, s, {}, {}}); }
Re re_var(const std::string& v) { return std::make_shared<Regex>(Regex{Regex::Var, v, {}, {}}); }
Re re_any() { return std::make_shared<Regex>(Regex{Regex::Any, "", {}, {}}); }
Re re_cat(Re l, Re r) { return std::make_shared<Regex>(Regex{Regex::Cat, "", l, r}); }
Re re_alt(Re l, Re r) { return std::make_shared<Regex>(Regex{Regex::Alt, "", l, r}); }
Re re_star(Re e) { return std::make_shared<Regex>(Regex{Regex::Star, "", e, {}}); }

namespace {

// The initializer lists below fill Formula by position: kind, name, stack flag, arguments,
// expression, left operand, right operand. A change to the order of those fields has to be carried
// through each of these builders.
Fm make(Formula f) { return std::make_shared<Formula>(std::move(f)); }

}  // namespace

Fm f_const(bool value) {
  return make({value ? Formula::True : Formula::False, "", false, {}, {}, {}, {}});
}
Fm f_pred(const std::string& name, std::vector<std::string> args) {
  return make({Formula::Pred, name, false, std::move(args), {}, {}, {}});
}
Fm f_reg(Re re) { return make({Formula::Reg, "", false, {}, re, {}, {}}); }
Fm f_unary(Formula::Kind kind, Fm operand) { return make({kind, "", false, {}, {}, operand, {}}); }
Fm f_binary(Formula::Kind kind, Fm l, Fm r) { return make({kind, "", false, {}, {}, l, r}); }
// A quantifier keeps its variable in the name slot and its body in the left operand. The stack
// flag decides later whether the variable ranges over stack symbols or over fact values.
Fm f_quant(Formula::Kind kind, const std::string& var, bool stack, Fm body) {
  return make({kind, var, stack, {}, {}, body, {}});
}

// Each compound expression is bracketed, so no operator precedence is relied on: a followed by a
// starred b gives "(a.(b)*)". Decider::literal also uses this text as the identity of an
// expression, so two different expressions must not print alike.
std::string text(const Re& re) {
  switch (re->kind) {
    case Regex::Sym:
    case Regex::Var:
      return re->name;
    case Regex::Any:
      return "(|)";
    case Regex::Cat:
      return "(" + text(re->l) + "." + text(re->r) + ")";
    case Regex::Alt:
      return "(" + text(re->l) + "+" + text(re->r) + ")";
    case Regex::Star:
      return "(" + text(re->l) + ")*";
  }
  return "";
}

// With `marked`, a quantifier over stack symbols is written "Es" or "As"; otherwise both sorts of
// quantifier look the same. For example, E over stack variable x with body p(x) gives "(Es x
// (p(x)))" when marked and "(E x (p(x)))" when not.
std::string text(const Fm& f, bool marked) {
  // Passes the flag down, so that nested quantifiers are marked like the outermost one.
  auto sub = [marked](const Fm& g) { return text(g, marked); };
  switch (f->kind) {
    case Formula::True:
      return "true";
    case Formula::False:
      return "false";
    case Formula::Pred: {
      // A predicate without arguments is written as a bare name, without "()".
      if (f->args.empty()) return f->name;
      std::string s = f->name + "(";
      for (size_t i = 0; i < f->args.size(); i++) s += (i ? "," : "") + f->args[i];
      return s + ")";
    }
    case Formula::Reg:
      return "#(" + text(f->re) + ")#";
    case Formula::Not:
      return "(! (" + sub(f->l) + "))";
    case Formula::X:
      return "(X (" + sub(f->l) + "))";
    case Formula::F:
      return "(F (" + sub(f->l) + "))";
    case Formula::G:
      return "(G (" + sub(f->l) + "))";
    case Formula::And:
      return "((" + sub(f->l) + ") && (" + sub(f->r) + "))";
    case Formula::Or:
      return "((" + sub(f->l) + ") || (" + sub(f->r) + "))";
    case Formula::Implies:
      return "((" + sub(f->l) + ") -> (" + sub(f->r) + "))";
    case Formula::Iff:
      return "((" + sub(f->l) + ") <-> (" + sub(f->r) + "))";
    case Formula::U:
      return "((" + sub(f->l) + ") U (" + sub(f->r) + "))";
    case Formula::R:
      return "((" + sub(f->l) + ") R (" + sub(f->r) + "))";
    case Formula::E:
    case Formula::A: {
      std::string q = f->kind == Formula::E ? "E" : "A";
      if (f->stack && marked) q += "s";
      return "(" + q + " " + f->name + " (" + sub(f->l) + "))";
    }
  }
  return "";
}

std::string Model::text() const {
  std::string s = "( " + start + " <";
  for (const std::string& sym : stack) s += " " + (sym == "sharp" ? std::string("#") : sym);
  s += " > )\n";
  // Facts are gathered per state because each state gets one "atoms" line. States come out in name
  // order, facts within a state in model order, as in "atoms p r(a,b), q(c)".
  std::map<std::string, std::vector<const Fact*>> by_state;
  for (const Fact& f : facts) by_state[f.state].push_back(&f);
  for (const auto& [state, list] : by_state) {
    s += "atoms " + state;
    for (size_t i = 0; i < list.size(); i++) {
      s += (i ? ", " : " ") + list[i]->pred + "(";
      for (size_t k = 0; k < list[i]->values.size(); k++) s += (k ? "," : "") + list[i]->values[k];
      s += ")";
    }
    s += "\n";
  }
  for (const Rule& r : rules) {
    s += r.from + " < " + r.symbol + " > --> " + r.to + " <";
    // The pushed symbols are written top first. A rule that only pops leaves the brackets empty:
    // "p < a > --> q < >".
    for (const std::string& p : r.push) s += " " + p;
    s += " >\n";
  }
  return s;
}

// ---- deciding --------------------------------------------------------------------

namespace {

using Stack = std::vector<std::string>;  // top first
using Config = std::pair<std::string, Stack>;

/// Positive normal form over ground atoms, with equal nodes one id.
struct Node {
  enum Kind { True, False, Lit, And, Or, X, U, R } kind;
  // Fields a kind does not use must keep these defaults, since the comparison below looks at all
  // of them: a stray value would give equal formulas two ids.
  int atom = -1;  ///< Lit
  bool positive = true;
  int l = -1, r = -1;
  bool operator<(const Node& o) const {
    return std::tie(kind, atom, positive, l, r) < std::tie(o.kind, o.atom, o.positive, o.l, o.r);
  }
};

/// A ground atom: a predicate with values ("*" any) or an expression without
/// variables.
struct Atom {
  std::string pred;
  std::vector<std::string> values;
  // Set only for an expression; holds() tests this pointer to tell the two sorts of atom apart.
  Re re;
};

using Valuation = std::map<std::string, std::string>;

// An argument is one of three things: "*" matches any value, a leading quote marks a constant ('a
// stands for the value a), and another non-empty text is a variable.
bool is_variable(const std::string& arg) { return arg != "*" && !arg.empty() && arg[0] != '\''; }

/// End positions of the matches of `re` in `word` from `at`.
std::set<size_t> match(const Re& re, const Stack& word, size_t at) {
  // A set is needed because one expression can match several lengths: a* on the word a a b from 0
  // ends at 0, 1 and 2. An empty set means no match.
  std::set<size_t> ends;
  switch (re->kind) {
    case Regex::Sym:
    case Regex::Var:
      // A variable that was not substituted is compared by its own name, just like a symbol.
      if (at < word.size() && word[at] == re->name) ends.insert(at + 1);
      break;
    case Regex::Any:
      if (at < word.size()) ends.insert(at + 1);
      break;
    case Regex::Alt:
      ends = match(re->l, word, at);
      for (size_t e : match(re->r, word, at)) ends.insert(e);
      break;
    case Regex::Cat:
      for (size_t mid : match(re->l, word, at))
        for (size_t e : match(re->r, word, mid)) ends.insert(e);
      break;
    case Regex::Star: {
      // The frontier holds the ends found in the last round. Only ends that are new and lie beyond
      // their start go on, so an operand that matches the empty word cannot keep the loop running.
      std::set<size_t> frontier{at};
      ends.insert(at);
      while (!frontier.empty()) {
        std::set<size_t> next;
        for (size_t from : frontier)
          for (size_t e : match(re->l, word, from))
            if (e > from && ends.insert(e).second) next.insert(e);
        frontier = std::move(next);
      }
      break;
    }
  }
  return ends;
}

// Replaces bound variables by symbols and builds new nodes on the way. The input tree is shared
// with other instances of the same quantifier body and stays unchanged.
Re substitute(const Re& re, const Valuation& sigma) {
  switch (re->kind) {
    case Regex::Var: {
      auto it = sigma.find(re->name);
      // An unbound variable stays as it is.
      return it == sigma.end() ? re : re_sym(it->second);
    }
    case Regex::Cat:
      return re_cat(substitute(re->l, sigma), substitute(re->r, sigma));
    case Regex::Alt:
      return re_alt(substitute(re->l, sigma), substitute(re->r, sigma));
    case Regex::Star:
      return re_star(substitute(re->l, sigma));
    default:
      return re;
  }
}

// Decides by explicit search: it lists the reachable configurations, unfolds quantifiers over
// finite domains into a ground formula, and looks for an infinite run that meets it. The model is
// held by reference and must outlive the object. The steps build on each other's fields, in the
// order run() gives.
class Decider {
 public:
  Decider(const Model& model, const Fm& f) : model_(model), formula_(f) {}

  // Returns 1 if some infinite run from the start configuration satisfies the formula, 0 if there
  // is none, and -1 if the exploration went over a limit, in which case nothing is decided.
  int run(int bound, int max_configs) {
    if (!explore(bound, max_configs)) return -1;
    // Must come before ground(), which unfolds quantifiers over these domains.
    domains();
    // A variable that no quantifier binds holds for every value.
    std::vector<std::string> free;
    collect_free(formula_, {}, free);
    Fm closed = formula_;
    // The added quantifiers are universal and range over the operand domain. Their nesting order
    // does not matter, as they are all of one kind.
    for (const std::string& v : free) closed = f_quant(Formula::A, v, false, closed);
    const int root = ground(closed, {}, false);
    return search(root);
  }

 private:
  const Model& model_;
  Fm formula_;
  std::vector<Config> configs_;
  // Runs parallel to configs_: entry i lists the successors of configuration i. Index 0 is the
  // start configuration, which search() relies on.
  std::vector<std::vector<int>> succ_;
  std::vector<std::string> operand_domain_, stack_domain_;
  std::vector<Node> nodes_;
  std::map<Node, int> node_ids_;
  std::vector<Atom> atoms_;
  std::map<std::string, int> atom_ids_;
  // Caches holds() by atom and configuration; the same pair comes up again under many different
  // obligation sets.
  std::map<std::pair<int, int>, bool> atom_values_;

  bool explore(int bound, int max_configs) {
    std::map<Config, int> ids;
    std::vector<Config> work;
    // Gives a configuration its index and queues it the first time it is seen; later calls return
    // the same index.
    auto add = [&](const Config& c) {
      auto [it, fresh] = ids.emplace(c, static_cast<int>(configs_.size()));
      if (fresh) {
        configs_.push_back(c);
        succ_.emplace_back();
        work.push_back(c);
      }
      return it->second;
    };
    add({model_.start, model_.stack});
    while (!work.empty()) {
      const Config c = work.back();
      work.pop_back();
      // The limits are checked when a configuration is taken from the list, and a stack of exactly
      // `bound` symbols is still accepted. Without them a rule that keeps pushing would make the
      // exploration endless.
      if (static_cast<int>(c.second.size()) > bound) return false;
      if (static_cast<int>(configs_.size()) > max_configs) return false;
      const int from = ids[c];
      // No rule applies to an empty stack, so such a configuration gets no successors.
      if (c.second.empty()) continue;
      for (const Rule& r : model_.rules) {
        if (r.from != c.first || r.symbol != c.second[0]) continue;
        // The rule replaces the top symbol by its pushed word. A rule from p with a to q with b c
        // takes (p, a d) to (q, b c d).
        Stack next(r.push);
        next.insert(next.end(), c.second.begin() + 1, c.second.end());
        // Called before succ_ is indexed, because add() may grow succ_ and move its elements.
        const int to = add({r.to, next});
        succ_[static_cast<size_t>(from)].push_back(to);
      }
    }
    return true;
  }

  // Records which argument places of which predicates hold a variable somewhere in the formula.
  // For p(x,'b) that is place 0 of p, and place 1 is left out.
  void variable_positions(const Fm& f, std::set<std::pair<std::string, size_t>>& at) {
    if (!f) return;
    if (f->kind == Formula::Pred)
      for (size_t k = 0; k < f->args.size(); k++)
        if (is_variable(f->args[k])) at.insert({f->name, k});
    variable_positions(f->l, at);
    variable_positions(f->r, at);
  }

  void domains() {
    std::set<std::pair<std::string, size_t>> at;
    variable_positions(formula_, at);
    // All operand variables share one domain, the union over the recorded places. With p(x) and
    // the facts p(a) and p(b) it is {a, b}; values at places that hold only constants or "*" do
    // not enter.
    std::set<std::string> values;
    for (const Fact& fact : model_.facts)
      for (size_t k = 0; k < fact.values.size(); k++)
        if (at.count({fact.pred, k})) values.insert(fact.values[k]);
    operand_domain_.assign(values.begin(), values.end());
    // Symbols that occur in the start stack or in a rule are the only ones a reachable stack can
    // contain, so this domain is complete.
    std::set<std::string> symbols(model_.stack.begin(), model_.stack.end());
    for (const Rule& r : model_.rules) {
      symbols.insert(r.symbol);
      symbols.insert(r.push.begin(), r.push.end());
    }
    stack_domain_.assign(symbols.begin(), symbols.end());
  }

  // `bound` is passed by value, so a variable bound in one operand still counts as free in its
  // sibling. `free` keeps each name once, in order of first appearance.
  void collect_free(const Fm& f, std::vector<std::string> bound, std::vector<std::string>& free) {
    if (!f) return;
    if (f->kind == Formula::Pred) {
      for (const std::string& a : f->args)
        if (is_variable(a) && std::find(bound.begin(), bound.end(), a) == bound.end() &&
            std::find(free.begin(), free.end(), a) == free.end())
          free.push_back(a);
      return;
    }
    if (f->kind == Formula::E || f->kind == Formula::A) bound.push_back(f->name);
    collect_free(f->l, bound, free);
    collect_free(f->r, bound, free);
  }

  // Returns the existing id for an equal node, so equal subformulas share one id. The obligation
  // sets in search() depend on this to recognise a state they have already met.
  int node(Node n) {
    auto [it, fresh] = node_ids_.emplace(n, static_cast<int>(nodes_.size()));
    if (fresh) nodes_.push_back(n);
    return it->second;
  }
  int constant(bool v) { return node({v ? Node::True : Node::False}); }
  int join(Node::Kind kind, int l, int r) {
    Node n{kind};
    n.l = l;
    n.r = r;
    return node(n);
  }

  int literal(Atom atom, bool positive) {
    // The key separates values by a control character, so that the values ab, c and a, bc stay
    // distinct. Both signs of a literal share one atom and so its cached truth values.
    std::string key = atom.re ? "#" + text(atom.re) : atom.pred;
    for (const std::string& v : atom.values) key += "\x01" + v;
    auto [it, fresh] = atom_ids_.emplace(key, static_cast<int>(atoms_.size()));
    if (fresh) atoms_.push_back(std::move(atom));
    Node n{Node::Lit};
    n.atom = it->second;
    n.positive = positive;
    return node(n);
  }

  /// The ground positive normal form of `f` (negated with `neg`) under `sigma`.
  int ground(const Fm& f, const Valuation& sigma, bool neg) {
    switch (f->kind) {
      case Formula::True:
        return constant(!neg);
      case Formula::False:
        return constant(neg);
      case Formula::Pred: {
        Atom a{f->name, {}, nullptr};
        for (const std::string& arg : f->args) {
          if (arg == "*")
            a.values.push_back("*");
          else if (arg[0] == '\'')
            a.values.push_back(arg.substr(1));
          else
            a.values.push_back(sigma.at(arg));
        }
        return literal(std::move(a), !neg);
      }
      case Formula::Reg:
        return literal({"", {}, substitute(f->re, sigma)}, !neg);
      case Formula::Not:
        return ground(f->l, sigma, !neg);
      case Formula::And:
      case Formula::Or: {
        // Negation swaps the two connectives: !(a && b) becomes !a || !b, with `neg` handed on to
        // both operands.
        const bool conj = (f->kind == Formula::And) != neg;
        return join(conj ? Node::And : Node::Or, ground(f->l, sigma, neg),
                    ground(f->r, sigma, neg));
      }
      case Formula::Implies:
        return ground(f_binary(Formula::Or, f_unary(Formula::Not, f->l), f->r), sigma, neg);
      case Formula::Iff: {
        Fm both = f_binary(Formula::And, f->l, f->r);
        Fm neither =
            f_binary(Formula::And, f_unary(Formula::Not, f->l), f_unary(Formula::Not, f->r));
        return ground(f_binary(Formula::Or, both, neither), sigma, neg);
      }
      // X keeps its kind under negation, because search() considers only infinite runs, where each
      // position has a next one.
      case Formula::X: {
        Node n{Node::X};
        n.l = ground(f->l, sigma, neg);
        return node(n);
      }
      case Formula::F:
        return ground(f_binary(Formula::U, f_const(true), f->l), sigma, neg);
      case Formula::G:
        return ground(f_binary(Formula::R, f_const(false), f->l), sigma, neg);
      case Formula::U:
      case Formula::R: {
        // U and R are duals: !(a U b) becomes !a R !b.
        const bool until = (f->kind == Formula::U) != neg;
        return join(until ? Node::U : Node::R, ground(f->l, sigma, neg), ground(f->r, sigma, neg));
      }
      case Formula::E:
      case Formula::A: {
        const bool some = (f->kind == Formula::E) != neg;
        const std::vector<std::string>& domain = f->stack ? stack_domain_ : operand_domain_;
        // The result for an empty domain: false for a disjunction, true for a conjunction.
        // Otherwise the first instance replaces it, so E x p(x) over {a, b} becomes p(a) || p(b)
        // with no constant in it.
        int result = constant(!some);
        bool first = true;
        for (const std::string& v : domain) {
          Valuation inner = sigma;
          // Overwrites an outer variable of the same name, so the innermost quantifier wins.
          inner[f->name] = v;
          const int instance = ground(f->l, inner, neg);
          result = first ? instance : join(some ? Node::Or : Node::And, result, instance);
          first = false;
        }
        return result;
      }
    }
    return constant(false);
  }

  bool holds(int atom, int config) {
    auto key = std::make_pair(atom, config);
    auto it = atom_values_.find(key);
    if (it != atom_values_.end()) return it->second;
    const Atom& a = atoms_[static_cast<size_t>(atom)];
    const Config& c = configs_[static_cast<size_t>(config)];
    bool value = false;
    if (a.re) {
      // The expression has to match the whole stack, from the top down to the last symbol; a match
      // that ends earlier does not count.
      value = match(a.re, c.second, 0).count(c.second.size()) > 0;
    } else if (a.values.empty()) {
      // An atom without arguments is true if it names the control state or the symbol on top of
      // the stack.
      value = c.first == a.pred || (!c.second.empty() && c.second[0] == a.pred);
    } else {
      for (const Fact& fact : model_.facts) {
        if (fact.state != c.first || fact.pred != a.pred || fact.values.size() != a.values.size())
          continue;
        bool all = true;
        for (size_t k = 0; k < a.values.size(); k++)
          all = all && (a.values[k] == "*" || a.values[k] == fact.values[k]);
        // One matching fact is enough. The number of values must agree, and "*" accepts whatever
        // stands in its place.
        value = value || all;
      }
    }
    atom_values_[key] = value;
    return value;
  }

  /// One way to meet obligations at a configuration: what must hold next, and
  /// the untils put off to a later position.
  struct Branch {
    std::set<int> next, deferred;
    bool operator<(const Branch& o) const {
      return std::tie(next, deferred) < std::tie(o.next, o.deferred);
    }
  };

  // Splits the obligations in `pending` into what the configuration must satisfy now and what is
  // left for its successor. Each way that works adds one Branch to `out`; none is added if they
  // contradict the configuration. The first three parameters are copies, so alternatives do not
  // disturb each other.
  void expand(std::vector<int> pending, std::set<int> done, Branch branch, int config,
              std::set<Branch>& out) {
    while (!pending.empty()) {
      const int id = pending.back();
      pending.pop_back();
      // An obligation is handled once per alternative, even if several formulas lead to it.
      if (!done.insert(id).second) continue;
      const Node n = nodes_[static_cast<size_t>(id)];
      switch (n.kind) {
        case Node::True:
          break;
        case Node::False:
          // Leaves without adding to `out`: this alternative has failed, while those already split
          // off keep their results.
          return;
        case Node::Lit:
          if (holds(n.atom, config) != n.positive) return;
          break;
        case Node::And:
          pending.push_back(n.l);
          pending.push_back(n.r);
          break;
        case Node::X:
          branch.next.insert(n.l);
          break;
        case Node::Or: {
          std::vector<int> other = pending;
          other.push_back(n.r);
          // The right operand is followed in a recursive call, the left one by carrying on with
          // this loop.
          expand(other, done, branch, config, out);
          pending.push_back(n.l);
          break;
        }
        case Node::U: {
          // Now, or later: the left operand now and the until again next.
          Branch later = branch;
          later.next.insert(id);
          // Recorded so that search() can reject a run that puts the until off for ever. For a U b
          // where only a holds, the one branch has the until in both next and deferred.
          later.deferred.insert(id);
          std::vector<int> other = pending;
          other.push_back(n.l);
          expand(other, done, later, config, out);
          pending.push_back(n.r);
          break;
        }
        case Node::R: {
          // Released now, or the right operand now and the release again next.
          Branch later = branch;
          later.next.insert(id);
          std::vector<int> other = pending;
          other.push_back(n.r);
          expand(other, done, later, config, out);
          pending.push_back(n.l);
          pending.push_back(n.r);
          break;
        }
      }
    }
    out.insert(branch);
  }

  int search(int root) {
    // Product states: a configuration with the obligations that hold there.
    std::map<std::pair<int, std::set<int>>, int> ids;
    std::vector<std::pair<int, std::set<int>>> states;
    struct Edge {
      int to;
      std::set<int> deferred;
    };
    std::vector<std::vector<Edge>> edges;
    auto add = [&](int config, const std::set<int>& obligations) {
      auto [it, fresh] =
          ids.emplace(std::make_pair(config, obligations), static_cast<int>(states.size()));
      if (fresh) {
        states.emplace_back(config, obligations);
        edges.emplace_back();
      }
      return it->second;
    };
    // The search begins at the start configuration with the whole formula as its single
    // obligation. Further states are added only as successors, so each one is reachable from here.
    add(0, {root});
    // The list grows while it is walked, hence the index instead of iterators. It stays finite,
    // since configurations and formula nodes are both fixed by now.
    for (size_t s = 0; s < states.size(); s++) {
      const int config = states[s].first;
      // A configuration without successors ends the run, and finite runs are not counted, so its
      // obligations are not even examined.
      if (succ_[static_cast<size_t>(config)].empty()) continue;
      std::set<Branch> branches;
      const std::set<int> obligations = states[s].second;
      expand(std::vector<int>(obligations.begin(), obligations.end()), {}, {}, config, branches);
      for (const Branch& b : branches)
        for (int to : succ_[static_cast<size_t>(config)]) {
          // As in explore(), add() may move `edges`, so the target is fetched before edges[s] is
          // used.
          const int t = add(to, b.next);
          edges[s].push_back({t, b.deferred});
        }
    }
    std::set<int> untils;
    for (size_t i = 0; i < nodes_.size(); i++)
      if (nodes_[i].kind == Node::U) untils.insert(static_cast<int>(i));
    // Strongly connected components (Tarjan, iteratively); a component with an
    // inner edge that does not put off u, for every until u, holds a lasso.
    const int count = static_cast<int>(states.size());
    std::vector<int> index(static_cast<size_t>(count), -1), low(static_cast<size_t>(count), 0),
        comp(static_cast<size_t>(count), -1);
    std::vector<bool> on(static_cast<size_t>(count), false);
    std::vector<int> stack;
    int next_index = 0, components = 0;
    for (int start = 0; start < count; start++) {
      if (index[static_cast<size_t>(start)] >= 0) continue;
      // Each entry is a state and the position of its next outgoing edge, standing in for a
      // recursive call that a long path could make too deep.
      std::vector<std::pair<int, size_t>> call{{start, 0}};
      index[static_cast<size_t>(start)] = low[static_cast<size_t>(start)] = next_index++;
      stack.push_back(start);
      on[static_cast<size_t>(start)] = true;
      while (!call.empty()) {
        // These are references into `call`. The push below can invalidate them, so the loop starts
        // over straight after it.
        auto& [v, at] = call.back();
        const auto& out = edges[static_cast<size_t>(v)];
        if (at < out.size()) {
          const int w = out[at++].to;
          if (index[static_cast<size_t>(w)] < 0) {
            index[static_cast<size_t>(w)] = low[static_cast<size_t>(w)] = next_index++;
            stack.push_back(w);
            on[static_cast<size_t>(w)] = true;
            call.push_back({w, 0});
          } else if (on[static_cast<size_t>(w)]) {
            low[static_cast<size_t>(v)] =
                std::min(low[static_cast<size_t>(v)], index[static_cast<size_t>(w)]);
          }
          continue;
        }
        // v is the first visited state of its component, so what lies above it on the stack, and v
        // itself, form that component.
        if (low[static_cast<size_t>(v)] == index[static_cast<size_t>(v)]) {
          int w;
          do {
            w = stack.back();
            stack.pop_back();
            on[static_cast<size_t>(w)] = false;
            comp[static_cast<size_t>(w)] = components;
          } while (w != v);
          components++;
        }
        // Copied because v refers to the entry that is removed next.
        const int done = v;
        call.pop_back();
        if (!call.empty()) {
          const int parent = call.back().first;
          low[static_cast<size_t>(parent)] =
              std::min(low[static_cast<size_t>(parent)], low[static_cast<size_t>(done)]);
        }
      }
    }
    // A single state without an edge to itself is a component too, but it has no inner edge and so
    // holds no infinite run.
    std::vector<bool> inner(static_cast<size_t>(components), false);
    std::vector<std::set<int>> met(static_cast<size_t>(components));
    for (int s = 0; s < count; s++)
      for (const Edge& e : edges[static_cast<size_t>(s)]) {
        const int c = comp[static_cast<size_t>(s)];
        if (comp[static_cast<size_t>(e.to)] != c) continue;
        inner[static_cast<size_t>(c)] = true;
        // One edge that does not put u off is enough, as a cycle can be led through all inner
        // edges of a component. If one edge defers only u1 and another only u2, both are met.
        for (int u : untils)
          if (!e.deferred.count(u)) met[static_cast<size_t>(c)].insert(u);
      }
    for (int c = 0; c < components; c++)
      if (inner[static_cast<size_t>(c)] && met[static_cast<size_t>(c)].size() == untils.size())
        return 1;
    return 0;
  }
};

}  // namespace

// Uses a new Decider for each call, so no ids or cached truth values pass from one model or
// formula to the next.
int decide(const Model& model, const Fm& f, int bound, int max_configs) {
  Decider d(model, f);
  return d.run(bound, max_configs);
}

}  // namespace oracle
