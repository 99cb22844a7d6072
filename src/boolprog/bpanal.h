// boolprog/bpanal.h: the analyses that run before a boolean program is
// translated: the call graph (with the globals each function uses and the
// call-buffer slots), the flow graph of every function, the live locals, and
// the distances of statement labels to the reachability target. Each one is
// timed as resource mark 3.
#pragma once

#include "boolprog/bpstruc.h"
#include "boolprog/bptree.h"

/// The node of the target label (in the first function, in source order,
/// that has it), or null.
inline constinit bp_flow_t bp_flow_root = nullptr;

// The analyses' working state. Everything lives in the records' arena
// (bp_alloc) and is only forgotten by bpanal_reset.

/// Per local slot: 1 when the function being scanned passes more than
/// bp_stepsize values to a callee in that parameter slot (it needs a call buffer).
inline constinit unsigned char* bpg_flag = nullptr;
/// The component search: its stack (through `stack`), the last dfsnum handed
/// out, the last component number.
inline constinit bp_funnode_t bp_glob_stack = nullptr;
inline constinit int bp_glob_count = 0;
inline constinit int bp_glob_comp = 0;
/// The flow nodes of the function being built, keyed by label (scope 0).
inline constinit bp_tree_t bp_mr_tree = nullptr;
/// The number of variables of the function being analysed (its `locals`).
inline constinit int bp_mr_num_locals = 0;
/// By position in `locals`: 1 for the variables its enforce expression reads.
inline constinit unsigned char* bp_mr_enflive = nullptr;
/// Per local slot: the variable's position in `locals` of the function being
/// analysed, -1 for every other slot (bp_maxlocs entries while it exists).
inline constinit int* bp_mr_pos = nullptr;
/// The distance queue, first in first out: its head and its tail.
inline constinit bp_flow_t bp_cd_wl = nullptr;
inline constinit bp_flow_t bp_cd_last = nullptr;

/// The call graph: a node per function, one edge per distinct callee (with
/// -q2 a record per further call site, kept only in the callee's `calls`),
/// the components from main, with mod/ref the used globals, and the "*cb%d"
/// call-buffer slots. Fatal "function %s does not exist" for a call of an
/// unknown function, "main function does not exist" without main.
void bp_build_call_graph();

/// Whether main reaches `fun` in the call graph (after bp_build_call_graph).
bool bp_fun_reached(bp_fun_t fun);

/// True for a function main never reaches, whose translation is skipped;
/// says "skipping unreachable function %s\n" from verbose level 1 on.
bool bp_skip_unreached(bp_fun_t fun);

/// The reversed flow edges of every function (one node per statement label,
/// the further labels written before a statement naming its node too, and one
/// for the exit); sets each statement's `fn1` (its own node, returns included)
/// and `live` (the live array of the node after it; null for if and while).
/// With -o2 every node gets a live array, by position in the function's
/// locals, holding what the enforce expression reads. Sets bp_flow_root.
/// Mark 3 "flow graph".
void bp_build_flow_graph();

/// Live locals of every function (needs the flow graph): a local is live at a
/// node when some path from it reads it before assigning it. The constrain
/// statement of `x := e constrain(c)` reads c's current values at the
/// assignment's node and its next values at its own. Mark 3 "live vars".
void bp_mod_ref();

/// Distances to bp_flow_root (fatal "target label not found!" without one),
/// breadth first over the reversed edges; a step over a call continues at the
/// callee's return statements, a function's entry at its call sites. Nodes
/// never reached keep BP_NO_DISTANCE. Mark 3 "distances".
void bp_compute_distances();

/// The key of a function's exit node: no Name and no anonymous label.
inline constexpr Name BP_EXIT_LABEL = -2147483647 - 1;

/// Forgets the analyses' state (the records stay in the arena).
void bpanal_reset();
