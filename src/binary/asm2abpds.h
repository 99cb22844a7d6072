// binary/asm2abpds.h: one procedure entry of the program translated into the
// alternating Büchi pushdown system mc_abpds (CTPL, -l3): every rule of the
// walk (binary/walker.h) goes in as its product with ctlTree.
#pragma once

#include "binary/program.h"

/// The start stack of the entry at `label` in mc_abpds.startStack (no BDD),
/// top first: the slots, {sharp2}, {sharp}; every start symbol below the top
/// goes into backup_stack. Returns the abstract stack. With mc_stack_variable
/// the symbols of {sharp2} and the slots go into abpdsStackValList. Fatal
/// "impossible in asm2pds" when `label` is not in Program.
AsmStack asm_stack_init(int label);

/// The walk from `label` with `stk` and `depth` into mc_abpds (states in its
/// ctrlList, symbols in its stackList); result and ownership as walker_walk.
AsmStack asm_create_pds(int label, AsmStack stk, int depth);

/// Builds the model of the entry `entry` in mc_abpds, which must be empty (a
/// fresh ABPDSInitial(), or ABPDSDestory with a new empty head table):
/// walker_entry_start, asm_stack_init(entry), asm_create_pds(entry, stack,
/// mc_depth), and the returned cells freed. The start state is left to the
/// caller. The atom sets are added to, not cleared.
void asm2abpds_entry(int entry);
