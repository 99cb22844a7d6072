// core/seam_boolprog.h: what core needs of boolean programs. Defined in
// boolprog/seam_boolprog.cpp.
#pragma once

#include "core/name.h"

// Declared only: the hooks stand below the model and the layout in the
// include graph, since both call them.
struct block_t;
struct ident_t;

/// The local-variable block of a stack symbol (a statement label) of a
/// boolean program; null for 0 or a label without a block. Not owned.
block_t* lookup_bp(int local);

/// The block that names a boolean program's globals in printouts: each global
/// at its slot, the last declared first; null before a program is read.
const block_t* bp_global_block();

/// The name of slot `offset` of the global part (`global`) or of the local
/// part of a boolean program's layout, from its slot lists: the variable (or
/// result or call buffer) that opened the slot; null when none is known.
const ident_t* bp_slot_at(bool global, int offset);

/// The head that the reachability target of a boolean program names: the
/// program's control state and the stack symbol of the statement labelled
/// `target_label` in the first function, in source order, that has it.
/// Fatal "label %s not found" when no translated function has it.
void bp_reach_target(const char* target_label, Name* state, Name* symbol);

/// The witness run of a boolean program's reachability check in the
/// program's own terms: the Newton text trace (-tN) or the XML trace (-tX).
void trace_bp_hook();
