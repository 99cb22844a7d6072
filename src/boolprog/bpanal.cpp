// boolprog/bpanal.cpp: the call graph, used globals and call buffers; the flow
// graphs; the live locals; the distances to the reachability target.
#include "boolprog/bpanal.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/common.h"
#include "core/mcheck.h"
#include "core/pds.h"

namespace {

const common_start_values<bp_flow_root, bpg_flag, bp_glob_stack, bp_glob_count, bp_glob_comp,
                          bp_mr_tree, bp_mr_num_locals, bp_mr_enflive, bp_mr_pos, bp_cd_wl,
                          bp_cd_last>
    bpanal_start;

// ---- call graph -------------------------------------------------------------------

void bp_glob_doexpr_recur(bp_expr_t expr, unsigned char* glob) {
  if (!expr) return;
  switch (expr->token) {
    case BP_CONST:
    case BP_ND:
      return;
    case BP_IDENT: {
      bp_ident_t var = expr->idref->ident;
      if (var->fun == BP_SCOPE_GLOBAL) glob[var->index] = 1;
      return;
    }
    case BP_EQ: {
      // g = 'g only says that g keeps its value; it reads nothing.
      bp_expr_t l = expr->left;
      bp_expr_t r = expr->right;
      if (l->token == BP_IDENT && r->token == BP_IDENT) {
        bp_idref_t a = l->idref;
        bp_idref_t b = r->idref;
        if (a->ident->index == b->ident->index && a->ident->fun == b->ident->fun &&
            a->primed != b->primed)
          return;
      }
      [[fallthrough]];
    }
    case BP_NOT:
    case BP_NE:
    case BP_AND:
    case BP_OR:
    case BP_IMP:
    case BP_CHOOSE:
      bp_glob_doexpr_recur(expr->left, glob);
      bp_glob_doexpr_recur(expr->right, glob);
      return;
    default:
      bp_bad_token();
  }
}

void bp_glob_doexpr(bp_expr_t expr, unsigned char* glob) {
  if (mc_globals) bp_glob_doexpr_recur(expr, glob);
}

// The values of a list; with `targets`, also its variables that are globals.
void bp_glob_dolist(bp_idref_t list, unsigned char* glob, bool targets) {
  if (!mc_globals) return;
  for (; list; list = list->next) {
    if (targets && list->ident && list->ident->fun == BP_SCOPE_GLOBAL) glob[list->ident->index] = 1;
    bp_glob_doexpr_recur(list->expr, glob);
  }
}

bp_funnode_t bp_glob_callee(Name callee) {
  auto* fun = static_cast<bp_fun_t>(bp_lookup(bp_funtree, callee, BP_SCOPE_FUN));
  if (!fun) common_error("function %s does not exist", name_globals_array[callee]);
  return fun->funnode;
}

void bp_glob_addcall(bp_fun_t fun, bp_stmt_t stmt) {
  bp_funnode_t caller = fun->funnode;
  bp_funnode_t callee = bp_glob_callee(stmt->e.a.label);
  bool known = false;
  for (bp_funedge_t e = caller->edges; e; e = e->next) {
    if (e->fn == callee) known = true;
  }
  // The distances need every call site; the rules need one edge per callee.
  if (known && mc_queue != 2) return;
  bp_funedge_t edge = bp_new<bp_funedge_element>();
  edge->fn = callee;
  edge->stmt = stmt;
  if (!known) {
    edge->next = caller->edges;
    caller->edges = edge;
  }
  edge->nextcall = callee->calls;
  callee->calls = edge;
  bp_fun_t cf = callee->fun;
  if (cf->num_args > bp_stepsize) {
    // The values then go in several steps, so the caller keeps them in buffers.
    for (bp_ident_t p = cf->parms; p; p = p->next) bpg_flag[p->index] = 1;
  }
}

void bp_glob_addreturn(bp_fun_t fun, bp_stmt_t stmt) {
  bp_edge_t edge = bp_new<bp_edge_element>();
  edge->stmt = stmt;
  edge->next = fun->funnode->returns;
  fun->funnode->returns = edge;
}

void bp_glob_seq(bp_fun_t fun, bp_stmt_t stmt, unsigned char* glob) {
  for (; stmt; stmt = stmt->next) {
    switch (stmt->type) {
      case BP_ASSIGN:
        bp_glob_dolist(stmt->e.a.asgnlist, glob, true);
        break;
      case BP_CALL:
        bp_glob_dolist(stmt->e.a.asgnlist, glob, true);
        bp_glob_dolist(stmt->e.a.fmllist, glob, false);
        bp_glob_addcall(fun, stmt);
        break;
      case BP_ASSERT:
      case BP_ASSUME:
      case BP_CONSTRAIN:
        bp_glob_doexpr(stmt->e.c.expr, glob);
        break;
      case BP_PRINT:
        bp_glob_dolist(stmt->e.c.printlist, glob, false);
        break;
      case BP_RETURN:
        bp_glob_dolist(stmt->e.a.asgnlist, glob, false);
        bp_glob_addreturn(fun, stmt);
        break;
      case BP_IF:
        bp_glob_doexpr(stmt->e.c.expr, glob);
        bp_glob_seq(fun, stmt->e.c.thenstmt, glob);
        bp_glob_seq(fun, stmt->e.c.elsestmt, glob);
        break;
      case BP_WHILE:
        bp_glob_doexpr(stmt->e.c.expr, glob);
        bp_glob_seq(fun, stmt->e.c.thenstmt, glob);
        break;
      case BP_SKIP:
      case BP_GOTO:
        break;
      default:
        common_error("can't happen");
    }
  }
}

// Tarjan's components; the root of a component hands its used globals (by
// then those of the whole component and everything it calls) to every member.
void bp_glob_dfs(bp_funnode_t v) {
  v->stack = bp_glob_stack;
  bp_glob_stack = v;
  v->dfsnum = v->lowpt = ++bp_glob_count;
  for (bp_funedge_t e = v->edges; e; e = e->next) {
    bp_funnode_t w = e->fn;
    if (!w->dfsnum) {
      bp_glob_dfs(w);
      if (w->lowpt < v->lowpt) v->lowpt = w->lowpt;
    } else if (!w->comp && w->dfsnum < v->lowpt) {
      v->lowpt = w->dfsnum;
    }
    if (mc_globals) {
      for (int g = 0; g < bp_numglobals; g++) v->usedglob[g] |= w->usedglob[g];
    }
  }
  if (v->lowpt != v->dfsnum) return;
  int comp = ++bp_glob_comp;
  int count = 0;
  if (mc_globals) {
    for (int g = 0; g < bp_numglobals; g++) count += v->usedglob[g];
  }
  bp_funnode_t w;
  do {
    w = bp_glob_stack;
    bp_glob_stack = w->stack;
    w->comp = comp;
    if (mc_globals) {
      if (w != v) std::memcpy(w->usedglob, v->usedglob, static_cast<size_t>(bp_numglobals));
      w->fun->num_globals = count;
    }
  } while (w != v);
}

// ---- flow graph -------------------------------------------------------------------

// Numbers the variables of `fun` by position in its locals; returns how many.
int bp_mr_number(bp_fun_t fun) {
  int n = 0;
  for (bp_ident_t v = fun->locals; v; v = v->next) bp_mr_pos[v->index] = n++;
  bp_mr_num_locals = n;
  return n;
}

void bp_mr_unnumber(bp_fun_t fun) {
  for (bp_ident_t v = fun->locals; v; v = v->next) bp_mr_pos[v->index] = -1;
}

// The position of a local read by `idref`, or -1 (a global, or not numbered).
int bp_mr_position(bp_idref_t idref) {
  bp_ident_t var = idref->ident;
  if (!var || var->fun == BP_SCOPE_GLOBAL) return -1;
  if (var->index < 0 || var->index >= bp_maxlocs) return -1;
  return bp_mr_pos[var->index];
}

// Calls `use(position, primed)` for every local reference in `expr`.
template <class F>
void bp_mr_walkexpr(bp_expr_t expr, F& use) {
  bp_for_each_use(expr, [&](bp_idref_t ref) {
    const int i = bp_mr_position(ref);
    if (i >= 0) use(i, ref->primed);
  });
}

bp_flow_t bp_mr_newnode(bp_fun_t fun, Name label) {
  bp_flow_t node = bp_new<bp_flow_element>();
  node->distance = BP_NO_DISTANCE;
  if (mc_elimdead == 2) {
    node->live = static_cast<unsigned char*>(bp_alloc(static_cast<size_t>(bp_mr_num_locals) + 1));
    std::memcpy(node->live, bp_mr_enflive, static_cast<size_t>(bp_mr_num_locals));
  }
  node->fun = fun;
  node->label = label;
  // Functions are built in source order, so the first one with the label wins.
  if (!bp_flow_root && label != 0 && label == mc_reach_target_label) bp_flow_root = node;
  return node;
}

bp_flow_t bp_mr_get_flownode(bp_fun_t fun, Name label) {
  if (void* known = bp_lookup(bp_mr_tree, label, BP_SCOPE_GLOBAL))
    return static_cast<bp_flow_t>(known);
  bp_flow_t node = bp_mr_newnode(fun, label);
  bp_insert_decl(&bp_mr_tree, label, BP_SCOPE_GLOBAL, node);
  return node;
}

// Gives every statement its node before any edge is made, so that a goto to a
// label written before a statement (an alias) finds the statement's node. A
// statement without a label gets a node of its own outside the tree.
void bp_mr_name_nodes(bp_fun_t fun, bp_stmt_t stmt) {
  for (; stmt; stmt = stmt->next) {
    stmt->fn1 = stmt->label ? bp_mr_get_flownode(fun, stmt->label) : bp_mr_newnode(fun, 0);
    for (bp_namelist_t a = stmt->aliases; a; a = a->next) {
      if (!bp_lookup(bp_mr_tree, a->name, BP_SCOPE_GLOBAL))
        bp_insert_decl(&bp_mr_tree, a->name, BP_SCOPE_GLOBAL, stmt->fn1);
      if (!bp_flow_root && a->name != 0 && a->name == mc_reach_target_label)
        bp_flow_root = stmt->fn1;
    }
    if (stmt->type == BP_IF || stmt->type == BP_WHILE) {
      bp_mr_name_nodes(fun, stmt->e.c.thenstmt);
      if (stmt->type == BP_IF) bp_mr_name_nodes(fun, stmt->e.c.elsestmt);
    }
  }
}

void bp_mr_insert_edge(bp_flow_t from, bp_stmt_t stmt, bp_flow_t to) {
  bp_edge_t edge = bp_new<bp_edge_element>();
  edge->stmt = stmt;
  edge->target = from;
  edge->next = to->edges;
  to->edges = edge;
  stmt->fn1 = from;
  stmt->live = to->live;
}

bp_flow_t bp_mr_first(bp_stmt_t list, bp_flow_t end) { return list ? list->fn1 : end; }

// The edges of a statement list that ends in `to`.
void bp_mr_build_seq(bp_fun_t fun, bp_stmt_t stmt, bp_flow_t to) {
  for (; stmt; stmt = stmt->next) {
    bp_flow_t a = stmt->fn1;
    bp_flow_t b = bp_mr_first(stmt->next, to);
    switch (stmt->type) {
      case BP_WHILE:
        bp_mr_insert_edge(a, stmt, b);
        bp_mr_insert_edge(a, stmt, bp_mr_first(stmt->e.c.thenstmt, a));
        bp_mr_build_seq(fun, stmt->e.c.thenstmt, a);
        stmt->live = nullptr;
        break;
      case BP_IF:
        bp_mr_insert_edge(a, stmt, bp_mr_first(stmt->e.c.thenstmt, b));
        bp_mr_build_seq(fun, stmt->e.c.thenstmt, b);
        bp_mr_insert_edge(a, stmt, bp_mr_first(stmt->e.c.elsestmt, b));
        bp_mr_build_seq(fun, stmt->e.c.elsestmt, b);
        stmt->live = nullptr;
        break;
      case BP_RETURN:
        break;
      case BP_GOTO:
        bp_mr_insert_edge(a, stmt, bp_mr_get_flownode(fun, stmt->e.a.label));
        if (stmt->e.a.flag == BP_GOTO_TWO)
          bp_mr_insert_edge(a, stmt, bp_mr_get_flownode(fun, stmt->e.a.label2));
        break;
      default:
        bp_mr_insert_edge(a, stmt, b);
    }
  }
}

void bp_build_fun_graph(bp_fun_t fun) {
  if (mc_elimdead == 2) {
    int n = bp_mr_number(fun);
    bp_mr_enflive = static_cast<unsigned char*>(bp_alloc(static_cast<size_t>(n) + 1));
    auto use = [](int i, unsigned char) { bp_mr_enflive[i] = 1; };
    bp_mr_walkexpr(fun->enforce, use);
  }
  bp_mr_tree = nullptr;
  bp_mr_name_nodes(fun, fun->stmt);
  bp_mr_build_seq(fun, fun->stmt, bp_mr_get_flownode(fun, BP_EXIT_LABEL));
  if (mc_elimdead == 2) bp_mr_unnumber(fun);
}

// ---- live variables ---------------------------------------------------------------

bool bp_mr_assigns(bp_stmt_t stmt, int i) {
  if (stmt->type != BP_ASSIGN && stmt->type != BP_CALL) return false;
  for (bp_idref_t t = stmt->e.a.asgnlist; t; t = t->next) {
    if (t->ident && bp_mr_position(t) == i) return true;
  }
  return false;
}

// Variable i is read at `node`: it is live there and backwards up to the
// statements that assign it. Each node is entered once per variable.
void bp_mr_startuse(int i, bp_flow_t node) {
  if (!node || node->live[i]) return;
  node->live[i] = 1;
  std::vector<bp_flow_t> todo{node};
  while (!todo.empty()) {
    bp_flow_t n = todo.back();
    todo.pop_back();
    for (bp_edge_t e = n->edges; e; e = e->next) {
      if (bp_mr_assigns(e->stmt, i) || e->target->live[i]) continue;
      e->target->live[i] = 1;
      todo.push_back(e->target);
    }
  }
}

// Reads of `expr` at `node`: all of them (primed -1), or only the unprimed
// (0) or the primed (1) ones.
void bp_mr_doexpr_at(bp_expr_t expr, bp_flow_t node, int primed) {
  auto use = [node, primed](int i, unsigned char p) {
    if (primed < 0 || p == primed) bp_mr_startuse(i, node);
  };
  bp_mr_walkexpr(expr, use);
}

void bp_mr_doexpr(bp_expr_t expr, bp_stmt_t stmt) { bp_mr_doexpr_at(expr, stmt->fn1, -1); }

void bp_mr_dolist(bp_idref_t list, bp_stmt_t stmt) {
  for (; list; list = list->next) bp_mr_doexpr(list->expr, stmt);
}

void bp_mr_doseq(bp_stmt_t stmt) {
  bp_stmt_t prev = nullptr;
  for (; stmt; prev = stmt, stmt = stmt->next) {
    switch (stmt->type) {
      case BP_ASSIGN:
      case BP_RETURN:
        bp_mr_dolist(stmt->e.a.asgnlist, stmt);
        break;
      case BP_PRINT:
        bp_mr_dolist(stmt->e.c.printlist, stmt);
        break;
      case BP_CALL:
        bp_mr_dolist(stmt->e.a.fmllist, stmt);
        break;
      case BP_CONSTRAIN:
        if (stmt->paired && prev && prev->type == BP_ASSIGN) {
          // One step with its assignment: the current values are those
          // before the assignment, the next ones those after it.
          bp_mr_doexpr_at(stmt->e.c.expr, prev->fn1, 0);
          bp_mr_doexpr_at(stmt->e.c.expr, stmt->fn1, 1);
        } else {
          bp_mr_doexpr(stmt->e.c.expr, stmt);
        }
        break;
      case BP_ASSERT:
      case BP_ASSUME:
        bp_mr_doexpr(stmt->e.c.expr, stmt);
        break;
      case BP_IF:
        bp_mr_doexpr(stmt->e.c.expr, stmt);
        bp_mr_doseq(stmt->e.c.thenstmt);
        bp_mr_doseq(stmt->e.c.elsestmt);
        break;
      case BP_WHILE:
        bp_mr_doexpr(stmt->e.c.expr, stmt);
        bp_mr_doseq(stmt->e.c.thenstmt);
        break;
      default:
        break;
    }
  }
}

void bp_mr_fun(bp_fun_t fun) {
  bp_mr_number(fun);
  bp_mr_doseq(fun->stmt);
  bp_mr_unnumber(fun);
}

// ---- distances --------------------------------------------------------------------

void bp_cd_add(bp_flow_t fn, int dist) {
  if (!fn || fn->in_worklist) return;
  fn->in_worklist = 1;
  fn->distance = dist;
  fn->next_in_wl = nullptr;
  if (bp_cd_last) {
    bp_cd_last->next_in_wl = fn;
  } else {
    bp_cd_wl = fn;
  }
  bp_cd_last = fn;
}

void bp_cd_donode(bp_flow_t fn) {
  int d = fn->distance + 1;
  for (bp_edge_t e = fn->edges; e; e = e->next) {
    if (e->stmt->type == BP_CALL) {
      // The step over a call ends where the callee returns.
      bp_funnode_t callee = bp_glob_callee(e->stmt->e.a.label);
      for (bp_edge_t r = callee->returns; r; r = r->next) bp_cd_add(r->stmt->fn1, d);
    } else {
      bp_cd_add(e->target, d);
    }
  }
  if (!fn->edges) {
    for (bp_funedge_t c = fn->fun->funnode->calls; c; c = c->nextcall) bp_cd_add(c->stmt->fn1, d);
  }
}

}  // namespace

void bp_build_call_graph() {
  common_resource_setmark(3);
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    f->funnode = bp_new<bp_funnode_element>();
    f->funnode->fun = f;
    if (mc_globals)
      f->funnode->usedglob =
          static_cast<unsigned char*>(bp_alloc(static_cast<size_t>(bp_numglobals) + 1));
  }
  bpg_flag = static_cast<unsigned char*>(bp_alloc(static_cast<size_t>(bp_maxlocs) + 1));
  int scope = 0;
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    scope++;
    unsigned char* glob = f->funnode->usedglob;
    bp_glob_doexpr(f->enforce, glob);
    std::memset(bpg_flag, 0, static_cast<size_t>(bp_maxlocs));
    bp_glob_seq(f, f->stmt, glob);
    int count = 0;
    bp_ident_t cb = f->callbuf;
    for (bp_ident_t v = f->locals; v && cb; v = v->next, cb = cb->next) {
      if (!bpg_flag[v->index]) continue;
      char text[32];
      std::snprintf(text, sizeof text, "*cb%d", v->index);
      cb->varname = name_create(text);
      cb->index = bp_assign_cb_index(cb->varname, scope, count++);
      if (mc_verbose)
        printf("adding %s for %s in %s\n", name_globals_array[cb->varname],
               name_globals_array[v->varname], name_globals_array[f->funname]);
    }
  }
  auto* main_fun = static_cast<bp_fun_t>(bp_lookup(bp_funtree, name_create("main"), BP_SCOPE_FUN));
  if (!main_fun) common_error("main function does not exist");
  bp_glob_stack = nullptr;
  bp_glob_count = 0;
  bp_glob_comp = 0;
  bp_glob_dfs(main_fun->funnode);
  common_resource_displaymark(3, "globals", nullptr);
}

bool bp_fun_reached(bp_fun_t fun) { return fun->funnode && fun->funnode->dfsnum != 0; }

bool bp_skip_unreached(bp_fun_t fun) {
  if (bp_fun_reached(fun)) return false;
  if (mc_verbose >= 1)
    printf("skipping unreachable function %s\n", name_globals_array[fun->funname]);
  return true;
}

void bp_build_flow_graph() {
  common_resource_setmark(3);
  bp_flow_root = nullptr;
  if (mc_elimdead == 2) {
    bp_mr_pos = static_cast<int*>(bp_alloc(sizeof(int) * (static_cast<size_t>(bp_maxlocs) + 1)));
    for (int s = 0; s < bp_maxlocs; s++) bp_mr_pos[s] = -1;
  }
  for (bp_fun_t f = bp_functions; f; f = f->next) bp_build_fun_graph(f);
  common_resource_displaymark(3, "flow graph", nullptr);
}

void bp_mod_ref() {
  common_resource_setmark(3);
  for (bp_fun_t f = bp_functions; f; f = f->next) bp_mr_fun(f);
  common_resource_displaymark(3, "live vars", nullptr);
}

void bp_compute_distances() {
  common_resource_setmark(3);
  if (!bp_flow_root) common_error("target label not found!");
  bp_cd_wl = bp_cd_last = nullptr;
  bp_cd_add(bp_flow_root, 0);
  while (bp_cd_wl) {
    bp_flow_t n = bp_cd_wl;
    bp_cd_wl = n->next_in_wl;
    if (!bp_cd_wl) bp_cd_last = nullptr;
    bp_cd_donode(n);
  }
  common_resource_displaymark(3, "distances", nullptr);
}

void bpanal_reset() { bpanal_start.restore(); }
