// boolprog/bpcall.cpp: the rules of calls and returns.
//
// A call pushes the callee's first symbol over the symbol at which the caller
// goes on; the push sets the parameters (y) and carries every variable of the
// caller into the frame below (y'' = y'). Results go out through the callee's
// "*ret%d" slots in the global part and come in by a rule of the caller after
// the pop. Lists pair from their heads, that is from the right: the last
// argument goes to the last parameter.
//
// Variants: more than bp_stepsize parameters, results or targets move in
// steps of bp_stepsize, and caller locals whose slots the parameters overwrite
// are moved into call buffers first; under mod/ref the globals the callee does
// not use are saved in the caller's frame and restored after the return;
// under -e1 each function returns into a control state of its own.
#include "boolprog/bpcall.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/common.h"
#include "boolprog/bpexpr.h"
#include "boolprog/bprule.h"
#include "boolprog/bptree.h"
#include "core/bdd.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/pds.h"

namespace {

/// The counter of the intermediate states "%s-%s-%d" of multi-step calls.
int bp_tmpcount = 0;

const common_start_values<bp_tmpcount> bpcall_start;

const char* text(Name n) { return name_globals_array[n]; }

template <class List>
int length(List l) {
  int n = 0;
  for (; l; l = l->next) n++;
  return n;
}

/// Whether `fun` reads or writes global slot `g` (every global without
/// mod/ref).
bool uses(bp_fun_t fun, int g) { return !mc_globals || fun->funnode->usedglob[g]; }

/// Whether the callee uses fewer globals than the caller, so that the others
/// are saved around the call.
bool saves_globals(bp_fun_t fun, bp_fun_t callee) {
  return mc_globals && callee->num_globals != fun->num_globals;
}

DdNode bind_part(DdNode var, DdNode value) {
  DdNode r = dd_xnor(mc_mgr, var, value);
  return dd_ref(r);
}

/// A global saved in the caller's frame for the time of one call: its record
/// reads the saved copy (a local slot) until it is restored.
struct Redirect {
  bp_ident_t global;
  int slot;  ///< its own global slot
};

/// The globals of the call being translated that are saved.
std::vector<Redirect> redirects;

void redirect(bp_ident_t g) {
  const int saved = bp_savedglobals[g->index];
  redirects.push_back({g, g->index});
  g->fun = -(saved + 1);
  g->index = saved;
}

bool is_redirected(bp_ident_t g) { return g->fun < 0; }

void end_redirects() {
  for (const Redirect& r : redirects) {
    r.global->fun = 0;
    r.global->index = r.slot;
  }
  redirects.clear();
}

Name tmpstate(bp_fun_t fun, bp_fun_t callee) {
  common_strbuf_new();
  common_addbuf("%s-%s-%d", text(fun->funname), text(callee->funname), ++bp_tmpcount);
  return name_create(common_strbuf);
}

/// The caller's globals that the rule leaves unchanged in the call set: all
/// of them, or those it uses, but not the redirected ones.
void keep_globals_c(bp_fun_t fun) {
  for (bp_ident_t g = bp_globals; g; g = g->next) {
    if (is_redirected(g) || !uses(fun, g->index)) continue;
    bp_keep(bpc_gxlat[g->index]);
  }
}

void keep_results_c(bp_fun_t callee) {
  for (bp_ident_t r = callee->returns; r; r = r->next) bp_keep(bpc_gxlat[r->index]);
}

/// The caller's globals that the callee uses go on unchanged; each other one
/// is saved into its local slot of the copy `vars` (entries `xlat`) and
/// redirected there for the call.
void save_globals(bp_fun_t fun, bp_fun_t callee, const int* xlat, const DdNode* vars) {
  for (bp_ident_t g = bp_globals; g; g = g->next) {
    if (!uses(fun, g->index)) continue;
    if (uses(callee, g->index)) {
      bp_keep(bpc_gxlat[g->index]);
    } else {
      const int saved = bp_savedglobals[g->index];
      bp_bind(xlat[saved], bind_part(vars[saved], ppvars[g->index]));
      redirect(g);
    }
  }
}

/// Every variable of the caller into the frame below the new top.
void keep_frame(bp_fun_t fun) {
  for (bp_ident_t l = fun->locals; l; l = l->next) bp_keep(bpc_sxlat[l->index]);
}

/// The redirected globals' saved copies into the frame below the new top.
void keep_saved_frame() {
  for (const Redirect& r : redirects) bp_keep(bpc_sxlat[r.global->index]);
}

/// The rule after a call that restores the saved globals and, for a callee
/// with results, copies them into the targets.
DdNode restore_part(const Redirect& r) {
  return bind_part(pvars[r.slot], ypvars[r.global->index]);
}

int callee_entry_prio(bp_fun_t callee) {
  if (mc_queue != 2 || !callee->stmt || !callee->stmt->next) return 0;
  return bp_rule_prio(callee->stmt->next);
}

/// -e1: the rule that takes a return of the callee (into `fromstate`) back to
/// bp_qstate at `restorelabel`, the caller's variables and the callee's
/// results unchanged. It is built over the call set, which also holds the
/// saved copies of globals and the call buffers: they are read after this
/// step. The caller's enforce is checked by the rule after it.
void call_extra(bp_fun_t fun, bp_stmt_t stmt, bp_fun_t callee, Name fromstate,
                Name restorelabel) {
  bp_clear_flags();
  for (int g = 0; g < bp_maxrets; g++) bp_keep(bpc_gxlat[g]);
  for (int l = 0; l < bp_maxlocs; l++) bp_keep(bpc_lxlat[l]);
  DdNode base = dd_ref(fullset);
  for (bp_ident_t r = callee->returns; r; r = r->next) {
    base = bp_add_clause(base, dd_ref(bp_gequal[r->index]));
  }
  const DdNode rel = bpc_build_expr(fun, base);
  bp_insert_rule(fromstate, restorelabel, bp_qstate, restorelabel, 0, rel, nullptr,
                 bp_rule_prio(stmt->next));
}

/// The push of a call with at most bp_stepsize parameters. With `save`, the
/// globals the callee does not use go into the frame below and are
/// redirected to their saved copies.
void normal_call(bp_fun_t fun, bp_stmt_t stmt, bp_fun_t callee, Name savelabel,
                 Name restorelabel, bool save) {
  bp_clear_flags();
  bp_idref_t a = stmt->e.a.fmllist;
  for (bp_ident_t p = callee->parms; p && a; p = p->next, a = a->next) {
    bp_bind(bpc_lxlat[p->index], bp_make_choose_expr(yvars[p->index], a->expr));
  }
  if (save) {
    // Saved straight into the frame below the callee's.
    save_globals(fun, callee, bpc_sxlat, yppvars);
  } else {
    keep_globals_c(fun);
  }
  keep_frame(fun);
  keep_saved_frame();
  const DdNode rel = bpc_build_expr(fun, dd_ref(fullset));
  const Name entry = bp_create_label(callee, callee->stmt, 0);
  bp_insert_rule(bp_qstate, savelabel, bp_qstate, entry, restorelabel, rel, "call",
                 callee_entry_prio(callee));
  if (mc_encoding) call_extra(fun, stmt, callee, bp_return_state(callee), restorelabel);
}

/// The separate save rule "~" before a multi-step call.
void glob_save(bp_fun_t fun, bp_fun_t callee, Name label1, Name savelabel) {
  bp_clear_flags();
  save_globals(fun, callee, bpc_lxlat, yvars);
  for (bp_ident_t l = fun->locals; l; l = l->next) bp_keep(bpc_lxlat[l->index]);
  const DdNode rel = bpc_build_expr(fun, dd_ref(fullset));
  bp_insert_rule(bp_qstate, label1, bp_qstate, savelabel, 0, rel, "~",
                 callee_entry_prio(callee));
}

/// Collects the variables that `expr` reads (locals, moved locals and
/// redirected globals alike, by record).
void mark_needed(bp_expr_t expr, std::vector<bp_ident_t>& needed) {
  bp_for_each_use(expr, [&](bp_idref_t ref) { needed.push_back(ref->ident); });
}

bool contains(const std::vector<bp_ident_t>& v, bp_ident_t x) {
  for (bp_ident_t y : v) {
    if (y == x) return true;
  }
  return false;
}

/// An element of a value or target list with the slot it goes to or comes from.
struct Pair {
  bp_idref_t ref;
  bp_ident_t slot;
};

/// The elements of `refs` paired in order with `slots`, as far as the shorter goes.
std::vector<Pair> pairs_of(bp_idref_t refs, bp_ident_t slots) {
  std::vector<Pair> pairs;
  for (; refs && slots; refs = refs->next, slots = slots->next) pairs.push_back({refs, slots});
  return pairs;
}

/// Calls `step(done, end, last)` for the steps that move `count` values
/// bp_stepsize at a time: values done to end - 1 in this one, `last` on the
/// final one. A step runs even without values.
template <class F>
void in_steps(size_t count, F&& step) {
  size_t done = 0;
  do {
    const size_t end = std::min(count, done + bp_stepsize);
    step(done, end, end == count);
    done = end;
  } while (done < count);
}

/// A caller local moved into its call buffer for the rest of a call.
struct Moved {
  bp_ident_t local;
  int slot;  ///< its own local slot
  int fun;   ///< its own scope
};

/// The push chain of a call with more than bp_stepsize parameters.
void special_call(bp_fun_t fun, bp_stmt_t stmt, bp_fun_t callee, Name savelabel,
                  Name restorelabel) {
  if (mc_verbose >= 3) printf("special_call %d\n", callee->num_args);
  // Each argument with the parameter it goes to.
  const std::vector<Pair> pairs = pairs_of(stmt->e.a.fmllist, callee->parms);
  std::vector<Moved> moved;
  std::vector<int> step_of(static_cast<size_t>(bp_maxlocs), -1);  // parameter slot -> its step
  const bool save = saves_globals(fun, callee);
  const int prio_after = bp_rule_prio(stmt->next);

  Name from = savelabel;
  Name prevstate = 0;
  bool first = true;
  in_steps(pairs.size(), [&](size_t done, size_t end, bool last) {
    bp_clear_flags();
    std::vector<char> bound_now(static_cast<size_t>(bp_maxlocs), 0);
    for (size_t i = done; i < end; i++) {
      const int slot = pairs[i].slot->index;
      bp_bind(bpc_lxlat[slot], bp_make_choose_expr(yvars[slot], pairs[i].ref->expr));
      step_of[static_cast<size_t>(slot)] = static_cast<int>(done);
      bound_now[static_cast<size_t>(slot)] = 1;
    }

    // The caller variables that the arguments still to pass read.
    std::vector<bp_ident_t> needed;
    for (size_t i = end; i < pairs.size(); i++) mark_needed(pairs[i].ref->expr, needed);
    auto moved_entry = [&](bp_ident_t l) -> const Moved* {
      for (const Moved& m : moved) {
        if (m.local == l) return &m;
      }
      return nullptr;
    };
    bp_ident_t c = fun->callbuf;
    for (bp_ident_t l = fun->locals; l && c; l = l->next, c = c->next) {
      if (moved_entry(l)) {
        bp_keep(bpc_gxlat[c->index]);  // it is read from its buffer from now on
        continue;
      }
      if (!contains(needed, l)) continue;
      if (bound_now[static_cast<size_t>(l->index)] && c->index >= 0) {
        bp_bind(bpc_gxlat[c->index], bind_part(pvars[c->index], ypvars[l->index]));
        moved.push_back({l, l->index, l->fun});
        l->fun = 0;
        l->index = c->index;
      } else {
        bp_keep(bpc_lxlat[l->index]);
      }
    }
    if (save) {
      if (first) keep_saved_frame();
      for (const Redirect& r : redirects) {
        if (contains(needed, r.global)) bp_keep(bpc_lxlat[r.global->index]);
      }
    }
    for (size_t s = 0; s < step_of.size(); s++) {
      if (step_of[s] >= 0 && step_of[s] < static_cast<int>(done)) {
        bp_keep(bpc_lxlat[static_cast<int>(s)]);
      }
    }
    keep_globals_c(fun);
    if (first) {
      for (bp_ident_t l = fun->locals; l; l = l->next) {
        const Moved* m = moved_entry(l);
        bp_keep(bpc_sxlat[m ? m->slot : l->index]);
      }
    }

    const Name top = last ? bp_create_label(callee, callee->stmt, 0) : bp_create_label(fun, nullptr, 0);
    const Name second = first ? restorelabel : bp_create_label(fun, nullptr, 0);
    const DdNode rel = bpc_build_expr(fun, dd_ref(fullset));
    bp_insert_rule(bp_qstate, from, bp_qstate, top, second, rel, last ? "call" : "*",
                   callee_entry_prio(callee));

    Name state = bp_qstate;
    if (mc_encoding) state = last ? bp_return_state(callee) : tmpstate(fun, callee);
    if (first) {
      if (mc_encoding) call_extra(fun, stmt, callee, state, restorelabel);
    } else {
      bp_clear_flags();
      keep_globals_c(fun);
      keep_results_c(callee);
      const DdNode pop = bpc_build_expr(fun, dd_ref(fullset));
      bp_insert_rule(state, second, prevstate, 0, 0, pop, "*", prio_after);
    }
    from = top;
    prevstate = state;
    first = false;
  });

  for (const Moved& m : moved) {
    m.local->fun = m.fun;
    m.local->index = m.slot;
  }
}

/// The result rule of a callee with 1 to bp_stepsize results (or none, for the
/// caller's enforce after a void call): targets from the result slots, with
/// `restore` the saved globals first.
void normal_eval(bp_fun_t fun, bp_stmt_t stmt, bp_fun_t callee, Name retlabel, Name label2,
                 bool restore) {
  bp_clear_flags();
  if (restore) {
    for (const Redirect& r : redirects) bp_bind(bpa_gxlat[r.slot], restore_part(r));
    end_redirects();
  }
  bp_ident_t r = callee->returns;
  for (bp_idref_t t = stmt->e.a.asgnlist; t && r; t = t->next, r = r->next) {
    bp_bind(bp_entry_a(t->ident), bind_part(bp_get_var(t), ppvars[r->index]));
  }
  bp_add_equivs(fun, stmt->live, bpa_gxlat, bpa_lxlat);
  const DdNode rel = bpa_build_expr(fun, dd_ref(fullset));
  bp_insert_rule(bp_qstate, retlabel, bp_qstate, label2, 0, rel, nullptr,
                 bp_rule_prio(stmt->next));
}

/// The separate restore rule "@".
void glob_restore(bp_fun_t fun, bp_stmt_t stmt, bp_fun_t callee, Name restorelabel,
                  Name retlabel) {
  bp_clear_flags();
  for (const Redirect& r : redirects) bp_bind(bpc_gxlat[r.slot], restore_part(r));
  end_redirects();
  keep_globals_c(fun);
  keep_results_c(callee);
  bp_add_equivs(fun, stmt->live, nullptr, bpc_lxlat);
  DdNode rel = bpc_build_expr(fun, dd_ref(fullset));
  if (callee->num_returns == 0) rel = bp_add_clause(rel, dd_ref(bp_enforce_expr));
  bp_insert_rule(bp_qstate, restorelabel, bp_qstate, retlabel, 0, rel, "@",
                 bp_rule_prio(stmt->next));
}

/// The result rules of a callee with more than bp_stepsize results.
void special_eval(bp_fun_t fun, bp_stmt_t stmt, bp_fun_t callee, Name retlabel, Name label2) {
  if (mc_verbose >= 3) printf("special_eval %d\n", callee->num_returns);
  // Each target with the result slot it takes its value from.
  const std::vector<Pair> pairs = pairs_of(stmt->e.a.asgnlist, callee->returns);
  const int prio = bp_rule_prio(stmt->next);
  Name from = retlabel;
  in_steps(pairs.size(), [&](size_t done, size_t end, bool last) {
    bp_clear_flags();
    for (size_t i = done; i < end; i++) {
      bp_ident_t v = pairs[i].ref->ident;
      const int entry = v->fun == 0 ? bpc_gxlat[v->index] : bpc_lxlat[v->index];
      bp_bind(entry, bind_part(bp_get_var(pairs[i].ref), ppvars[pairs[i].slot->index]));
    }
    for (size_t i = end; i < pairs.size(); i++) bp_keep(bpc_gxlat[pairs[i].slot->index]);
    keep_globals_c(fun);
    bp_add_equivs(fun, stmt->live, nullptr, bpc_lxlat);
    DdNode rel = bpc_build_expr(fun, dd_ref(fullset));
    const Name to = last ? label2 : bp_create_label(fun, nullptr, 0);
    if (last) rel = bp_add_clause(rel, dd_ref(bp_enforce_expr));
    bp_insert_rule(bp_qstate, from, bp_qstate, to, 0, rel, last ? nullptr : "*", prio);
    from = to;
  });
}

/// The return of at most bp_stepsize values (and the implicit return).
void normal_return(bp_fun_t fun, bp_stmt_t stmt, Name label1) {
  bp_clear_flags();
  bp_ident_t r = fun->returns;
  for (bp_idref_t v = stmt->e.a.asgnlist; v && r; v = v->next, r = r->next) {
    bp_bind(bpc_gxlat[r->index], bp_make_choose_expr(pvars[r->index], v->expr));
  }
  keep_globals_c(fun);
  const DdNode rel = bpc_build_expr(fun, dd_ref(fullset));
  bp_insert_rule(bp_qstate, label1, bp_return_state(fun), 0, 0, rel, "return", 0);
}

/// Marks the locals that `expr` reads (by local slot).
void mark_locals(bp_expr_t expr, std::vector<char>& needed) {
  bp_for_each_use(expr, [&](bp_idref_t ref) {
    if (ref->ident->fun > 0) needed[static_cast<size_t>(ref->ident->index)] = 1;
  });
}

/// The return of more than bp_stepsize values: a chain of "*" rules, each
/// binding bp_stepsize result slots, ending in the pop.
void special_return(bp_fun_t fun, bp_stmt_t stmt, Name label1) {
  if (mc_verbose >= 3) printf("special_return %d\n", fun->num_returns);
  // Each returned value with the result slot it goes to.
  const std::vector<Pair> pairs = pairs_of(stmt->e.a.asgnlist, fun->returns);
  Name from = label1;
  in_steps(pairs.size(), [&](size_t done, size_t end, bool last) {
    bp_clear_flags();
    for (size_t i = done; i < end; i++) {
      const int slot = pairs[i].slot->index;
      bp_bind(bpc_gxlat[slot], bp_make_choose_expr(pvars[slot], pairs[i].ref->expr));
    }
    std::vector<char> needed(static_cast<size_t>(bp_maxlocs), 0);
    for (size_t i = end; i < pairs.size(); i++) mark_locals(pairs[i].ref->expr, needed);
    for (bp_ident_t l = fun->locals; l; l = l->next) {
      if (needed[static_cast<size_t>(l->index)]) bp_keep(bpc_lxlat[l->index]);
    }
    for (size_t i = 0; i < done; i++) bp_keep(bpc_gxlat[pairs[i].slot->index]);
    keep_globals_c(fun);
    const DdNode rel = bpc_build_expr(fun, dd_ref(fullset));
    if (last) {
      bp_insert_rule(bp_qstate, from, bp_return_state(fun), 0, 0, rel, "return", 0);
    } else {
      const Name to = bp_create_label(fun, nullptr, 0);
      bp_insert_rule(bp_qstate, from, bp_qstate, to, 0, rel, "*", 0);
      from = to;
    }
  });
}

}  // namespace

Name bp_return_state(bp_fun_t fun) { return mc_encoding ? fun->funname : bp_qstate; }

namespace {

bp_fun_t checked_callee(bp_stmt_t stmt) {
  bp_fun_t callee = static_cast<bp_fun_t>(bp_lookup(bp_funtree, stmt->e.a.label, BP_SCOPE_FUN));
  if (!callee) common_error("function %s does not exist", text(stmt->e.a.label));
  if (length(stmt->e.a.fmllist) > callee->num_args) {
    common_error("too many arguments in call of %s", text(callee->funname));
  }
  if (length(stmt->e.a.asgnlist) > callee->num_returns) {
    common_error("too many targets in call of %s", text(callee->funname));
  }
  return callee;
}

void check_return(bp_fun_t fun, bp_stmt_t stmt) {
  if (length(stmt->e.a.asgnlist) > fun->num_returns) {
    common_error("too many return values in %s", text(fun->funname));
  }
}

void check_block(bp_fun_t fun, bp_stmt_t block) {
  for (bp_stmt_t s = block; s; s = s->next) {
    if (s->type == BP_CALL) checked_callee(s);
    if (s->type == BP_RETURN) check_return(fun, s);
    if (s->type == BP_IF || s->type == BP_WHILE) {
      check_block(fun, s->e.c.thenstmt);
      if (s->type == BP_IF) check_block(fun, s->e.c.elsestmt);
    }
  }
}

}  // namespace

void bp_check_lists(bp_fun_t fun) { check_block(fun, fun->stmt); }

void bp_create_call(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2) {
  bp_fun_t callee = checked_callee(stmt);
  const bool results = callee->num_returns > 0;
  // The caller's enforce must also hold right after a void call returns.
  const bool void_enforce = !results && fun->enforce;
  const Name retlabel = results || void_enforce ? bp_create_label(fun, nullptr, 0) : label2;
  Name restorelabel = retlabel;
  const bool save = saves_globals(fun, callee);
  const bool restore_in_eval = save && results && callee->num_returns <= bp_stepsize;
  if (save && !restore_in_eval) restorelabel = bp_create_label(fun, nullptr, 0);

  if (callee->num_args > bp_stepsize) {
    Name savelabel = label1;
    if (save) {
      savelabel = bp_create_label(fun, nullptr, 0);
      glob_save(fun, callee, label1, savelabel);
    }
    special_call(fun, stmt, callee, savelabel, restorelabel);
  } else {
    normal_call(fun, stmt, callee, label1, restorelabel, save);
  }
  if (save && !restore_in_eval) glob_restore(fun, stmt, callee, restorelabel, retlabel);
  if (results) {
    if (callee->num_returns <= bp_stepsize) {
      normal_eval(fun, stmt, callee, retlabel, label2, restore_in_eval);
    } else {
      special_eval(fun, stmt, callee, retlabel, label2);
    }
  } else if (void_enforce) {
    normal_eval(fun, stmt, callee, retlabel, label2, false);
  }
}

void bp_create_return(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name) {
  check_return(fun, stmt);
  if (stmt->e.a.asgnlist && fun->num_returns > bp_stepsize) {
    special_return(fun, stmt, label1);
  } else {
    normal_return(fun, stmt, label1);
  }
}

void bpcall_reset() {
  end_redirects();
  bpcall_start.restore();
}
