// abpds/fixpoint.h: the levelled pre* fixpoint that decides which
// configurations of an alternating system have an accepting run: level 1
// reaches an accepting state in one or more steps, level L + 1 an accepting
// configuration of level L; it stops when two levels agree up to their level
// numbers, leaving the last in afa.
#pragma once

#include "abpds/abpds.h"
#include "abpds/afa.h"

/// The largest transition count of a level (the "|delta|" figure).
inline constinit int afa_trans_num_max = 0;

/// Puts afa_trans_num_max back to start-up.
void fixpoint_reset();

/// Saturates afa (fresh from AFAInit) for `abpds`, whose transList is the
/// backward index; prints the level lines and the recursion count. Afterwards
/// afa.stack lists every transition with the final-state loops in front.
void compute_fixpoint(AlternatingBuchiPushdownSystem* abpds);
/// Builds one level into a new preStarTable from the previous level
/// `baseTable`.
void compute_abpds_prestar(AlternatingBuchiPushdownSystem* abpds, AFATransTable baseTable,
                           int level);
/// Normalises a freshly built level in place: duplicate targets dropped,
/// targets of level − 1 raised to `level`, duplicate transitions released.
void substitution(AFATransTable table, int level);
