// boolprog/bpexpr.h: boolean expressions as BDDs over the copies of the
// layout, and the relation builder of the rules that the statements become.
//
// The copies (core/bddvars.h): an unprimed reference reads pp (a global slot)
// or y' (a local slot), a primed one and every target writes p or y, and y''
// is the caller's frame below a pushed symbol. A reference is global when its
// variable's scope is 0.
//
// A rule relation is built per copy set: an ordered set of the copies the
// rule may touch (sorted by BDD index), a flag per entry and a BDD per entry,
// conjoined from the highest index down.
#pragma once

#include "boolprog/bpstruc.h"
#include "dd/dd.h"

/// Entry flags.
enum : unsigned char {
  BP_IGNORE = 0,     ///< the copy is free in the rule
  BP_HAVE_EXPR = 1,  ///< the entry's part is bp_expr[entry]
  BP_EQUIV = 2,      ///< the copy equals its predecessor copy
};

// Identity relations, built once after the layout by bp_build_equalities
// (referenced): p[s] <-> pp[s] per global slot, y[s] <-> y'[s] and
// y'[s] <-> y''[s] per local slot.
inline constinit DdNode* bp_gequal = nullptr;
inline constinit DdNode* bp_lequal = nullptr;
inline constinit DdNode* bp_l2equal = nullptr;

// The intraprocedural copy set of the function being translated: the p copies
// of its globals and the y copies of its locals. perm holds positions in
// bddvars; the xlat arrays map a slot to its entry, or -1.
inline constinit int bpa_size = 0;
inline constinit int* bpa_perm = nullptr;
inline constinit int* bpa_gxlat = nullptr;
inline constinit int* bpa_lxlat = nullptr;
/// local slot -> the variable's position in the function's locals (live arrays).
inline constinit int* bp_livexlat = nullptr;

// The call copy set: globals, result and call-buffer slots (p), local slots
// (y) and lower-frame slots (y'').
inline constinit int bpc_size = 0;
inline constinit int* bpc_perm = nullptr;
inline constinit int* bpc_gxlat = nullptr;
inline constinit int* bpc_lxlat = nullptr;
inline constinit int* bpc_sxlat = nullptr;
/// Under mod/ref, per global slot the local slot of its saved copy, in the
/// records' arena (made by bp_save_globals, boolprog/bptrans.h); else null.
inline constinit int* bp_savedglobals = nullptr;

/// Per entry (sized for the call set, which is never smaller).
inline constinit unsigned char* bp_flag = nullptr;
inline constinit DdNode* bp_expr = nullptr;

inline constinit DdNode bp_enforce_expr = DD_NONE;  ///< over next values, or true
inline constinit DdNode bp_skip_expr = DD_NONE;     ///< every entry unchanged, and enforce
inline constinit DdNode bp_main_enforce = DD_NONE;  ///< main's, over current values, or true

/// The BDD variable of a use, by the copy table above (not referenced).
DdNode bp_get_var(bp_idref_t idref);
/// The referenced BDD of an expression; fatal "can't happen" for "*" or
/// schoose inside an operator.
DdNode bp_make_expr(bp_expr_t expr);
/// The referenced relation that binds the copy `var` to `expr`: "*" leaves it
/// free; schoose[a, b] forces 1 when a, else 0 when b, else leaves it free.
DdNode bp_make_choose_expr(DdNode var, bp_expr_t expr);
/// Sets `primed` of every use in `expr` to `value`.
void bp_prime_enforce(bp_expr_t expr, int value);
/// base & add, releasing base.
DdNode bp_add_clause(DdNode base, DdNode add);

/// The identity relations above, for bp_maxrets global and bp_maxlocs local
/// slots of the layout just built.
void bp_build_equalities();

/// The two copy sets of `fun` (the call set needs the call graph). Each leaves
/// every entry of bp_flag free. Under mod/ref a call set that needs the saved
/// copies of globals is fatal "can't happen" while bp_savedglobals is null.
void bpa_setup(bp_fun_t fun);
void bpc_setup(bp_fun_t fun);
/// Releases the copy sets of the function just translated.
void bp_release_sets();

/// `base` conjoined with the parts of all `size` entries, from the last down:
/// BP_HAVE_EXPR its BDD (released, and the entry's BDD set to DD_NONE; the
/// flags stay as they are), BP_EQUIV the identity of the entry's copy.
/// `base` is released. Referenced.
DdNode bp_build_expr(bp_fun_t fun, DdNode base, int size, const int* perm, unsigned char* flag,
                     DdNode* expr);
/// Over the intraprocedural set, conjoined with bp_enforce_expr.
DdNode bpa_build_expr(bp_fun_t fun, DdNode base);
/// Over the call set, without the enforce expression.
DdNode bpc_build_expr(bp_fun_t fun, DdNode base);

/// Marks what a rule leaves alone: each global of `fun` (the used ones under
/// mod/ref) still free in `gxlat` becomes BP_EQUIV; with `live` (by position
/// in locals) a live free local becomes BP_EQUIV and a dead bound one free,
/// without it every free local becomes BP_EQUIV. Either array may be null.
void bp_add_equivs(bp_fun_t fun, const unsigned char* live, const int* gxlat, const int* lxlat);

/// The enforce relations of `fun`: bp_enforce_expr over next values (and, for
/// main, bp_main_enforce over current ones), and bp_skip_expr. Needs
/// bpa_setup(fun) and the identity relations; the enforce expression is left
/// primed. bp_release_sets releases the first two, bpexpr_reset main's.
void bp_setup_enforce(bp_fun_t fun);

/// Releases every BDD above and the arrays (while mc_mgr still exists).
void bpexpr_reset();
