// ltpl/ltpl.h: the reader of LTPL and SLTPL formula files: the formula in
// positive normal form over the formula nodes of the CTL reader
// (abpds/formula.h: the registry, the predicate bookkeeping, the strategy
// header and "operator_name.txt" are shared with it), with the linear-time
// operators X, U, R (F f = true U f, G f = false R f) and the texts of the
// regular predicates.
#pragma once

#include <cstdio>
#include <set>

#include "abpds/formula.h"
#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"

struct AsmSequenceStruct;

/// The formula read; lives for the run (the expansion works on a copy).
inline constinit FormulaTree ltplTree = nullptr;
/// The Names of the texts of the formula's regular predicates, each once.
inline std::set<int> REG_Expr;
/// Set when a universal quantifier is printed (LTPLPrintFormula): the run
/// then expands the quantifiers.
inline constinit int mc_LTPL2LTLExist = 0;
/// Line of the formula file being read; starts at 1.
extern int ltpllineno;

/// Reads the formula file `formula` into ltplTree, writes "operator_name.txt",
/// releases the registry and prints "This is the LTPL formula: %s\n". Fatal:
/// "LTPL formula file %s not found" and the reader's messages.
void build_ltpl_formula(const char* formula);

/// The negation of `ftree` pushed down to the predicates (the duals of the
/// linear-time operators: X to X, U to R, R to U).
FormulaTree ltpl_pushNegation(FormulaTree ftree);

/// Appends the text of `tree` to common_strbuf. Printing a universal
/// quantifier sets mc_LTPL2LTLExist.
void LTPLPrintFormula(FormulaTree tree);

/// Puts ltplTree, REG_Expr, mc_LTPL2LTLExist, ltpllineno and the scan state
/// back to start-up (the nodes live for the process).
void ltpl_reset();

// ---- the generated reader ------------------------------------------------------------

int ltplparse();
int ltpllex();
/// The parser's error hook: fatal "LTPL syntax error in formula: %s at line: %d".
[[noreturn]] void ltplerror(const char* info);
/// Points the scanner at `file`, in normal text.
void ltpl_scan_file(FILE* file);
/// Releases the scan buffer; the line counter goes on.
void ltpl_scan_done();

// ---- the reader's actions ---------------------------------------------------------------
// Built on the shared constructors of abpds/formula.h (the registry, use
// counts and predicate bookkeeping); each takes over the references of its
// operands and returns a referenced node.

/// The quantifiers of the file: E, A (over operands when the variable is a
/// plain argument so far, else over stack symbols), Eo, Ao (over operands;
/// dropped when the variable is no plain argument), Es, As (over stack
/// symbols).
enum LtplQuantifier {
  LTPL_E = FQ_E,
  LTPL_A = FQ_A,
  LTPL_EO = FQ_EO,
  LTPL_AO = FQ_AO,
  LTPL_ES = FQ_ES,
  LTPL_AS = FQ_AS
};
/// The quantifier `kind` of `var` over `body`, with its bookkeeping; sets
/// mc_LTPL when it builds a node. Fatal under mc_check_binary for E and A:
/// "Variables in LTPL formulas can only be quantified by Eo, Ao, Es, As for
/// detection binary codes!".
FormulaTree ltpl_quantified(int kind, Name var, FormulaTree body);
/// An argument in front of `rest`, as formula_argument, but setting mc_LTPL
/// (not mc_CTPL) unless it is the wildcard "TOP".
ParamList ltpl_argument(Name name, int type, ParamList rest, bool wildcard);
/// The regular predicate #text# (an F_REG node); its text's Name enters
/// REG_Expr.
FormulaTree ltpl_regular(Name text);
/// F f: f itself when it already is (true U g), else (true U f).
FormulaTree ltpl_eventually(FormulaTree f);
/// G f: f itself when it already is (false R g), else (false R f).
FormulaTree ltpl_globally(FormulaTree f);
/// A pattern of the strategy header (`source`, `destination`: 0 for none).
AsmSequenceStruct* ltpl_pattern(Name mnemonic, Name source, Name destination);
/// The header's patterns, in file order, for strategy 1 (keywords) or 2
/// (sequence). Fatal, with the reader's strategy-mismatch message, unless
/// mc_strategy (-I) is that strategy.
void ltpl_header(int strategy, AsmSequenceStruct* patterns);
