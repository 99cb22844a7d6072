// abpds/seam_abpds.cpp: core's hooks into the alternating systems. The
// alternating systems are not built yet, so the model reader's CTL mode is
// refused.
#include "core/seam_abpds.h"

#include "abpds/formula.h"
#include "base/common.h"

namespace {
constexpr const char* kCtlReader = "the CTL mode of the model reader (-l1, -l6)";
}  // namespace

void pdsread_ctl_initial() { common_not_available(kCtlReader); }
void pdsread_ctl_add_state(Name) { common_not_available(kCtlReader); }
void pdsread_ctl_add_symbol(Name) { common_not_available(kCtlReader); }
void pdsread_ctl_insert_rule(Name, Name, Name, Name, Name) { common_not_available(kCtlReader); }
void pdsread_ctl_add_backup(Name) { common_not_available(kCtlReader); }
void pdsread_ctl_set_start(Name, NameStack) { common_not_available(kCtlReader); }

void pdsread_offer_operand_values(Name name, ValList list) {
  if (mc_oper_variable) add2Vallist(name, list);
}
