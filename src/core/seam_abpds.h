// core/seam_abpds.h: what core needs of the alternating systems and their
// formulas. Defined in abpds/seam_abpds.cpp.
#pragma once

#include "core/name.h"
#include "core/valuation.h"

// ---- the model reader in CTL mode (-l1, -l6) ------------------------------------

/// CTL mode: mc_abpds = ABPDSInitial() (an empty alternating system).
void pdsread_ctl_initial();
/// CTL mode: registers a control state (ABPDSInsert2StateList on
/// mc_abpds.ctrlList).
void pdsread_ctl_add_state(Name state);
/// CTL mode: registers a stack symbol (ABPDSInsert2StackList on
/// mc_abpds.stackList).
void pdsread_ctl_add_symbol(Name symbol);
/// CTL mode: ABPDSInsertTransition(&mc_abpds, p1, ctlTree, y1, p2, y2, y3)
/// for the model rule <p1 y1> -> <p2 y2 y3> (0 for absent symbols).
void pdsread_ctl_insert_rule(Name p1, Name y1, Name p2, Name y2, Name y3);
/// CTL mode: `symbol` can lie below the top of the stack (backup_stack).
void pdsread_ctl_add_backup(Name symbol);
/// CTL mode: the start configuration of mc_abpds; the system takes `stack`
/// (counted elements, no BDDs).
void pdsread_ctl_set_start(Name state, NameStack stack);
/// Offers the argument values `list` of predicate `name` to the value domain
/// (add2Vallist) when the formula has operand variables (mc_oper_variable).
void pdsread_offer_operand_values(Name name, ValList list);
