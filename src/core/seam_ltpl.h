// core/seam_ltpl.h: what core needs of the linear-time predicate logic and
// its stack automata. Defined in ltpl/seam_ltpl.cpp.
#pragma once

#include "core/name.h"

// ---- the model reader in the LTPL modes (-l4, -l5, -l7) -------------------------

/// LTPL modes: registers a stack symbol of the model for the product
/// (PDSInsert2StackList into abpdsStackValList).
void pdsread_ltpl_add_symbol(Name symbol);
/// LTPL modes: registers a control state of the model for the product
/// (ABPDSInsert2StateList into abpdsStatesList).
void pdsread_ltpl_add_state(Name state);
/// build_epds: the number of stack symbols registered while reading
/// (stack_num), which becomes abpdsStackValNum for stack variables.
int pdsread_registered_symbols();
/// build_epds: build_efa(), the automata of the formula's regular predicates.
void pdsread_build_efa();
