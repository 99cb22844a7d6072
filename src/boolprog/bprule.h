// boolprog/bprule.h: what the rules of statements, calls and returns share:
// the stack symbols, the entries of a relation under construction, the
// priorities, and the insertion into mc_pds.
//
// A rule's relation is built entry by entry in one of the copy sets of the
// function being translated (boolprog/bpexpr.h): a bound entry carries its
// own part, a kept one the identity of its copy, a free one nothing.
// "Keeping" never overrides a binding.
#pragma once

#include "boolprog/bpstruc.h"
#include "dd/dd.h"

/// The control state "-q-" (0 before the translation).
inline constinit Name bp_qstate = 0;

/// The stack symbol of a statement ("%s:%s" with the function and its user
/// label, "%s/%d" with the number of an anonymous one), of a label Name given
/// without a statement, or (neither) a fresh "%s/%d". Entered in bp_labeltree.
Name bp_create_label(bp_fun_t fun, bp_stmt_t stmt, Name label);

/// Calls `step(s, from, to)` for each step of the statement list `stmt`, in
/// order, from label1 to label2: `to` is the symbol of what follows the step
/// (label2 after the last), the next step's `from`. An assignment and its
/// paired constrain are one step: the constrain has no symbol of its own.
template <class F>
void bp_for_each_step(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2, F&& step) {
  for (bp_stmt_t s = stmt; s;) {
    bp_stmt_t after = s->next;
    if (s->type == BP_ASSIGN && after && after->paired) after = after->next;
    const Name next = after ? bp_create_label(fun, after, 0) : label2;
    step(s, label1, next);
    label1 = next;
    s = after;
  }
}

/// Frees every entry (the call set, which is never smaller).
void bp_clear_flags();
/// Binds `entry` to the referenced `part` (a binding it had is released).
void bp_bind(int entry, DdNode part);
/// Keeps `entry` unchanged unless it is bound; entries below 0 are ignored.
void bp_keep(int entry);

/// The entry of a variable's next copy in the intraprocedural set (-1 when
/// the set does not hold it): a global through its p copy, a local through y.
int bp_entry_a(bp_ident_t var);

/// The priority of a rule made for a statement followed by `next` in its
/// block: the distance of next's flow node under the priority worklist, else 0.
int bp_rule_prio(bp_stmt_t next);

/// Forgets bp_qstate.
void bprule_reset();

/// Inserts <from_state from> -> <to_state to1 to2> into mc_pds and releases
/// `rel`.
void bp_insert_rule(Name from_state, Name from, Name to_state, Name to1, Name to2, DdNode rel,
                    const char* label, int prio);
