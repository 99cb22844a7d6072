// boolprog/bpctl.cpp: the control flow of a boolean program as an
// alternating system.
#include "boolprog/bpctl.h"

#include <cstdio>

#include "abpds/abpds.h"
#include "abpds/ctl.h"
#include "abpds/product.h"
#include "base/common.h"
#include "boolprog/bpanal.h"
#include "boolprog/bprule.h"
#include "boolprog/bpstmt.h"
#include "boolprog/bptree.h"
#include "core/expr.h"
#include "core/mcheck.h"
#include "core/valuation.h"

namespace {

const char* text(Name n) { return name_globals_array[n]; }

/// A symbol a configuration may have on top.
void enter_symbol(Name symbol) { ABPDSInsert2StackList(&mc_abpds.stackList, symbol); }

void step(Name from, Name to1, Name to2) {
  ABPDSInsertTransition(&mc_abpds, bp_qstate, ctlTree, from, bp_qstate, to1, to2);
}

void sequence(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2);

void jump(Name from, Name to) {
  enter_symbol(to);
  step(from, to, 0);
}

// Every statement registers its own symbol, calls, returns and gotos too.
void statement(bp_fun_t fun, bp_stmt_t s, Name label1, Name label2) {
  enter_symbol(label1);
  switch (s->type) {
    case BP_IF: {
      // Both assumes are always possible: conditions are not kept.
      const Name then_first = bp_create_label(fun, s->e.c.thenstmt, 0);
      step(label1, then_first, 0);
      sequence(fun, s->e.c.thenstmt, then_first, label2);
      if (bp_stmt_t e = s->e.c.elsestmt) {
        const Name else_first = bp_create_label(fun, e, 0);
        step(label1, else_first, 0);
        sequence(fun, e, else_first, label2);
      } else {
        step(label1, label2, 0);
      }
      break;
    }
    case BP_WHILE: {
      const Name body_first = bp_create_label(fun, s->e.c.thenstmt, 0);
      step(label1, body_first, 0);
      sequence(fun, s->e.c.thenstmt, body_first, label1);
      step(label1, label2, 0);
      break;
    }
    case BP_GOTO:
      // A target that no statement carries is a dead end, and may be on top.
      jump(label1, bp_goto_label(fun, s->e.a.label));
      if (s->e.a.flag == BP_GOTO_TWO) jump(label1, bp_goto_label(fun, s->e.a.label2));
      break;
    case BP_CALL: {
      bp_fun_t callee = static_cast<bp_fun_t>(bp_lookup(bp_funtree, s->e.a.label, BP_SCOPE_FUN));
      if (!callee) common_error("function %s does not exist", text(s->e.a.label));
      const Name entry = bp_create_label(callee, callee->stmt, 0);
      enter_symbol(entry);
      // The return symbol lies below the top until the callee pops.
      enter_symbol(label2);
      backup_stack.insert(label2);
      step(label1, entry, label2);
      break;
    }
    case BP_RETURN:
      step(label1, 0, 0);
      break;
    default:
      step(label1, label2, 0);
  }
}

// The steps are those of the reachability translation.
void sequence(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2) {
  bp_for_each_step(fun, stmt, label1, label2,
                   [&](bp_stmt_t s, Name from, Name to) { statement(fun, s, from, to); });
}

void create_fun(bp_fun_t fun) {
  if (bp_skip_unreached(fun)) return;
  bp_enter_aliases(fun);
  const Name first = bp_create_label(fun, fun->stmt, 0);
  const Name exit = bp_create_label(fun, nullptr, 0);
  sequence(fun, fun->stmt, first, exit);
  enter_symbol(exit);
  step(exit, 0, 0);
}

int length(bp_idref_t l) {
  int n = 0;
  for (; l; l = l->next) n++;
  return n;
}

/// The data is dropped, but a call or return that hands over more values
/// than the other side takes is refused as in every other mode, in the
/// functions main never calls too.
void check_values(bp_fun_t fun, bp_stmt_t stmt) {
  for (bp_stmt_t s = stmt; s; s = s->next) {
    if (s->type == BP_CALL) {
      auto* callee = static_cast<bp_fun_t>(bp_lookup(bp_funtree, s->e.a.label, BP_SCOPE_FUN));
      if (!callee) common_error("function %s does not exist", text(s->e.a.label));
      if (length(s->e.a.fmllist) > callee->num_args)
        common_error("too many arguments in call of %s", text(callee->funname));
      if (length(s->e.a.asgnlist) > callee->num_returns)
        common_error("too many targets in call of %s", text(callee->funname));
    } else if (s->type == BP_RETURN && length(s->e.a.asgnlist) > fun->num_returns) {
      common_error("too many return values in %s", text(fun->funname));
    } else if (s->type == BP_IF || s->type == BP_WHILE) {
      check_values(fun, s->e.c.thenstmt);
      if (s->type == BP_IF) check_values(fun, s->e.c.elsestmt);
    }
  }
}

/// The atom entry of label `a`, made at the head of mc_atoms when missing.
NameTreeList atom_entry(Name a) {
  for (NameTreeList e = mc_atoms; e; e = e->next) {
    if (e->name == a && !e->valList) return e;
  }
  NameTreeList e = static_cast<NameTreeList>(common_malloc(sizeof(NameTreeListStruct)));
  *e = NameTreeListStruct{};
  e->name = a;
  e->next = mc_atoms;
  mc_atoms = e;
  return e;
}

/// Each user label, and each further label, holds at the symbol of the
/// statement it is written before.
void enter_atoms(bp_fun_t fun, bp_stmt_t stmt) {
  for (bp_stmt_t s = stmt; s; s = s->next) {
    if (s->label > 0 || s->aliases) {
      const Name symbol = bp_create_label(fun, s, 0);
      if (s->label > 0) name_bal_insert(&atom_entry(s->label)->tree, symbol);
      for (bp_namelist_t a = s->aliases; a; a = a->next) {
        name_bal_insert(&atom_entry(a->name)->tree, symbol);
      }
    }
    if (s->type == BP_IF || s->type == BP_WHILE) {
      enter_atoms(fun, s->e.c.thenstmt);
      if (s->type == BP_IF) enter_atoms(fun, s->e.c.elsestmt);
    }
  }
}

}  // namespace

void bp_create_abpds() {
  ABPDSDestory(&mc_abpds);
  mc_abpds = ABPDSInitial();
  bp_build_call_graph();
  bp_labeltree = nullptr;
  bp_qstate = name_create("-q-");
  ABPDSInsert2StateList(&mc_abpds.ctrlList, bp_qstate);

  bp_fun_t main_fun =
      static_cast<bp_fun_t>(bp_lookup(bp_funtree, name_create("main"), BP_SCOPE_FUN));
  if (!main_fun) common_error("main function does not exist");
  const Name start = bp_create_label(main_fun, main_fun->stmt, 0);
  NameStack stack = nullptr;
  name_stack_push(&stack, sharp, DD_NONE);
  name_stack_push(&stack, start, DD_NONE);
  mc_abpds.startState = bp_qstate;
  mc_abpds.startStack = stack;
  backup_stack.insert(start);
  enter_symbol(start);

  for (bp_fun_t f = bp_functions; f; f = f->next) check_values(f, f->stmt);
  for (bp_fun_t f = bp_functions; f; f = f->next) create_fun(f);
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    if (bp_fun_reached(f)) enter_atoms(f, f->stmt);
  }
  if (mc_verbose >= 3) printf("start at: %s %s\n", text(bp_qstate), text(start));
}
