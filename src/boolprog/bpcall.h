// boolprog/bpcall.h: the rules of calls and returns.
#pragma once

#include "boolprog/bpstruc.h"

/// The rules of a call statement from label1 to label2.
void bp_create_call(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2);
/// The rules of a return statement (label2 unused).
void bp_create_return(bp_fun_t fun, bp_stmt_t stmt, Name label1, Name label2);

/// The control state a function's returns pop into: its own name under the
/// per-callee encoding (-e1), else bp_qstate.
Name bp_return_state(bp_fun_t fun);

/// Ends any redirection left by an interrupted translation and resets the
/// counter of intermediate states.
void bpcall_reset();
