// ltpl/expand.cpp: the quantifier expansion of LTPL formulas.
#include "ltpl/expand.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// ---- instances ------------------------------------------------------------------

/// The binary-code modes compare operand constants as value sets: each
/// constant becomes a set of one number (its text in decimal; the callee of
/// "call" by its Name).
void constants_to_sets(FormulaTree pred, const std::vector<bool>& was_constant) {
  const bool call = std::strcmp(name_globals_array[pred->ident], "call") == 0;
  size_t i = 0;
  for (ParamList p = pred->params; p; p = p->next, i++) {
    if (!was_constant[i]) continue;
    const int number =
        call ? p->name : static_cast<int>(std::strtol(name_globals_array[p->name], nullptr, 10));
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
    instance = formulaNormalize(instance, std::move(instance_valuation));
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

FormulaTree formulaNormalize(FormulaTree ftree, LTPLValuation valuation) {
  switch (ftree->token) {
    case F_IDENT:
      return expand_predicate(ftree, valuation);
    case F_TRUEEXP:
    case F_FALSEEXP:
      return share(ftree);
    case F_NOT:
    case F_X:
      ftree->left = formulaNormalize(ftree->left, std::move(valuation));
      return share(ftree);
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      ftree->left = formulaNormalize(ftree->left, valuation);
      ftree->right = formulaNormalize(ftree->right, std::move(valuation));
      return share(ftree);
    case F_A:
      return expand_quantifier(ftree, std::move(valuation));
    case F_E:
      if (mc_LTPL2LTL) return expand_quantifier(ftree, std::move(valuation));
      ftree->left = formulaNormalize(ftree->left, std::move(valuation));
      return share(ftree);
    case F_REG:
      if (valuation.empty()) return ftree;
      ftree->ident = regsubstitution(name_globals_array[ftree->ident], valuation);
      return share(ftree);
    default:
      common_error("Unknow token in LTPL formula!\n");
  }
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

void expand_reset() { expand_release_buffer(); }
