// core/prop.cpp: registering quoted-atom properties on mc_properties and
// releasing them again.
#include "core/prop.h"

#include <cstring>
#include <string>

#include "base/common.h"
#include "core/expr.h"
#include "core/variables.h"

namespace {

/// Every global of prop.h, as it stands at start-up.
const common_start_values<proptree> prop_start;

}  // namespace

void prop_delete_tree(FormulaTree tree) {
  if (!tree) return;
  // The other tokens keep nothing but nodes in left and right (null where
  // unused); E_NUMBER and E_QUANT hold no children.
  if (tree->token == E_FORALL || tree->token == E_EXISTS) common_free(tree->quant, sizeof(const_t));
  if (tree->token != E_NUMBER && tree->token != E_QUANT) {
    prop_delete_tree(tree->left);
    prop_delete_tree(tree->right);
  }
  ftree_node_delete(tree);
}

void init_properties() {
  prop_t* p = mc_properties;
  mc_properties = nullptr;
  while (p) {
    prop_t* next = p->next;
    prop_delete_tree(p->tree);
    common_free(p, sizeof(prop_t));
    p = next;
  }
}

void prop_reset() {
  init_properties();
  prop_delete_tree(proptree);
  prop_scan_done();
  prop_start.restore();
}

void add_property(Name n) {
  const char* text = name_globals_array[n];
  const size_t len = strlen(text);
  // The quotes are not part of the property.
  const std::string inner = len >= 2 ? std::string(text + 1, len - 2) : std::string();
  quantlist = nullptr;
  proptree = nullptr;
  prop_scan_text(inner.c_str());
  propparse();
  prop_scan_done();

  prop_t* p = static_cast<prop_t*>(common_malloc(sizeof(prop_t)));
  *p = prop_t{n, proptree, DD_NONE, mc_properties};
  mc_properties = p;
  proptree = nullptr;
}

void properror(const char* info) { common_error("syntax error in property: %s", info); }
