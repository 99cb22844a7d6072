// boolprog/bpexpr.cpp: boolean expressions as BDDs over the copies of the
// layout, the bindings of values to copies, and the relation builder that the
// statement translators share.
#include "boolprog/bpexpr.h"

#include <cstring>
#include <initializer_list>

#include "base/common.h"
#include "boolprog/bptree.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/sort.h"
#include "core/variables.h"

namespace {

/// The entries of the arrays this file allocated, so that they are freed with
/// the sizes they were made with.
int gequal_size = 0;
// Length of both bp_lequal and bp_l2equal, which are made and released together.
int lequal_size = 0;
int bpa_perm_size = 0;
int bpc_perm_size = 0;
int a_gsize = 0;  // bpa_gxlat
int a_lsize = 0;  // bpa_lxlat, bp_livexlat
int c_gsize = 0;  // bpc_gxlat
int c_lsize = 0;  // bpc_lxlat, bpc_sxlat
// Shared length of bp_flag and bp_expr. It only grows until bp_release_sets sets it back to 0, so
// it can exceed the size of the current set.
int flag_size = 0;

const common_start_values<bp_gequal, bp_lequal, bp_l2equal, bpa_size, bpa_perm, bpa_gxlat,
                          bpa_lxlat, bp_livexlat, bpc_size, bpc_perm, bpc_gxlat, bpc_lxlat,
                          bpc_sxlat, bp_flag, bp_expr, bp_enforce_expr, bp_skip_expr,
                          bp_main_enforce, bp_savedglobals>
    bpexpr_start;

template <class T>
T* bpexpr_alloc(int n) {
  // An empty set still gets room for one element; bpexpr_free rounds the size in the same way, so
  // both must be given the same n.
  return static_cast<T*>(common_malloc(sizeof(T) * static_cast<size_t>(n > 0 ? n : 1)));
}

template <class T>
void bpexpr_free(T*& p, int n) {
  // The pointer is cleared after the free, so a second call on the same array does nothing.
  if (p) common_free(p, sizeof(T) * static_cast<size_t>(n > 0 ? n : 1));
  p = nullptr;
}

/// An array of n slots, each -1 (not in the set).
int* bpexpr_slots(int n) {
  int* a = bpexpr_alloc<int>(n);
  for (int i = 0; i < n; i++) a[i] = -1;
  return a;
}

void bpexpr_release(DdNode& f) {
  // Without a manager there is nothing to give the reference back to, and only the handle is
  // dropped.
  if (mc_mgr) dd_deref(mc_mgr, f);
  f = DD_NONE;
}

void bpexpr_release_all(DdNode*& a, int n) {
  // The BDDs go before the array that holds them, and n must be the length the array was made
  // with.
  if (a && mc_mgr)
    for (int i = 0; i < n; i++) dd_deref(mc_mgr, a[i]);
  bpexpr_free(a, n);
}

// Positions of the first bit of each copy in bddvars.
int pos_p() { return static_cast<int>(pvars - bddvars); }
int pos_y() { return static_cast<int>(yvars - bddvars); }
int pos_ypp() { return static_cast<int>(yppvars - bddvars); }

/// Whether `fun` works on global slot `slot`: every global, or under mod/ref
/// the ones its used-globals array marks.
bool bpexpr_uses(bp_fun_t fun, int slot) {
  // Without mod/ref, or when no used-globals array exists for the function, every global counts as
  // used.
  if (!mc_globals || !fun->funnode || !fun->funnode->usedglob) return true;
  return fun->funnode->usedglob[slot] != 0;
}

/// The BDD indices of the marked slots of one copy (`start` its first
/// position) appended to idx at *n.
void bpexpr_list(const int* marked, int slots, int start, int* idx, int* n) {
  // A slot is marked by any value from 0 up, so both the provisional mark 0 and a final number
  // count; -1 is skipped.
  for (int s = 0; s < slots; s++)
    if (marked[s] >= 0) idx[(*n)++] = mc_rev_shuffle[start + s];
}

/// Sorts idx[0..n-1] (BDD indices) and turns each back into its position.
void bpexpr_order(int* idx, int n) {
  // The order is that of the BDD indices, although the result holds positions. If positions 4 and
  // 9 have indices 7 and 2, the sorted indices are 2, 7 and the array ends as 9, 4.
  sort_int(idx, 0, n - 1);
  for (int k = 0; k < n; k++) idx[k] = mc_shuffle[idx[k]];
}

/// Frees every entry, releasing the BDDs left in bp_expr.
void bpexpr_clear() {
  for (int k = 0; k < flag_size; k++) {
    bpexpr_release(bp_expr[k]);
    bp_flag[k] = BP_IGNORE;
  }
}

/// Makes bp_flag and bp_expr hold at least n entries, all free.
void bpexpr_entries(int n) {
  // Growing releases the old expressions and does not copy them, so entries must be filled after
  // the set-up calls. The new expressions are set to DD_NONE first because bpexpr_clear releases
  // each one.
  if (n > flag_size) {
    bpexpr_release_all(bp_expr, flag_size);
    bpexpr_free(bp_flag, flag_size);
    flag_size = n;
    bp_flag = bpexpr_alloc<unsigned char>(n);
    bp_expr = bpexpr_alloc<DdNode>(n);
    for (int k = 0; k < n; k++) bp_expr[k] = DD_NONE;
  }
  bpexpr_clear();
}

/// Whether `fun` is main (the start condition reads its enforce).
bool bpexpr_is_main(bp_fun_t fun) {
  return fun->funname >= 0 && name_globals_array &&
         std::strcmp(name_globals_array[fun->funname], "main") == 0;
}

}  // namespace

DdNode bp_get_var(bp_idref_t idref) {
  const int slot = idref->ident->index;
  // An owner of 0 marks a global, which lives in the p and pp copies; anything else uses y and yp.
  // The primed flag picks p or y. The result is borrowed: no reference is taken here.
  if (idref->ident->fun == 0) return idref->primed ? pvars[slot] : ppvars[slot];
  return idref->primed ? yvars[slot] : ypvars[slot];
}

// The caller owns the returned reference and must release it. Operands are built recursively and
// released once they are combined.
DdNode bp_make_expr(bp_expr_t expr) {
  switch (expr->token) {
    case BP_CONST:
      return expr->value ? dd_one(mc_mgr) : dd_zero(mc_mgr);
    case BP_IDENT:
      // bp_get_var lends the variable, so a reference is added to give the caller one of its own,
      // as in the other cases.
      return dd_ref(bp_get_var(expr->idref));
    case BP_NOT: {
      DdNode a = bp_make_expr(expr->left);
      DdNode r = dd_not(mc_mgr, a);
      dd_deref(mc_mgr, a);
      return r;
    }
    case BP_EQ:
    case BP_NE:
    case BP_AND:
    case BP_OR:
    case BP_IMP: {
      DdNode a = bp_make_expr(expr->left);
      DdNode b = bp_make_expr(expr->right);
      DdNode r;
      switch (expr->token) {
        case BP_EQ:
          r = dd_xnor(mc_mgr, a, b);
          break;
        case BP_NE:
          r = dd_xor(mc_mgr, a, b);
          break;
        case BP_AND:
          r = dd_and(mc_mgr, a, b);
          break;
        case BP_OR:
          r = dd_or(mc_mgr, a, b);
          break;
        default: {  // BP_IMP: !a | b
          DdNode na = dd_not(mc_mgr, a);
          r = dd_or(mc_mgr, na, b);
          dd_deref(mc_mgr, na);
          break;
        }
      }
      dd_deref(mc_mgr, a);
      dd_deref(mc_mgr, b);
      return r;
    }
    default:  // "*" and schoose have a meaning only as a whole value
      common_error("can't happen");
  }
}

DdNode bp_make_choose_expr(DdNode var, bp_expr_t expr) {
  // The result relates var to the value, and a free value puts no constraint on var, hence the
  // constant one.
  if (expr->token == BP_ND) return dd_one(mc_mgr);
  if (expr->token != BP_CHOOSE) {
    DdNode e = bp_make_expr(expr);
    DdNode r = dd_xnor(mc_mgr, var, e);
    dd_deref(mc_mgr, e);
    return r;
  }
  // (v & a) | (!a & b & !v) | (!a & !b): a forces 1, else b forces 0, else free.
  DdNode a = bp_make_expr(expr->left);
  // With a = 0 and b = 1, t1 and va are 0 and t2 is !v, so r forces 0. With a = 1 and b = 1, only
  // va is left and r is v: a wins.
  DdNode b = bp_make_expr(expr->right);
  DdNode na = dd_not(mc_mgr, a);
  DdNode nb = dd_not(mc_mgr, b);
  DdNode nv = dd_not(mc_mgr, var);
  DdNode t1 = dd_and(mc_mgr, na, nb);
  DdNode nab = dd_and(mc_mgr, na, b);
  DdNode t2 = dd_and(mc_mgr, nab, nv);
  DdNode t3 = dd_or(mc_mgr, t2, t1);
  DdNode va = dd_and(mc_mgr, var, a);
  DdNode r = dd_or(mc_mgr, va, t3);
  for (DdNode f : {a, b, na, nb, nv, t1, nab, t2, t3, va}) dd_deref(mc_mgr, f);
  return r;
}

void bp_prime_enforce(bp_expr_t expr, int value) {
  // The flag is written into the expression tree itself and stays there, so it decides how every
  // later bp_make_expr of this tree reads its variables.
  bp_for_each_use(expr, [=](bp_idref_t ref) { ref->primed = static_cast<unsigned char>(value); });
}

DdNode bp_add_clause(DdNode base, DdNode add) {
  // Takes over the reference to base but not the one to add, which the caller still has to
  // release.
  DdNode r = dd_and(mc_mgr, base, add);
  dd_deref(mc_mgr, base);
  return r;
}

void bp_build_equalities() {
  // The old arrays are released with the old lengths, so this must come before the new lengths are
  // stored.
  bpexpr_release_all(bp_gequal, gequal_size);
  bpexpr_release_all(bp_lequal, lequal_size);
  bpexpr_release_all(bp_l2equal, lequal_size);
  gequal_size = bp_maxrets;
  lequal_size = bp_maxlocs;
  bp_gequal = bpexpr_alloc<DdNode>(gequal_size);
  bp_lequal = bpexpr_alloc<DdNode>(lequal_size);
  bp_l2equal = bpexpr_alloc<DdNode>(lequal_size);
  // Slot s says that its p and pp copies agree. The two local arrays below chain y to yp and yp to
  // ypp in the same way.
  for (int s = 0; s < gequal_size; s++) bp_gequal[s] = dd_xnor(mc_mgr, pvars[s], ppvars[s]);
  for (int s = 0; s < lequal_size; s++) {
    bp_lequal[s] = dd_xnor(mc_mgr, yvars[s], ypvars[s]);
    bp_l2equal[s] = dd_xnor(mc_mgr, ypvars[s], yppvars[s]);
  }
}

// Collects the variables an assignment step of fun may write: the p copy of the globals in use and
// the y copy of the locals. The set is counted first, then filled, sorted and numbered.
void bpa_setup(bp_fun_t fun) {
  bpexpr_free(bpa_perm, bpa_perm_size);
  bpexpr_free(bpa_gxlat, a_gsize);
  bpexpr_free(bpa_lxlat, a_lsize);
  bpexpr_free(bp_livexlat, a_lsize);
  a_gsize = bp_maxrets;
  a_lsize = bp_maxlocs;
  bpa_gxlat = bpexpr_slots(a_gsize);
  bpa_lxlat = bpexpr_slots(a_lsize);
  bp_livexlat = bpexpr_slots(a_lsize);

  int n = 0;
  for (bp_ident_t g = bp_globals; g; g = g->next)
    if (bpexpr_uses(fun, g->index)) n++;
  int pos = 0;
  // Liveness numbers follow the order of the locals list, not the sorted order, so they differ
  // from those in bpa_lxlat.
  for (bp_ident_t v = fun->locals; v; v = v->next) bp_livexlat[v->index] = pos++;
  n += pos;

  bpa_size = n;
  bpa_perm_size = n;
  bpa_perm = bpexpr_alloc<int>(n);
  n = 0;
  for (bp_ident_t g = bp_globals; g; g = g->next)
    if (bpexpr_uses(fun, g->index)) bpa_perm[n++] = mc_rev_shuffle[pos_p() + g->index];
  for (bp_ident_t v = fun->locals; v; v = v->next)
    bpa_perm[n++] = mc_rev_shuffle[pos_y() + v->index];
  bpexpr_order(bpa_perm, n);
  for (int k = 0; k < n; k++) {
    // Turns each sorted position back into its slot. If pvars starts at position 2 and entry 3
    // holds global position 6, bpa_gxlat[4] becomes 3.
    if (bpa_perm[k] < global_vars)
      bpa_gxlat[bpa_perm[k] - pos_p()] = k;
    else
      bpa_lxlat[bpa_perm[k] - pos_y()] = k;
  }
  bpexpr_entries(n);
}

void bpc_setup(bp_fun_t fun) {
  bpexpr_free(bpc_perm, bpc_perm_size);
  bpexpr_free(bpc_gxlat, c_gsize);
  bpexpr_free(bpc_lxlat, c_lsize);
  bpexpr_free(bpc_sxlat, c_lsize);
  c_gsize = bp_maxrets;
  c_lsize = bp_maxlocs;
  bpc_gxlat = bpexpr_slots(c_gsize);
  bpc_lxlat = bpexpr_slots(c_lsize);
  bpc_sxlat = bpexpr_slots(c_lsize);
  // Marked first (0), numbered once sorted.
  for (bp_ident_t g = bp_globals; g; g = g->next)
    if (bpexpr_uses(fun, g->index)) bpc_gxlat[g->index] = 0;
  for (bp_ident_t r = fun->returns; r; r = r->next) bpc_gxlat[r->index] = 0;
  // Locals are needed in two copies, y and ypp, so each takes two entries in the set.
  for (bp_ident_t v = fun->locals; v; v = v->next) bpc_lxlat[v->index] = bpc_sxlat[v->index] = 0;

  // One set serves all calls of the function, so the needs of every callee are merged; marking a
  // slot twice has no effect.
  for (bp_funedge_t e = fun->funnode ? fun->funnode->edges : nullptr; e; e = e->next) {
    bp_fun_t callee = e->fn->fun;
    if (callee->num_args > bp_stepsize) {
      // Arguments that overwrite a parameter slot still read by later steps
      // go through the call buffer.
      bp_ident_t cb = fun->callbuf;
      // The call buffer is walked in step with the locals: the third local uses the third buffer
      // entry. Only locals whose slot is also a parameter slot of the callee need theirs.
      for (bp_ident_t v = fun->locals; v; v = v->next, cb = cb ? cb->next : nullptr) {
        bool is_parm = false;
        for (bp_ident_t p = callee->parms; p && !is_parm; p = p->next)
          is_parm = p->index == v->index;
        if (is_parm && cb) bpc_gxlat[cb->index] = 0;
      }
    }
    if (callee->num_args > bp_stepsize || callee->num_returns > bp_stepsize)
      for (bp_ident_t r = callee->returns; r; r = r->next) bpc_gxlat[r->index] = 0;
    // Parameters are marked by slot in the y copy, so a slot can be included even when the caller
    // has no local there.
    for (bp_ident_t p = callee->parms; p; p = p->next) bpc_lxlat[p->index] = 0;
    // A global that the caller uses and the callee does not is kept in a local slot, given by
    // bp_savedglobals, and needs both local copies just as a real local does.
    if (mc_globals && callee->num_globals < fun->num_globals)
      for (bp_ident_t g = bp_globals; g; g = g->next)
        if (bpexpr_uses(fun, g->index) && !bpexpr_uses(callee, g->index)) {
          if (!bp_savedglobals) common_error("can't happen");
          const int saved = bp_savedglobals[g->index];
          bpc_lxlat[saved] = bpc_sxlat[saved] = 0;
        }
  }

  // Upper bound: a global slot can appear once and a local slot twice. With 3 global and 4 local
  // slots that is 11 entries.
  int* idx = bpexpr_alloc<int>(c_gsize + 2 * c_lsize);
  int n = 0;
  bpexpr_list(bpc_gxlat, c_gsize, pos_p(), idx, &n);
  bpexpr_list(bpc_lxlat, c_lsize, pos_y(), idx, &n);
  bpexpr_list(bpc_sxlat, c_lsize, pos_ypp(), idx, &n);
  bpexpr_order(idx, n);
  bpc_size = n;
  bpc_perm_size = n;
  bpc_perm = bpexpr_alloc<int>(n);
  for (int k = 0; k < n; k++) {
    const int p = bpc_perm[k] = idx[k];
    // The tests rely on the p positions lying below global_vars and the y positions below the ypp
    // ones.
    if (p < global_vars)
      bpc_gxlat[p - pos_p()] = k;
    else if (p < pos_ypp())
      bpc_lxlat[p - pos_y()] = k;
    else
      bpc_sxlat[p - pos_ypp()] = k;
  }
  bpexpr_free(idx, c_gsize + 2 * c_lsize);
  // Both sets share the flag and expression arrays, so the larger size is needed: 5 call entries
  // and 8 assignment entries give 8. bpa_setup must therefore have run for this function first.
  bpexpr_entries(n > bpa_size ? n : bpa_size);
}

void bp_release_sets() {
  bpexpr_free(bpa_perm, bpa_perm_size);
  bpexpr_free(bpc_perm, bpc_perm_size);
  bpexpr_free(bpa_gxlat, a_gsize);
  bpexpr_free(bpa_lxlat, a_lsize);
  bpexpr_free(bp_livexlat, a_lsize);
  bpexpr_free(bpc_gxlat, c_gsize);
  bpexpr_free(bpc_lxlat, c_lsize);
  bpexpr_free(bpc_sxlat, c_lsize);
  bpexpr_release_all(bp_expr, flag_size);
  bpexpr_free(bp_flag, flag_size);
  // Lengths are zeroed only after the frees above have used them.
  bpa_perm_size = bpc_perm_size = a_gsize = a_lsize = c_gsize = c_lsize = flag_size = 0;
  bpa_size = bpc_size = 0;
  bpexpr_release(bp_enforce_expr);
  bpexpr_release(bp_skip_expr);
}

DdNode bp_build_expr(bp_fun_t, DdNode base, int size, const int* perm, unsigned char* flag,
                     DdNode* expr) {
  DdNode acc = base;
  // Runs from the highest BDD index down, as perm is sorted by index. The reference to base is
  // taken over and the result belongs to the caller.
  for (int k = size - 1; k >= 0; k--) {
    DdNode part;
    if (flag[k] == BP_HAVE_EXPR) {
      part = expr[k];
      // The expression is moved out while its flag stays BP_HAVE_EXPR, so the entries must be
      // cleared or filled again before another build.
      expr[k] = DD_NONE;
    } else if (flag[k] == BP_EQUIV) {
      // The position alone tells which copy the entry belongs to, and so which equality keeps its
      // value. Entries flagged neither way add no clause and stay free.
      const int p = perm[k];
      if (p < global_vars)
        part = dd_ref(bp_gequal[p - pos_p()]);
      else if (p < pos_ypp())
        part = dd_ref(bp_lequal[p - pos_y()]);
      else
        part = dd_ref(bp_l2equal[p - pos_ypp()]);
    } else {
      continue;
    }
    acc = bp_add_clause(acc, part);
    dd_deref(mc_mgr, part);
  }
  return acc;
}

DdNode bpa_build_expr(bp_fun_t fun, DdNode base) {
  DdNode r = bp_build_expr(fun, base, bpa_size, bpa_perm, bp_flag, bp_expr);
  // The enforce condition is added last and keeps its own reference, so it serves every rule of
  // the function. bp_setup_enforce must have made it before.
  return bp_add_clause(r, bp_enforce_expr);
}

DdNode bpc_build_expr(bp_fun_t fun, DdNode base) {
  return bp_build_expr(fun, base, bpc_size, bpc_perm, bp_flag, bp_expr);
}

void bp_add_equivs(bp_fun_t fun, const unsigned char* live, const int* gxlat, const int* lxlat) {
  if (gxlat)
    for (bp_ident_t g = bp_globals; g; g = g->next) {
      // An entry that already has an expression keeps it; only ignored ones become equalities. A
      // null gxlat or lxlat leaves out that whole group.
      const int k = gxlat[g->index];
      if (k >= 0 && bpexpr_uses(fun, g->index) && bp_flag[k] == BP_IGNORE) bp_flag[k] = BP_EQUIV;
    }
  if (!lxlat) return;
  for (bp_ident_t v = fun->locals; v; v = v->next) {
    const int k = lxlat[v->index];
    if (k < 0) continue;
    // A null live array treats every local as live. Otherwise it is read through bp_livexlat,
    // which must come from bpa_setup for this same function.
    if (!live || live[bp_livexlat[v->index]]) {
      if (bp_flag[k] == BP_IGNORE) bp_flag[k] = BP_EQUIV;
    } else if (bp_flag[k] == BP_HAVE_EXPR) {
      // The value given to a dead local is never read: leave it free.
      bpexpr_release(bp_expr[k]);
      bp_flag[k] = BP_IGNORE;
    }
  }
}

void bp_setup_enforce(bp_fun_t fun) {
  bpexpr_release(bp_enforce_expr);
  bpexpr_release(bp_skip_expr);
  if (bpexpr_is_main(fun)) {
    // The start condition reads current values, main's rules next ones.
    bpexpr_release(bp_main_enforce);
    if (fun->enforce) {
      // Both versions come from the same tree, so the flags are set just before each build: 0 here
      // for current values, 1 further down for the rules.
      bp_prime_enforce(fun->enforce, 0);
      bp_main_enforce = bp_make_expr(fun->enforce);
    } else {
      bp_main_enforce = dd_one(mc_mgr);
    }
  }
  if (fun->enforce) {
    bp_prime_enforce(fun->enforce, 1);
    bp_enforce_expr = bp_make_expr(fun->enforce);
  } else {
    bp_enforce_expr = dd_one(mc_mgr);
  }
  bpexpr_clear();
  // With every entry an equality, the build gives the relation of a step that changes nothing in
  // the set and still meets the enforce condition. It needs the sets of this function and the
  // arrays of bp_build_equalities.
  for (int k = 0; k < bpa_size; k++) bp_flag[k] = BP_EQUIV;
  bp_skip_expr = bpa_build_expr(fun, dd_one(mc_mgr));
  bpexpr_clear();
}

void bpexpr_reset() {
  // BDDs and arrays are released before the start values are restored, since restoring overwrites
  // the pointers to them.
  bp_release_sets();
  bpexpr_release_all(bp_gequal, gequal_size);
  bpexpr_release_all(bp_lequal, lequal_size);
  bpexpr_release_all(bp_l2equal, lequal_size);
  gequal_size = lequal_size = 0;
  // bp_release_sets leaves this one alone, so main's start condition outlives the sets and is
  // dropped only here or when main is set up again.
  bpexpr_release(bp_main_enforce);
  bpexpr_start.restore();
}
