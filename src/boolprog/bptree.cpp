// boolprog/bptree.cpp: the name trees of boolean programs and the BDD slots.
#include "boolprog/bptree.h"

#include <cstdio>
#include <string>

#include "base/avl.h"
#include "base/common.h"
#include "core/mcheck.h"

namespace {

const common_start_values<bp_nametree, bp_funtree, bp_labeltree, bp_indextree, bp_userlabeltree,
                          bp_maxrets, bp_maxlocs, globalctr, localctr, bp_globids, bp_allglobids,
                          bp_locids>
    bptree_start;

bp_tree_t bptree_leaf(Name name, int fun, void* id) {
  bp_tree_t node = bp_new<bp_tree_element>();
  node->name = name;
  node->fun = fun;
  node->id = id;
  return node;
}

// `*tree` leans two to the left or the right; afterwards it has its height
// from before the insertion. The child on the heavy side has just grown, so
// it leans one way or the other, never neither.
void bptree_rebalance(bp_tree_t* tree) {
  const bool left_heavy = (*tree)->bal == -2;
  const int child = left_heavy ? (*tree)->left->bal : (*tree)->right->bal;
  if (child != 1 && child != -1) common_error("this shouldn't happen");
  if (left_heavy)
    avl_rotate_right(tree);
  else
    avl_rotate_left(tree);
}

bp_ident_t bptree_slot_entry(Name name, int slot) {
  bp_ident_t entry = bp_new<bp_ident_element>();
  entry->varname = name;
  entry->index = slot;
  return entry;
}

void bptree_prepend(bp_ident_t* list, bp_ident_t entry) {
  entry->next = *list;
  *list = entry;
}

// A slot of the global part handed out under `name`: opens the part up to it.
void bptree_global_slot(Name name, int slot, bool by_global) {
  if (slot < bp_maxrets) return;
  bp_maxrets = slot + 1;
  bptree_prepend(&bp_allglobids, bptree_slot_entry(name, slot));
  if (by_global) bptree_prepend(&bp_globids, bptree_slot_entry(name, slot));
}

void bptree_local_slot(Name name, int slot) {
  if (slot < bp_maxlocs) return;
  bp_maxlocs = slot + 1;
  bptree_prepend(&bp_locids, bptree_slot_entry(name, slot));
}

// The slot kept for `name` in bp_indextree; a new name gets `fresh`.
int bptree_slot_by_name(Name name, int fresh, bool* is_new) {
  void* known = bp_lookup(bp_indextree, name, BP_SCOPE_GLOBAL);
  *is_new = known == nullptr;
  if (known) return static_cast<bp_ident_t>(known)->index;
  bp_ident_t entry = bptree_slot_entry(name, fresh);
  bp_insert_decl(&bp_indextree, name, BP_SCOPE_GLOBAL, entry);
  return fresh;
}

// Modes other than 0, 2 and 3 share nothing, as mode 1 does: never wrong,
// only larger.
int bptree_mode() {
  int m = mc_sepvar;
  return m == 0 || m == 2 || m == 3 ? m : 1;
}

// The local-part slot of a parameter or local under the name `name` (in mode
// 3 the caller has already put "*param%d" in place of a parameter's name).
int bptree_local_index(Name name, int position) {
  int slot;
  switch (bptree_mode()) {
    case 0:
      slot = position;
      break;
    case 1:
      slot = localctr++;
      break;
    default: {
      bool is_new;
      slot = bptree_slot_by_name(name, localctr, &is_new);
      if (is_new) localctr++;
    }
  }
  bptree_local_slot(name, slot);
  return slot;
}

}  // namespace

int bp_insert_decl(bp_tree_t* tree, Name name, int fun, void* id) {
  bp_tree_t node = *tree;
  if (!node) {
    *tree = bptree_leaf(name, fun, id);
    return 1;
  }
  if (name == node->name) {
    if (fun == BP_SCOPE_LABEL) return 0;
    if (node->fun == BP_SCOPE_GLOBAL || node->fun == fun) common_error("conflicting declarations");
    node->fun = fun;
    node->id = id;
    return 0;
  }
  if (name < node->name) {
    if (!bp_insert_decl(&node->left, name, fun, id)) return 0;
    node->bal--;
  } else {
    if (!bp_insert_decl(&node->right, name, fun, id)) return 0;
    node->bal++;
  }
  switch (node->bal) {
    case 0:
      return 0;
    case 1:
    case -1:
      return 1;
    case 2:
    case -2:
      bptree_rebalance(tree);
      return 0;
    default:
      common_error("this shouldn't happen");
  }
}

void* bp_lookup(bp_tree_t tree, Name name, int fun) {
  while (tree && tree->name != name) tree = name < tree->name ? tree->left : tree->right;
  if (!tree) return nullptr;
  if (tree->fun == fun || (fun >= 1 && tree->fun == BP_SCOPE_GLOBAL)) return tree->id;
  return nullptr;
}

bp_ident_t bp_find_var(bp_tree_t tree, Name name, int fun) {
  void* id = bp_lookup(tree, name, fun);
  if (!id) common_error("name lookup failure (%s/%d)", name_globals_array[name], fun);
  return static_cast<bp_ident_t>(id);
}

bp_ident_t bp_find_decl(Name name, int fun) {
  if (void* id = bp_lookup(bp_nametree, name, fun)) return static_cast<bp_ident_t>(id);
  bp_ident_t var = bp_new<bp_ident_element>();
  var->varname = name;
  var->fun = fun;
  var->index = bp_assign_loc_index(name, fun);
  bptree_prepend(&bp_decls, var);
  bp_insert_decl(&bp_nametree, name, fun, var);
  return var;
}

int bp_assign_glob_index(Name name) {
  int slot = bptree_mode() == 1 ? globalctr++ : bp_declcount;
  bp_declcount++;
  bptree_global_slot(name, slot, true);
  return slot;
}

int bp_assign_loc_index(Name name, int) {
  int slot = bptree_local_index(name, bp_declcount);
  bp_declcount++;
  return slot;
}

int bp_assign_parm_index(Name name, int) {
  if (bptree_mode() == 3) {
    // The k-th parameters of all functions share one slot, named by position.
    std::string text = "*param" + std::to_string(bp_declcount + 1);
    name = name_create(text.c_str());
  }
  int slot = bptree_local_index(name, bp_declcount);
  bp_declcount++;
  return slot;
}

int bp_assign_ret_index(Name name, int k) {
  int slot = bptree_mode() == 1 ? globalctr++ : bp_numglobals + k;
  bptree_global_slot(name, slot, false);
  return slot;
}

int bp_assign_cb_index(Name name, int, int i) {
  int slot;
  switch (bptree_mode()) {
    case 0:
      slot = bp_numglobals + i;
      break;
    case 1:
      slot = globalctr++;
      break;
    default: {
      bool is_new;
      slot = bptree_slot_by_name(name, bp_maxrets, &is_new);
    }
  }
  bptree_global_slot(name, slot, false);
  return slot;
}

void bptree_reset() { bptree_start.restore(); }
