// binary/asm2pds.h: one procedure entry of the program translated into the
// pushdown system mc_pds (LTPL, -l5): the rules of the walk (binary/walker.h)
// with the guard fullset, the states in abpdsStatesList, the symbols the cells
// of abpdsStackValList. Runs that would stop go on in self-loops.
#pragma once

#include "binary/program.h"

/// The start stack of the entry at `label` straight in mc_pds.start_stack
/// (each with the BDD fullset), top first: the slots, {sharp4}, {sharp3},
/// {sharp2}, {sharp}. Returns the abstract stack. Fatal "impossible in
/// asm2pds" when `label` is not in Program.
AsmStack asm_stack_init_LTPL(int label);

/// The walk from `label` with `stk` and `depth` into mc_pds; result and
/// ownership as walker_walk. A stack underflow ends the run with status 1,
/// unless an exit call was seen (walker.h).
AsmStack asm_create_pds_LTPL(int label, AsmStack stk, int depth);

/// Builds the model of the entry `entry` in mc_pds, which must hold no rules
/// and no start stack; mc_mgr must be live (fullset). walker_entry_start,
/// asm_stack_init_LTPL(entry), asm_create_pds_LTPL(entry, stack, mc_depth),
/// and the returned cells freed. The start state is left to the caller. The
/// atom sets are added to, not cleared.
void asm2pds_entry(int entry);
