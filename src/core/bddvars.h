// core/bddvars.h: the main manager and the positions of the model's BDD
// variables: the copies of every bit and the order map. The initial orders
// read and fill these; init_cudd (core/bdd.h) builds them and the rest of the
// layout on top.
#pragma once

#include "dd/dd.h"

// Positions. With G = global_vars, L = local_vars and k local copies (4 under
// post*, else 3), the N = 3G + kL + 1 positions of `bddvars` hold, in this
// order: the globals p, q, pp (G each), the locals y, y', y'' and, under post*,
// y''' (L each), and the flag b. A variable's bits sit at its block index plus
// the copy's start, most significant bit first. BDD index i (the manager's
// variable i) is the position mc_shuffle[i].

inline constinit DdManager* mc_mgr = nullptr;  ///< null until a model is laid out
inline constinit DdNode fullset = DD_NONE;     ///< the constant true of mc_mgr
inline constinit DdNode emptyset = DD_NONE;    ///< the constant false of mc_mgr

/// N, the number of positions (and of mc_mgr's variables); 0 when no layout.
inline constinit int bdd_layout_nvars = 0;
/// k, the number of local copies of the layout: 4 under post*, else 3.
inline constinit int bdd_layout_locals = 0;

/// The N BDD variables, by position; the copies are sub-arrays. Counted memory
/// owned by the layout.
inline constinit DdNode* bddvars = nullptr;
inline constinit DdNode* pvars = nullptr;     ///< globals, first copy (p)
inline constinit DdNode* qvars = nullptr;     ///< globals, second copy (q)
inline constinit DdNode* ppvars = nullptr;    ///< globals, third copy (pp)
inline constinit DdNode* yvars = nullptr;     ///< locals, first copy (y)
inline constinit DdNode* ypvars = nullptr;    ///< locals, second copy (y')
inline constinit DdNode* yppvars = nullptr;   ///< locals, third copy (y'')
inline constinit DdNode* ypppvars = nullptr;  ///< locals, fourth copy (y'''; = y'' under pre*)
inline constinit DdNode* bvars = nullptr;     ///< the flag b

/// BDD index -> position, and position -> BDD index (N entries each).
/// mc_shuffle is allocated and filled by mc_reorderproc with
/// common_malloc(bdd_layout_nvars * sizeof(int)); the layout owns both arrays.
inline constinit int* mc_shuffle = nullptr;
inline constinit int* mc_rev_shuffle = nullptr;
