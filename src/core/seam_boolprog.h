// core/seam_boolprog.h: what core needs of boolean programs. Defined in
// boolprog/seam_boolprog.cpp.
#pragma once

#include "core/name.h"
#include "dd/dd.h"

// Declared only: the hooks stand below the model and the layout in the
// include graph, since both call them.
struct block_t;
struct ident_t;
struct PathElementStruct;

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

/// Whether the LTL atom `atom` holds at the stack symbol `symbol` of a
/// boolean program: `symbol` belongs to a function f and its text is "f:"
/// followed by the atom's text (so a ':' inside f's own name does not count),
/// or the atom is a further label written before the statement whose symbol
/// `symbol` is ("L1: L2: s" makes L2 hold where L1 does). Never at anonymous
/// ("f/7") or intermediate symbols. Called for every rule and atom of the
/// claim while the product is built, so the answer per symbol is kept.
bool bp_label_atom(Name symbol, Name atom);

// The trace hooks below are defined in boolprog/bptrace.cpp.

/// The witness run of a boolean program's reachability check in the
/// program's own terms: the Newton text trace (-tN) or the XML trace (-tX),
/// by mc_trace. `path` is the run's first configuration after post* (`post`
/// 1) and its last after pre* (`post` 0); the configurations are linked by
/// nextconf/prevconf and may be relinked, since they are released right
/// after. Fatal "could not open trace file %s for writing" (or "... for
/// reading" for the name maps of -tX).
void trace_bp_hook(PathElementStruct* path, int post);

/// Builds the trace masks of every function that the call graph reached, for
/// the layout just made (bp_trace_find_one needs them).
void bp_trace_masks_init();

/// One valuation of `bdd` over the variables that matter to the function
/// owning stack symbol `symbol`, on the path that find_one walks: `group` 4
/// (an active position after post*), 5 (a passive one) or 0. Returns a new
/// reference: a cube over the function's mask only; `bdd` keeps its
/// reference. Fatal "name lookup failure (%s/%d)" for a symbol that is no
/// label of the program.
DdNode bp_trace_find_one(DdNode bdd, int group, Name symbol);
