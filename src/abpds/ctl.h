// abpds/ctl.h: the reader of CTL, CTPL and SCTPL formula files: the formula
// in positive normal form, the strategy header, "operator_name.txt".
#pragma once

#include <cstdio>

#include "abpds/formula.h"
#include "core/ftree.h"
#include "core/name.h"

struct AsmSequenceStruct;

/// The formula read; lives for the run.
inline constinit FormulaTree ctlTree = nullptr;
/// Line of the formula file being read (the scanner's own counter); starts
/// at 1 and counts on over every file read in the process.
extern int ctllineno;

/// Reads the formula file `formula` into ctlTree, writes "operator_name.txt",
/// releases the registry (the nodes stay) and prints "This is the formula:
/// %s\n". Every failure is fatal: "CTL formula file %s not found", "cannot
/// read file %s" (not a regular file), the reader's messages, and those of
/// formula_write_operator_names.
void build_ctl_formula(const char* formula);

/// Puts ctlTree, ctllineno and the reader's scan state back to start-up and
/// resets the formula bookkeeping (formula_reset). Releases no node: the
/// formula lives until the process ends.
void ctl_reset();

// ---- the generated reader and its actions ------------------------------------------

int ctlparse();
int ctllex();
/// The parser's error hook: fatal "CTL syntax error in formula: %s at line: %d".
[[noreturn]] void ctlerror(const char* info);
/// Points the scanner at `file`, in normal text.
void ctl_scan_file(FILE* file);
/// Releases the scan buffer.
void ctl_scan_done();

/// The quantifiers of the file: E, A (over operands when the variable is a
/// plain argument so far, else over stack symbols), Eo, Ao (over operands;
/// dropped when the variable is no plain argument), Es, As (over stack
/// symbols).
enum CtlQuantifier {
  CTL_E = FQ_E,
  CTL_A = FQ_A,
  CTL_EO = FQ_EO,
  CTL_AO = FQ_AO,
  CTL_ES = FQ_ES,
  CTL_AS = FQ_AS
};
/// The quantifier `kind` of `var` over `body`, with its bookkeeping. Fatal
/// under mc_check_binary for E and A.
FormulaTree ctl_quantified(int kind, Name var, FormulaTree body);
/// A pattern of the strategy header (`source`, `destination`: 0 for none).
AsmSequenceStruct* ctl_pattern(Name mnemonic, Name source, Name destination);
/// The header's patterns, in file order, for strategy 1 (keywords) or 2
/// (sequence). Fatal, with the reader's strategy-mismatch message, unless
/// mc_strategy (-I) is that strategy.
void ctl_header(int strategy, AsmSequenceStruct* patterns);
