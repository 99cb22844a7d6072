// cli/runs.h: the two runs that decide a check on a pushdown system by
// saturation: reachability (-r) and LTL.
#pragma once

/// The reachability run: interns `formfile` as mc_reach_target_label, reads
/// the model `src`, adds the target rules for `formfile` ("state:symbol"),
/// switches reordering off under -aa and saturates. Every failure is fatal.
void run_reachability(const char* src, const char* formfile);

/// The LTL run: builds the Büchi automaton of `formfile` (an LTL formula
/// through SPIN, or with -f a never-claim file) before the model `src` is
/// read, since every rule is inserted as its product with it; then as the
/// reachability run. Every failure is fatal.
void run_ltl(const char* src, const char* formfile);
