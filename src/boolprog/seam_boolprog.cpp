// boolprog/seam_boolprog.cpp: core's hooks into boolean programs. They are not
// built yet: no program has blocks or variables to name, and the rest is
// refused.
#include "core/seam_boolprog.h"

#include "base/common.h"
#include "boolprog/bpstruc.h"

block_t* lookup_bp(int) { return nullptr; }
const ident_t* bp_ident_at(const block_t*, int) { return nullptr; }
void pds_add_bp_reach_target(PushdownSystem*, const char*) { common_not_available(kBpMode); }
void trace_bp_hook() { common_not_available(kBpMode); }
