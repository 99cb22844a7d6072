// core/cycle.cpp: the components of the head graph, the walk over them, the
// two edge methods with their flip elimination and cover. The cycle methods
// are in cycle_methods.cpp.
#include "core/cycle.h"

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/fatrans.h"
#include "core/variables.h"

namespace {

// ---- component search ------------------------------------------------------------

void cycle_visit(Head v) {
  v->stack = dfs_stack;
  dfs_stack = v;
  dfs_count++;
  v->dfsnum = v->lowpt = dfs_count;
}

// v is the root of a component: the heads on dfs_stack down to v form it.
void cycle_close_component(Head v) {
  const int comp = ++dfs_comp;
  Head below = v->stack;
  for (Head h = dfs_stack;; h = h->stack) {
    h->comp = comp;
    if (h == v) break;
  }
  bool kept = false;
  for (Head h = dfs_stack; !kept; h = h->stack) {
    for (Rule r = h->rules; r; r = r->next) {
      if (r->b && r->head->comp == comp) {
        kept = true;
        break;
      }
    }
    if (h == v) break;
  }
  if (kept) {
    // The stretch from the top down to v keeps its links; v now leads to the
    // components kept before.
    v->stack = dfs_found;
    dfs_found = dfs_stack;
  } else {
    for (Head h = dfs_stack;; h = h->stack) {
      h->comp = -comp;
      if (h == v) break;
    }
  }
  dfs_stack = below;
}

// ---- cycle graphs ------------------------------------------------------------------

CNode cycle_node_new(Head h, CNode next) {
  CNode n = new CNodeStruct{};
  n->head = h;
  n->z = n->y = n->x = n->w = DD_NONE;
  n->next = next;
  h->cnode = n;
  return n;
}

// An edge from -> to carrying `e` (taken over).
void cycle_edge_new(CNode from, CNode to, char b, DdNode e) {
  CEdge edge = new CEdgeStruct{};
  edge->from = from;
  edge->to = to;
  edge->b = b;
  edge->e = e;
  edge->nextfrom = to->bkedges;
  to->bkedges = edge;
  edge->nextto = from->fwedges;
  from->fwedges = edge;
}

void cycle_graph_delete(CNode list) {
  while (list) {
    CNode next = list->next;
    for (CEdge e = list->fwedges; e;) {
      CEdge en = e->nextto;
      dd_deref(mc_mgr, e->e);
      delete e;
      e = en;
    }
    dd_deref(mc_mgr, list->z);
    dd_deref(mc_mgr, list->y);
    dd_deref(mc_mgr, list->x);
    dd_deref(mc_mgr, list->w);
    list->head->cnode = nullptr;
    delete list;
    list = next;
  }
}

// Whether the repeating valuations of every node are made exact at once after
// the fixpoint methods (real_cycles_at_once) rather than node by node in
// cycle_report: not where the search stops at the first part found, and not
// under -v, whose trace lines are the node-by-node search's.
bool real_cycles_together() {
  return (mc_cyclemethod == el_method || mc_cyclemethod == owcty_method) &&
         !(mc_poststar && mc_demand) && !mc_verbose;
}

// The flip elimination (when asked for) and the cycle method on the graph.
char cycle_run_method(CNode list) {
  if (mc_elimstuff) {
    if (mc_verbose) common_resource_setmark(3);
    eliminate_stuff(list);
    if (mc_verbose) common_resource_displaymark(3, "flips", nullptr);
  }
  if (mc_verbose > 1) printf(" components\n");
  if (mc_verbose) common_resource_setmark(3);
  char found = mc_cyclemethod(list);
  if (found && real_cycles_together()) real_cycles_at_once(list);
  if (mc_verbose) common_resource_displaymark(3, "find cycles", nullptr);
  return found;
}

// Reports node n when it repeats (its z non-false, after the real-cycle check
// for the methods that over-approximate). Returns 1 when it does.
int cycle_report(CNode list, CNode n) {
  if (n->z == DD_NONE || n->z == emptyset) return 0;
  if ((mc_cyclemethod == el_method || mc_cyclemethod == owcty_method) &&
      !real_cycles_together()) {
    check_for_real_cycles(list, n);
    if (n->z == emptyset) return 0;
  }
  Head h = n->head;
  if (mc_verbose > 1) {
    printf("%s %s\n", name_globals_array[h->state], name_globals_array[h->name]);
    if (mc_verbose > 2) print_bdd(n->z, fatrans_set, h->name, 0, 0, 0);
    printf("====\n");
  }
  if (mc_poststar) {
    dd_deref(mc_mgr, h->repeat);
    h->repeat = dd_ref(n->z);
  } else {
    FATransition t = fatrans_table_get(&mc_trans, h->state, h->name, mc_sstate, 0);
    add_bdd_trans(&mc_trans, t, dd_ref(n->z), nullptr, 0);
  }
  return 1;
}

void cycle_rename(Rule rules, DdPerm perm) {
  for (Rule r = rules; r; r = r->next) {
    DdNode renamed = dd_permute(mc_mgr, r->vars, perm);
    dd_deref(mc_mgr, r->vars);
    r->vars = renamed;
  }
}

void cycle_abstract_push(Head h) {
  for (Rule r = h->rules; r; r = r->next) {
    if (!r->tail) continue;
    DdNode abstracted = dd_exist(mc_mgr, r->vars, mc_cube6);
    dd_deref(mc_mgr, r->vars);
    r->vars = abstracted;
  }
}

// ---- flip elimination ----------------------------------------------------------------

// Examines one bit (after, before copies) on every edge of the graph. Returns
// the combined change mask; holds the bit constant when it is one way only.
int cycle_elim_bit(CNode list, DdNode after, DdNode before, bool* changed) {
  int mask = 0;
  for (CNode n = list; n && mask != 3; n = n->next)
    for (CEdge e = n->fwedges; e && mask != 3; e = e->nextto)
      mask |= find_flip(e->e, before, after);
  if (mask != 1 && mask != 2) return mask;
  DdNode keep = dd_xnor(mc_mgr, before, after);
  for (CNode n = list; n; n = n->next) {
    for (CEdge e = n->fwedges; e; e = e->nextto) {
      DdNode held = dd_and(mc_mgr, e->e, keep);
      dd_deref(mc_mgr, e->e);
      e->e = held;
    }
  }
  dd_deref(mc_mgr, keep);
  *changed = true;
  return mask;
}

// Examines the scalar variables of `block` on the copies after/before.
void cycle_elim_block(CNode list, const block_t* block, const DdNode* after, const DdNode* before,
                      bool* changed) {
  for (const ident_t* id = block->idents; id; id = id->next) {
    if (id->dim) continue;
    const int bits = id->type ? id->type : 1;
    for (int k = 0; k < bits; k++) {
      const int i = id->index + k;
      if (cycle_elim_bit(list, after[i], before[i], changed) == 3) break;
    }
  }
}

// The procedure block holding the stack symbol of every head of the graph.
const block_t* cycle_elim_local_block(CNode list) {
  if (!mc_blocks) return nullptr;
  const Name first = list->head->name;
  for (const block_t* b = mc_blocks->next; b; b = b->next) {
    if (!name_set_find(b->names, first)) continue;
    for (CNode n = list->next; n; n = n->next)
      if (!name_set_find(b->names, n->head->name)) return nullptr;
    return b;
  }
  return nullptr;
}

// ---- cover -----------------------------------------------------------------------------

// Each candidate (a head that an accepting rule from inside the component
// enters) is put into the list at *list, by descending count, newer first.
void cycle_cover_insert(Head* list, Head c) {
  Head* at = list;
  while (*at && (*at)->dfsnum > c->dfsnum) at = &(*at)->vstack;
  c->vstack = *at;
  *at = c;
}

// The k = 0 test of the marks: no accepting rule into an unmarked candidate
// closes a cycle that avoids every accepting rule into a marked head.
int cycle_cover_holds(Head vstart) {
  for (Head v = vstart; v; v = v->vstack) {
    if (v->lowpt) continue;
    for (Rule r = v->rules; r; r = r->next) {
      Head u = r->head;
      if (!r->b || u->comp != v->comp) continue;
      if (u == v) return 0;
      for (Rule r2 = u->rules; r2; r2 = r2->next) {
        if (r2->head->comp != v->comp) continue;
        if ((u->lowpt == 0 || !r2->b) && find_circle(r2->head, v)) return 0;
      }
    }
  }
  return 1;
}

}  // namespace

// ---- component search ------------------------------------------------------------

void cycle_reset() {
  dfs_count = 0;
  dfs_comp = 0;
  dfs_stack = nullptr;
  dfs_found = nullptr;
}

void dfs_search(Head v) {
  cycle_reset();
  if (!v) return;

  // Tarjan's search with an explicit stack of (head, rule being followed), so
  // that deep head graphs cannot exhaust the call stack.
  struct Frame {
    Head v;
    Rule r;
  };
  std::vector<Frame> frames;
  cycle_visit(v);
  frames.push_back({v, v->fwd});
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.r) {
      Head w = f.r->headfwd;
      if (w->dfsnum == 0) {
        cycle_visit(w);
        frames.push_back({w, w->fwd});
        continue;
      }
      // w searched now or before: it lowers lowpt only while it is unfinished.
      if (w->comp == 0 && w->dfsnum < f.v->lowpt) f.v->lowpt = w->dfsnum;
      f.r = f.r->fwdnext;
      continue;
    }
    Head done = f.v;
    frames.pop_back();
    if (done->lowpt == done->dfsnum) cycle_close_component(done);
    if (!frames.empty() && done->lowpt < frames.back().v->lowpt)
      frames.back().v->lowpt = done->lowpt;
  }
}

Head find_cycles() {
  if (mc_cyclemethod == xb_decomp || real_cycles_together()) find_one_init();
  common_resource_setmark(2);

  if (mc_poststar) {
    for (Head h = dfs_found; h; h = h->stack) cycle_abstract_push(h);
  } else {
    for (Head h = mc_heads.list; h; h = h->list)
      if (h->comp) cycle_abstract_push(h);
  }

  Head goal = nullptr;
  Head cur = dfs_found;
  while (cur) {
    Head h = mc_edgemethod(&cur);
    if (!h) continue;
    goal = h;
    if (mc_poststar && mc_demand) break;
  }

  common_resource_displaymark(2, "heads", &mctime_head);
  if (mc_edgemethod == find_summary && (goal || !mc_poststar)) rename_rules(dfs_found, mc_perm2, 0);
  if (goal) {
    // The trace reads the goal's repeating valuations from `trans`.
    dd_deref(mc_mgr, goal->trans);
    goal->trans = dd_ref(goal->repeat);
  }
  return goal;
}

void rename_rules(Head head, DdPerm perm, int comp) {
  if (!head) return;
  if (mc_verbose) common_resource_setmark(3);
  const int c = head->comp;
  for (Head h = head; h && (!comp || h->comp == c); h = h->stack) cycle_rename(h->rules, perm);
  if (mc_verbose) common_resource_displaymark(3, "rename", nullptr);
}

// ---- edge methods ------------------------------------------------------------------

Head find_direct(Head* goalptr) {
  Head first = *goalptr;
  const int comp = first->comp;
  CNode list = nullptr;
  Head h = first;
  for (; h && h->comp == comp; h = h->stack) list = cycle_node_new(h, list);
  *goalptr = h;

  for (h = first; h && h->comp == comp; h = h->stack) {
    for (Rule r = h->rules; r; r = r->next) {
      if (r->head->comp != comp || r->vars == emptyset) continue;
      cycle_edge_new(r->head->cnode, h->cnode, static_cast<char>(r->b), dd_ref(r->vars));
    }
  }

  cycle_run_method(list);

  Head goal = nullptr;
  for (CNode n = list; n; n = n->next) {
    if (!cycle_report(list, n) || !mc_poststar) continue;
    goal = n->head;
    if (mc_demand) break;
  }
  cycle_graph_delete(list);
  return goal;
}

Head find_summary(Head* goalptr) {
  Head start = *goalptr;
  const int comp = start->comp;
  find_cover(start);
  rename_rules(start, mc_perm3, 1);

  Head goal = nullptr;
  Head h = start;
  for (; h && h->comp == comp; h = h->stack) {
    if (!h->lowpt) continue;
    if (mc_verbose > 1) {
      printf("%s %s\n", name_globals_array[h->state], name_globals_array[h->name]);
      printf(" one loop\n");
    }
    DdNode one = compute_rep(h, start, 1);
    if (mc_verbose > 1) printf(" zero loop\n");
    DdNode zero = compute_rep(h, start, 0);

    CNode n = cycle_node_new(h, nullptr);
    if (one != emptyset)
      cycle_edge_new(n, n, 1, one);
    else
      dd_deref(mc_mgr, one);
    if (zero != emptyset)
      cycle_edge_new(n, n, 0, zero);
    else
      dd_deref(mc_mgr, zero);

    const bool repeats = cycle_run_method(n) && cycle_report(n, n);
    cycle_graph_delete(n);
    if (!repeats || !mc_poststar) continue;
    goal = h;
    if (mc_demand) break;
  }
  // Past the component, also when the walk stopped early.
  while (h && h->comp == comp) h = h->stack;
  *goalptr = h;
  return goal;
}

// ---- flip elimination ----------------------------------------------------------------

int find_flip(DdNode rel, DdNode before, DdNode after) {
  int mask = 0;
  DdNode not_after = dd_not(mc_mgr, after);
  DdNode fall = dd_and(mc_mgr, before, not_after);
  dd_deref(mc_mgr, not_after);
  DdNode rise = dd_ite(mc_mgr, before, emptyset, after);
  DdNode f = dd_and(mc_mgr, rel, fall);
  if (f != emptyset) mask |= 1;
  dd_deref(mc_mgr, f);
  DdNode r = dd_and(mc_mgr, rel, rise);
  if (r != emptyset) mask |= 2;
  dd_deref(mc_mgr, r);
  dd_deref(mc_mgr, fall);
  dd_deref(mc_mgr, rise);
  return mask;
}

void eliminate_stuff(CNode snode) {
  if (mc_verbose > 1) printf("eliminate flips\n");
  if (!snode) return;
  bool changed = false;
  if (mc_bp) {
    // A boolean program's slots are single bits; the local part has
    // local_vars slots and the global part (globals and return slots)
    // global_vars.
    for (int s = 0; s < local_vars; s++) cycle_elim_bit(snode, yvars[s], ypvars[s], &changed);
    for (int s = 0; s < global_vars; s++) cycle_elim_bit(snode, pvars[s], ppvars[s], &changed);
    return;
  }
  do {
    changed = false;
    if (const block_t* local = cycle_elim_local_block(snode))
      cycle_elim_block(snode, local, yvars, ypvars, &changed);
    if (mc_blocks) cycle_elim_block(snode, mc_blocks, pvars, ppvars, &changed);
  } while (changed);
}

// ---- cover -----------------------------------------------------------------------------

void find_cover(Head start) {
  const int comp = start->comp;
  Head list = nullptr;
  for (Head h = start; h && h->comp == comp; h = h->stack) {
    int count = 0;
    for (Rule r = h->rules; r; r = r->next)
      if (r->b && r->head->comp == comp) count++;
    if (!count) continue;
    h->dfsnum = count;
    h->lowpt = 0;
    cycle_cover_insert(&list, h);
  }
  for (Head h = start; h && h->comp == comp; h = h->stack) h->dfsnum = 0;

  bool covered = false;
  for (int k = 0; !covered && list; k++) {
    for (Head c = list; c && !covered; c = c->vstack) {
      c->lowpt = 1;
      if (find_k_cover(k, c->vstack, list))
        covered = true;
      else
        c->lowpt = 0;
    }
  }
  for (Head h = start; h && h->comp == comp; h = h->stack) h->vstack = nullptr;
}

int find_k_cover(int k, Head start, Head vstart) {
  if (k == 0) return cycle_cover_holds(vstart);
  for (Head c = start; c; c = c->vstack) {
    c->lowpt = 1;
    if (find_k_cover(k - 1, c->vstack, vstart)) return 1;
    c->lowpt = 0;
  }
  return 0;
}

int find_circle(Head start, Head goal) {
  if (start == goal) return 1;
  // Whether some path exists does not depend on the order the heads are
  // tried in, so heads stay marked until the walk ends: each is visited once.
  const int comp = start->comp;
  std::vector<Head> seen;
  std::vector<Head> todo{start};
  start->dfsnum = 1;
  seen.push_back(start);
  int found = 0;
  while (!todo.empty() && !found) {
    Head s = todo.back();
    todo.pop_back();
    for (Rule r = s->rules; r; r = r->next) {
      Head w = r->head;
      if (w->comp != comp || (s->lowpt != 0 && r->b)) continue;
      if (w == goal) {
        found = 1;
        break;
      }
      if (w->dfsnum) continue;
      w->dfsnum = 1;
      seen.push_back(w);
      todo.push_back(w);
    }
  }
  for (Head h : seen) h->dfsnum = 0;
  return found;
}
