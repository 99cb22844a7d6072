// abpds/formula.cpp: the shared nodes of branching-time and predicate-logic
// formulas in positive normal form.
#include "abpds/formula.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/common.h"
#include "core/mcheck.h"

namespace {

// Names the globals that formula_reset puts back through restore(), alongside the containers it
// clears by hand.
const common_start_values<paramLength, mc_oper_variable, mc_stack_oper> formula_start;

// ---- the registry ---------------------------------------------------------------------
// A node's key is its token with what makes two nodes equal: operands by
// serial (the smaller first for && and ||), a predicate's name and arguments,
// a quantifier's variable. At most one node per key is ever registered, so a
// lookup finds what a search of the registered nodes in any order would.


std::unordered_map<NodeKey, FormulaTree, NodeKeyHash> registry;

// Decides how a node's ident is read: for these two tokens it is a name, for the others it is the
// use count. Anything that counts references has to ask this first.
bool is_predicate(FormulaTree t) { return t->token == F_IDENT || t->token == F_REG; }
// A count of 0 is not enough, since a predicate without arguments has it too; the marker set by
// formula_regular tells the two apart.
bool is_regular(FormulaTree t) { return t->count == 0 && t->marker != 0; }

NodeKey key_of_operands(int token, FormulaTree a, FormulaTree b) {
  if (!b) return {token, a->serial};
  int l = a->serial;
  int r = b->serial;
  // With serials 7 and 3, both a && b and b && a give {F_AND, 3, 7}, so they share one node. The
  // until and release tokens keep their order because their operands play different parts.
  if ((token == F_AND || token == F_OR) && r < l) std::swap(l, r);
  return {token, l, r};
}

NodeKey key_of_predicate(Name name, int count, ParamList params) {
  NodeKey key{F_IDENT, name, count};
  for (ParamList p = params; p; p = p->next) {
    // Name and type both count, so p(x) and p('x) get different keys.
    key.push_back(p->name);
    key.push_back(p->type);
  }
  return key;
}

// The -1 sits where a predicate's key has its argument count, which is never negative. A regular
// F_IDENT node therefore can't collide with a predicate of the same name.
NodeKey key_of_regular(int token, Name text) { return {token, text, -1}; }
NodeKey key_of_quantifier(int token, Name var, FormulaTree body) {
  return {token, var, body->serial};
}

// Rebuilds the key from the node's current fields and its operands' serials. It must give the key
// the constructors looked up, and a registered node must not have its token, operands or
// parameters changed before registry_remove has run.
NodeKey key_of(FormulaTree t) {
  switch (t->token) {
    case F_IDENT:
      return is_regular(t) ? key_of_regular(F_IDENT, t->ident)
                           : key_of_predicate(t->ident, t->count, t->params);
    case F_REG:
      return key_of_regular(F_REG, t->ident);
    case F_TRUEEXP:
    case F_FALSEEXP:
      return {t->token};
    case F_A:
    case F_E:
      return key_of_quantifier(t->token, t->params->name, t->left);
    case F_NOT:
    case F_EX:
    case F_AX:
    case F_X:
      return key_of_operands(t->token, t->left, nullptr);
    default:
      return key_of_operands(t->token, t->left, t->right);
  }
}

FormulaTree registry_find(const NodeKey& key) {
  auto it = registry.find(key);
  return it == registry.end() ? nullptr : it->second;
}

void registry_enter(FormulaTree t) { registry.emplace(key_of(t), t); }

void registry_remove(FormulaTree t) {
  auto it = registry.find(key_of(t));
  // The identity check keeps an equal node that was never registered from evicting the one that
  // is.
  if (it != registry.end() && it->second == t) registry.erase(it);
}

// ---- use counts -------------------------------------------------------------------------

void ref(FormulaTree t) {
  // Adding to a predicate's ident would change its name, so predicates go uncounted.
  if (!is_predicate(t)) t->ident++;
}
void unref(FormulaTree t) {
  // Only lowers the count: a node that reaches 0 is neither released nor taken out of the registry
  // here.
  if (!is_predicate(t)) t->ident--;
}


/// `node`, new and holding references on its operands, or the registered node
/// equal to it, which gains a reference while `node` gives its operands'
/// references back and is released.
FormulaTree intern(FormulaTree node) {
  FormulaTree found = registry_find(key_of(node));
  if (!found) {
    registry_enter(node);
    return node;
  }
  ref(found);
  unref(node->left);
  if (formula_has_two_operands(node->token)) unref(node->right);
  // The variable list belongs to the quantifier node, so a discarded duplicate has to give up its
  // own list as well.
  if (node->token == F_A || node->token == F_E) deleteParams(node->params);
  ftree_node_delete(node);
  return found;
}

/// The registered node of `key`, gaining a reference, while the operands give
/// theirs back; null when there is none.
FormulaTree find_for(const NodeKey& key, FormulaTree a, FormulaTree b) {
  // Constructors take over the caller's reference on each operand. Building a && b twice leaves
  // one node with count 2, and the second call's references on a and b are handed back here.
  FormulaTree found = registry_find(key);
  if (found) {
    ref(found);
    unref(a);
    if (b) unref(b);
  }
  return found;
}

/// The node a negation consumed: one whose only reference was the negation's
/// is taken out (a binary node or a constant released, its operands losing a
/// reference each); any other loses one reference.
void consume(FormulaTree x) {
  // x must not be a predicate, whose ident is a name and not a count.
  if (x->ident != 1) {
    x->ident--;
    return;
  }
  // Has to come first, because the key is computed from the operands and the token of x.
  registry_remove(x);
  if (formula_has_two_operands(x->token)) {
    unref(x->left);
    unref(x->right);
  }
  ftree_node_delete(x);
}

/// !a, as the operand of a node being built: `spare` (a node taken out of the
/// registry that holds a reference on `a`) is turned into it, or a new node
/// takes a reference on `a`. A negation already registered serves instead.
FormulaTree negation_of(FormulaTree a, FormulaTree spare, FormulaLogic logic) {
  FormulaTree found = registry_find(key_of_operands(F_NOT, a, nullptr));
  if (found) {
    ref(found);
    if (spare) {
      // The spare held a reference on a that no node will carry on, as the registered negation has
      // its own.
      unref(a);
      ftree_node_delete(spare);
    }
    return found;
  }
  FormulaTree n = spare;
  if (n) {
    // Rewriting the token is allowed only because the caller has already taken the spare out of
    // the registry under its old key.
    n->token = F_NOT;
    n->ident = 1;
    n->left = a;
    n->right = nullptr;
  } else {
    // With the reference the parent still holds, this brings a counted operand to at least 2, so
    // the recursive push lowers the count instead of releasing a. The parent still points at a and
    // needs its serial for its own key.
    ref(a);
    n = ftree_create(F_NOT, 1, a, nullptr);
  }
  return formula_push_negation(n, logic);
}

/// The dual of `token`, 0 for a token outside the normal form of `logic`.
int dual_of(int token, FormulaLogic logic) {
  // In linear logic X is its own dual, since a position has one successor, and U pairs with R. In
  // branching logic the path quantifier flips too, so EX pairs with AX and EU with AW.
  if (logic == FORMULA_LINEAR) {
    switch (token) {
      case F_AND: return F_OR;
      case F_OR: return F_AND;
      case F_X: return F_X;
      case F_U: return F_R;
      case F_R: return F_U;
      case F_TRUEEXP: return F_FALSEEXP;
      case F_FALSEEXP: return F_TRUEEXP;
      case F_A: return F_E;
      case F_E: return F_A;
      default: return 0;
    }
  }
  switch (token) {
    case F_AND: return F_OR;
    case F_OR: return F_AND;
    case F_EX: return F_AX;
    case F_AX: return F_EX;
    case F_EU: return F_AW;
    case F_AU: return F_EW;
    case F_AW: return F_EU;
    case F_EW: return F_AU;
    case F_TRUEEXP: return F_FALSEEXP;
    case F_FALSEEXP: return F_TRUEEXP;
    case F_A: return F_E;
    case F_E: return F_A;
    default: return 0;
  }
}

void print_params(ParamList p) {
  for (bool first = true; p; p = p->next, first = false) {
    if (!first) common_addbuf(",");
    common_addbuf("%s%s", p->type == 1 ? "'" : "", name_globals_array[p->name]);
  }
}

void print_pair(const char* open, FormulaTree a, const char* middle, FormulaTree b,
                const char* close) {
  common_addbuf("%s", open);
  CTLPrintFormula(a);
  common_addbuf("%s", middle);
  CTLPrintFormula(b);
  common_addbuf("%s", close);
}

void print_one(const char* open, FormulaTree a) {
  common_addbuf("%s", open);
  CTLPrintFormula(a);
  common_addbuf(")");
}

}  // namespace

bool formula_has_two_operands(int token) {
  switch (token) {
    case F_AND:
    case F_OR:
    case F_EU:
    case F_AU:
    case F_AW:
    case F_EW:
    case F_U:
    case F_R:
      return true;
    default:
      return false;
  }
}

// ---- bookkeeping ---------------------------------------------------------------------------

void formula_reset() {
  // Drops the pointers only; the nodes themselves are not released here.
  registry.clear();
  operator_vars.clear();
  sourceSet.clear();
  formula_start.restore();
}

int isStackVariable(Name var) { return stack_vars.count(var) ? 1 : 0; }
int isOperVariable(Name var) { return operator_vars.count(var) ? 1 : 0; }

void formula_write_operator_names() {
  FILE* f = fopen("operator_name.txt", "w");
  if (!f) common_error("Create file operator_name.txt error! ");
  fputs("Source API functions:\n", f);
  for (int p : sourceSet) {
    const char* text = name_globals_array[p];
    fprintf(f, "%s@0\n", text);
    auto [from, to] = mc_ctl_insts.equal_range(p);
    // Stops before the last entry of the name and skips entries of 0, which stand for quoted
    // arguments. Entries 1, 2, 3 give the lines @0, @1 and @2, the @0 coming from the line written
    // above the loop.
    for (auto e = from; e != to && std::next(e) != to; ++e)
      if (e->second != 0) fprintf(f, "%s@%d\n", text, e->second);
  }
  fputs("\nKeywords:\n", f);
  for (const auto& [key, position] : mc_ctl_insts) {
    (void)position;
    if (strcmp(name_globals_array[key], "ZERO") != 0) fprintf(f, "%s\n", name_globals_array[key]);
  }
  fclose(f);
}

// Existing formulas keep their nodes, but a formula built afterwards no longer finds them and gets
// new ones.
void formula_registry_release() { registry.clear(); }

// ---- constructors -------------------------------------------------------------------------

ParamList formula_argument(Name name, int type, ParamList rest, bool wildcard) {
  // Lists are built from the last argument to the first: for p(x, y), y sets the length to 1 and x
  // raises it to 2. formula_predicate relies on this value, so it has to run before another
  // argument list is started.
  paramLength = rest ? paramLength + 1 : 1;
  if (!wildcard) mc_CTPL = 1;
  // formula_quantified later looks the variable up here, so a quantifier's body must be built
  // before the quantifier.
  if (type == 0) operator_vars.insert(name);
  return createParam(name, type, rest);
}

FormulaTree formula_predicate(Name name, ParamList params, FormulaLogic logic) {
  int count = 0;
  for (ParamList p = params; p; p = p->next) count++;
  FormulaTree node = registry_find(key_of_predicate(name, count, params));
  if (node) {
    // The registered node has an equal list of its own, which the loop below walks instead.
    deleteParams(params);
  } else {
    node = ftree_create(F_IDENT, name, nullptr, nullptr);
    node->count = count;
    node->params = params;
    registry_enter(node);
  }
  if (!node->params) return node;
  ParamList p = node->params;
  // Runs for a node found in the registry as well. For p(x, 'c) it enters position 1 for x and 0
  // for 'c; p stays out of sourceSet because its last argument is quoted.
  for (int i = 1; i <= paramLength; i++, p = p->next) {
    if (!p)
      common_error(logic == FORMULA_LINEAR ? "Error in ltlp parser!\n"
                                           : "Error in ctlp parser!\n");
    if (p->type == 1) {
      mc_ctl_insts.emplace(name, 0);
    } else {
      mc_ctl_insts.emplace(name, i);
      if (i == paramLength) sourceSet.insert(name);
    }
  }
  return node;
}

FormulaTree formula_regular(Name text, int token) {
  // Counts each use, including those that return an existing node.
  mc_stack_oper++;
  FormulaTree node = registry_find(key_of_regular(token, text));
  if (node) return node;
  node = ftree_create(token, text, nullptr, nullptr);
  node->count = 0;
  // Must be set before registering: key_of tells a regular F_IDENT node from a predicate by this
  // marker and would otherwise file it under the wrong key.
  node->marker = 1;
  registry_enter(node);
  return node;
}

FormulaTree formula_constant(int token) {
  FormulaTree found = registry_find({token});
  if (found) {
    ref(found);
    return found;
  }
  FormulaTree node = ftree_create(token, 1, nullptr, nullptr);
  registry_enter(node);
  return node;
}

// Takes over the caller's reference on f and returns a node in positive normal form. Over a
// predicate the negation stays as a registered node; over anything else it is pushed inwards, so f
// itself may be released and must not be used afterwards.
FormulaTree formula_not(FormulaTree f, FormulaLogic logic) {
  if (FormulaTree found = find_for(key_of_operands(F_NOT, f, nullptr), f, nullptr)) return found;
  FormulaTree node = ftree_create(F_NOT, 1, f, nullptr);
  if (!is_predicate(f)) return formula_push_negation(node, logic);
  registry_enter(node);
  return node;
}

FormulaTree formula_binary(int token, FormulaTree f, FormulaTree g) {
  if (FormulaTree found = find_for(key_of_operands(token, f, g), f, g)) return found;
  FormulaTree node = ftree_create(token, 1, f, g);
  registry_enter(node);
  return node;
}

FormulaTree formula_unary(int token, FormulaTree f) {
  if (FormulaTree found = find_for(key_of_operands(token, f, nullptr), f, nullptr)) return found;
  FormulaTree node = ftree_create(token, 1, f, nullptr);
  registry_enter(node);
  return node;
}

// Builds !f || g, using up one reference on each argument.
FormulaTree formula_implies(FormulaTree f, FormulaTree g, FormulaLogic logic) {
  FormulaTree not_f = formula_not(f, logic);
  return formula_binary(F_OR, not_f, g);
}

FormulaTree formula_equivalent(FormulaTree f, FormulaTree g, FormulaLogic logic) {
  // Each operand is used twice, once in f && g and once in its negation. Without the extra
  // references formula_not could find a count of 1 and release a node that `both` still points to.
  ref(f);
  ref(g);
  FormulaTree both = formula_binary(F_AND, f, g);
  FormulaTree not_f = formula_not(f, logic);
  FormulaTree not_g = formula_not(g, logic);
  FormulaTree neither = formula_binary(F_AND, not_f, not_g);
  return formula_binary(F_OR, both, neither);
}

FormulaTree formula_quantifier(int token, Name var, FormulaTree body) {
  if (FormulaTree found = find_for(key_of_quantifier(token, var, body), body, nullptr))
    return found;
  FormulaTree node = ftree_create(token, 1, body, nullptr);
  // The key contains the variable, so the list has to be in place before the node is registered.
  node->params = createParam(var, 0, nullptr);
  registry_enter(node);
  return node;
}

// ---- negation -----------------------------------------------------------------------------

FormulaTree pushNegation(FormulaTree ftree) {
  return formula_push_negation(ftree, FORMULA_BRANCHING);
}

// Expects an unregistered F_NOT node with a count of 1 and either rewrites it in place or releases
// it, so callers may keep only the result. Operands stay in their places: the negation of
// E[(p)U(q)] becomes A[(!(p))W(!(q))].
FormulaTree formula_push_negation(FormulaTree ftree, FormulaLogic logic) {
  FormulaTree x = ftree->left;
  // dual_of gives 0 for negations and predicates, which have cases of their own below, so they are
  // admitted by name. F_REG passes only in linear logic.
  const bool own = x->token == F_NOT || x->token == F_IDENT ||
                   (x->token == F_REG && logic == FORMULA_LINEAR) ||
                   dual_of(x->token, logic) != 0;
  if (!own) common_error("unknown token (%i) in Positive Normal Form", x->token);
  switch (x->token) {
    case F_NOT: {
      // Only dropped from the registry: the operand is what the negation
      // turns into.
      FormulaTree a = x->left;
      if (x->ident == 1) registry_remove(x);
      else x->ident--;
      ftree_node_delete(ftree);
      return a;
    }
    case F_IDENT:
    case F_REG: {
      FormulaTree found = registry_find(key_of_operands(F_NOT, x, nullptr));
      if (found) {
        ref(found);
        ftree_node_delete(ftree);
        return found;
      }
      registry_enter(ftree);
      return ftree;
    }
    case F_AND:
    case F_OR:
    case F_EU:
    case F_AU:
    case F_AW:
    case F_EW:
    case F_U:
    case F_R: {
      FormulaTree a = x->left;
      FormulaTree b = x->right;
      FormulaTree not_a = negation_of(a, nullptr, logic);
      FormulaTree not_b;
      if (a == b && (x->token == F_AND || x->token == F_OR)) {
        // The result holds the shared negation on both sides and so needs a second reference on
        // it.
        ref(not_a);
        not_b = not_a;
      } else {
        not_b = negation_of(b, nullptr, logic);
      }
      ftree->token = static_cast<char>(dual_of(x->token, logic));
      ftree->left = not_a;
      ftree->right = not_b;
      FormulaTree result = intern(ftree);
      // Gives back the reference the negation held on x. It waits until here because the operands
      // of x were still being read.
      consume(x);
      return result;
    }
    case F_EX:
    case F_AX:
    case F_X:
    case F_A:
    case F_E: {
      // A node whose only reference was this negation becomes the inner
      // negation itself; a quantifier's variable list moves with it.
      FormulaTree a = x->left;
      const int token = dual_of(x->token, logic);
      const bool quantifier = x->token == F_A || x->token == F_E;
      ParamList params = nullptr;
      FormulaTree spare = nullptr;
      // For !EX(EX(p)) with single references, the outer EX node is turned into !EX(p) and then
      // AX(!p), the inner one into !p, and the original negation becomes AX(AX(!p)).
      if (x->ident == 1) {
        registry_remove(x);
        if (quantifier) params = x->params;
        spare = x;
      } else {
        x->ident--;
        // x stays in use and keeps its list, so the result needs a copy; sharing one would let
        // intern delete a list that x still refers to.
        if (quantifier) params = paramsCopy(x->params);
      }
      FormulaTree not_a = negation_of(a, spare, logic);
      ftree->token = static_cast<char>(token);
      ftree->left = not_a;
      if (quantifier) ftree->params = params;
      else ftree->right = nullptr;
      return intern(ftree);
    }
    case F_TRUEEXP:
    case F_FALSEEXP: {
      const int token = dual_of(x->token, logic);
      FormulaTree result = registry_find({token});
      if (result) {
        ref(result);
        ftree_node_delete(ftree);
      } else {
        ftree->token = static_cast<char>(token);
        ftree->ident = 1;
        ftree->left = nullptr;
        ftree->right = nullptr;
        registry_enter(ftree);
        result = ftree;
      }
      // Comes last because x is released if this was its only reference.
      consume(x);
      return result;
    }
    default:
      common_error("unknown token (%i) in Positive Normal Form", x->token);
  }
}

// ---- printing -----------------------------------------------------------------------------

void CTLPrintFormula(FormulaTree tree) {
  if (!tree) return;
  switch (tree->token) {
    case F_NOT:
      print_one("!(", tree->left);
      break;
    case F_AND:
      print_pair("(", tree->left, "&&", tree->right, ")");
      break;
    case F_OR:
      print_pair("(", tree->left, "||", tree->right, ")");
      break;
    case F_IDENT:
      // Regular text is put between # signs, which sets it apart from a predicate without
      // arguments.
      if (is_regular(tree)) {
        common_addbuf("#%s#", name_globals_array[tree->ident]);
      } else {
        common_addbuf("%s", name_globals_array[tree->ident]);
        if (tree->params) {
          common_addbuf("(");
          print_params(tree->params);
          common_addbuf(")");
        }
      }
      break;
    case F_EX:
      print_one("EX(", tree->left);
      break;
    case F_AX:
      print_one("AX(", tree->left);
      break;
    case F_EU:
      print_pair("E[(", tree->left, ")U(", tree->right, ")]");
      break;
    case F_AU:
      print_pair("A[(", tree->left, ")U(", tree->right, ")]");
      break;
    case F_AW:
      print_pair("A[(", tree->left, ")W(", tree->right, ")]");
      break;
    case F_EW:
      print_pair("E[(", tree->left, ")W(", tree->right, ")]");
      break;
    case F_FALSEEXP:
      common_addbuf("false");
      break;
    case F_TRUEEXP:
      common_addbuf("true");
      break;
    case F_A:
    case F_E:
      common_addbuf("%s %s(", tree->token == F_A ? "A" : "E", name_globals_array[tree->params->name]);
      CTLPrintFormula(tree->left);
      common_addbuf(")");
      break;
    default:
      common_error("unknown token (%i)", tree->token);
  }
}

// Sorts the variable into operator or stack kind, updates the counters and builds the quantifier.
// The plain kinds decide by whether the variable has appeared as an unquoted argument, the O kinds
// require that, and the S kinds take it as a stack variable regardless.
FormulaTree formula_quantified(int kind, Name var, FormulaTree body, void (*mark)(),
                               const char* binary_error) {
  const int token = (kind == FQ_E || kind == FQ_EO || kind == FQ_ES) ? F_E : F_A;
  switch (kind) {
    case FQ_E:
    case FQ_A:
      if (isOperVariable(var)) {
        mc_oper_variable++;
      } else {
        stack_vars.insert(var);
        mc_stack_variable++;
        mc_stack_oper++;
      }
      mark();
      if (mc_check_binary) common_error("%s", binary_error);
      break;
    case FQ_EO:
    case FQ_AO:
      // The quantifier is dropped: the body comes back with its reference unchanged, no counter
      // moves and mark is not called.
      if (!isOperVariable(var)) return body;
      mc_oper_variable++;
      mark();
      break;
    default:  // FQ_ES, FQ_AS
      stack_vars.insert(var);
      mc_stack_variable++;
      mc_stack_oper++;
      mark();
      break;
  }
  return formula_quantifier(token, var, body);
}
