// boolprog/bptree.h: the name trees of boolean programs (balanced, keyed by
// Name, each node tagged with a scope) and the BDD slots of variables, results
// and call buffers.
//
// Scopes: -2 statement labels, -1 functions, 0 globals (and the scope of the
// slot-name, flow-node and name-map trees), k >= 1 the variables of the k-th
// function. Nodes are never removed; they come from the records' arena
// (bp_alloc), so bptree_reset forgets the trees and bpstruc_reset frees them.
#pragma once

#include "boolprog/bpstruc.h"

/// A tree node. `id` is the stored object: a bp_ident_t (variables, slot
/// names), a bp_fun_t (functions, labels) or a bp_flow_t (flow nodes).
struct bp_tree_element {
  Name name;
  signed char bal;  ///< right height minus left height
  int fun;          ///< scope
  void* id;
  bp_tree_element* left;
  bp_tree_element* right;
};
typedef bp_tree_element* bp_tree_t;

inline constexpr int BP_SCOPE_LABEL = -2;
inline constexpr int BP_SCOPE_FUN = -1;
inline constexpr int BP_SCOPE_GLOBAL = 0;

inline constinit bp_tree_t bp_nametree = nullptr;   ///< variables, one node per name
inline constinit bp_tree_t bp_funtree = nullptr;    ///< functions
inline constinit bp_tree_t bp_labeltree = nullptr;  ///< stack symbols, the function as object
inline constinit bp_tree_t bp_indextree = nullptr;  ///< slot names of modes 2 and 3
/// User labels of the function being read, for the duplicate test.
inline constinit bp_tree_t bp_userlabeltree = nullptr;

// Slots. The global part holds globals, results and call buffers; the local
// part parameters and locals. An entry is added to a slot list exactly when a
// slot at or above the part's size is handed out; the size then becomes that
// slot + 1, and the entry names the slot after the variable that opened it.
inline constinit int bp_maxrets = 0;  ///< size of the global part
inline constinit int bp_maxlocs = 0;  ///< size of the local part
inline constinit int globalctr = 0;
inline constinit int localctr = 0;
inline constinit bp_ident_t bp_globids = nullptr;     ///< slots opened by globals
inline constinit bp_ident_t bp_allglobids = nullptr;  ///< every global-part slot
inline constinit bp_ident_t bp_locids = nullptr;      ///< every local-part slot

/// Inserts (name, scope fun, object id) into *tree. Returns 1 when the subtree
/// grew in height. An existing node of that name: in scope -2 nothing
/// happens; in scope 0 or `fun` it is the fatal "conflicting declarations";
/// otherwise the node takes the new scope and object.
int bp_insert_decl(bp_tree_t* tree, Name name, int fun, void* id);

/// The object stored under `name` when its scope is `fun`, or when fun >= 1
/// and the scope is 0 (globals are visible in every function); else null.
void* bp_lookup(bp_tree_t tree, Name name, int fun);

/// bp_lookup on a variable tree; a miss is the fatal
/// "name lookup failure (%s/%d)".
bp_ident_t bp_find_var(bp_tree_t tree, Name name, int fun);

/// The variable visible under (name, fun); when there is none, a new local of
/// the current function, prepended to bp_decls and entered in bp_nametree.
bp_ident_t bp_find_decl(Name name, int fun);

/// The slot of a global, a local, a parameter; each adds 1 to bp_declcount.
int bp_assign_glob_index(Name name);
int bp_assign_loc_index(Name name, int fun);
int bp_assign_parm_index(Name name, int fun);
/// The slot of the k-th result (k from 0) of a function.
int bp_assign_ret_index(Name name, int k);
/// The slot of the i-th call-buffer slot (i from 0) of function `fun`.
int bp_assign_cb_index(Name name, int fun, int i);

/// Forgets the trees and the slot lists and puts the counters back.
void bptree_reset();
