// cli/runs.cpp: the reachability and LTL runs: read the target or formula and the
// model in the order the rule insertion needs, then saturate and report; and
// the emptiness run of an alternating system.
#include "cli/runs.h"

#include <cstdio>

#include "abpds/abpds.h"
#include "abpds/abpdsread.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "base/common.h"
#include "boolprog/bpstruc.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/pdsread.h"
#include "core/poststar.h"
#include "core/prestar.h"
#include "core/report.h"
#include "dd/dd.h"

namespace {

void runs_read_model(const char* src) {
  if (mc_bp) {
    parse_bp(src);
  } else {
    parse_pds(src);
  }
}

// The BDD order may be searched while the model is built; -aa keeps it fixed
// from then on, so the saturation pays no reordering.
void runs_fix_order() {
  if (mc_autoreorder >= 2 && mc_mgr) dd_reorder_auto(mc_mgr, false);
}

}  // namespace

void run_reachability(const char* src, const char* formfile) {
  run_read_reachability(src, formfile);
  run_check();
}

void run_ltl(const char* src, const char* formfile) {
  run_read_ltl(src, formfile);
  run_check();
}

void run_read_reachability(const char* src, const char* formfile) {
  mc_reach_target_label = name_create(formfile);
  runs_read_model(src);
  pds_add_reach_target(&mc_pds, formfile);
  runs_fix_order();
}

void run_read_ltl(const char* src, const char* formfile) {
  // Every rule is inserted as its product with the automaton, so it comes first.
  build_ba(formfile);
  runs_read_model(src);
  runs_fix_order();
}

// The saturation decides; the report stage tells and releases its tables.
void run_check() {
  if (mc_poststar) {
    report_poststar(compute_poststar());
  } else {
    report_prestar(compute_prestar());
  }
}

void run_ctl(const char*, const char* formfile) {
  build_ctl_formula(formfile);
  common_not_available("CTL checking (-l1, -l6)");
}

void run_emptiness(const char* src) {
  // The system carries no valuations, whatever -g asked for.
  mc_CTPL = 0;
  parse_abpds(src);
  afa = AFAInit();
  compute_fixpoint(&mc_abpds);
  if (!mc_abpds.startState || !mc_abpds.startStack) {
    AFAPrint(&afa);
    return;
  }
  const char* start = name_globals_array[mc_abpds.startState];
  if (AFACheckMembership(&afa, mc_abpds.startState, nullptr, 0, DD_NONE, mc_abpds.startStack)) {
    printf("\n Y(^o^)Y The ABPDS has an accepting run from the initial configuration ( %s, < ",
           start);
  } else {
    printf("\n(?) The ABPDS has not an accepting run from the initial configuration ( %s, < ",
           start);
  }
  for (NameStack s = mc_abpds.startStack; s && s->name != sharp; s = s->next)
    printf("%s ", name_globals_array[s->name]);
  printf("> )\n\n");
}
