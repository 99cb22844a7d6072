// core/poststar.h: the post* saturation and the cycle search that decide a
// check forwards.
#pragma once

#include "core/fatrans.h"
#include "core/heads.h"
#include "core/name.h"
#include "dd/dd.h"

/// What post* found, for the report stage (core/report.h).
struct PostStarResult {
  /// The goal: a repeating head of mc_heads (in the reachability mode one
  /// topped by the target), its repeating valuations in `trans`; null when
  /// there is none, that is no run reaches the target or no accepting run
  /// repeats.
  Head goal;
};

/// Decides the check on mc_pds by post*: saturates the automaton of the
/// reachable configurations from the start configuration while completing the
/// head graph with summary edges, narrows the graph's relations to the
/// reachable valuations and searches accepting cycles. Prints nothing but the
/// steps and statistics asked for; the verdict, the listing and the witness
/// are the report stage's (report_poststar). Reads mc_reach, mc_demand,
/// mc_trace and mc_verbose; sets mctime_post. Builds mc_heads, p_heads,
/// p_trans and p_index afresh (tables left from an earlier saturation are
/// released first) and leaves them to the report stage, which releases them;
/// the relations of mc_pds's rules are not changed.
PostStarResult compute_poststar();

/// Adds the valuations `bdd` to a passive transition (from a midstate or a
/// start-stack state) or a pop transition (name 0, kept in p_index): with
/// traces, records the new part under rule `pt` (a pop transition extends an
/// origin of the same rule instead of making one); joins `bdd` into `rel`;
/// indexes `t` under (from_state, 0, 0) or (0, 0, to_state) of p_index when
/// it is not yet. Consumes the caller's reference to `bdd`.
void add_post_rel(FATransition t, DdNode bdd, PDSTransition pt);
