// boolprog/bptrans.cpp: the translation of a boolean program into the model
// the engines check.
#include "boolprog/bptrans.h"

#include <cstdio>

#include "base/common.h"
#include "boolprog/bpanal.h"
#include "boolprog/bpctl.h"
#include "boolprog/bpexpr.h"
#include "boolprog/bprule.h"
#include "boolprog/bpstmt.h"
#include "boolprog/bptree.h"
#include "core/bdd.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/pds.h"
#include "core/variables.h"

void parse_bp(const char* filename) {
  bp_read(filename);
  bp_create_pds();
}

// A call keeps the caller's globals in slots of its frame, so the saved
// copies go at the end of the local part.
void bp_save_globals() {
  bp_savedglobals =
      static_cast<int*>(bp_alloc(sizeof(int) * (static_cast<size_t>(bp_numglobals) + 1)));
  for (bp_ident_t g = bp_globals; g; g = g->next) bp_savedglobals[g->index] = bp_maxlocs++;
}

void bp_create_pds() {
  if (mc_logic_lang_CTL) {
    bp_create_abpds();
    return;
  }
  mc_pds = pds_empty();
  if (mc_globals) bp_save_globals();
  bp_build_call_graph();
  if (mc_elimdead == 2 || mc_queue == 2) bp_build_flow_graph();
  if (mc_elimdead == 2) bp_mod_ref();
  if (mc_queue == 2 && mc_poststar) bp_compute_distances();

  bp_labeltree = nullptr;
  global_vars = bp_maxrets;
  local_vars = bp_maxlocs;
  init_cudd();
  bp_build_equalities();

  bp_qstate = name_create("-q-");
  bp_main_enforce = fullset;
  for (bp_fun_t f = bp_functions; f; f = f->next) bp_create_fun(f);

  bp_fun_t main_fun =
      static_cast<bp_fun_t>(bp_lookup(bp_funtree, name_create("main"), BP_SCOPE_FUN));
  if (!main_fun) common_error("main function does not exist");
  const Name start = bp_create_label(main_fun, main_fun->stmt, 0);
  mc_pds.start_state = bp_qstate;
  // Main's enforce holds at the start, over the current copies of the
  // saturations (p and y), where both post* and pre* read the start.
  mc_pds.start_bdd = dd_ref(dd_permute(mc_mgr, bp_main_enforce, mc_perm1));
  name_stack_push(&mc_pds.start_stack, start, fullset);
  if (mc_verbose >= 3) {
    printf("start at: %s %s\n", name_globals_array[bp_qstate], name_globals_array[start]);
  }
}
