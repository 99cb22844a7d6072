// ltpl/expand.cpp: the quantifier expansion of LTPL formulas.
#include "ltpl/expand.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "abpds/formula.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/regsub.h"

namespace {

// ---- the buffer of shared nodes ----------------------------------------------------
// Nodes in the order they were first entered; an index from a node's key to its
// position finds "the first equal node" without a scan of the buffer. A key
// holds the token and what makes two nodes equal: operands by serial (they are
// shared already), a predicate's Name and arguments, a quantifier's variables.

std::vector<FormulaTree> treeBuffer;
std::unordered_map<NodeKey, size_t, NodeKeyHash> treeIndex;

void key_add_params(NodeKey& key, ParamList params) {
  for (ParamList p = params; p; p = p->next) {
    key.push_back(p->name);
    key.push_back(p->type);
  }
}

NodeKey key_of(FormulaTree t) {
  switch (t->token) {
    case F_IDENT: {
      NodeKey key{F_IDENT, t->ident, t->count};
      key_add_params(key, t->params);
      return key;
    }
    case F_REG:
      return {F_REG, t->ident};
    case F_TRUEEXP:
    case F_FALSEEXP:
      return {t->token};
    case F_NOT:
    case F_X:
      return {t->token, t->left->serial};
    case F_E: {
      NodeKey key{F_E, t->left->serial};
      key_add_params(key, t->params);
      return key;
    }
    default:
      return {t->token, t->left->serial, t->right->serial};
  }
}

/// Position of the first entered node of `key`, or -1.
long buffer_find(const NodeKey& key) {
  auto it = treeIndex.find(key);
  return it == treeIndex.end() ? -1 : static_cast<long>(it->second);
}

FormulaTree buffer_append(FormulaTree node, NodeKey key) {
  treeIndex.emplace(std::move(key), treeBuffer.size());
  treeBuffer.push_back(node);
  return node;
}

/// The first node of the buffer equal to `node`, which is then freed, or
/// `node` itself, entered. Its operands are shared already, so a freed node
/// goes alone (a predicate or a quantifier with its list).
FormulaTree share(FormulaTree node) {
  NodeKey key = key_of(node);
  long at = buffer_find(key);
  if (at < 0) return buffer_append(node, std::move(key));
  FormulaTree found = treeBuffer[static_cast<size_t>(at)];
  if (found == node) return node;
  if (node->token == F_IDENT) {
    ftree_deep_delete(node);
  } else {
    if (node->token == F_E) deleteParams(node->params);
    ftree_node_delete(node);
  }
  return found;
}

/// The first constant node of `token` in the buffer, or a new one.
FormulaTree shared_constant(int token) {
  long at = buffer_find({token});
  if (at >= 0) return treeBuffer[static_cast<size_t>(at)];
  return buffer_append(ftree_create(token, 1, nullptr, nullptr), {token});
}

/// r joined with t by `token` (F_AND, F_OR): the first node of the buffer over
/// the two in either order, or a new node (r, t).
FormulaTree shared_join(int token, FormulaTree r, FormulaTree t) {
  long straight = buffer_find({token, r->serial, t->serial});
  long swapped = buffer_find({token, t->serial, r->serial});
  long at = straight < 0 ? swapped : swapped < 0 ? straight : std::min(straight, swapped);
  if (at >= 0) return treeBuffer[static_cast<size_t>(at)];
  return buffer_append(ftree_create(token, 1, r, t), {token, r->serial, t->serial});
}

// ---- existential quantifiers the tableau cannot keep -----------------------------
// The product holds one variable per quantified name, bound when an E is opened
// and kept for the rest of the run. A second binding of the name while an
// earlier opening still has obligations over it, or two quantifiers over the
// name opened at one position, make the two share one value. Where that can
// happen the E is expanded into its disjunction, as with -n.

/// How often E quantifiers over one name may be opened in one run, and how many
/// distinct ones there are; both counted up to 2.
struct ExistsUse {
  int openings = 0;
  int quantifiers = 0;
  bool late = false;  ///< one may be opened after the first move
};

/// The uses of the formula being expanded, by variable Name.
std::map<Name, ExistsUse> exists_uses;

int domain_size(Name var) {
  int n = 0;
  for (ValList v = isStackVariable(var) ? abpdsStackValList : abpdsValList; v && n < 2; v = v->next)
    n++;
  return n;
}

/// Whether the regular-expression text `text` names the symbol or variable `var`.
bool text_names(const char* text, const char* var) {
  const size_t length = std::strlen(var);
  auto word = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == ':';
  };
  for (const char* at = text; *at;) {
    if (!word(*at)) {
      at++;
      continue;
    }
    const char* end = at;
    while (*end && word(*end)) end++;
    if (static_cast<size_t>(end - at) == length && std::strncmp(at, var, length) == 0) return true;
    at = end;
  }
  return false;
}

bool names_var(FormulaTree t, Name var) {
  if (t->token == F_IDENT) {
    for (ParamList p = t->params; p; p = p->next)
      if (p->type == 0 && p->name == var) return true;
    return false;
  }
  return t->token == F_REG && text_names(name_globals_array[t->ident], name_globals_array[var]);
}

/// Whether `t` mentions `var` outside the quantifiers that bind it again; with
/// `timed`, only below a temporal operator (met here or above, `below`).
bool mentions(FormulaTree t, Name var, bool timed, bool below) {
  switch (t->token) {
    case F_IDENT:
    case F_REG:
      return (!timed || below) && names_var(t, var);
    case F_A:
    case F_E:
      return t->params->name != var && mentions(t->left, var, timed, below);
    case F_NOT:
      return mentions(t->left, var, timed, below);
    case F_X:
      return mentions(t->left, var, timed, true);
    case F_AND:
    case F_OR:
      return mentions(t->left, var, timed, below) || mentions(t->right, var, timed, below);
    case F_U:
    case F_R:
      return mentions(t->left, var, timed, true) || mentions(t->right, var, timed, true);
    default:
      return false;
  }
}

/// Whether a regular predicate of `t` names `var`, outside the quantifiers that
/// bind it again.
bool regular_names(FormulaTree t, Name var) {
  switch (t->token) {
    case F_REG:
      return names_var(t, var);
    case F_A:
    case F_E:
      return t->params->name != var && regular_names(t->left, var);
    case F_NOT:
    case F_X:
      return regular_names(t->left, var);
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      return regular_names(t->left, var) || regular_names(t->right, var);
    default:
      return false;
  }
}

/// Counts the E quantifiers of `t` into `uses`. `repeated`: `t` may hold anew at
/// every position (under the left operand of a U or under an R); `late`: `t`
/// may hold after the first move (under X, U or R); `copies`: the
/// variables of the enclosing A whose instances differ; `timed`: a U below one
/// of those, so the instances may hold at different positions.
void count_exists(FormulaTree t, bool repeated, bool late, std::vector<Name>& copies, bool timed,
                  std::map<Name, ExistsUse>& uses) {
  switch (t->token) {
    case F_A:
    case F_E: {
      const Name var = t->params->name;
      if (t->token == F_E) {
        bool distinct = false;
        for (Name c : copies) distinct = distinct || mentions(t, c, false, false);
        // Distinct instances are opened each, at one position or at several.
        ExistsUse& use = uses[var];
        use.openings = std::min(2, use.openings + (repeated || timed || distinct ? 2 : 1));
        use.quantifiers = std::min(2, use.quantifiers + (distinct ? 2 : 1));
        use.late = use.late || late;
      }
      std::vector<Name> inner;
      for (Name c : copies)
        if (c != var) inner.push_back(c);
      const bool copied =
          t->token == F_A && domain_size(var) > 1 && mentions(t->left, var, false, false);
      if (copied) inner.push_back(var);
      count_exists(t->left, repeated, late, inner, timed, uses);
      break;
    }
    case F_NOT:
      count_exists(t->left, repeated, late, copies, timed, uses);
      break;
    case F_X:
      count_exists(t->left, repeated, true, copies, timed, uses);
      break;
    case F_AND:
    case F_OR:
      count_exists(t->left, repeated, late, copies, timed, uses);
      count_exists(t->right, repeated, late, copies, timed, uses);
      break;
    case F_U:
      count_exists(t->left, true, true, copies, timed, uses);
      count_exists(t->right, repeated, true, copies, timed || !copies.empty(), uses);
      break;
    case F_R:
      count_exists(t->left, true, true, copies, timed, uses);
      count_exists(t->right, true, true, copies, timed, uses);
      break;
    default:
      break;
  }
}

std::map<Name, ExistsUse> exists_uses_of(FormulaTree tree) {
  std::map<Name, ExistsUse> uses;
  std::vector<Name> copies;
  count_exists(tree, false, false, copies, false, uses);
  return uses;
}

/// Whether the E node `t` must become its disjunction under `uses`: it may be
/// opened again, or another E over its name with it, and its body looks ahead
/// over the variable or another quantifier over the name may open beside it.
bool exists_expanded(FormulaTree t, const std::map<Name, ExistsUse>& uses) {
  auto use = uses.find(t->params->name);
  if (use == uses.end()) return false;
  // The stack automaton's states beside the symbols below the top were taken
  // under the value the variable had when they were pushed: a stack variable of
  // a regular predicate can only be bound before the first move.
  if (use->second.late && regular_names(t->left, t->params->name)) return true;
  if (use->second.openings < 2) return false;
  return use->second.quantifiers > 1 || mentions(t->left, t->params->name, true, false);
}

bool any_exists_expanded(FormulaTree t, const std::map<Name, ExistsUse>& uses) {
  switch (t->token) {
    case F_E:
      return exists_expanded(t, uses) || any_exists_expanded(t->left, uses);
    case F_A:
    case F_NOT:
    case F_X:
      return any_exists_expanded(t->left, uses);
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      return any_exists_expanded(t->left, uses) || any_exists_expanded(t->right, uses);
    default:
      return false;
  }
}

/// Whether a regular predicate of `t` names `var` (bound by an E that stays)
/// together with a variable that `valuation` gives a value: the substitution
/// needs a value for every variable of the text.
bool regular_with(FormulaTree t, Name var, const LTPLValuation& valuation) {
  switch (t->token) {
    case F_REG:
      if (!names_var(t, var)) return false;
      for (const auto& [given, value] : valuation)
        if (names_var(t, given)) return true;
      return false;
    case F_A:
    case F_E:
      return t->params->name != var && regular_with(t->left, var, valuation);
    case F_NOT:
    case F_X:
      return regular_with(t->left, var, valuation);
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      return regular_with(t->left, var, valuation) || regular_with(t->right, var, valuation);
    default:
      return false;
  }
}

FormulaTree normalize(FormulaTree ftree, LTPLValuation valuation);

// ---- instances ------------------------------------------------------------------

/// The binary-code modes compare operand constants as value sets: each
/// constant becomes a set of one number (its text in decimal; the callee of
/// "call" by its Name).
void constants_to_sets(FormulaTree pred, const std::vector<bool>& was_constant) {
  const bool call = std::strcmp(name_globals_array[pred->ident], "call") == 0;
  size_t i = 0;
  for (ParamList p = pred->params; p; p = p->next, i++) {
    if (!was_constant[i]) continue;
    const char* text = name_globals_array[p->name];
    // "*" and "TOP" stand for any value: the set holds TOP's own value.
    const bool any = std::strcmp(text, "*") == 0 || std::strcmp(text, "TOP") == 0;
    const int64_t number = call ? p->name
                           : any ? valuation_handle_value(name_create("TOP"))
                                 : std::strtoll(text, nullptr, 10);
    const int set = valuation_set_new();
    valuation_set(set).insert(number);
    p->name = set;
  }
}

FormulaTree expand_predicate(FormulaTree pred, const LTPLValuation& valuation) {
  std::vector<bool> was_constant;
  for (ParamList p = pred->params; p; p = p->next) was_constant.push_back(p->type == 1);
  if (!valuation.empty()) {
    for (ParamList p = pred->params; p; p = p->next) {
      if (p->type != 0) continue;
      auto value = valuation.find(p->name);
      if (value == valuation.end()) continue;
      p->name = value->second;
      p->type = 1;
    }
  }
  // Also under the empty valuation: the constants must be sets for every
  // predicate the later stages read as binary code.
  if (mc_check_binary) constants_to_sets(pred, was_constant);
  if (valuation.empty()) return pred;
  return share(pred);
}

FormulaTree expand_quantifier(FormulaTree quantifier, LTPLValuation valuation) {
  const int join = quantifier->token == F_A ? F_AND : F_OR;
  const Name var = quantifier->params->name;
  const bool stack = isStackVariable(var);
  ValList domain = stack ? abpdsStackValList : abpdsValList;
  FormulaTree body = quantifier->left;
  deleteParams(quantifier->params);
  ftree_node_delete(quantifier);
  if (!domain) {
    ftree_deep_delete(body);
    return shared_constant(join == F_AND ? F_TRUEEXP : F_FALSEEXP);
  }
  FormulaTree result = nullptr;
  for (ValList entry = domain; entry; entry = entry->next) {
    LTPLValuation instance_valuation = valuation;
    instance_valuation[var] = (stack && mc_check_binary) ? entry->cell : entry->name;
    FormulaTree instance = entry->next ? ftree_deep_copy(body) : body;
    instance = normalize(instance, std::move(instance_valuation));
    if (!result)
      result = instance;
    else if (instance != result)
      result = shared_join(join, result, instance);
  }
  return result;
}

void collect_free(FormulaTree t, std::vector<Name>& bound, std::vector<Name>& free,
                  std::set<std::pair<int, std::vector<Name>>>& seen) {
  if (!t || !seen.insert({t->serial, bound}).second) return;
  auto has = [](const std::vector<Name>& list, Name n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  switch (t->token) {
    case F_IDENT:
      for (ParamList p = t->params; p; p = p->next)
        if (p->type == 0 && !has(bound, p->name) && !has(free, p->name)) free.push_back(p->name);
      break;
    case F_A:
    case F_E: {
      const size_t depth = bound.size();
      for (ParamList p = t->params; p; p = p->next) bound.push_back(p->name);
      collect_free(t->left, bound, free, seen);
      bound.resize(depth);
      break;
    }
    case F_NOT:
    case F_X:
      collect_free(t->left, bound, free, seen);
      break;
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      collect_free(t->left, bound, free, seen);
      collect_free(t->right, bound, free, seen);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<Name> expand_free_variables(FormulaTree tree) {
  std::vector<Name> bound;
  std::vector<Name> free;
  std::set<std::pair<int, std::vector<Name>>> seen;
  collect_free(tree, bound, free, seen);
  return free;
}

FormulaTree expand_close(FormulaTree tree, const std::vector<Name>& vars) {
  for (auto var = vars.rbegin(); var != vars.rend(); ++var) {
    tree = ftree_create(F_A, 1, tree, nullptr);
    tree->params = createParam(*var, 0, nullptr);
  }
  return tree;
}

namespace {

FormulaTree normalize(FormulaTree ftree, LTPLValuation valuation) {
  switch (ftree->token) {
    case F_IDENT:
      return expand_predicate(ftree, valuation);
    case F_TRUEEXP:
    case F_FALSEEXP:
      return share(ftree);
    case F_NOT:
    case F_X:
      ftree->left = normalize(ftree->left, std::move(valuation));
      return share(ftree);
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      ftree->left = normalize(ftree->left, valuation);
      ftree->right = normalize(ftree->right, std::move(valuation));
      return share(ftree);
    case F_A:
      return expand_quantifier(ftree, std::move(valuation));
    case F_E:
      // The body's own variable is not the one of an enclosing quantifier.
      valuation.erase(ftree->params->name);
      if (mc_LTPL2LTL || exists_expanded(ftree, exists_uses) ||
          (!mc_check_binary && regular_with(ftree->left, ftree->params->name, valuation)))
        return expand_quantifier(ftree, std::move(valuation));
      ftree->left = normalize(ftree->left, std::move(valuation));
      return share(ftree);
    case F_REG:
      if (valuation.empty()) return ftree;
      // Only the variables that the text names are written into it: the
      // variable of an E that stays has no value yet.
      if (!mc_check_binary)
        for (auto it = valuation.begin(); it != valuation.end();)
          it = names_var(ftree, it->first) ? std::next(it) : valuation.erase(it);
      if (valuation.empty()) return share(ftree);
      ftree->ident = regsubstitution(name_globals_array[ftree->ident], valuation);
      return share(ftree);
    default:
      common_error("Unknow token in LTPL formula!\n");
  }
}

}  // namespace

FormulaTree formulaNormalize(FormulaTree ftree, LTPLValuation valuation) {
  exists_uses = exists_uses_of(ftree);
  FormulaTree result = normalize(ftree, std::move(valuation));
  exists_uses.clear();
  return result;
}

bool expand_needed(FormulaTree tree) {
  return !mc_LTPL2LTL && any_exists_expanded(tree, exists_uses_of(tree));
}

void expand_keep_bound_variables(FormulaTree tree) {
  std::vector<FormulaTree> pending{tree};
  std::vector<Name> bound;
  std::vector<bool> seen;
  // The result is a shared graph: each node is looked at once.
  while (!pending.empty()) {
    FormulaTree t = pending.back();
    pending.pop_back();
    if (!t) continue;
    if (static_cast<size_t>(t->serial) >= seen.size())
      seen.resize(static_cast<size_t>(t->serial) + 1);
    if (seen[static_cast<size_t>(t->serial)]) continue;
    seen[static_cast<size_t>(t->serial)] = true;
    switch (t->token) {
      case F_E:
        for (ParamList p = t->params; p; p = p->next) bound.push_back(p->name);
        pending.push_back(t->left);
        break;
      case F_NOT:
      case F_X:
        pending.push_back(t->left);
        break;
      case F_AND:
      case F_OR:
      case F_U:
      case F_R:
        pending.push_back(t->left);
        pending.push_back(t->right);
        break;
      default:
        break;
    }
  }
  ParamList* link = &ctlQuantVarList;
  ctlQuantVarNum = 0;
  while (ParamList p = *link) {
    bool keep = false;
    for (Name b : bound) keep = keep || b == p->name;
    if (keep) {
      ctlQuantVarNum++;
      link = &p->next;
    } else {
      *link = p->next;
      common_free(p, sizeof(ParamListStruct));
    }
  }
}

void expand_release_buffer() {
  treeBuffer.clear();
  treeIndex.clear();
}

int expand_buffer_length() { return static_cast<int>(treeBuffer.size()); }

void expand_reset() {
  expand_release_buffer();
  exists_uses.clear();
}
