// boolprog/bpcall.h: the rules of calls and returns.
#pragma once

#include "boolprog/bpstruc.h"

/// The rules of a call statement from label1 to label2.
void bp_create_call(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2);
/// The rules of a return statement (label2 unused).
void bp_create_return(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2);

/// The checks of bp_create_call and bp_create_return alone, for every call and
/// return of `fun` (its branches and loop bodies too): for a function that
/// is not translated, so that its lists are fatal whatever the order option.
void bp_check_lists(bp_fun_t fun);

/// The control state a function's returns pop into: its own name under the
/// per-callee encoding (-e1), else bp_qstate.
Name bp_return_state(bp_fun_t fun);

/// Ends any redirection left by an interrupted translation and resets the
/// counter of intermediate states.
void bpcall_reset();
