// core/ftree.cpp: creation, copying, release and evaluation of formula and
// expression trees.
#include "core/ftree.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "base/common.h"
#include "core/valuation.h"
#include "core/variables.h"

namespace {

// Nodes by creation serial; slot 0 stays empty so that 0 is never a node.
std::vector<FormulaTree> ftree_nodes(1, nullptr);

/// Every global of ftree.h, as it stands at start-up.
const common_start_values<div_exception> ftree_start;

FormulaTree ftree_new_node() {
  FormulaTree node = static_cast<FormulaTree>(common_malloc(sizeof(FormulaTreeStruct)));
  node->serial = static_cast<int>(ftree_nodes.size());
  ftree_nodes.push_back(node);
  return node;
}

FormulaTree ftree_new_node(int token, Name ident, FormulaTree left, FormulaTree right) {
  FormulaTree node = ftree_new_node();
  node->token = static_cast<char>(token);
  node->ident = ident;
  node->idref = nullptr;
  node->left = left;
  node->right = right;
  return node;
}

void ftree_free_node(FormulaTree node) {
  ftree_nodes[static_cast<size_t>(node->serial)] = nullptr;
  common_free(node, sizeof(FormulaTreeStruct));
}

// Model arithmetic is 32-bit two's complement with wrap-around; it runs on
// unsigned values so that overflow is defined.
uint32_t ftree_bits(int v) { return static_cast<uint32_t>(v); }
int ftree_int(uint32_t v) { return static_cast<int>(v); }

int ftree_quotient(int l, int r) {
  if (l == INT_MIN && r == -1) return INT_MIN;  // the one quotient that does not fit
  return l / r;
}

// The comparisons are between signed values.
bool ftree_holds(int token, int l, int r) {
  switch (token) {
    case E_LT:
      return l < r;
    case E_LE:
      return l <= r;
    case E_EQ:
      return l == r;
    case E_NE:
      return l != r;
    case E_GE:
      return l >= r;
    default:
      return l > r;
  }
}

}  // namespace

void ftree_reset() { ftree_start.restore(); }

FormulaTree ftree_create(int token, Name ident, FormulaTree left, FormulaTree right) {
  return ftree_new_node(token, ident, left, right);
}

FormulaTree etree_create(int token, identref_t* idref, FormulaTree left, FormulaTree right) {
  FormulaTree node = ftree_new_node(token, 0, left, right);
  node->idref = idref;
  return node;
}

FormulaTree etree_create(int token, const_t* quant, FormulaTree left, FormulaTree right) {
  FormulaTree node = ftree_new_node(token, 0, left, right);
  node->quant = quant;
  return node;
}

FormulaTree etree_create(int token, int number, FormulaTree left, FormulaTree right) {
  FormulaTree node = ftree_new_node(token, 0, left, right);
  node->number = number;
  return node;
}

FormulaTree etree_create(int token, std::nullptr_t, FormulaTree left, FormulaTree right) {
  return ftree_new_node(token, 0, left, right);
}

void ftree_delete(FormulaTree delete_tree) {
  if (!delete_tree) return;
  ftree_delete(delete_tree->left);
  ftree_delete(delete_tree->right);
  ftree_free_node(delete_tree);
}

void ftree_deep_delete(FormulaTree tree) {
  if (!tree) return;
  switch (tree->token) {
    case F_NOT:
    case F_AND:
    case F_OR:
    case F_U:
    case F_X:
    case F_R:
    case F_FALSEEXP:
    case F_TRUEEXP:
      ftree_deep_delete(tree->left);
      ftree_deep_delete(tree->right);
      break;
    case F_IDENT:  // `left` is the argument count
      deleteParams(tree->params);
      break;
    case F_A:
    case F_E:
      ftree_deep_delete(tree->left);
      deleteParams(tree->params);
      break;
    case F_REG:
      break;
    default:
      return;
  }
  ftree_free_node(tree);
}

void ftree_node_delete(FormulaTree node) {
  if (node) ftree_free_node(node);
}

FormulaTree ftree_deep_copy(FormulaTree tree) {
  if (!tree) return nullptr;
  // The node is taken before its token is known; for a token outside the
  // positive normal form it is left behind with the null result.
  FormulaTree copy = ftree_new_node();
  int serial = copy->serial;
  *copy = *tree;
  copy->serial = serial;
  switch (tree->token) {
    case F_NOT:
    case F_X:
    case F_FALSEEXP:
    case F_TRUEEXP:
      copy->left = ftree_deep_copy(tree->left);
      copy->right = nullptr;
      break;
    case F_AND:
    case F_OR:
    case F_U:
    case F_R:
      copy->left = ftree_deep_copy(tree->left);
      copy->right = ftree_deep_copy(tree->right);
      break;
    case F_IDENT:
      copy->params = paramsCopy(tree->params);
      break;
    case F_A:
    case F_E:
      copy->left = ftree_deep_copy(tree->left);
      copy->params = paramsCopy(tree->params);
      break;
    case F_REG:
      copy->left = nullptr;
      copy->marker = 1;
      break;
    default:
      return nullptr;
  }
  return copy;
}

FormulaTree ftree_from_serial(int serial) {
  if (serial <= 0 || static_cast<size_t>(serial) >= ftree_nodes.size()) return nullptr;
  return ftree_nodes[static_cast<size_t>(serial)];
}

int etree_eval(FormulaTree tree) {
  // Sums and products descend into their right operand in this loop, carrying
  // the sum so far and the factor that the rest of the term is multiplied by.
  uint32_t s = 0;
  uint32_t m = 1;
  for (;;) {
    switch (tree->token) {
      case E_NUMBER:
        return ftree_int(s + m * ftree_bits(tree->number));
      case E_IDENT:
        return ftree_int(s + m * ftree_bits(tree->idref->value));
      case E_QUANT:
        return ftree_int(s + m * ftree_bits(tree->quant->value));
      case E_PLUS:
        s += m * ftree_bits(etree_eval(tree->left));
        tree = tree->right;
        break;
      case E_MULT:
        m *= ftree_bits(etree_eval(tree->left));
        tree = tree->right;
        break;
      case E_MINUS: {
        uint32_t l = ftree_bits(etree_eval(tree->left));
        uint32_t r = ftree_bits(etree_eval(tree->right));
        return ftree_int(s + m * (l - r));
      }
      case E_DIV: {
        int l = etree_eval(tree->left);
        int r = etree_eval(tree->right);
        if (r == 0) {
          div_exception = 1;
          return ftree_int(s);
        }
        return ftree_int(s + m * ftree_bits(ftree_quotient(l, r)));
      }
      case E_SHL: {
        uint32_t l = ftree_bits(etree_eval(tree->left));
        uint32_t r = ftree_bits(etree_eval(tree->right));
        return ftree_int(s + m * (l << (r & 31)));
      }
      case E_LT:
      case E_LE:
      case E_EQ:
      case E_NE:
      case E_GE:
      case E_GT: {
        int l = etree_eval(tree->left);
        int r = etree_eval(tree->right);
        return ftree_int(s + m * (ftree_holds(tree->token, l, r) ? 1u : 0u));
      }
      default:
        common_error("unexpected token (%i)", tree->token);
    }
  }
}
