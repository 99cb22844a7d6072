// boolprog/bpstruc.cpp: boolean programs, not built yet: every entry refuses.
#include "boolprog/bpstruc.h"

#include "base/common.h"

void parse_bp(const char*) { common_not_available(kBpMode); }
void bp_reorder_dep() { common_not_available(kBpMode); }
