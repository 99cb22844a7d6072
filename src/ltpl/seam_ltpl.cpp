// ltpl/seam_ltpl.cpp: core's hooks into the linear-time predicate logic. It is
// not built yet, so the model reader's LTPL modes are refused.
#include "core/seam_ltpl.h"

#include "base/common.h"

namespace {
constexpr const char* kLtplReader = "the LTPL mode of the model reader (-l4, -l5, -l7)";
}  // namespace

void pdsread_ltpl_add_symbol(Name) { common_not_available(kLtplReader); }
void pdsread_ltpl_add_state(Name) { common_not_available(kLtplReader); }
int pdsread_registered_symbols() { common_not_available(kLtplReader); }
void pdsread_build_efa() { common_not_available(kLtplReader); }
