// core/poststar.h: the post* saturation with its verdict.
#pragma once

#include "core/fatrans.h"
#include "core/name.h"
#include "dd/dd.h"

/// The peer verdict file, replaced by every post* verdict.
inline constexpr const char* mc_peer_verdict_file = "com-with-kelvo.txt";
/// Replaces the peer verdict file by the one digit; skipped when it does not open.
void mc_write_peer_verdict(int digit);

// ---- post* -------------------------------------------------------------------

/// Decides the check on mc_pds by post*: saturates the automaton of the
/// reachable configurations from the start configuration while completing the
/// head graph with summary edges, narrows the graph's relations to the
/// reachable valuations, searches accepting cycles, prints the verdict and
/// writes the peer verdict file and the run log's verdict column; on request
/// lists the automaton and prints a witness. Reads mc_reach, mc_demand,
/// mc_trace, mc_inverse, mc_bp, mc_stop_after_post and mc_verbose; sets
/// mctime_post. Builds mc_heads, p_heads, p_trans and p_index afresh and
/// releases them (with every BDD they hold) before it returns; the relations
/// of mc_pds's rules are not changed.
void compute_poststar();

/// Adds the valuations `bdd` to a passive transition (from a midstate or a
/// start-stack state) or a pop transition (name 0, kept in p_index): with
/// traces, records the new part under rule `pt` (a pop transition extends an
/// origin of the same rule instead of making one); joins `bdd` into `rel`;
/// indexes `t` under (from_state, 0, 0) or (0, 0, to_state) of p_index when
/// it is not yet. Consumes the caller's reference to `bdd`.
void add_post_rel(FATransition t, DdNode bdd, PDSTransition pt);
