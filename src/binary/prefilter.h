// binary/prefilter.h: the virus detector's cheap look at a procedure entry
// before its model is built: does the code the entry reaches hold the
// instruction patterns of the formula's strategy header, all of them
// in any order (keywords, -I1) or in the listed order (sequence, -I2)?
//
// A scan runs over the stretch of Program from its start address up to the
// next procedure entry, follows jumps at the same depth (the smallest target
// only) and calls one level deeper; a callee that is not walked counts as an
// immediate return, so that a "ret" pattern is met there. Jump and call edges
// already followed are recorded in the caller's map (site address, target),
// the translations' record_label, which the scan only ever adds to.
#pragma once

#include <map>

#include "binary/asm.h"

/// The edges followed from one procedure entry: site address to target.
typedef std::multimap<int, int> FollowedEdges;

// ---- run state -------------------------------------------------------------------

/// The number of sequence scans started since the driver last set it to 0.
inline constinit int mc_bound = 0;
/// The limit on mc_bound: once it is reached a sequence scan finds nothing.
inline constinit int mc_bound_max = 50;

/// Puts mc_bound and mc_bound_max back to start-up.
void prefilter_reset();

// ---- the scans -------------------------------------------------------------------

/// The number of patterns of `words` found by the scan from `label` at depth
/// `num`; each one found gets its flag set and is never counted again. The
/// result is mc_keywords_num as soon as the running count reaches it, and
/// mc_keywords_num for null `words`. At depth 0 the callee is not walked: the
/// unflagged "ret" patterns are flagged and counted.
int checking_keywords(int label, AsmKeywords words, int num, FollowedEdges& record_label);

/// The part of `seq` still to be found after the scan from `label` at depth
/// `num`: null when the whole sequence was found, `seq` itself when nothing
/// was (a suffix of the list otherwise; nothing is copied). Every call counts
/// one scan in mc_bound; once mc_bound_max is reached a scan returns `seq`.
AsmSequence checking_sequence(int label, AsmSequence seq, int num, FollowedEdges& record_label);

/// 1 when `map` exists, is not empty and has an edge from the site `key`,
/// else 0. `value` is not compared: the scans record a single target per site.
int is_proceeded_label(const FollowedEdges* map, int key, int value);

/// The pre-filter of the entry `entry` under mc_strategy, at depth mc_depth:
/// keywords (1) pass when checking_keywords reaches mc_keywords_num, sequence
/// (2) when checking_sequence finds the whole mc_sequence, no strategy always.
/// Afterwards the keyword flags are cleared, mc_bound is 0 again and
/// `record_label` is emptied, so the translation of the entry starts from an
/// empty map.
bool prefilter_entry(int entry, FollowedEdges& record_label);
