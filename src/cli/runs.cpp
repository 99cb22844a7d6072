// cli/runs.cpp: the reachability and LTL runs: read the target or formula and the
// model in the order the rule insertion needs, then saturate and report; the
// CTL run; the emptiness run of an alternating system; the LTPL run; and the
// CTPL and LTPL runs on executables.
#include "cli/runs.h"

#include <cstdio>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/abpdsread.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "abpds/formula.h"
#include "abpds/prepare.h"
#include "base/common.h"
#include "binary/collapse.h"
#include "binary/drivers.h"
#include "binary/modelling.h"
#include "binary/program.h"
#include "boolprog/bptrans.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/pdsread.h"
#include "core/poststar.h"
#include "core/prestar.h"
#include "core/report.h"
#include "core/valuation.h"
#include "dd/dd.h"
#include "ltpl/eba.h"
#include "ltpl/efa.h"
#include "ltpl/expand.h"
#include "ltpl/ltpl.h"
#include "ltpl/product.h"

namespace {

const common_start_values<mc_binpro> runs_start;

/// The steps both binary-code runs take before their check: the program
/// model of `src`, its collapse under -A (listed), and under -o the
/// translated model instead of a check (which ends the run; `announce` under
/// -l5). The collapse keeps what `formula` names.
void runs_binary_model(const char* src, FormulaTree formula, bool announce) {
  binary_read_program(src);
  if (mc_abstraction) collapse_program(formula);
  if (mc_Output_PDS) binary_output_model(src, announce);
}

/// The LTPL run on an executable (-l5), once the formula is read: the
/// instruction count is logged before the verdict.
void run_binary_ltpl(const char* src) {
  runs_binary_model(src, ltplTree, true);
  common_log("   %d    ", location_num);
  if (checking_binary_LTPL()) {
    common_log("   Yes    ");
    printf("\n  The Binary code %s satisfies the specification.  \n\n", src);
  } else {
    common_log("   No    ");
    printf("\n  The Binary code %s does not satisfy the specification.  \n\n", src);
  }
}

void runs_read_model(const char* src) {
  if (mc_bp) {
    parse_bp(src);
  } else {
    parse_pds(src);
  }
}

/// Whether a guard of the claim names a quoted property atom (its text
/// starts with a double quote).
bool runs_quoted_atom(FormulaTree t) {
  if (!t) return false;
  switch (t->token) {
    case F_IDENT:
      return name_globals_array[t->ident][0] == '"';
    case F_NOT:
      return runs_quoted_atom(t->left);
    case F_AND:
    case F_OR:
      return runs_quoted_atom(t->left) || runs_quoted_atom(t->right);
    default:
      return false;
  }
}

bool runs_claim_has_quoted_atom() {
  if (mc_properties) return true;
  for (BATransition t = mc_ba.transitions; t; t = t->next)
    if (runs_quoted_atom(t->condition)) return true;
  return false;
}

// The BDD order may be searched while the model is built; -aa keeps it fixed
// from then on, so the saturation pays no reordering.
void runs_fix_order() {
  if (mc_autoreorder >= 2 && mc_mgr) dd_reorder_auto(mc_mgr, false);
}

/// "This is the LTPL formula <n>: <text>" for ltplTree.
void runs_print_ltpl(int n) {
  common_strbuf_new();
  LTPLPrintFormula(ltplTree);
  printf("This is the LTPL formula %d: %s\n", n, common_strbuf);
}

}  // namespace

void runs_reset() { runs_start.restore(); }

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
  // A boolean program's atoms are its labels; a quoted atom would be
  // compared with label texts and never hold.
  if (mc_bp && runs_claim_has_quoted_atom())
    common_error("properties in quoted atoms are not supported for boolean programs");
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

void run_ctl(const char* src, const char* formfile) {
  // The product is built rule by rule while the model is read, so the
  // formula comes first.
  build_ctl_formula(formfile);
  if (mc_bp) {
    parse_bp(src);
  } else {
    build_abpds(src);
  }
  if (mc_stack_variable) {
    // Stack variables range over the model's symbols, in the system's order.
    ValList values = nullptr;
    ValList* tail = &values;
    for (ABPDSStackList s = mc_abpds.stackList; s; s = s->next) {
      *tail = valuation_cell_new(s->stack, nullptr);
      tail = &(*tail)->next;
    }
    deleteVal(abpdsStackValList);
    abpdsStackValList = values;
    abpdsStackValNum = stack_num;
  }
  // After the model: the value domains are complete only now.
  if (mc_CTPL) init_CTL_BDD_Manager();
  ABPDSPrepareForModelChecking(&mc_abpds);
  afa = AFAInit();
  compute_fixpoint(&mc_abpds);
  const char* what = mc_bp ? "The Program" : "The PDS";
  if (mc_abpds.startState && mc_abpds.startStack) {
    if (AFACheckMembership(&afa, mc_abpds.startState, ctlTree, 0, mc_CTPL ? CTLFullset : DD_NONE,
                           mc_abpds.startStack)) {
      common_log("   Yes    ");
      printf("\n Y(^o^)Y %s satisfies the CTL specification. Y(^o^)Y\n\n", what);
    } else {
      printf("\n (?) %s does not satisfy the CTL specification. (?)\n\n", what);
      if (mc_print_cudd && mc_CTPL) dd_print_info(CTLBDDMgr, stdout);
      common_log("   No    ");
    }
  } else {
    AFAPrint(&afa);
  }
  printf("|P|=%d, |Gamma|=%d, |Delta|=%d, |delta|=%d, |X|=%d,|D|=%d.\n\n", state_num, stack_num,
         abpds_trans_num, afa_trans_num_max, ctlQuantVarNum, abpdsValNum);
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

void run_binary_ctpl(const char* src, const char* formfile) {
  build_ctl_formula(formfile);
  runs_binary_model(src, ctlTree, false);
  if (checking_binary()) {
    common_log("   Yes    ");
    printf("\n Y(^o^)Y The Binary code %s satisfies the specification. Y(^o^)Y\n\n", src);
  } else {
    common_log("   No    ");
    printf("\n  The Binary code %s does not satisfy the specification.  \n\n", src);
  }
  if (mc_abstraction) {
    printf("The number of instructions: %d, after the collapse abstraction: %d.\n", location_num,
           location_num_abstraction);
  } else {
    printf("The number of instructions: %d. \n", location_num);
  }
  // The count follows the verdict here; the LTPL run logs it first.
  common_log("   %d    ", location_num);
}

void run_ltpl(const char* src, const char* formfile) {
  // The product is decided by post* alone: the layout of pre* lacks what the
  // product check reads.
  mc_poststar = 1;
  build_ltpl_formula(formfile);
  if (!ltplTree) common_error("No LTPL formual found!\n");
  mc_binpro = src;
  product_binary_name = src;
  if (mc_check_binary) {
    run_binary_ltpl(src);
    return;
  }
  // A variable that no quantifier binds holds for every value: it is read as
  // bound by an A at the root, over the operand values the model gives it.
  const std::vector<Name> free = expand_free_variables(ltplTree);
  mc_oper_variable += static_cast<int>(free.size());
  build_epds(src);
  if (mc_LTPL2LTLExist || mc_LTPL2LTL || !free.empty() || expand_needed(ltplTree)) {
    runs_print_ltpl(1);
    // The expansion frees and rewrites the nodes it is given; the reader's
    // nodes are shared among themselves.
    FormulaTree copy = expand_close(ftree_deep_copy(ltplTree), free);
    ltplTree = formulaNormalize(copy, LTPLValuation());
    runs_print_ltpl(2);
    // The expansion wrote the regular predicates anew, with their values in
    // the texts: the automaton has to be the one of those texts.
    build_efa_from(ltplTree);
    // The variables that an existential quantifier still binds go on into the
    // product; every other one has been given its values.
    expand_keep_bound_variables(ltplTree);
    expand_release_buffer();
    formula_registry_release();
  }
  if (!ltplTree) common_error("No LTPL formual found!\n");
  mc_eba = LTPL_2_eBA(ltplTree);
  print_eba(mc_eba);
  translate2LTLPDS(&mc_pds);
}
