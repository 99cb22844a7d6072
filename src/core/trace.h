// core/trace.h: the witness runs (-t): the run to a repeating head, or to a
// reachability target, and the loop back, rebuilt after post* or after pre*.
// The report stage (core/report.h) calls them while the tables still exist.
#pragma once

#include "core/fatrans.h"
#include "core/heads.h"
#include "core/name.h"
#include "dd/dd.h"

// ---- runs ------------------------------------------------------------------------

/// One stack position of one configuration of a run. Counted memory.
struct PathElementStruct;
typedef PathElementStruct* Path;
struct PathElementStruct {
  FATransition t;  ///< the transition reading the position; null after pre* when none exists
  DdNode bdd;      ///< the valuation chosen for the position: one cube (referenced)
  OriginList l;    ///< the origin of t the position was derived from, or null
  Path next;       ///< the position below; shared between configurations
  Path nextconf;   ///< on a top element: the next configuration of the run
  Path prevconf;   ///< on a top element: the previous configuration
  Name state;      ///< the control state above the position (t's from_state when t is set)
  Name name;       ///< the stack symbol
  Name to;         ///< the state below (t's to_state when t is set)
};

/// After post* with a goal head (its repeating valuations in `cycle->trans`):
/// prints the run from the start configuration to a configuration topped by
/// `cycle` and, outside the reachability mode, the loop back to it; a
/// boolean program's reachability run with -tN or -tX goes to the program's
/// own trace writers (trace_bp_hook) instead. Reads
/// mc_heads, p_trans and p_index (which must still exist); changes only the
/// heads' `rel` and `dfsnum` fields (and `cycle->trans`, whose reference it
/// replaces).
void get_post_trace(Head cycle);

/// After pre* with an accepted start configuration: prints the run forwards
/// from it and, outside the reachability mode, the loop (or hands a boolean
/// program's -tN/-tX run to trace_bp_hook, as get_post_trace). Reads mc_heads,
/// mc_trans and mc_index (which must still exist); changes only the heads'
/// `rel`, `dfsnum` and `trans` fields.
void get_pre_trace();
