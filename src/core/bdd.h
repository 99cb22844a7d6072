// core/bdd.h: the layout of the model's BDD variables in the main manager: the
// copies of every bit, the initial order, the fixed renamings, the variable
// map, the cubes and equality relations, and the printer of valuations.
#pragma once

#include "dd/dd.h"

struct block_t;

// ---- the main manager and its fixed objects (built by init_cudd) -----------

inline constinit DdManager* mc_mgr = nullptr;  ///< null until a model is laid out
inline constinit DdNode fullset = DD_NONE;     ///< the constant true of mc_mgr
inline constinit DdNode emptyset = DD_NONE;    ///< the constant false of mc_mgr

/// The N = 3G + kL + 1 BDD variables, by position; the copies are sub-arrays.
inline constinit DdNode* bddvars = nullptr;
inline constinit DdNode* pvars = nullptr;     ///< globals, first copy (p)
inline constinit DdNode* qvars = nullptr;     ///< globals, second copy (q)
inline constinit DdNode* ppvars = nullptr;    ///< globals, third copy (pp)
inline constinit DdNode* yvars = nullptr;     ///< locals, first copy (y)
inline constinit DdNode* ypvars = nullptr;    ///< locals, second copy (y')
inline constinit DdNode* yppvars = nullptr;   ///< locals, third copy (y'')
inline constinit DdNode* ypppvars = nullptr;  ///< locals, fourth copy (y'''; = y'' under pre*)
inline constinit DdNode* bvars = nullptr;     ///< the flag b

/// BDD index -> position, and position -> BDD index.
inline constinit int* mc_shuffle = nullptr;
inline constinit int* mc_rev_shuffle = nullptr;

/// Scratch valuation of the printer: one byte per position (0, 1, 255 free).
inline constinit unsigned char* bddval = nullptr;

/// The fixed renamings (see the table of moves where they are built), each
/// prepared once so that applying it is one package call.
inline constinit DdPerm mc_perm1 = nullptr, mc_perm2 = nullptr, mc_perm3 = nullptr,
                       mc_perm4 = nullptr, mc_perm5 = nullptr, mc_perm6 = nullptr,
                       mc_perm7 = nullptr, mc_perm8 = nullptr, mc_perm9 = nullptr,
                       mc_perm10 = nullptr, mc_perm11 = nullptr, mc_perm12 = nullptr,
                       mc_perm13 = nullptr, mc_perm14 = nullptr;

/// Cubes for existential abstraction (7 to 10 exist under post* only).
inline constinit DdNode mc_cube1 = DD_NONE, mc_cube2 = DD_NONE, mc_cube3 = DD_NONE,
                        mc_cube4 = DD_NONE, mc_cube5 = DD_NONE, mc_cube6 = DD_NONE,
                        mc_cube7 = DD_NONE, mc_cube8 = DD_NONE, mc_cube9 = DD_NONE,
                        mc_cube10 = DD_NONE;

/// Equality relations: p = q and y = y''; under post* also pp = q and
/// y' = y''', and y' = y''.
inline constinit DdNode mc_pyeqv = DD_NONE, mc_qyeqv = DD_NONE, mc_yyeqv = DD_NONE;

/// One-variable blocks naming the flag "b" for the printer.
inline constinit block_t* bblock = nullptr;
inline constinit block_t* bp_bblock = nullptr;

// ---- interfaces ----------------------------------------------------------------

/// Lays out the BDD variables once global_vars and local_vars are known and
/// builds every fixed object above (a fresh mc_mgr).
void init_cudd();

/// Name templates of the eight copies p, q, pp, y, y', y'', y''', b for
/// print_bdd; "ERR" marks a copy that must not occur in such a set.
typedef const char* const print_templates[8];
extern print_templates fatrans_set, rule_set, pre_set_all, pre_set_front, post_set_init,
    post_set_mid, post_set_front, post_trans_set;

/// Prints the valuations of `bdd` on standard output; `local1` to `local4` are
/// the stack symbols (or 0) whose local blocks give the local copies' meaning.
void print_bdd(DdNode bdd, print_templates dsc, int local1, int local2, int local3, int local4);

/// The local-variable block of a stack symbol of a pushdown system, or none.
block_t* lookup_pds(int local);
/// The same for a boolean program.
block_t* lookup_bp(int local);
