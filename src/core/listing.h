// core/listing.h: the listings of a saturated automaton (-r1 to -r3).
#pragma once

#include "core/fatrans.h"

/// Lists the post* automaton `table` (p_trans) on standard output: every
/// transition whose relation is not false and whose source does not begin
/// with "$", in bucket and chain order; from mc_reach 3 on with its label
/// (mc_reach 3 the front part, 4 and above the whole relation). Ends with the
/// count of the transitions listed. Reads the table only.
void print_post_automaton(const FATransTable* table);

/// The same for the pre* automaton (mc_trans), without the count.
void print_pre_automaton(const FATransTable* table);
