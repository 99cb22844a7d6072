// core/cycle_methods.cpp: the cycle methods on a cycle graph (closure,
// Emerson-Lei, OWCTY, decomposition), the real-cycle check, the work stack,
// and the choice of one valuation out of a set.
#include "core/cycle_methods.h"

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/seam_boolprog.h"
#include "core/variables.h"

namespace {

// Replaces *field by `value` (taken over), releasing the old reference.
void cycle_set(DdNode* field, DdNode value) {
  dd_deref(mc_mgr, *field);
  *field = value;
}

// *field = *field OR value (value taken over).
void cycle_join(DdNode* field, DdNode value) {
  DdNode joined = dd_or(mc_mgr, *field, value);
  dd_deref(mc_mgr, value);
  cycle_set(field, joined);
}

// *field = *field AND value (value taken over).
void cycle_meet(DdNode* field, DdNode value) {
  DdNode met = dd_and(mc_mgr, *field, value);
  dd_deref(mc_mgr, value);
  cycle_set(field, met);
}

CNode cycle_pop(CNode* cstack) {
  CNode m = *cstack;
  *cstack = m->stack;
  m->stack = nullptr;
  m->flag = 0;
  return m;
}

// The valuations at e's start (a set or a relation at e's end, on p/y, with
// any target part on q/y'' passing through).
DdNode cycle_pred(CEdge e, DdNode s) {
  DdNode at_start = dd_and_exist(mc_mgr, e->e, s, mc_cube1);
  DdNode moved = dd_permute(mc_mgr, at_start, mc_perm1);
  dd_deref(mc_mgr, at_start);
  return moved;
}

// The valuations at e's end reached from the set s at its start.
DdNode cycle_succ(CEdge e, DdNode s) {
  DdNode before = dd_permute(mc_mgr, s, mc_perm6);
  DdNode after = dd_and_exist(mc_mgr, e->e, before, mc_cube3);
  dd_deref(mc_mgr, before);
  return after;
}

// An edge relation as a relation into a target: the start value on p/y, the
// end value on q/y''.
DdNode cycle_rel_into(DdNode e) {
  DdNode target = dd_permute(mc_mgr, e, mc_perm3);
  DdNode rel = dd_permute(mc_mgr, target, mc_perm1);
  dd_deref(mc_mgr, target);
  return rel;
}

// The valuations that a relation pairs with themselves.
DdNode cycle_diag(DdNode rel) { return dd_and_exist(mc_mgr, rel, mc_pyeqv, mc_cube2); }

bool cycle_any_z(CNode snode) {
  for (CNode n = snode; n; n = n->next)
    if (n->z != DD_NONE && n->z != emptyset) return true;
  return false;
}

// Every node's z becomes its y; true when some z changed.
bool cycle_z_from_y(CNode snode) {
  bool changed = false;
  for (CNode n = snode; n; n = n->next) {
    if (n->y != n->z) changed = true;
    cycle_set(&n->z, n->y);
    n->y = DD_NONE;
  }
  return changed;
}

// The inner fixpoint of Emerson-Lei and OWCTY: y = the valuations that reach,
// over non-accepting edges, the start of an accepting edge into z.
void cycle_el_round(CNode snode) {
  CNode stack = nullptr;
  if (mc_verbose) printf("###\n");
  init_y_stack(snode, &stack);
  for (CNode n = snode; n; n = n->next)
    for (CEdge e = n->bkedges; e; e = e->nextfrom)
      if (e->b) add_y_edge(e->from, cycle_pred(e, n->z), &stack);
  while (stack) {
    CNode m = cycle_pop(&stack);
    if (mc_verbose) printf("...\n");
    for (CEdge e = m->bkedges; e; e = e->nextfrom)
      if (!e->b) add_y_edge(e->from, cycle_pred(e, m->y), &stack);
  }
}

// ---- decomposition ---------------------------------------------------------------

void xb_cut_fmdsucc(CNode snode) {
  bool changed;
  do {
    for (CNode n = snode; n; n = n->next) cycle_set(&n->w, dd_ref(emptyset));
    for (CNode n = snode; n; n = n->next)
      for (CEdge e = n->bkedges; e; e = e->nextfrom)
        cycle_join(&e->from->w, dd_and_exist(mc_mgr, e->e, n->x, mc_cube1));
    changed = false;
    for (CNode n = snode; n; n = n->next) {
      DdNode kept = dd_permute(mc_mgr, n->w, mc_perm1);
      DdNode old = n->x;
      n->x = dd_and(mc_mgr, old, kept);
      dd_deref(mc_mgr, kept);
      if (n->x != old) changed = true;
      dd_deref(mc_mgr, old);
    }
  } while (changed);
}

void xb_cut_fmdpred(CNode snode) {
  bool changed;
  do {
    for (CNode n = snode; n; n = n->next) cycle_set(&n->w, dd_ref(emptyset));
    for (CNode n = snode; n; n = n->next)
      for (CEdge e = n->fwedges; e; e = e->nextto) cycle_join(&e->to->w, cycle_succ(e, n->x));
    changed = false;
    for (CNode n = snode; n; n = n->next) {
      DdNode old = n->x;
      n->x = dd_and(mc_mgr, old, n->w);
      if (n->x != old) changed = true;
      dd_deref(mc_mgr, old);
    }
  } while (changed);
}

// Backward set of the pivot v at node n inside x; left in every node's w.
void xb_bksearch(CNode snode, CNode n, DdNode v) {
  CNode stack = nullptr;
  init_y_stack(snode, &stack);
  add_y_edge(n, dd_ref(v), &stack);
  while (stack) {
    CNode m = cycle_pop(&stack);
    for (CEdge e = m->bkedges; e; e = e->nextfrom) {
      DdNode p = cycle_pred(e, m->y);
      DdNode inside = dd_and(mc_mgr, p, e->from->x);
      dd_deref(mc_mgr, p);
      add_y_edge(e->from, inside, &stack);
    }
  }
  for (CNode m = snode; m; m = m->next) {
    cycle_set(&m->w, m->y);
    m->y = DD_NONE;
  }
}

// Forward set of v inside its backward set: v's component, left in every y.
void xb_fwsearch(CNode snode, CNode n, DdNode v) {
  CNode stack = nullptr;
  init_y_stack(snode, &stack);
  add_y_edge(n, dd_ref(v), &stack);
  while (stack) {
    CNode m = cycle_pop(&stack);
    for (CEdge e = m->fwedges; e; e = e->nextto) {
      DdNode s = cycle_succ(e, m->y);
      DdNode inside = dd_and(mc_mgr, s, e->to->w);
      dd_deref(mc_mgr, s);
      add_y_edge(e->to, inside, &stack);
    }
  }
}

// Set while real_cycles_at_once collects, from each component, the
// valuations entered over an accepting edge instead of whole components.
bool xb_collect_entries = false;

// The valuations of each node that an accepting edge enters from inside the
// component in y, added to its z; 1 when there are any.
char xb_collect(CNode snode) {
  char found = 0;
  for (CNode n = snode; n; n = n->next)
    for (CEdge e = n->bkedges; e; e = e->nextfrom) {
      if (!e->b) continue;
      DdNode entered = cycle_succ(e, e->from->y);
      DdNode inside = dd_and(mc_mgr, entered, n->y);
      dd_deref(mc_mgr, entered);
      if (inside == emptyset) {
        dd_deref(mc_mgr, inside);
        continue;
      }
      found = 1;
      cycle_join(&n->z, inside);
    }
  return found;
}

// 1 when an accepting edge lies inside the component in y; it is then added
// to every z.
char xb_check(CNode snode) {
  if (xb_collect_entries) return xb_collect(snode);
  char found = 0;
  for (CNode m = snode; m && !found; m = m->next) {
    for (CEdge e = m->fwedges; e && !found; e = e->nextto) {
      if (!e->b) continue;
      DdNode before = dd_permute(mc_mgr, m->y, mc_perm6);
      DdNode step = dd_and(mc_mgr, before, e->e);
      DdNode inside = dd_and(mc_mgr, step, e->to->y);
      if (inside != emptyset) found = 1;
      dd_deref(mc_mgr, before);
      dd_deref(mc_mgr, step);
      dd_deref(mc_mgr, inside);
    }
  }
  if (found)
    for (CNode m = snode; m; m = m->next) cycle_join(&m->z, dd_ref(m->y));
  return found;
}

char xb_decomp_main(CNode snode);

// Decomposes the backward set without the pivot's component, with x kept
// aside and restored.
char xb_recur(CNode snode) {
  std::vector<DdNode> kept;
  for (CNode n = snode; n; n = n->next) {
    kept.push_back(n->x);
    DdNode not_y = dd_not(mc_mgr, n->y);
    n->x = dd_and(mc_mgr, n->w, not_y);
    dd_deref(mc_mgr, not_y);
    cycle_set(&n->y, DD_NONE);
    cycle_set(&n->w, DD_NONE);
  }
  xb_cut_fmdsucc(snode);
  const char found = xb_decomp_main(snode);
  size_t k = 0;
  for (CNode n = snode; n; n = n->next) cycle_set(&n->x, kept[k++]);
  return found;
}

char xb_decomp_main(CNode snode) {
  char found = 0;
  const bool demand = mc_poststar && mc_demand;
  for (CNode n = snode; n; n = n->next) {
    for (CEdge e = n->bkedges; e; e = e->nextfrom) {
      if (!e->b) continue;
      // Pivots are taken from the edge's end values as long as any is left,
      // so that every component the edge lies in is found.
      for (;;) {
        DdNode ends = dd_and_exist(mc_mgr, e->e, n->x, mc_cube3);
        if (ends == emptyset) {
          dd_deref(mc_mgr, ends);
          break;
        }
        DdNode v = find_one(ends, 0);
        dd_deref(mc_mgr, ends);
        xb_bksearch(snode, n, v);
        xb_fwsearch(snode, n, v);
        dd_deref(mc_mgr, v);
        const char check = xb_check(snode);
        if (check && demand) return 1;
        for (CNode m = snode; m; m = m->next) {
          DdNode not_w = dd_not(mc_mgr, m->w);
          cycle_meet(&m->x, not_w);
        }
        const char rec = xb_recur(snode);
        if (rec && demand) return 1;
        xb_cut_fmdpred(snode);
        found = static_cast<char>(found | check | rec);
      }
    }
  }
  return found;
}

// ---- choosing one valuation --------------------------------------------------------

std::vector<int> fo_perm[fo_groups];   // the storage of foperm
std::vector<int> fo_index[fo_groups];  // each group's BDD indices, ascending
std::vector<unsigned char> fo_values;  // scratch of find_one

}  // namespace

// ---- work stack ----------------------------------------------------------------------

void init_y_stack(CNode snode, CNode* cstack) {
  *cstack = nullptr;
  for (CNode n = snode; n; n = n->next) {
    cycle_set(&n->y, dd_ref(emptyset));
    n->flag = 0;
    n->stack = nullptr;
  }
}

void add_y_edge(CNode node, DdNode e, CNode* cstack) {
  if (e == emptyset) {
    dd_deref(mc_mgr, e);
    return;
  }
  DdNode grown = dd_or(mc_mgr, node->y, e);
  dd_deref(mc_mgr, e);
  if (grown == node->y) {
    dd_deref(mc_mgr, grown);
    return;
  }
  cycle_set(&node->y, grown);
  if (node->flag) return;
  node->flag = 1;
  node->stack = *cstack;
  *cstack = node;
}

void clear_y_stack(CNode snode) {
  for (CNode n = snode; n; n = n->next) cycle_set(&n->y, DD_NONE);
}

// ---- cycle methods -------------------------------------------------------------------

char compute_closure(CNode snode) {
  for (CNode n = snode; n; n = n->next) cycle_set(&n->z, dd_ref(emptyset));
  char found = 0;
  CNode stack = nullptr;
  for (CNode a = snode; a; a = a->next) {
    // y(n): pairs of a valuation at n and one at a that it reaches over a
    // path whose last edge is accepting.
    init_y_stack(snode, &stack);
    for (CEdge e = a->bkedges; e; e = e->nextfrom)
      if (e->b) add_y_edge(e->from, cycle_rel_into(e->e), &stack);
    while (stack) {
      CNode m = cycle_pop(&stack);
      for (CEdge e = m->bkedges; e; e = e->nextfrom)
        add_y_edge(e->from, cycle_pred(e, m->y), &stack);
    }
    cycle_set(&a->z, cycle_diag(a->y));
    clear_y_stack(snode);
    if (a->z == emptyset) continue;
    found = 1;
    if (mc_poststar && mc_demand) return 1;
  }
  return found;
}

char el_method(CNode snode) {
  for (CNode n = snode; n; n = n->next) cycle_set(&n->z, dd_ref(fullset));
  do cycle_el_round(snode);
  while (cycle_z_from_y(snode));
  return cycle_any_z(snode);
}

char owcty_method(CNode snode) {
  for (CNode n = snode; n; n = n->next) cycle_set(&n->z, dd_ref(fullset));
  do {
    cycle_el_round(snode);
    for (CNode n = snode; n; n = n->next) cycle_set(&n->x, dd_ref(emptyset));
    // Drop the valuations without a successor inside y until none is left.
    bool changed;
    do {
      if (mc_verbose) printf("---\n");
      for (CNode n = snode; n; n = n->next)
        for (CEdge e = n->fwedges; e; e = e->nextto) cycle_join(&n->x, cycle_pred(e, e->to->y));
      changed = false;
      for (CNode n = snode; n; n = n->next) {
        if (n->x != n->y) changed = true;
        cycle_set(&n->y, n->x);
        n->x = dd_ref(emptyset);
      }
    } while (changed);
  } while (cycle_z_from_y(snode));
  for (CNode n = snode; n; n = n->next) cycle_set(&n->x, DD_NONE);
  return cycle_any_z(snode);
}

char xb_decomp(CNode snode) {
  for (CNode n = snode; n; n = n->next) {
    cycle_set(&n->z, dd_ref(emptyset));
    cycle_set(&n->x, dd_ref(fullset));
  }
  xb_cut_fmdsucc(snode);
  xb_cut_fmdpred(snode);
  xb_decomp_main(snode);
  for (CNode n = snode; n; n = n->next) {
    cycle_set(&n->x, DD_NONE);
    cycle_set(&n->y, DD_NONE);
    cycle_set(&n->w, DD_NONE);
  }
  return cycle_any_z(snode);
}

void real_cycles_at_once(CNode snode) {
  // A cycle through an accepting edge lies in one component of the valuation
  // graph, and every valuation on it can visit the edge for ever, so it lies
  // inside z as the fixpoint left it: the components are searched there.
  for (CNode n = snode; n; n = n->next) {
    cycle_set(&n->x, n->z);
    n->z = dd_ref(emptyset);
  }
  xb_cut_fmdsucc(snode);
  xb_cut_fmdpred(snode);
  xb_collect_entries = true;
  xb_decomp_main(snode);
  xb_collect_entries = false;
  for (CNode n = snode; n; n = n->next) {
    cycle_set(&n->x, DD_NONE);
    cycle_set(&n->y, DD_NONE);
    cycle_set(&n->w, DD_NONE);
  }
}

void check_for_real_cycles(CNode snode, CNode n) {
  // Stopping at the first part found is enough only for one counterexample;
  // pre* needs every repeating valuation.
  const bool demand = mc_poststar && mc_demand;
  CNode stack = nullptr;
  init_y_stack(snode, &stack);
  for (CEdge e = n->bkedges; e; e = e->nextfrom) {
    if (!e->b) continue;
    DdNode into_z = dd_and(mc_mgr, e->e, n->z);
    add_y_edge(e->from, cycle_rel_into(into_z), &stack);
    dd_deref(mc_mgr, into_z);
  }
  if (demand && n->y != emptyset) {
    DdNode d = cycle_diag(n->y);
    if (d != emptyset) {
      cycle_set(&n->z, d);
      clear_y_stack(snode);
      return;
    }
    dd_deref(mc_mgr, d);
  }
  if (mc_verbose) printf("---\n");
  while (stack) {
    CNode m = cycle_pop(&stack);
    for (CEdge e = m->bkedges; e; e = e->nextfrom) {
      add_y_edge(e->from, cycle_pred(e, m->y), &stack);
      if (mc_verbose) printf(":::\n");
      if (!demand || e->from != n || !n->flag) continue;
      DdNode d = cycle_diag(n->y);
      if (d != emptyset) {
        cycle_set(&n->z, d);
        clear_y_stack(snode);
        return;
      }
      dd_deref(mc_mgr, d);
    }
  }
  cycle_set(&n->z, demand ? dd_ref(emptyset) : cycle_diag(n->y));
  clear_y_stack(snode);
}

// ---- choosing one valuation --------------------------------------------------------

void find_one_init() {
  const int nvars = bdd_layout_nvars;
  for (int g = 0; g < fo_groups; g++) {
    fo_perm[g].assign(static_cast<size_t>(nvars), -1);
    foperm[g] = fo_perm[g].data();
    for (int k = 0; k < fovars_count[g]; k++) {
      const DdNode* copy = *fovars[g][k];
      const int bits = (fologlo[g] >> k) & 1 ? local_vars : global_vars;
      for (int i = 0; i < bits; i++) foperm[g][dd_index(mc_mgr, copy[i])] = 0;
    }
    fo_index[g].clear();
    for (int i = 0; i < nvars; i++) {
      if (foperm[g][i] < 0) continue;
      foperm[g][i] = static_cast<int>(fo_index[g].size());
      fo_index[g].push_back(i);
    }
  }
  // A boolean program's run picks its cubes on each function's own masks.
  if (mc_bp && mc_reach) bp_trace_masks_init();
}

DdNode find_one(DdNode bdd, int group) {
  if (bdd == emptyset) return dd_ref(emptyset);
  const std::vector<int>& index = fo_index[group];
  fo_values.assign(index.size(), 0);
  for (DdNode f = bdd; !dd_is_const(f);) {
    const int i = dd_index(mc_mgr, f);
    DdNode one = dd_then(f);
    const bool take_one = !dd_is_zero(one);
    if (take_one && foperm[group][i] >= 0) fo_values[static_cast<size_t>(foperm[group][i])] = 1;
    f = take_one ? one : dd_else(f);
  }
  // Conjoined from the highest index up, so each step adds one node on top.
  DdNode cube = dd_ref(fullset);
  for (size_t k = index.size(); k-- > 0;) {
    DdNode lit = fo_values[k] ? dd_ithvar(mc_mgr, index[k]) : dd_nithvar(mc_mgr, index[k]);
    DdNode next = dd_and(mc_mgr, cube, lit);
    dd_deref(mc_mgr, lit);
    dd_deref(mc_mgr, cube);
    cube = next;
  }
  return cube;
}
