// boolprog/bprule.cpp: stack symbols, relation entries and rule insertion.
#include "boolprog/bprule.h"

#include "base/common.h"
#include "boolprog/bpexpr.h"
#include "boolprog/bptree.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/pds.h"

namespace {

// Names the stack symbols, holds the per-entry parts of the relation being built, and passes
// finished relations to mc_pds. A translator clears the entries, binds what the statement writes,
// keeps the rest, conjoins the parts and inserts the result; clearing comes first because flags
// outlive a build.
const common_start_values<bp_qstate> bprule_start;

const char* text(Name n) { return name_globals_array[n]; }

}  // namespace

Name bp_create_label(bp_fun_t fun, bp_stmt_t stmt, Name label) {
  common_strbuf_new();
  if (stmt && stmt->label > 0) {
    common_addbuf("%s:%s", text(fun->funname), text(stmt->label));
  } else if (stmt && stmt->label < 0) {
    common_addbuf("%s/%d", text(fun->funname), -stmt->label);
  } else if (label) {
    common_addbuf("%s:%s", text(fun->funname), text(label));
  } else {
    // Each call that gets here makes a new symbol, whereas a statement with label -7 in f yields
    // "f/7" every time.
    common_addbuf("%s/%d", text(fun->funname), ++bp_labelcount);
  }
  const Name sym = name_create(common_strbuf);
  bp_insert_decl(&bp_labeltree, sym, BP_SCOPE_LABEL, fun);
  return sym;
}

void bp_clear_flags() {
  for (int i = 0; i < bpc_size; i++) {
    // After a build the flag still says BP_HAVE_EXPR but the entry holds DD_NONE, so the BDD
    // already released is not released again.
    if (bp_flag[i] == BP_HAVE_EXPR) dd_deref(mc_mgr, bp_expr[i]);
    bp_flag[i] = BP_IGNORE;
  }
}

void bp_bind(int entry, DdNode part) {
  if (entry < 0) common_error("can't happen");
  if (bp_flag[entry] == BP_HAVE_EXPR) dd_deref(mc_mgr, bp_expr[entry]);
  bp_flag[entry] = BP_HAVE_EXPR;
  bp_expr[entry] = part;
}

void bp_keep(int entry) {
  if (entry >= 0 && bp_flag[entry] == BP_IGNORE) bp_flag[entry] = BP_EQUIV;
}

int bp_entry_a(bp_ident_t var) {
  return var->fun == 0 ? bpa_gxlat[var->index] : bpa_lxlat[var->index];
}

int bp_rule_prio(bp_stmt_t next) {
  if (mc_queue != 2 || !next || !next->fn1) return 0;
  return next->fn1->distance;
}

void bp_insert_rule(Name from_state, Name from, Name to_state, Name to1, Name to2, DdNode rel,
                    const char* label, int prio) {
  pds_insert_trans(&mc_pds, from_state, from, to_state, to1, to2, rel, label, prio);
  // Consumes the caller's reference, so a shared relation such as bp_skip_expr must be passed
  // through dd_ref.
  dd_deref(mc_mgr, rel);
}

void bprule_reset() { bprule_start.restore(); }
