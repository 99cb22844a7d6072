// core/bdd.h: the layout of the model's BDD variables in the main manager: on
// top of the manager and the copies of every bit (core/bddvars.h), the fixed
// renamings, the variable map, the cubes and equality relations, and the
// printer of valuations.
#pragma once

#include "core/bddvars.h"
#include "dd/dd.h"

struct block_t;

// ---- the fixed objects of the layout (built by init_cudd) --------------------

/// Scratch valuation of the printer: one byte per position (0, 1, 255 free).
inline constinit unsigned char* bddval = nullptr;

/// The fixed renamings, prepared once so that applying one (dd_permute) is a
/// single package call. Each is the identity but for these moves, copy a -> b
/// renaming every bit of a to the same bit of b, all at once:
///   1: pp->p, y'->y         2: q->p, y''->y          3: p->q, y->y''
///   4: pp->q                5: pp->p, p->q, y'->y    6: p->pp, y->y'
///   7: q->pp                8: p->pp, y->y''         9: pp->p, y''->y
///  10: y''->y'             11: p->pp, q->p, y'''->y 12: p<->pp, y<->y'
///  13: p->q, y->y'''       14: y'->y''
/// Owned by mc_mgr (freed when it is quit).
inline constinit DdPerm mc_perm1 = nullptr, mc_perm2 = nullptr, mc_perm3 = nullptr,
                       mc_perm4 = nullptr, mc_perm5 = nullptr, mc_perm6 = nullptr,
                       mc_perm7 = nullptr, mc_perm8 = nullptr, mc_perm9 = nullptr,
                       mc_perm10 = nullptr, mc_perm11 = nullptr, mc_perm12 = nullptr,
                       mc_perm13 = nullptr, mc_perm14 = nullptr;

/// Cubes for existential abstraction, referenced by the layout:
///   1: p, y, b    2: q, y''    3: pp, y'    4: q, y    5: p, q    6: y''
/// and under post* only (DD_NONE under pre*):
///   7: q, y', y'''    8: q, y'''    9: pp    10: p
inline constinit DdNode mc_cube1 = DD_NONE, mc_cube2 = DD_NONE, mc_cube3 = DD_NONE,
                        mc_cube4 = DD_NONE, mc_cube5 = DD_NONE, mc_cube6 = DD_NONE,
                        mc_cube7 = DD_NONE, mc_cube8 = DD_NONE, mc_cube9 = DD_NONE,
                        mc_cube10 = DD_NONE;

/// Equality relations, referenced by the layout: mc_pyeqv is p = q and
/// y = y''; under post* only (else DD_NONE) mc_qyeqv is pp = q and y' = y''',
/// and mc_yyeqv is y' = y''.
inline constinit DdNode mc_pyeqv = DD_NONE, mc_qyeqv = DD_NONE, mc_yyeqv = DD_NONE;

/// One-variable blocks (a boolean "b" at index 0) naming the flag for the
/// printer, in pushdown systems and in boolean programs. Counted memory owned
/// by the layout.
inline constinit block_t* bblock = nullptr;
inline constinit block_t* bp_bblock = nullptr;

// ---- interfaces ----------------------------------------------------------------

/// Lays out the BDD variables from global_vars, local_vars and mc_poststar:
/// releases any earlier layout (bdd_layout_quit), calls mc_reorderproc (the
/// default order when none is set), makes a fresh mc_mgr with N variables
/// (dynamic reordering on under mc_autoreorder) and builds every fixed object
/// above. Local positions are named after mc_maxblock, globals after the first
/// block of mc_blocks.
void init_cudd();

/// Whether every valuation of the run is a constant: the layout has no model
/// variables (only the flag b) and no traces are asked for (only they build
/// sets over the flag). Then a table's valuations need no releasing.
bool bdd_valuations_constant();

/// The reset of this header: releases the layout, that is the fixed BDDs,
/// mc_mgr (when it still exists) with the renamings it owns, and the layout's
/// arrays and blocks, and puts every global above back to start-up (every
/// pointer null, every handle DD_NONE, no positions). Other BDDs of mc_mgr are
/// the caller's to release first: the model's, the tables' and the compiled
/// properties' references all die with the manager. Safe to call when mc_mgr
/// was already quit (and nulled) elsewhere, and when there is no layout.
void bdd_layout_quit();

/// Name templates of the eight copies p, q, pp, y, y', y'', y''', b for
/// print_bdd: "%s" stands for the variable's name (array index included);
/// "ERR" marks a copy that must not occur in such a set.
typedef const char* const print_templates[8];
extern print_templates fatrans_set, rule_set, pre_set_all, pre_set_front, post_set_init,
    post_set_mid, post_set_front, post_trans_set;

/// Prints the valuations of `bdd` (a BDD of mc_mgr; the caller keeps its
/// reference) on standard output, as cubes joined by " v " and wrapped at 77
/// columns, then a newline; " false\n" for the empty set, " \n" for true.
/// `local1` to `local4` are the stack symbols (or 0) whose local blocks give
/// the meaning of the copies y, y', y'', y''' (y''' under post* only). Uses the
/// shared text buffer.
void print_bdd(DdNode bdd, print_templates dsc, int local1, int local2, int local3, int local4);

/// The local-variable block of a stack symbol of a pushdown system, found through
/// mc_localtree; null for 0 or a symbol without a block. Not owned.
block_t* lookup_pds(int local);
