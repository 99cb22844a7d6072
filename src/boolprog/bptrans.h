// boolprog/bptrans.h: the translation of a boolean program into the model the
// engines check: a pushdown system with one control state "-q-" whose stack
// holds the program counters of the active functions.
#pragma once

#include "boolprog/bpstruc.h"

/// Reads the boolean program `filename` (bp_read) and translates it.
void parse_bp(const char* filename);

/// With mod/ref: gives every global, in bp_globals order, the next slot at the
/// end of the local part for its saved copy (bp_savedglobals, in the records'
/// arena); bp_maxlocs grows by bp_numglobals. The saved slots get no entry in
/// bp_locids: they hold no variable of their own.
void bp_save_globals();

/// Builds the model from the records read by parse_bp.
void bp_create_pds();
