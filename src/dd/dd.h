// dd/dd.h: the BDD layer: CUDD-shaped managers over the one BuDDy instance.
#pragma once

#include <climits>
#include <cstdio>

// This layer is the only code that includes BuDDy's <bdd.h>.
//
// Managers. BuDDy has a single global instance, while the system uses two
// managers at once (the model's `mc_mgr` and the valuation manager
// `CTLBDDMgr`). Each DdManager is a range of consecutive BuDDy variables: the
// first manager made gets variables 0..n-1, a manager made while another is
// alive gets the variables after it. Every index passed to or returned by this
// API is relative to its manager (0 to nvars-1), and so are the order readings.
// Handles of all managers live in one node table: the constants are shared,
// and equal handles mean equal functions. Never combine handles of two
// managers in one operation.
//
// Lifetime. Quitting the last live manager ends the BuDDy instance (every node
// is freed); making one again starts a fresh instance. Quitting a manager while
// another lives only retires its range: release its references first, since
// the node table cannot drop them for you. A manager's handles and DdPerms are
// invalid after it is quit.
//
// References. Every function that returns a DdNode returns it REFERENCED: the
// caller owns one reference and releases it with dd_deref (this is CUDD's
// "make, then Cudd_Ref at once" folded into one call: do not dd_ref a fresh
// result). Arguments keep their references. Constants and single variables are
// never collected, so their references are free, but releasing them is still
// correct. The exceptions are the node walks dd_then/dd_else, which return
// borrowed children. BuDDy saturates a node's count at 1023 references, after
// which the node is never freed (a leak, not an error).
//
// Reordering. Dynamic reordering (sifting) applies only to the ranges whose
// manager turned it on; every other range keeps its order. Reordering runs
// only between operations, never inside one, after a garbage collection has
// found the live nodes past a threshold (twice the count after the previous
// reordering). A borrowed child (dd_then/dd_else) stays valid while its parent
// is referenced, but not across a reordering: with reordering on, reference it
// before calling any operation that makes nodes.
//
// Errors. Every package error is fatal through common_error: running out of
// memory gives "cannot allocate heap-space", anything else (a bad handle, a
// release of a node that holds no reference, ...) "BDD package error: %s" with
// BuDDy's text. Every call that can do real work first polls the CPU-time limit.

struct DdManager;

/// A BDD handle: BuDDy's node index, or -1 for "no BDD" (DD_NONE), which is
/// distinct from the constant false (0). Trivially copyable; compare handles
/// with == and != (equal handles of one manager are equal functions).
struct DdNode {
  int id;
  friend constexpr bool operator==(DdNode a, DdNode b) { return a.id == b.id; }
  friend constexpr bool operator!=(DdNode a, DdNode b) { return a.id != b.id; }
};

/// "No BDD": not a function; any operation on it is a fatal package error, but
/// dd_ref/dd_deref of it do nothing.
inline constexpr DdNode DD_NONE{-1};

/// dd_index of a constant.
inline constexpr int DD_CONST_INDEX = INT_MAX;

/// A renaming prepared once for one manager (dd_perm_make), so that applying it
/// costs one package call and allocates nothing. Owned by the manager: it is
/// freed when the manager is quit.
struct DdPermStruct;
typedef DdPermStruct* DdPerm;

// ---- managers ----------------------------------------------------------------

/// Makes a manager with `nvars` (>= 0) variables, reordering off. A manager
/// with no variables works (it holds one hidden variable; only the constants
/// are of use). Release with dd_manager_quit.
DdManager* dd_manager_new(int nvars);
/// Quits `m`: frees its renamings and, when it is the last live manager, the
/// whole node table. Its handles and DdPerms are invalid afterwards.
void dd_manager_quit(DdManager* m);
/// The number of variables `m` was made with.
int dd_num_vars(const DdManager* m);

// ---- constants and variables -------------------------------------------------

/// The constant true (referenced; constants are never collected).
DdNode dd_one(DdManager* m);
/// The constant false (referenced).
DdNode dd_zero(DdManager* m);
/// The variable with index `i` (0 <= i < nvars), referenced.
DdNode dd_ithvar(DdManager* m, int i);
/// The complement of variable `i`, referenced.
DdNode dd_nithvar(DdManager* m, int i);

// ---- operations: all results referenced, arguments keep their references -----

/// The complement of f. As CUDD's Cudd_Not it needs no manager; both forms
/// are the same operation (BuDDy has no complement edges, so it is a real one).
DdNode dd_not(DdNode f);
DdNode dd_not(DdManager* m, DdNode f);
DdNode dd_and(DdManager* m, DdNode f, DdNode g);
DdNode dd_or(DdManager* m, DdNode f, DdNode g);
DdNode dd_xor(DdManager* m, DdNode f, DdNode g);
/// f <-> g.
DdNode dd_xnor(DdManager* m, DdNode f, DdNode g);
/// if f then g else h.
DdNode dd_ite(DdManager* m, DdNode f, DdNode g, DdNode h);
/// Existential abstraction of the variables of `cube` (a dd_cube) from f.
DdNode dd_exist(DdManager* m, DdNode f, DdNode cube);
/// Universal abstraction of the variables of `cube` from f.
DdNode dd_forall(DdManager* m, DdNode f, DdNode cube);
/// exists cube . (f and g), in one pass.
DdNode dd_and_exist(DdManager* m, DdNode f, DdNode g, DdNode cube);
/// The conjunction of the positive variables idx[0..n-1] (true for n = 0),
/// referenced. Order and repeats in `idx` do not matter.
DdNode dd_cube(DdManager* m, const int* idx, int n);
/// The conjunction of the variables vars[0..n-1] (dd_ithvar results), true
/// for n = 0, referenced.
DdNode dd_cube(DdManager* m, const DdNode* vars, int n);

// ---- renaming ----------------------------------------------------------------

/// Prepares the renaming that moves variable i to perm[i] (perm has nvars
/// entries). The moves are applied simultaneously and need not be injective:
/// many-to-one moves substitute (f with every x_i replaced by x_perm[i]).
/// Owned by `m` (freed at dd_manager_quit); `perm` is copied.
DdPerm dd_perm_make(DdManager* m, const int* perm);
/// f renamed by `p`, referenced.
DdNode dd_permute(DdManager* m, DdNode f, DdPerm p);
/// Sets the manager's variable map to the swap x[k] <-> y[k], k < n (replacing
/// any earlier map).
void dd_set_varmap(DdManager* m, const int* x, const int* y, int n);
/// f renamed by the variable map (unchanged when none is set), referenced.
DdNode dd_varmap(DdManager* m, DdNode f);

// ---- references --------------------------------------------------------------

// The constants are never freed, so their references are not counted (the
// saturations hold millions of constant labels); these two count the others.
DdNode dd_ref_node(DdNode f);
void dd_deref_node(DdManager* m, DdNode f);

/// Adds a reference to f and returns f (nothing for DD_NONE), so that a kept
/// copy reads `DdNode r = dd_ref(f);`.
inline DdNode dd_ref(DdNode f) { return f.id > 1 ? dd_ref_node(f) : f; }
/// Releases one reference to f; nodes left without references are freed at
/// the next garbage collection, with their unreferenced descendants (nothing
/// for DD_NONE). Releasing a node that holds no reference is fatal.
inline void dd_deref(DdManager* m, DdNode f) {
  if (f.id > 1) dd_deref_node(m, f);
}

// ---- node walks (plain BDDs: no complement edges) ----------------------------

/// The index of f's top variable, relative to m; DD_CONST_INDEX for a constant.
int dd_index(DdManager* m, DdNode f);
/// The child of a non-constant f where its top variable is 1 (borrowed: valid
/// while f is referenced and no reordering has run).
DdNode dd_then(DdNode f);
/// The child of a non-constant f where its top variable is 0 (borrowed).
DdNode dd_else(DdNode f);
bool dd_is_const(DdNode f);
bool dd_is_one(DdNode f);
bool dd_is_zero(DdNode f);

// ---- readings ----------------------------------------------------------------

/// Inner nodes of f (constants not counted).
int dd_size(DdNode f);
/// The number of assignments of m's nvars variables that satisfy f.
double dd_count_minterm(DdManager* m, DdNode f);
/// Prints the cubes of f, one line per path to true in the order the walk meets
/// them (the 0-child first): one of "0", "1", "-" per variable of m in index
/// order, then " 1". Prints nothing for false.
void dd_print_minterms(DdManager* m, DdNode f, FILE* fp);

// ---- variable order ----------------------------------------------------------

/// The level (0 = top) of variable `i` in m's current order.
int dd_read_perm(DdManager* m, int i);
/// The variable at `level` of m's current order.
int dd_read_invperm(DdManager* m, int level);
/// Turns dynamic reordering (sifting, each variable of m free) on or off for m.
void dd_reorder_auto(DdManager* m, bool on);
/// Reorders now the ranges whose reordering is on (nothing when none is).
void dd_reduce_heap(DdManager* m);

// ---- statistics (approximate; shared by all live managers) -------------------

/// Bytes of the node table: allocated nodes times BuDDy's 20-byte node (the
/// operation caches are not counted).
long dd_memory_in_use(DdManager* m);
/// The largest count of nodes in use (live or not yet collected) seen at the end
/// of any operation since the instance started.
long dd_peak_live_nodes(DdManager* m);
/// Nodes in use now (live or not yet collected).
long dd_live_nodes(DdManager* m);
/// Runs a garbage collection now (tests and diagnostics).
void dd_collect_garbage(DdManager* m);
/// Prints the package's report: a short summary of the node table, then
/// BuDDy's own statistics (bdd_fprintstat).
void dd_print_info(DdManager* m, FILE* fp);
