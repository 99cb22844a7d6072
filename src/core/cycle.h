// core/cycle.h: accepting-cycle search over the head graph: the strongly
// connected components, the edge methods that turn one component into a cycle
// graph, the flip elimination and the cover. The graphs and the cycle methods
// that run on them are core/cycle_methods.h, included here since every user
// of the search chooses a cycle method.
#pragma once

#include "core/cycle_methods.h"
#include "core/heads.h"
#include "dd/dd.h"

// ---- component search ------------------------------------------------------------

inline constinit int dfs_count = 0;         ///< last visit number given
inline constinit int dfs_comp = 0;          ///< last component number given
inline constinit Head dfs_stack = nullptr;  ///< the search stack, through Head.stack
inline constinit Head dfs_found = nullptr;  ///< heads of the kept components, through Head.stack

/// Forgets the search state: the counters 0, dfs_stack and dfs_found null. Its
/// lists run through heads of mc_heads, so it goes with them (heads_reset).
/// Allocates and releases nothing.
void cycle_reset();

/// Resets the search state and numbers the components of the heads reachable
/// from `v` over their leaving rules (Tarjan). Every reached head gets its
/// visit number `dfsnum`, its `lowpt` and a component number `comp`; a
/// component that an accepting rule from inside it enters is kept: its number
/// stays positive and its heads go in front of dfs_found, one component after
/// another (the last finished first). Other components get the negated
/// number. Unreached heads keep comp 0. Allocates only a private stack.
void dfs_search(Head v);

/// Examines every kept component with mc_edgemethod (first abstracting the
/// lower pushed frame's locals from the push rules entering component heads)
/// and returns the goal: a repeating head (post* only; none under pre*,
/// where the edge methods put the repeating valuations into mc_trans). With
/// post* and demand the walk stops at the first component with a repeating
/// head; otherwise the goal is the last one found. The goal's `trans` is set
/// to a new reference to its repeating valuations (`repeat`).
Head find_cycles();

// ---- edge methods (mc_edgemethod) ------------------------------------------------

/// The direct method: one node per head of the component at *goalptr (a head
/// of dfs_found), one edge per rule inside it; advances *goalptr past the
/// component. Under post* each repeating head's `repeat` becomes a new
/// reference to its valuations and the last one (the first with demand) is
/// returned; under pre* each gets the transition (state, symbol, "__s__") of
/// mc_trans with them, and none is returned. Rule relations are not changed.
Head find_direct(Head* goalptr);

/// The summary method: computes the cover of the component, renames the
/// relations of the rules entering its heads with mc_perm3 (find_cycles
/// renames them back) and examines each cover head on a one-node graph of its
/// loop summaries. Results as find_direct.
Head find_summary(Head* goalptr);

/// Holds constant, on every edge of the graph `snode`, each bit that the
/// edges can change only one way (mc_elimstuff). Replaces edge relations (the
/// old references are released); rule relations are not touched.
void eliminate_stuff(CNode snode);

/// The changes that `rel` allows for the bit pair (`before`, `after`), two
/// variables of mc_mgr: bit 0 for 1 to 0, bit 1 for 0 to 1. Keeps all
/// references.
int find_flip(DdNode rel, DdNode before, DdNode after);

/// Marks the cover of the component whose first head in dfs_found is `start`
/// in the heads' `lowpt` (1 or the search's non-zero lowpt: in the cover; 0:
/// not). Leaves `dfsnum` 0 and `vstack` null on every head of the component.
void find_cover(Head start);

/// With the marks as they stand, tries to mark k more candidates from `start`
/// onward (through `vstack`) so that the marks are a cover; `vstart` is the
/// whole candidate list. Returns 1 with the marks left set, else 0 with them
/// as they were.
int find_k_cover(int k, Head start, Head vstart);

/// 1 if, walking rules backwards from `start` inside its component (a rule
/// entering a marked head only when it is not accepting), `goal` is met.
/// Uses `dfsnum` as a visit mark and leaves it 0.
int find_circle(Head start, Head goal);

/// Renames by `perm` the relation of every rule entering the heads of the
/// chain from `head` through `stack`: only the heads of head's component when
/// `comp` is not 0, the whole chain when it is 0.
void rename_rules(Head head, DdPerm perm, int comp);
