// abpds/ctl.cpp: the reader of CTL, CTPL and SCTPL formula files.
#include "abpds/ctl.h"

#include "abpds/formula.h"
#include "abpds/seam_binary.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/valuation.h"

namespace {

// Holds ctlTree's start-up value for ctl_reset; pattern_count and ctllineno are put back there by
// hand.
const common_start_values<ctlTree> ctl_start;

/// Patterns of the header being read.
int pattern_count = 0;

}  // namespace

void ctlerror(const char* info) {
  common_error("CTL syntax error in formula: %s at line: %d", info, ctllineno);
}

FormulaTree ctl_quantified(int kind, Name var, FormulaTree body) {
  return formula_quantified(kind, var, body, [] { mc_CTPL = 1; },
                            "Variables in CTPL formulas can only be quantified by Eo, Ao, Es, As for "
                            "detection binary codes!");
}

// Counts each pattern as it is built, because ctl_header passes the total on together with the
// list.
AsmSequenceStruct* ctl_pattern(Name mnemonic, Name source, Name destination) {
  pattern_count++;
  return strategy_pattern_new(mnemonic, source, destination);
}

void ctl_header(int strategy, AsmSequenceStruct* patterns) {
  if (mc_strategy != strategy)
    common_error("The strategy specified in commands is inconsistnet to the specification!");
  strategy_patterns_store(strategy, patterns, pattern_count);
  // Back to zero, or a later header would count these patterns again.
  pattern_count = 0;
}

void build_ctl_formula(const char* formula) {
  // Emptied before parsing so that nothing collected for an earlier formula carries over into this
  // one.
  operator_vars.clear();
  stack_vars.clear();
  mc_ctl_insts.clear();
  sourceSet.clear();
  FILE* file = common_fopen_regular(formula);
  if (!file) common_error("CTL formula file %s not found", formula);
  ctl_scan_file(file);
  ctlparse();
  ctl_scan_done();
  fclose(file);
  // The names are written before the registry is released; the nodes outlive it, so ctlTree can
  // still be printed below.
  formula_write_operator_names();
  formula_registry_release();
  common_strbuf_new();
  CTLPrintFormula(ctlTree);
  printf("This is the formula: %s\n", common_strbuf);
}

void ctl_reset() {
  ctl_scan_done();
  pattern_count = 0;
  ctl_start.restore();
  // build_ctl_formula never rewinds this counter, so without the reset syntax errors in the next
  // file would report lines counted on from the last.
  ctllineno = 1;
  formula_reset();
}
