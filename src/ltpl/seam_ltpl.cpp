// ltpl/seam_ltpl.cpp: core's hooks into the linear-time predicate logic: the
// model reader registers the states and symbols the LTPL product ranges over.
#include "core/seam_ltpl.h"

#include "abpds/abpds.h"
#include "base/common.h"
#include "core/valuation.h"
#include "ltpl/ltpl.h"

void pdsread_ltpl_add_symbol(Name symbol) { PDSInsert2StackList(&abpdsStackValList, symbol); }

void pdsread_ltpl_add_state(Name state) { ABPDSInsert2StateList(&abpdsStatesList, state); }

int pdsread_registered_symbols() { return stack_num; }

void pdsread_build_efa() {
  // The stack automata of regular predicates are not built yet; a formula
  // without them needs none.
  if (!REG_Expr.empty()) common_not_available("regular predicates over the stack");
}
