// abpds/seam_abpds.cpp: core's hooks into the alternating systems: the model
// reader's CTL mode builds the product of the model with ctlTree in mc_abpds.
#include "core/seam_abpds.h"

#include "abpds/abpds.h"
#include "abpds/ctl.h"
#include "abpds/formula.h"
#include "abpds/product.h"

void pdsread_ctl_initial() {
  // One system per run: one left from an earlier model goes first.
  ABPDSDestory(&mc_abpds);
  mc_abpds = ABPDSInitial();
}

void pdsread_ctl_add_state(Name state) { ABPDSInsert2StateList(&mc_abpds.ctrlList, state); }

void pdsread_ctl_add_symbol(Name symbol) { ABPDSInsert2StackList(&mc_abpds.stackList, symbol); }

void pdsread_ctl_insert_rule(Name p1, Name y1, Name p2, Name y2, Name y3) {
  ABPDSInsertTransition(&mc_abpds, p1, ctlTree, y1, p2, y2, y3);
}

void pdsread_ctl_add_backup(Name symbol) { backup_stack.insert(symbol); }

void pdsread_ctl_set_start(Name state, NameStack stack) {
  name_stack_delete(&mc_abpds.startStack);
  mc_abpds.startState = state;
  mc_abpds.startStack = stack;
}

void pdsread_offer_operand_values(Name name, ValList list) {
  if (mc_oper_variable) add2Vallist(name, list);
}
