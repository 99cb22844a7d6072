// core/seam_boolprog.h: what core needs of boolean programs. Defined in
// boolprog/seam_boolprog.cpp.
#pragma once

// Declared only: the hooks stand below the model and the layout in the
// include graph, since both call them.
struct PushdownSystem;
struct block_t;
struct ident_t;

/// The local-variable block of a stack symbol (a statement label) of a
/// boolean program; null for 0 or a label without a block. Not owned.
block_t* lookup_bp(int local);

/// The variable of a boolean program at bit `offset` of block `blk` (blocks
/// of boolean programs are laid out by slots), or null when none is known.
const ident_t* bp_ident_at(const block_t* blk, int offset);

/// The reachability target of a boolean program: the statement label
/// `target_label`, looked up in the program's label table, added to `pds`.
void pds_add_bp_reach_target(PushdownSystem* pds, const char* target_label);

/// The witness run of a boolean program's reachability check in the
/// program's own terms: the Newton text trace (-tN) or the XML trace (-tX).
void trace_bp_hook();
