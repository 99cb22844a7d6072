// core/prestar.h: pre* saturation (the LTL check in three passes and the
// reachability check) and the acceptance of a configuration by the pre*
// automaton.
#pragma once

#include <vector>

#include "core/fatrans.h"
#include "core/name.h"
#include "dd/dd.h"

/// What pre* found, for the report stage (core/report.h).
struct PreStarResult {
  /// Whether the pre* automaton accepts the start configuration
  /// (prestar_start_accepted): in the reachability mode the target is reached,
  /// in the LTL check an accepting run repeats.
  bool accepted;
};

/// Decides the check of mc_pds backwards: with mc_reach it is
/// compute_prestar_reachability(); otherwise the LTL check in three passes
/// (the structure of the automaton, the return relations of every head, and,
/// after the cycle search has added the repeating heads, the configurations
/// that reach one). Prints nothing but the steps and statistics asked for; the
/// verdict, the listing and the witness are the report stage's
/// (report_prestar). Builds mc_heads, mc_trans and mc_index afresh (tables
/// left from an earlier saturation are released first) and leaves them to the
/// report stage, which releases them; sets mctime_pre2 and mctime_pre3.
PreStarResult compute_prestar();

/// Decides the reachability check: one backward saturation from the target
/// (reach_target_state, reach_target_stack) with any stack below. With demand
/// (mc_demand) the saturation stops propagating unflagged transitions once the
/// start configuration is accepted. Tables and result as compute_prestar;
/// sets mctime_pre2.
PreStarResult compute_prestar_reachability();

/// Whether the pre* automaton (mc_trans through mc_index) accepts the
/// configuration <state, stack> with some global valuation of `bdd` (over the
/// p copy) and the local conditions of the stack's frames (over the y copy;
/// DD_NONE means no condition, for `bdd` too). A run of the automaton must end
/// in "__s__", which accepts any rest of the stack. A transition's label is
/// its `rel` with its pending `trans`, so the test is also meaningful during a
/// saturation. Only transitions entered in the index are seen. Every BDD keeps
/// the caller's reference.
bool prestar_accepts(Name state, DdNode bdd, NameStack stack);

/// One stack position of an accepted configuration.
struct PrestarPosition {
  FATransition t;  ///< the transition that reads it; null below "__s__"
  Name name;       ///< its stack symbol
  DdNode bdd;      ///< its valuation (referenced; owned by the vector's holder)
};

/// Chooses one valuation of `set` over a group of variable copies (the
/// caller keeps its reference; the result is referenced).
typedef DdNode (*prestar_pick_fn)(DdNode set, int group);

/// The first accepting run of the configuration in depth-first order: from
/// `state`, the transitions reading the top symbol in index order, each tried
/// with the rest of the stack from its target. Fills `path` (emptied first)
/// with one position per frame, top first: a position's valuation is
/// pick(group 1, or 0 when the transition leads into "__s__") of its
/// transition's label with the start set and the frame's condition, narrowed
/// to the globals chosen for the position below; positions below "__s__" have
/// no transition and the valuation true. Returns false (and an empty `path`)
/// when the configuration is not accepted. The same answer as prestar_accepts.
/// `path` receives referenced BDDs that the caller releases.
bool prestar_findstack(Name state, DdNode bdd, NameStack stack, prestar_pick_fn pick,
                       std::vector<PrestarPosition>* path);

/// Whether the pre* automaton accepts the start configuration: mc_starthead's
/// state, mc_pds's start valuation and stack (prestar_accepts); false when
/// there is no start head. Every BDD keeps its reference.
bool prestar_start_accepted();
