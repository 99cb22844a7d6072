// abpds/prepare.h: the completion of a product system for the saturation:
// the backward index, the rule-independent transitions, and where every
// atomic subformula holds.
#pragma once

#include "abpds/abpds.h"

/// Completes `abpds` for ctlTree: afterwards its transList is the backward
/// index and global_head_table is null. Regular predicates and the
/// binary-code branches end with their "not available" errors.
void ABPDSPrepareForModelChecking(AlternatingBuchiPushdownSystem* abpds);
