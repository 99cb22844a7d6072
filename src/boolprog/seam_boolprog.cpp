// boolprog/seam_boolprog.cpp: core's hooks into boolean programs.
#include "core/seam_boolprog.h"

#include <cstdio>

#include "base/common.h"
#include "boolprog/bpnames.h"
#include "boolprog/bpstmt.h"
#include "boolprog/bprule.h"
#include "boolprog/bptree.h"
#include "core/mcheck.h"
#include "core/pds.h"

block_t* lookup_bp(int local) { return bp_names_locals(local); }
const block_t* bp_global_block() { return bp_names_globals(); }
const ident_t* bp_slot_at(bool global, int offset) { return bp_names_slot(global, offset); }
bool bp_label_atom(Name symbol, Name atom) { return bp_names_label_atom(symbol, atom); }

// Functions are tried in bp_functions order and the first one that has the label wins, so a label
// shared by two functions picks the one earlier in that list. The outputs are written only on a
// match.
void bp_reach_target(const char* target_label, Name* state, Name* symbol) {
  const Name label = name_create(target_label);
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    common_strbuf_new();
    common_addbuf("%s:%s", name_globals_array[f->funname], target_label);
    // Labels are looked up qualified by function, so target "ERR" is tried as "main:ERR" for main.
    const Name sym = name_create(common_strbuf);
    if (!bp_lookup(bp_labeltree, sym, BP_SCOPE_LABEL)) continue;
    // Keeps the bare label, not the qualified symbol.
    bp_reach_target_label = label;
    *state = bp_qstate;
    *symbol = bp_resolve_symbol(sym);
    if (mc_verbose) printf("target label is %s\n", name_globals_array[*symbol]);
    return;
  }
  common_error("label %s not found", target_label);
}
