// core/cycle.cpp: accepting-cycle search (not built yet: the LTL engine that
// calls these does not exist, so reaching one is a programming error).
#include "core/cycle.h"

#include "core/common.h"

namespace {
[[noreturn]] void cycle_missing(const char* what) {
  common_error("the cycle search (%s) is not available yet", what);
}
}  // namespace

void compute_closure(CNodeStruct*) { cycle_missing("closure method"); }
void el_method(CNodeStruct*) { cycle_missing("Emerson-Lei method"); }
void owcty_method(CNodeStruct*) { cycle_missing("OWCTY method"); }
void xb_decomp(CNodeStruct*) { cycle_missing("decomposition method"); }
HeadStruct* find_direct(HeadStruct**) { cycle_missing("direct edges"); }
HeadStruct* find_summary(HeadStruct**) { cycle_missing("summary edges"); }
