// boolprog/bpstmt.h: the rules of a boolean program's statements and
// functions in the pushdown system mc_pds.
//
// Every statement becomes one or more rules from its own stack symbol (label1)
// to the symbol of what follows it (label2), all in the control state
// bp_qstate. A call pushes the callee's first symbol over a return symbol;
// results travel back through the "*ret%d" slots and are copied into the
// targets by a rule of the caller after the return (boolprog/bpcall.h).
#pragma once

#include "boolprog/bpstruc.h"

/// The symbol a goto to `label` of `fun` leads to: the statement's own symbol
/// when `label` is a further label written before it, else "%s:%s".
Name bp_goto_label(bp_fun_t fun, Name label);

/// The symbol a reachability target `symbol` ("%s:%s") stands for: the kept
/// label's symbol when it names a further label of a statement, else itself.
Name bp_resolve_symbol(Name symbol);

/// Enters the further labels written before the statements of `fun` as
/// aliases of the statements' symbols (bp_goto_label, bp_resolve_symbol).
void bp_enter_aliases(bp_fun_t fun);

/// The rules of one function (none when main never reaches it).
void bp_create_fun(bp_fun_t fun);

/// The rules of the statement list `stmt` from label1 to label2.
void bp_create_sequence(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2);

/// Forgets the aliases.
void bpstmt_reset();
