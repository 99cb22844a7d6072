// boolprog/bpstmt.cpp: the rules of statements and functions, and the stack
// symbols they run between.
#include "boolprog/bpstmt.h"

#include <cstring>

#include "base/common.h"
#include "boolprog/bpanal.h"
#include "boolprog/bpcall.h"
#include "boolprog/bpexpr.h"
#include "boolprog/bprule.h"
#include "boolprog/bptree.h"
#include "core/bdd.h"
#include "core/bddvars.h"
#include "core/pds.h"

namespace {

/// Further labels: the symbol "%s:%s" of each, with the statement that keeps
/// the first label as object.
bp_tree_t bp_aliastree = nullptr;

const common_start_values<bp_aliastree> bpstmt_start;

const char* text(Name n) { return name_globals_array[n]; }

/// Interns "%s:%s" of the function and a label, without entering it anywhere.
Name user_symbol(bp_fun_t fun, Name label) {
  common_strbuf_new();
  common_addbuf("%s:%s", text(fun->funname), text(label));
  return name_create(common_strbuf);
}

/// Enters the further labels of the statements of `stmt` (and of their
/// branches and bodies) in bp_aliastree and bp_labeltree.
void enter_aliases(bp_fun_t fun, bp_stmt_t stmt) {
  for (bp_stmt_t s = stmt; s; s = s->next) {
    for (bp_namelist_t a = s->aliases; a; a = a->next) {
      const Name sym = user_symbol(fun, a->name);
      bp_insert_decl(&bp_aliastree, sym, BP_SCOPE_LABEL, s);
      bp_insert_decl(&bp_labeltree, sym, BP_SCOPE_LABEL, fun);
    }
    if (s->type == BP_IF || s->type == BP_WHILE) {
      enter_aliases(fun, s->e.c.thenstmt);
      if (s->type == BP_IF) enter_aliases(fun, s->e.c.elsestmt);
    }
  }
}

/// The condition of an assume or assert: the nondeterministic value allows
/// every step.
DdNode condition(bp_expr_t expr) {
  return expr->token == BP_ND ? fullset : bp_make_expr(expr);
}

/// Marks every variable that `expr` primes as free in the intraprocedural set
/// (HAVE_EXPR with true, so that the equivalences leave it alone).
void free_primed(bp_expr_t expr) {
  bp_for_each_use(expr, [](bp_idref_t ref) {
    if (!ref->primed) return;
    const int entry = bp_entry_a(ref->ident);
    if (entry >= 0) bp_bind(entry, fullset);
  });
}

void create_skip(bp_stmt_t stmt, Name label1, Name label2) {
  bp_insert_rule(bp_qstate, label1, bp_qstate, label2, 0, dd_ref(bp_skip_expr), nullptr,
                 bp_rule_prio(stmt->next));
}

void create_assert(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2) {
  DdNode c = condition(stmt->e.c.expr);
  DdNode rel;
  if (!stmt->live) {
    rel = dd_and(mc_mgr, c, bp_skip_expr);
    dd_ref(rel);
    dd_deref(mc_mgr, c);
  } else {
    bp_clear_flags();
    bp_add_equivs(fun, stmt->live, bpa_gxlat, bpa_lxlat);
    rel = bpa_build_expr(fun, c);
  }
  bp_insert_rule(bp_qstate, label1, bp_qstate, label2, 0, rel, nullptr, bp_rule_prio(stmt->next));
}

// A standalone constrain changes what it primes; everything else is kept.
void create_constrain(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2) {
  bp_clear_flags();
  free_primed(stmt->e.c.expr);
  bp_add_equivs(fun, stmt->live, bpa_gxlat, bpa_lxlat);
  const DdNode rel = bpa_build_expr(fun, condition(stmt->e.c.expr));
  bp_insert_rule(bp_qstate, label1, bp_qstate, label2, 0, rel, nullptr, bp_rule_prio(stmt->next));
}

// An assignment binds its targets, all values read before any is written. Its
// paired constrain, when it has one, filters the (before, after) pairs in the
// same step: only the targets change.
void create_assign(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2) {
  bp_clear_flags();
  for (bp_idref_t t = stmt->e.a.asgnlist; t; t = t->next) {
    const int entry = bp_entry_a(t->ident);
    if (entry < 0) common_error("can't happen");
    bp_bind(entry, bp_make_choose_expr(bp_get_var(t), t->expr));
  }
  bp_add_equivs(fun, stmt->live, bpa_gxlat, bpa_lxlat);
  const bp_stmt_t pair = stmt->next && stmt->next->paired ? stmt->next : nullptr;
  const DdNode base = pair ? condition(pair->e.c.expr) : fullset;
  const DdNode rel = bpa_build_expr(fun, base);
  bp_insert_rule(bp_qstate, label1, bp_qstate, label2, 0, rel, nullptr,
                 bp_rule_prio(pair ? pair->next : stmt->next));
}

void create_goto(bp_fun_t fun, bp_stmt_t stmt, Name label1) {
  const int prio = bp_rule_prio(stmt->next);
  bp_insert_rule(bp_qstate, label1, bp_qstate, bp_goto_label(fun, stmt->e.a.label), 0,
                 dd_ref(bp_skip_expr), nullptr, prio);
  if (stmt->e.a.flag == BP_GOTO_TWO) {
    bp_insert_rule(bp_qstate, label1, bp_qstate, bp_goto_label(fun, stmt->e.a.label2), 0,
                   dd_ref(bp_skip_expr), nullptr, prio);
  }
}

// if and while run as assumes of the condition and of its negation, by
// rewriting the statement in place for the time of the translation: the
// condition's assume goes on with `taken` and ends at `taken_end`, the
// negation's with `other` and ends at label2.
void create_as_assumes(bp_fun_t fun, bp_stmt_t stmt, Name label1, bp_stmt_t taken, Name taken_end,
                       bp_stmt_t other, Name label2) {
  const unsigned char type = stmt->type;
  const bp_stmtdata saved = stmt->e;
  const bp_stmt_t next = stmt->next;
  bp_expr_t c = stmt->e.c.expr;
  bp_expr_element negation{};
  negation.token = BP_NOT;
  negation.left = c;

  stmt->type = BP_ASSUME;
  stmt->next = taken;
  bp_create_sequence(fun, stmt, label1, taken_end);
  stmt->e.c.expr = c->token == BP_ND ? c : &negation;
  stmt->next = other;
  bp_create_sequence(fun, stmt, label1, label2);

  stmt->type = type;
  stmt->e = saved;
  stmt->next = next;
}

void create_statement(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2) {
  switch (stmt->type) {
    case BP_ASSIGN:
      create_assign(fun, stmt, label1, label2);
      break;
    case BP_CALL:
      bp_create_call(fun, stmt, label1, label2);
      break;
    case BP_ASSERT:
    case BP_ASSUME:
      create_assert(fun, stmt, label1, label2);
      break;
    case BP_CONSTRAIN:
      create_constrain(fun, stmt, label1, label2);
      break;
    case BP_PRINT:
    case BP_SKIP:
      create_skip(stmt, label1, label2);
      break;
    case BP_IF:
      create_as_assumes(fun, stmt, label1, stmt->e.c.thenstmt, label2, stmt->e.c.elsestmt, label2);
      break;
    case BP_WHILE:
      // The body goes back to the loop's own symbol.
      create_as_assumes(fun, stmt, label1, stmt->e.c.thenstmt, label1, nullptr, label2);
      break;
    case BP_RETURN:
      bp_create_return(fun, stmt, label1, label2);
      break;
    case BP_GOTO:
      create_goto(fun, stmt, label1);
      break;
    default:
      common_error("can't happen");
  }
}

}  // namespace

Name bp_goto_label(bp_fun_t fun, Name label) {
  const Name sym = user_symbol(fun, label);
  if (void* kept = bp_lookup(bp_aliastree, sym, BP_SCOPE_LABEL)) {
    return bp_create_label(fun, static_cast<bp_stmt_t>(kept), 0);
  }
  return bp_create_label(fun, nullptr, label);
}

Name bp_resolve_symbol(Name symbol) {
  void* kept = bp_lookup(bp_aliastree, symbol, BP_SCOPE_LABEL);
  if (!kept) return symbol;
  bp_fun_t fun = static_cast<bp_fun_t>(bp_lookup(bp_labeltree, symbol, BP_SCOPE_LABEL));
  return bp_create_label(fun, static_cast<bp_stmt_t>(kept), 0);
}

void bp_create_sequence(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2) {
  bp_for_each_step(fun, stmt, label1, label2,
                   [&](bp_stmt_t s, Name from, Name to) { create_statement(fun, s, from, to); });
}

void bp_create_fun(bp_fun_t fun) {
  if (bp_skip_unreached(fun)) {
    bp_check_lists(fun);
    return;
  }
  bp_enter_aliases(fun);
  bpa_setup(fun);
  bpc_setup(fun);
  bp_setup_enforce(fun);

  const Name first = bp_create_label(fun, fun->stmt, 0);
  const Name exit = bp_create_label(fun, nullptr, 0);
  bp_create_sequence(fun, fun->stmt, first, exit);

  // Falling off the end returns free values.
  bp_stmt_element implicit{};
  implicit.type = BP_RETURN;
  bp_create_return(fun, &implicit, exit, 0);

  bp_release_sets();
}

void bp_enter_aliases(bp_fun_t fun) { enter_aliases(fun, fun->stmt); }

void bpstmt_reset() { bpstmt_start.restore(); }
