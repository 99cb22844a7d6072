// test_expand.cpp: the quantifier expansion of LTPL formulas, and the
// automaton of the expanded formula against a direct evaluation on lassos.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/formula.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pdsread.h"
#include "core/valuation.h"
#include "ltpl/eba.h"
#include "ltpl/expand.h"
#include "ltpl/ltpl.h"
#include "ltpl/expand_fixture.h"
#include "ltpl/ltpl_fixture.h"
#include "testutil.h"

namespace {

// Tests the expansion by comparing the text, node shapes and variable registry it leaves with
// expected ones, then tests the automaton built from formulas by comparing its acceptance of
// ultimately periodic words with a direct evaluation. Random formulas are made as Form trees,
// printed, and read back into the reader's trees for LTPL_2_eBA, while evaluate() works on the
// Form itself, so the two answers come by separate routes. Reading and expanding work on globals
// such as ctlQuantVarList, ltplTree and the mc_ flags. A test that reads several formulas
// therefore calls reset() first, then sets flags, reads, and sets the domains before it expands.
class ExpandTest : public testutil::ExpandFixture {};

std::string text_of(FormulaTree tree) { return testutil::ltpl_text(tree); }

// Copies the names as strings in list order, so a result taken before expand_keep_bound_variables
// can still be compared with the list afterwards.
std::vector<std::string> bound_names() {
  std::vector<std::string> names;
  for (ParamList p = ctlQuantVarList; p; p = p->next) names.push_back(name_globals_array[p->name]);
  return names;
}

// ---- what the expansion gives ---------------------------------------------------------

struct ExpansionCase {
  const char* formula;
  bool to_ltl;  // -n
  std::vector<std::string> operands;
  std::vector<std::string> stack;
  const char* expanded;  // null: the formula's own text
};

TEST_F(ExpandTest, InstancesAreJoinedInDomainOrder) {
  const std::vector<std::string> abc{"a", "b", "c"};
  // Three values fold to the left. An empty domain gives the neutral element, true for A and false
  // for E. A body that does not mention x comes out once, not three times, and without -n an E
  // stays as it was read.
  const ExpansionCase cases[] = {
      {"A x P(x)", false, abc, {}, "((P('a) && P('b)) && P('c))"},
      {"E x P(x)", true, abc, {}, "((P('a) || P('b)) || P('c))"},
      {"E x P(x)", false, abc, {}, nullptr},
      {"A x P(x)", false, {}, {}, "true"},
      {"E x P(x)", true, {}, {}, "false"},
      {"A x q('c)", false, abc, abc, "q('c)"},
      {"G (p('a) U X q('b))", true, abc, {}, nullptr},
  };
  for (const ExpansionCase& c : cases) {
    reset();
    mc_LTPL2LTL = c.to_ltl;
    FormulaTree tree = read(c.formula);
    operand_domain(c.operands);
    stack_domain(c.stack);
    // Taken before expand() runs, so that a null `expanded` compares the result with the formula
    // as read.
    const std::string before = text_of(tree);
    EXPECT_EQ(text_of(expand(tree)), c.expanded ? c.expanded : before) << c.formula;
  }
}

TEST_F(ExpandTest, ExistentialVariablesStayForTheTableau) {
  // One value of x, one instance: its E y stays. With two values the two
  // instances would need two witnesses of y at once, which one product
  // variable cannot hold, so there E y is expanded too.
  FormulaTree tree = read("A x E y P(x, y)");
  operand_domain({"a"});
  FormulaTree result = expand(tree);
  ASSERT_EQ(result->token, F_E) << text_of(result);
  FormulaTree p = result->left;
  ASSERT_EQ(p->token, F_IDENT);
  // Type 1 marks a constant and type 0 a variable: x has become the constant a, while y is still a
  // variable under its E.
  EXPECT_EQ(p->params->type, 1);
  EXPECT_EQ(p->params->next->type, 0);
  EXPECT_STREQ(name_globals_array[p->params->name], "a");
  EXPECT_STREQ(name_globals_array[p->params->next->name], "y");
}

TEST_F(ExpandTest, EqualInstancesAreOneNode) {
  // x is a stack variable here: each instance is the same predicate.
  FormulaTree tree = read("A x (q('c) U X r('d))");
  // Three values would give a conjunction of three, but the body never mentions x, so the result
  // has the U itself at its root.
  stack_domain({"s1", "s2", "s3"});
  FormulaTree result = expand(tree);
  EXPECT_EQ(result->token, F_U) << text_of(result);
  // Both quantifiers give the same instances, so the conjunction joins one
  // node with itself.
  reset();
  tree = read("(A x (P(x) U q('c))) && (A y (P(y) U q('c)))");
  operand_domain({"a", "b"});
  result = expand(tree);
  ASSERT_EQ(result->token, F_AND);
  // This compares pointers, not texts: instances of x and of y that are equal must be the same
  // node, even though they come from different quantifiers.
  EXPECT_EQ(result->left, result->right) << text_of(result);
  EXPECT_EQ(text_of(result->left), "((P('a) U q('c)) && (P('b) U q('c)))");
}

TEST_F(ExpandTest, TheReadersTreeIsLeftAsItWas) {
  FormulaTree tree = read("A x (P(x) U E y (Q(x, y) && X P(y)))");
  operand_domain({"a", "b", "c"});
  const std::string before = text_of(tree);
  // The result is dropped on purpose. The check goes through the global ltplTree, so it notices
  // nodes edited in place as well as a replaced root.
  expand(tree);
  EXPECT_EQ(text_of(ltplTree), before);
}

TEST_F(ExpandTest, OnlyVariablesOfRemainingExistentialsStayRegistered) {
  FormulaTree tree = read("A x E y P(x, y) && E z Q(z) && A w S(w)");
  operand_domain({"a"});
  // Filtering the reader's own list keeps its order, so the test does not depend on the order in
  // which variables are registered.
  std::vector<std::string> expected;
  for (const std::string& name : bound_names())
    if (name == "y" || name == "z") expected.push_back(name);
  // Without this check, a reader that registered neither y nor z would let two empty lists compare
  // equal.
  ASSERT_EQ(expected.size(), 2u);
  expand_keep_bound_variables(expand(tree));
  EXPECT_EQ(bound_names(), expected);
  EXPECT_EQ(ctlQuantVarNum, 2);

  reset();
  mc_LTPL2LTL = 1;
  tree = read("A x E y P(x, y)");
  operand_domain({"a", "b"});
  // Under -n the E y is replaced by its instances too, so no quantifier remains and both the list
  // and its count must be cleared.
  expand_keep_bound_variables(expand(tree));
  EXPECT_EQ(ctlQuantVarList, nullptr);
  EXPECT_EQ(ctlQuantVarNum, 0);
}

TEST_F(ExpandTest, RegularPredicatesGetTheValueInTheirText) {
  const Name x = name_create("x");
  stack_vars.insert(x);
  FormulaTree reg = ftree_create(F_REG, name_create("x.(|)*"), nullptr, nullptr);
  reg->marker = 1;
  FormulaTree all = ftree_create(F_A, 1, reg, nullptr);
  all->params = createParam(x, 0, nullptr);
  stack_domain({"a", "b"});
  // The hand-built tree goes straight to formulaNormalize with an empty valuation; the A itself
  // supplies the values of x. With x = a the text "x.(|)*" becomes "(a.((|))*)", the value put in
  // and the expression parenthesised anew.
  FormulaTree result = formulaNormalize(all, LTPLValuation());
  ASSERT_EQ(result->token, F_AND);
  EXPECT_STREQ(name_globals_array[result->left->ident], "(a.((|))*)");
  EXPECT_STREQ(name_globals_array[result->right->ident], "(b.((|))*)");
}

TEST_F(ExpandTest, BinaryConstantsBecomeValueSetsUnderAnyValuation) {
  mc_check_binary = 1;
  ParamList five = createParam(name_create("5"), 1, nullptr);
  FormulaTree push = ftree_create(F_IDENT, name_create("pushl"), nullptr, nullptr);
  push->count = 1;
  push->params = five;
  const Name f = name_create("f");
  FormulaTree call = ftree_create(F_IDENT, name_create("call"), nullptr, nullptr);
  call->count = 1;
  call->params = createParam(f, 1, nullptr);
  FormulaTree both = ftree_create(F_AND, 1, push, call);
  FormulaTree result = formulaNormalize(both, LTPLValuation());
  // The same root comes back, and the checks below read through the old push and call pointers, so
  // the parameters must have been changed in place.
  ASSERT_EQ(result, both);
  ASSERT_TRUE(valuation_set_alive(push->params->name));
  // After the call the parameter's name stands for a value set. The text "5" gives the number 5,
  // while "f" is not a number and gives the set holding its own Name.
  EXPECT_EQ(valuation_set(push->params->name), std::set<int>{5});
  ASSERT_TRUE(valuation_set_alive(call->params->name));
  EXPECT_EQ(valuation_set(call->params->name), std::set<int>{f});
  ftree_deep_delete(result);
}

// ---- the model reader's hooks ------------------------------------------------------

TEST_F(ExpandTest, TheModelGivesTheStatesAndSymbolsOfTheProduct) {
  mc_LTPL = 1;
  mc_stack_variable = 1;
  // The unguarded pop of a long symbol leaves sharp in its place.
  testutil::write_file("m.pds", "( p < a > )\np < a > --> q < main a >\nq < main > --> p < >\n");
  build_epds("m.pds");
  std::vector<std::string> symbols, states;
  for (ValList v = abpdsStackValList; v; v = v->next)
    symbols.push_back(name_globals_array[v->name]);
  for (ABPDSCtrlLocation c = abpdsStatesList; c; c = c->next)
    states.push_back(name_globals_array[c->state]);
  // The lists run in reverse order of first appearance in the model: p comes before q there, and a
  // before main, with sharp added last.
  EXPECT_EQ(symbols, (std::vector<std::string>{"sharp", "main", "a"}));
  EXPECT_EQ(states, (std::vector<std::string>{"q", "p"}));
  EXPECT_EQ(abpdsStackValNum, 3);
}

TEST_F(ExpandTest, UnknownTokenIsFatal) {
  FormulaTree p = ftree_create(F_TRUEEXP, 1, nullptr, nullptr);
  FormulaTree bad = ftree_create(F_EU, 1, p, p);
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program, and
  // the message is matched against its stderr.
  EXPECT_EXIT(formulaNormalize(bad, LTPLValuation({{1, 1}})), testing::ExitedWithCode(1),
              "error: Unknow token in LTPL formula!");
}

// ---- the automaton on lassos ----------------------------------------------------------
// A lasso is a stem and a loop of positions; each position says which ground
// predicates hold. The automaton accepts it when its product with the lasso
// has a reachable cycle through an accepting pair that reads a position.

struct Ground {
  std::string pred;
  std::string value;
  bool operator<(const Ground& o) const {
    return std::tie(pred, value) < std::tie(o.pred, o.value);
  }
};

struct Lasso {
  std::vector<std::set<Ground>> positions;
  // Must be a valid index into positions, since next() returns it after the last one. With four
  // positions and loop_start 2 the word runs 0, 1, 2, 3, 2, 3 and so on.
  size_t loop_start;
  size_t next(size_t i) const { return i + 1 < positions.size() ? i + 1 : loop_start; }
};

// A formula of the test's own, printed fully parenthesised for the reader.
struct Form {
  enum Kind { kAtom, kNot, kAnd, kOr, kX, kF, kG, kU, kR } kind;
  std::string pred, arg;  // kAtom: arg is a constant or a variable
  // Both are null for an atom, and b is null for the unary kinds.
  std::shared_ptr<Form> a, b;
};
typedef std::shared_ptr<Form> FormP;

FormP atom(const std::string& pred, const std::string& arg) {
  return std::make_shared<Form>(Form{Form::kAtom, pred, arg, nullptr, nullptr});
}

// The quote stays in arg so that print() yields the reader's syntax for constants; evaluate()
// strips it before looking the value up.
bool is_variable(const std::string& arg) { return arg[0] != '\''; }

std::string print(const FormP& f) {
  switch (f->kind) {
    case Form::kAtom:
      return f->pred + "(" + f->arg + ")";
    case Form::kNot:
      return "!(" + print(f->a) + ")";
    case Form::kAnd:
      return "(" + print(f->a) + " && " + print(f->b) + ")";
    case Form::kOr:
      return "(" + print(f->a) + " || " + print(f->b) + ")";
    case Form::kX:
      return "(X " + print(f->a) + ")";
    case Form::kF:
      return "(F " + print(f->a) + ")";
    case Form::kG:
      return "(G " + print(f->a) + ")";
    case Form::kU:
      return "(" + print(f->a) + " U " + print(f->b) + ")";
    default:
      return "(" + print(f->a) + " R " + print(f->b) + ")";
  }
}

/// The truth of `f` at every position of `w`, the variable `var` mapped to
/// `value`.
std::vector<bool> evaluate(const FormP& f, const Lasso& w, const std::string& var,
                           const std::string& value) {
  const size_t n = w.positions.size();
  std::vector<bool> r(n);
  switch (f->kind) {
    case Form::kAtom: {
      // A variable other than `var` becomes "?", a value that no Ground in these tests has, so its
      // atom is false everywhere.
      std::string v = is_variable(f->arg) ? (f->arg == var ? value : "?") : f->arg.substr(1);
      for (size_t i = 0; i < n; i++) r[i] = w.positions[i].count({f->pred, v}) > 0;
      return r;
    }
    case Form::kNot: {
      auto a = evaluate(f->a, w, var, value);
      for (size_t i = 0; i < n; i++) r[i] = !a[i];
      return r;
    }
    case Form::kAnd:
    case Form::kOr: {
      auto a = evaluate(f->a, w, var, value);
      auto b = evaluate(f->b, w, var, value);
      for (size_t i = 0; i < n; i++) r[i] = f->kind == Form::kAnd ? a[i] && b[i] : a[i] || b[i];
      return r;
    }
    case Form::kX: {
      auto a = evaluate(f->a, w, var, value);
      for (size_t i = 0; i < n; i++) r[i] = a[w.next(i)];
      return r;
    }
    default: {
      // F f is true U f, G f is false R f. U from false upwards, R from true
      // downwards; n rounds reach the fixpoint on a lasso of n positions.
      const bool until = f->kind == Form::kU || f->kind == Form::kF;
      // True throughout for F, false throughout for G, as their rewriting needs; for U and R it is
      // overwritten below.
      std::vector<bool> a(n, f->kind == Form::kF), b;
      if (f->kind == Form::kF || f->kind == Form::kG) {
        b = evaluate(f->a, w, var, value);
      } else {
        a = evaluate(f->a, w, var, value);
        b = evaluate(f->b, w, var, value);
      }
      std::vector<bool> v(n, !until);
      // Going from the last position to the first carries a value back through the word in one
      // round; later rounds are needed for the step from the end to loop_start. Take two positions
      // looping to 0, with a true at both and b only at 0: round 0 leaves v[1] false, because v[0]
      // was still false, and round 1 makes it true.
      for (size_t round = 0; round <= n; round++)
        for (size_t i = n; i-- > 0;)
          v[i] = until ? (b[i] || (a[i] && v[w.next(i)])) : (b[i] && (a[i] || v[w.next(i)]));
      return v;
    }
  }
}

FormP random_formula(testutil::RandomGen& rng, int depth, const std::vector<std::string>& args) {
  static const char* preds[] = {"p", "q", "r"};
  // A quarter of the draws stop early with an atom, so formulas vary in size; depth bounds the
  // operators on any path.
  if (depth == 0 || rng.below(4) == 0)
    return atom(preds[rng.below(3)], args[rng.below(static_cast<unsigned>(args.size()))]);
  const Form::Kind kinds[] = {Form::kNot, Form::kAnd, Form::kOr, Form::kX,
                              Form::kF,   Form::kG,   Form::kU,  Form::kR};
  const Form::Kind k = kinds[rng.below(8)];
  FormP f = std::make_shared<Form>(Form{k, "", "", random_formula(rng, depth - 1, args), nullptr});
  if (k == Form::kAnd || k == Form::kOr || k == Form::kU || k == Form::kR)
    f->b = random_formula(rng, depth - 1, args);
  return f;
}

Lasso random_lasso(testutil::RandomGen& rng, const std::vector<Ground>& atoms) {
  Lasso w;
  const size_t stem = rng.below(3);
  // At least one, so the loop is never empty and next() is defined; with a stem of 0 to 2 a word
  // has 1 to 5 positions.
  const size_t loop = 1 + rng.below(3);
  for (size_t i = 0; i < stem + loop; i++) {
    std::set<Ground> holds;
    for (const Ground& g : atoms)
      if (rng.below(2)) holds.insert(g);
    w.positions.push_back(holds);
  }
  w.loop_start = stem;
  return w;
}

/// Whether a literal of the automaton holds at `pos` under `sigma`.
bool literal_holds(FormulaTree f, const std::set<Ground>& pos, const std::map<int, int>& sigma) {
  if (f->token == F_NOT) return !literal_holds(f->left, pos, sigma);
  Name value = f->params->name;
  if (f->params->type == 0) {
    auto it = sigma.find(value);
    // An unbound variable makes the atom false, and therefore its negation true.
    if (it == sigma.end()) return false;
    value = it->second;
  }
  return pos.count({name_globals_array[f->ident], name_globals_array[value]}) > 0;
}

/// Acceptance of `w` by `eba`; its existential steps bind their variables to
/// the values of `values`.
bool accepts(eBA eba, const Lasso& w, const std::vector<Name>& values) {
  // Product node: automaton pair, position, valuation.
  typedef std::tuple<int, int, size_t, std::map<int, int>> Node;
  std::map<std::pair<int, int>, std::vector<eBATransition>> from;
  for (eBATransition t = eba->transitions; t; t = t->next)
    from[{t->from_state, t->from_state2}].push_back(t);
  std::map<Node, int> number;
  std::vector<Node> nodes;
  std::vector<std::vector<std::pair<int, bool>>> edges;  // target, reads a position
  // Numbers a node on first sight and returns the old number afterwards. nodes and edges grow
  // together, so edges[k] belongs to nodes[k].
  auto enter = [&](const Node& n) {
    auto [it, fresh] = number.emplace(n, static_cast<int>(nodes.size()));
    if (fresh) {
      nodes.push_back(n);
      edges.emplace_back();
    }
    return it->second;
  };
  // The start node gets number 0, which visit(0) relies on.
  enter({0, 0, 0, {}});
  for (size_t k = 0; k < nodes.size(); k++) {
    // Copied, not referenced: enter() may grow nodes and move its elements while these values are
    // still in use.
    const auto [state, counter, pos, sigma] = nodes[k];
    for (eBATransition t : from[{state, counter}]) {
      // Steps out of state 0 and steps that bind variables read nothing, so the position stays the
      // same.
      if (state == 0 || t->vars == 1) {
        std::vector<std::map<int, int>> choices{sigma};
        if (state != 0) {
          // Every variable multiplies the choices by the number of values: two variables over a
          // and b give 1, 2, then 4 valuations. A name holds one value, so binding it again
          // overwrites the former one.
          for (Name var : get_vars_from_state(eba, state)) {
            std::vector<std::map<int, int>> more;
            for (const auto& c : choices)
              for (Name v : values) {
                auto d = c;
                d[var] = v;
                more.push_back(d);
              }
            choices = more;
          }
        }
        for (const auto& c : choices) {
          const int to = enter({t->to_state, t->to_state2, pos, c});
          edges[k].push_back({to, false});
        }
        continue;
      }
      bool ok = true;
      // A state can read the position only if its literals hold there; formulas with other
      // operators are passed over here.
      for (int serial : *state_2_set(eba->states, state)) {
        FormulaTree f = ftree_from_serial(serial);
        if (f->token == F_FALSEEXP) ok = false;
        if ((f->token == F_IDENT || f->token == F_NOT) &&
            !literal_holds(f, w.positions[pos], sigma))
          ok = false;
      }
      if (!ok) continue;
      const int to = enter({t->to_state, t->to_state2, w.next(pos), sigma});
      edges[k].push_back({to, true});
    }
  }
  // Components (Tarjan's, recursive: the product is small); one accepts when
  // it holds an accepting node and an edge inside it reads a position.
  const int n = static_cast<int>(nodes.size());
  std::vector<int> index(n, -1), low(n), component(n, -1), stack;
  std::vector<bool> on_stack(n);
  int counter = 0, components = 0;
  std::function<void(int)> visit = [&](int v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    on_stack[v] = true;
    for (auto [u, reads] : edges[v]) {
      (void)reads;
      if (index[u] < 0) {
        visit(u);
        low[v] = std::min(low[v], low[u]);
      } else if (on_stack[u]) {
        low[v] = std::min(low[v], index[u]);
      }
    }
    // Only the root of a component goes on; it pops the stack down to itself and gives those nodes
    // one component number.
    if (low[v] != index[v]) return;
    for (int u = -1; u != v;) {
      u = stack.back();
      stack.pop_back();
      on_stack[u] = false;
      component[u] = components;
    }
    components++;
  };
  // Nodes are created only by steps from node 0, so this one visit reaches them all and fixes the
  // number of components used below.
  visit(0);
  std::vector<bool> accepting(components), reading(components);
  for (int v = 0; v < n; v++) {
    const auto& [state, count, pos, sigma] = nodes[v];
    if (state != 0 && eba_accepting(eba, state, count)) accepting[component[v]] = true;
    for (auto [u, reads] : edges[v])
      if (reads && component[u] == component[v]) reading[component[v]] = true;
  }
  // Both are needed: a cycle of binding steps alone would stay at one position and never read the
  // infinite word. Within one component a single cycle can pass through the accepting node and the
  // reading edge.
  for (int c = 0; c < components; c++)
    if (accepting[c] && reading[c]) return true;
  return false;
}

TEST_F(ExpandTest, AutomatonAgreesWithTheFormulaOnLassos) {
  testutil::RandomGen rng{20261231};
  const std::vector<Ground> atoms{{"p", "a"}, {"q", "a"}, {"r", "a"}};
  // These counts guard the test itself: of the 480 checks, more than 100 must go each way, or an
  // automaton that gave one constant answer could pass nearly unnoticed.
  int accepted = 0;
  int refused = 0;
  for (int round = 0; round < 60; round++) {
    reset();
    FormP f = random_formula(rng, 3, {"'a"});
    eBA eba = LTPL_2_eBA(read(print(f)));
    for (int k = 0; k < 8; k++) {
      Lasso w = random_lasso(rng, atoms);
      // The formula holds on the word when it holds at position 0. It has no variables, so the
      // empty name and value are not used.
      const bool holds = evaluate(f, w, "", "")[0];
      (holds ? accepted : refused)++;
      EXPECT_EQ(accepts(eba, w, {}), holds) << print(f);
    }
    eba_delete(eba);
  }
  // Both answers are met often.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

TEST_F(ExpandTest, QuantifiersAgreeWithTheirInstances) {
  testutil::RandomGen rng{7};
  const std::vector<Ground> atoms{{"p", "a"}, {"p", "b"}, {"q", "a"}, {"q", "b"}, {"r", "a"}};
  for (int round = 0; round < 40; round++) {
    // Listing x twice makes about two atoms in three use the variable.
    FormP body = random_formula(rng, 3, {"x", "x", "'a"});
    const std::string text = print(body);
    // A body without x would not exercise the quantifier.
    if (text.find("(x)") == std::string::npos) continue;
    std::vector<Lasso> words;
    for (int k = 0; k < 6; k++) words.push_back(random_lasso(rng, atoms));
    for (bool universal : {false, true}) {
      reset();
      FormulaTree tree = read(std::string(universal ? "A" : "E") + " x " + text);
      operand_domain({"a", "b"});
      const std::vector<Name> values{name_create("a"), name_create("b")};
      // The universal formula is expanded first, while the existential one goes in as read, so
      // that the automaton has to bind x itself and accepts() tries both values.
      FormulaTree checked = universal ? expand(tree) : tree;
      eBA eba = LTPL_2_eBA(checked);
      for (const Lasso& w : words) {
        const bool at_a = evaluate(body, w, "x", "a")[0];
        const bool at_b = evaluate(body, w, "x", "b")[0];
        EXPECT_EQ(accepts(eba, w, values), universal ? at_a && at_b : at_a || at_b)
            << (universal ? "A x " : "E x ") << text;
      }
      eba_delete(eba);
    }
  }
}

}  // namespace
