// boolprog/bpnames.h: the names of a boolean program's variables in the
// core's printouts (valuations, the variable order): blocks and slot names in
// the core's own records, made from the program's records on first use.
#pragma once

#include "boolprog/bpstruc.h"

struct block_t;
struct ident_t;

/// The globals, each at its slot, the last declared first.
const block_t* bp_names_globals();
/// The variables of the function that owns stack symbol `symbol`, each at its
/// local slot, in the order of its locals list; null for 0 or an unknown
/// symbol.
block_t* bp_names_locals(Name symbol);
/// The variable that opened slot `offset` of the global or the local part.
const ident_t* bp_names_slot(bool global, int offset);

/// Forgets the blocks and slot tables (their records are the arena's).
void bpnames_reset();
