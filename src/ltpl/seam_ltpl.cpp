// ltpl/seam_ltpl.cpp: core's hooks into the linear-time predicate logic: the
// model reader registers the states and symbols the LTPL product ranges over.
#include "core/seam_ltpl.h"

#include "abpds/abpds.h"
#include "base/common.h"
#include "core/valuation.h"
#include "ltpl/efa.h"
#include "ltpl/ltpl.h"

void pdsread_ltpl_add_symbol(Name symbol) { PDSInsert2StackList(&abpdsStackValList, symbol); }

void pdsread_ltpl_add_state(Name state) { ABPDSInsert2StateList(&abpdsStatesList, state); }

int pdsread_registered_symbols() { return stack_num; }

void pdsread_build_efa() { build_efa(); }

// ---- the preparation's hooks (abpds/seam_ltpl.h) -----------------------------------------

#include "abpds/seam_ltpl.h"
#include "ltpl/regpred.h"

void prepare_regular_predicate(AlternatingBuchiPushdownSystem* abpds, FormulaTree reg) {
  regpred_add(abpds, reg);
}

void prepare_negated_regular_predicate(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg) {
  regpred_add_negated(abpds, neg);
}
