// boolprog/bporder.cpp: the dependency-based initial order of a boolean
// program's BDD variables.
//
// One node per slot (the global part first, then the local part); an edge
// x -> y says that the value of x is computed from y. Nodes are placed by
// weight (1 + the weights of what they depend on), each after the slots it
// depends on, with all copies of a slot side by side and the flag b on top.
#include "boolprog/bporder.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "boolprog/bpexpr.h"
#include "boolprog/bptree.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/sort.h"
#include "core/variables.h"

namespace {

struct bp_dep_element;
typedef bp_dep_element* bp_dep_t;

struct bp_ptr_element {
  bp_dep_t dep;  ///< null once the edge is cut or removed
  bp_ptr_element* next;
};

struct bp_dep_element {
  int weight;
  unsigned char marked;  ///< 0 new, 1 weighed, 2 placed
  int inedges;
  int companion;  ///< 0 none, k + 1 the node k placed right after, -1 placed only as one
  bp_ptr_element* edges;
};

enum : unsigned char { kNew = 0, kWeighed = 1, kPlaced = 2 };

/// Weights add up along paths and may pass INT_MAX on wide programs: they
/// stop there.
int add_weight(int a, int b) { return a > INT_MAX - b ? INT_MAX : a + b; }

struct DepOrder {
  std::vector<bp_dep_element> nodes;
  std::vector<bp_ptr_element*> edge_records;  ///< every edge record, for release
  int sp = 0;                                 ///< the next free entry of mc_shuffle

  ~DepOrder() {
    for (bp_ptr_element* e : edge_records) delete e;
  }

  int node_of(bp_ident_t v) const { return v->fun == 0 ? v->index : bp_maxrets + v->index; }

  void add(int x, int y) {
    bp_dep_t to = &nodes[static_cast<size_t>(y)];
    for (bp_ptr_element* e = nodes[static_cast<size_t>(x)].edges; e; e = e->next) {
      if (e->dep == to) return;
    }
    bp_ptr_element* e = new bp_ptr_element{to, nodes[static_cast<size_t>(x)].edges};
    edge_records.push_back(e);
    nodes[static_cast<size_t>(x)].edges = e;
    to->inedges++;
  }

  void doexpr(int var, bp_expr_t expr) {
    bp_for_each_use(expr, [&](bp_idref_t ref) { add(var, node_of(ref->ident)); });
  }

  void statements(bp_fun_t fun, bp_stmt_t stmt) {
    for (bp_stmt_t s = stmt; s; s = s->next) {
      switch (s->type) {
        case BP_ASSIGN:
          for (bp_idref_t t = s->e.a.asgnlist; t; t = t->next) doexpr(node_of(t->ident), t->expr);
          break;
        case BP_CALL:
          call(s);
          break;
        case BP_RETURN:
          ret(fun, s);
          break;
        case BP_IF:
          statements(fun, s->e.c.thenstmt);
          statements(fun, s->e.c.elsestmt);
          break;
        case BP_WHILE:
          statements(fun, s->e.c.thenstmt);
          break;
        default:
          break;
      }
    }
  }

  void call(bp_stmt_t s) {
    bp_fun_t callee = static_cast<bp_fun_t>(bp_lookup(bp_funtree, s->e.a.label, BP_SCOPE_FUN));
    if (!callee) common_error("function %s does not exist", name_globals_array[s->e.a.label]);
    const char* name = name_globals_array[callee->funname];
    bp_ident_t p = callee->parms;
    for (bp_idref_t a = s->e.a.fmllist; a; a = a->next, p = p ? p->next : p) {
      if (!p) common_error("too many arguments in call of %s", name);
      doexpr(bp_maxrets + p->index, a->expr);
    }
    bp_ident_t r = callee->returns;
    for (bp_idref_t t = s->e.a.asgnlist; t; t = t->next, r = r ? r->next : r) {
      if (!r) common_error("too many targets in call of %s", name);
      add(node_of(t->ident), r->index);
    }
  }

  void ret(bp_fun_t fun, bp_stmt_t s) {
    bp_ident_t r = fun->returns;
    for (bp_idref_t v = s->e.a.asgnlist; v; v = v->next, r = r ? r->next : r) {
      if (!r) common_error("too many return values in %s", name_globals_array[fun->funname]);
      doexpr(r->index, v->expr);
    }
  }

  int weigh(bp_dep_t d) {
    d->weight = -1;
    int w = 1;
    for (bp_ptr_element* e = d->edges; e; e = e->next) {
      if (!e->dep) continue;
      if (e->dep->weight == -1) {
        e->dep = nullptr;  // closes a cycle
      } else if (e->dep->marked != kNew) {
        w = add_weight(w, e->dep->weight);
      } else {
        w = add_weight(w, weigh(e->dep));
      }
    }
    d->weight = w;
    d->marked = kWeighed;
    return w;
  }

  void append(int position) { mc_shuffle[sp++] = position; }

  void add_index(int i) {
    if (i < bp_maxrets) {
      append(static_cast<int>(ppvars - bddvars) + i);
      append(static_cast<int>(pvars - bddvars) + i);
      append(static_cast<int>(qvars - bddvars) + i);
      if (mc_verbose >= 2) printf("added global %d\n", i);
    } else {
      const int s = i - bp_maxrets;
      append(static_cast<int>(yppvars - bddvars) + s);
      append(static_cast<int>(ypvars - bddvars) + s);
      append(static_cast<int>(yvars - bddvars) + s);
      if (mc_poststar) append(static_cast<int>(ypppvars - bddvars) + s);
      if (mc_verbose >= 2) printf("added local %d\n", s);
    }
  }

  int index_of(bp_dep_t d) const { return static_cast<int>(d - nodes.data()); }

  void place(bp_dep_t d) {
    d->marked = kPlaced;
    if (d->companion == -1) return;
    std::vector<bp_iwp_element> next;
    for (bp_ptr_element* e = d->edges; e; e = e->next) {
      if (e->dep && e->dep->marked == kWeighed) next.push_back({e->dep->weight, e->dep});
    }
    if (next.size() == 1) {
      place(static_cast<bp_dep_t>(next[0].p));
    } else if (next.size() > 1) {
      sort_iwp_rev(next.data(), 0, static_cast<int>(next.size()) - 1);
      for (const bp_iwp_element& n : next) {
        bp_dep_t s = static_cast<bp_dep_t>(n.p);
        if (s->marked != kPlaced) place(s);
      }
    }
    add_index(index_of(d));
    if (d->companion > 0) add_index(d->companion - 1);
  }
};

}  // namespace

void bp_reorder_dep() {
  const int n = bdd_layout_nvars;
  mc_shuffle = static_cast<int*>(common_malloc(sizeof(int) * static_cast<size_t>(n)));
  DepOrder order;
  order.nodes.assign(static_cast<size_t>(bp_maxrets + bp_maxlocs), bp_dep_element{});
  order.append(static_cast<int>(bvars - bddvars));
  if (mc_stats) printf("Initial ordering is by dependencies.\n\n");
  if (mc_verbose) printf("globals = %d, locals = %d\n", bp_maxrets, bp_maxlocs);

  for (bp_fun_t f = bp_functions; f; f = f->next) order.statements(f, f->stmt);
  if (mc_globals && bp_savedglobals) {
    for (bp_ident_t g = bp_globals; g; g = g->next) {
      const int saved = bp_maxrets + bp_savedglobals[g->index];
      order.nodes[static_cast<size_t>(g->index)].companion = saved + 1;
      order.nodes[static_cast<size_t>(saved)].companion = -1;
    }
  }

  // A node that only one other feeds is better placed before it.
  for (size_t i = 0; i < order.nodes.size(); i++) {
    bp_dep_t x = &order.nodes[i];
    if (x->inedges != 0) continue;
    bp_ptr_element* only = nullptr;
    int out = 0;
    for (bp_ptr_element* e = x->edges; e; e = e->next) {
      if (e->dep) {
        out++;
        only = e;
      }
    }
    if (out != 1) continue;
    bp_dep_t y = only->dep;
    order.add(order.index_of(y), static_cast<int>(i));
    only->dep = nullptr;
  }

  for (bp_dep_element& d : order.nodes) {
    if (d.marked == kNew) order.weigh(&d);
  }
  std::vector<bp_iwp_element> byweight;
  byweight.reserve(order.nodes.size());
  for (bp_dep_element& d : order.nodes) byweight.push_back({d.weight, &d});
  if (!byweight.empty()) sort_iwp_rev(byweight.data(), 0, static_cast<int>(byweight.size()) - 1);
  for (const bp_iwp_element& w : byweight) {
    bp_dep_t d = static_cast<bp_dep_t>(w.p);
    if (d->marked != kPlaced) order.place(d);
  }
  if (order.sp < n) common_error("didn't catch all");
}
