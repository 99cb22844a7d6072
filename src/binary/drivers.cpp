// binary/drivers.cpp: the checks of an executable, one procedure entry after
// the other, each on a model of its own.
#include "binary/drivers.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "abpds/formula.h"
#include "abpds/prepare.h"
#include "base/common.h"
#include "binary/asm.h"
#include "binary/asm2abpds.h"
#include "binary/asm2pds.h"
#include "binary/prefilter.h"
#include "binary/program.h"
#include "binary/walker.h"
#include "core/bdd.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/valuation.h"
#include "dd/dd.h"
#include "ltpl/eba.h"
#include "ltpl/efa.h"
#include "ltpl/expand.h"
#include "ltpl/ltpl.h"
#include "ltpl/nfa.h"
#include "ltpl/product.h"

namespace {

const common_start_values<stored_ltplTree, drivers_entry_hook> drivers_start;

/// "\n label: %s \n" (an entry taken up), or with `passed` "\n yes  label:
/// %s \n" (an entry that passed the pre-filter), with its 8 hexadecimal digits.
void drivers_print_entry(bool passed, int entry) {
  char* hex = Dec2Hex(entry);
  if (passed) {
    printf("\n yes  label: %s \n", hex);
  } else {
    printf("\n label: %s \n", hex);
  }
  free(hex);
}

/// The entries after the start address, ascending: those of asmfunclist that
/// are instructions of Program and not the start address.
bool drivers_listed_entry(int entry) { return entry != startAddr && Program->contains(entry); }

/// The strategy's pre-filter of `entry`; an entry that passes is announced.
/// The scan files its edges in record_label, which it leaves empty for the
/// translation.
bool drivers_prefilter(int entry) {
  if (!prefilter_entry(entry, record_label)) return false;
  drivers_print_entry(true, entry);
  return true;
}

void drivers_atoms_clear() {
  mc_asm_atom.clear();
  reuse_mc_asm_atom.clear();
}

/// What a driver that found no satisfying entry releases: the atom sets and
/// the strategy's patterns (their statements hold Names, not records).
void drivers_finish() {
  drivers_atoms_clear();
  record_label.clear();
  delete_AsmSequence(mc_keywords, 0);
  delete_AsmSequence(mc_sequence, 0);
  mc_keywords = nullptr;
  mc_sequence = nullptr;
}

/// The valuation manager of one entry goes with the entry: the next one's
/// domains, and so its step length, are its own.
void drivers_quit_valuations() {
  if (CTLBDDMgr) {
    dd_deref(CTLBDDMgr, CTLFullset);
    dd_deref(CTLBDDMgr, CTLEmptyset);
    dd_manager_quit(CTLBDDMgr);
  }
  CTLBDDMgr = nullptr;
  CTLFullset = DD_NONE;
  CTLEmptyset = DD_NONE;
  deleteVal(abpdsStackValList);
  deleteVal(abpdsValList);
  abpdsStackValList = nullptr;
  abpdsValList = nullptr;
  abpdsStackValNum = 0;
  abpdsValNum = 0;
}

/// The CTPL check of one entry: true when the entry satisfies ctlTree (then
/// everything stays in place); otherwise everything the entry built is
/// released for the next one.
bool drivers_ctpl_entry(int entry) {
  if (!drivers_prefilter(entry)) return false;
  if (drivers_entry_hook) drivers_entry_hook(entry);
  asm2abpds_entry(entry);
  // After the translation: the value domains are the entry's own only now.
  init_CTL_BDD_Manager();
  ABPDSPrepareForModelChecking(&mc_abpds);
  drivers_atoms_clear();
  compute_fixpoint(&mc_abpds);
  mc_abpds.startState = entry;
  if (AFACheckMembership(&afa, entry, ctlTree, 0, CTLFullset, mc_abpds.startStack)) return true;
  ABPDSDestory(&mc_abpds);
  mc_abpds.transList = ABPDS_head_table_empty();
  // The automaton's BDDs belong to the valuation manager: they go first.
  AFADelete(&afa);
  afa.transList = AFA_head_table_empty();
  drivers_quit_valuations();
  state_count = 0;
  record_label.clear();
  return false;
}

void drivers_print_ltpl(int n) {
  common_strbuf_new();
  LTPLPrintFormula(ltplTree);
  printf("This is the LTPL formula %d: %s\n", n, common_strbuf);
}

/// The LTPL check of one entry; true when the entry satisfies ltplTree. The
/// product check leaves the model and the value lists empty either way.
bool drivers_ltpl_entry(int entry, const std::vector<Name>& free) {
  if (!drivers_prefilter(entry)) return false;
  if (drivers_entry_hook) drivers_entry_hook(entry);
  // A failed product check quits the main manager; the rules of this entry
  // are built with its true constant.
  if (!mc_mgr) init_cudd();
  asm2pds_entry(entry);
  bool expanded = false;
  if (mc_LTPL2LTLExist || mc_LTPL2LTL || !free.empty() || expand_needed(ltplTree)) {
    // The expansion frees and rewrites the nodes it is given: the first entry
    // checked keeps a copy of the formula as read and expands another; the
    // later ones expand copies of the kept one.
    FormulaTree work;
    if (!stored_ltplTree) {
      stored_ltplTree = ftree_deep_copy(ltplTree);
      work = ftree_deep_copy(ltplTree);
    } else {
      ltplTree = ftree_deep_copy(stored_ltplTree);
      work = ltplTree;
    }
    drivers_print_ltpl(1);
    ltplTree = formulaNormalize(expand_close(work, free), LTPLValuation());
    drivers_print_ltpl(2);
    // The variables an existential quantifier still binds go on into the
    // product; every other one has been given its values.
    expand_keep_bound_variables(ltplTree);
    expand_release_buffer();
    formula_registry_release();
    if (mc_eba) eba_delete(mc_eba);
    mc_eba = nullptr;
    expanded = true;
  }
  if (!ltplTree) common_error("No LTPL formual found!\n");
  // Without an expansion every entry checks the same formula.
  if (!mc_eba) mc_eba = LTPL_2_eBA(ltplTree);
  print_eba(mc_eba);
  mc_pds.start_state = entry;
  if (mc_stack_variable) abpdsStackValNum = stack_num;
  // An expanded formula carries its values in the texts of its regular
  // predicates; the automaton is the one of those texts.
  if (expanded) {
    build_efa_from(ltplTree);
  } else {
    build_efa();
  }
  if (translate2LTLPDS(&mc_pds)) return true;
  drivers_atoms_clear();
  record_label.clear();
  return false;
}

}  // namespace

void drivers_reset() { drivers_start.restore(); }

int checking_binary() {
  afa = AFAInit();
  mc_abpds = ABPDSInitial();
  drivers_atoms_clear();
  if (startAddr != -1 && drivers_ctpl_entry(startAddr)) return 1;
  for (AsmFunc f = asmfunclist; f; f = f->next) {
    const int entry = f->name;
    // Every listed entry is announced, also one that is then passed over.
    drivers_print_entry(false, entry);
    if (!drivers_listed_entry(entry)) continue;
    if (drivers_ctpl_entry(entry)) return 1;
  }
  drivers_finish();
  return 0;
}

int checking_binary_LTPL() {
  deleteVal(abpdsValList);
  abpdsValList = nullptr;
  abpdsValNum = 0;
  mc_pds = pds_empty();
  init_cudd();
  drivers_atoms_clear();
  // A variable that no quantifier binds holds for every value: it is read as
  // bound by an A at the root, over the operand values each entry gives it.
  const std::vector<Name> free = expand_free_variables(ltplTree);
  mc_oper_variable += static_cast<int>(free.size());
  if (startAddr != -1 && drivers_ltpl_entry(startAddr, free)) return 1;
  for (AsmFunc f = asmfunclist; f; f = f->next) {
    if (!drivers_listed_entry(f->name)) continue;
    if (drivers_ltpl_entry(f->name, free)) return 1;
  }
  drivers_finish();
  return 0;
}
