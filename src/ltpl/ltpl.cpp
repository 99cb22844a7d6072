// ltpl/ltpl.cpp: the reader of LTPL and SLTPL formula files.
#include "ltpl/ltpl.h"

#include "abpds/formula.h"
#include "abpds/seam_binary.h"
#include "base/common.h"
#include "core/mcheck.h"

namespace {

// Turns a formula file into the tree ltplTree and then into text. The parser's actions build the
// tree from the operands upwards, and on the way they fill operator_vars and REG_Expr, raise
// mc_LTPL and count header patterns. That state is shared, so build_ltpl_formula empties the sets
// before parsing and ltpl_reset restores the rest between runs.
const common_start_values<ltplTree, mc_LTPL2LTLExist> ltpl_start;

/// Patterns of the header being read.
int pattern_count = 0;

// A nonzero mode set earlier is kept: a 2 stays 2.
void set_ltpl() {
  if (!mc_LTPL) mc_LTPL = 1;
}

/// In binary mode, once the quantifiers are expanded, an argument's Name field
/// holds a value handle, so the number is what identifies it.
bool arguments_as_numbers() { return mc_check_binary && (mc_LTPL2LTL || mc_LTPL2LTLExist); }

void print_params(ParamList p) {
  for (bool first = true; p; p = p->next, first = false) {
    if (!first) common_addbuf(",");
    // Type 1 arguments carry a leading quote: x of type 0 before y of type 1 gives x,'y.
    if (p->type == 1) common_addbuf("'");
    if (arguments_as_numbers())
      common_addbuf("%d", p->name);
    else
      common_addbuf("%s", name_globals_array[p->name]);
  }
}

// The parentheses are unconditional, so the text needs no precedence rules: a U over p and a
// conjunction prints as (p U (q && r)).
void print_pair(FormulaTree a, const char* middle, FormulaTree b) {
  common_addbuf("(");
  LTPLPrintFormula(a);
  common_addbuf("%s", middle);
  LTPLPrintFormula(b);
  common_addbuf(")");
}

void print_one(const char* open, FormulaTree a) {
  common_addbuf("%s(", open);
  LTPLPrintFormula(a);
  common_addbuf(")");
}

void print_quantifier(const char* open, FormulaTree tree) {
  // The bound variable is the first cell of params and the body is the left operand, giving for
  // example A x(p).
  common_addbuf("%s%s", open, name_globals_array[tree->params->name]);
  print_one("", tree->left);
}

}  // namespace

void ltplerror(const char* info) {
  common_error("LTPL syntax error in formula: %s at line: %d", info, ltpllineno);
}

FormulaTree ltpl_quantified(int kind, Name var, FormulaTree body) {
  return formula_quantified(kind, var, body, set_ltpl,
                            "Variables in LTPL formulas can only be quantified by Eo, Ao, Es, As for "
                            "detection binary codes!");
}

ParamList ltpl_argument(Name name, int type, ParamList rest, bool wildcard) {
  // Arguments are built from the last to the first: for p(a,b,c), c has no rest and restarts the
  // count at 1, b makes it 2 and a 3.
  paramLength = rest ? paramLength + 1 : 1;
  if (!wildcard) set_ltpl();
  if (type == 0) operator_vars.insert(name);
  return createParam(name, type, rest);
}

FormulaTree ltpl_regular(Name text) {
  REG_Expr.insert(text);
  return formula_regular(text, F_REG);
}

FormulaTree ltpl_eventually(FormulaTree f) {
  // The token is tested first because only a U node is sure to have the left operand read next. F
  // F p thus stays one node, true U p.
  if (f->token == F_U && f->left->token == F_TRUEEXP) return f;
  return formula_binary(F_U, formula_constant(F_TRUEEXP), f);
}

FormulaTree ltpl_globally(FormulaTree f) {
  if (f->token == F_R && f->left->token == F_FALSEEXP) return f;
  return formula_binary(F_R, formula_constant(F_FALSEEXP), f);
}

AsmSequenceStruct* ltpl_pattern(Name mnemonic, Name source, Name destination) {
  // The list carries no length of its own, so this count must match the patterns handed to
  // ltpl_header.
  pattern_count++;
  return strategy_pattern_new(mnemonic, source, destination);
}

void ltpl_header(int strategy, AsmSequenceStruct* patterns) {
  if (mc_strategy != strategy)
    common_error("The strategy specified in commands is inconsistent to the specification!");
  strategy_patterns_store(strategy, patterns, pattern_count);
  // Without this, a header of 3 patterns followed by one of 2 would be stored with the count 5.
  pattern_count = 0;
}

FormulaTree ltpl_pushNegation(FormulaTree ftree) {
  return formula_push_negation(ftree, FORMULA_LINEAR);
}

void LTPLPrintFormula(FormulaTree tree) {
  switch (tree->token) {
    case F_NOT:
      print_one("! ", tree->left);
      break;
    case F_AND:
      print_pair(tree->left, " && ", tree->right);
      break;
    case F_OR:
      print_pair(tree->left, " || ", tree->right);
      break;
    case F_U:
      print_pair(tree->left, " U ", tree->right);
      break;
    case F_R:
      print_pair(tree->left, " R ", tree->right);
      break;
    case F_X:
      print_one("X ", tree->left);
      break;
    case F_IDENT:
      common_addbuf("%s", name_globals_array[tree->ident]);
      if (tree->params) {
        common_addbuf("(");
        print_params(tree->params);
        common_addbuf(")");
      }
      break;
    case F_REG:
      common_addbuf("#%s#", name_globals_array[tree->ident]);
      break;
    case F_FALSEEXP:
      common_addbuf("false");
      break;
    case F_TRUEEXP:
      common_addbuf("true");
      break;
    case F_A:
      // The run reads this to decide on the quantifier expansion.
      mc_LTPL2LTLExist = 1;
      print_quantifier("A ", tree);
      break;
    case F_E:
      print_quantifier("E ", tree);
      break;
    default:
      common_error("unknown token in LTPL formula (%i), %s", tree->token, common_strbuf);
  }
}

void build_ltpl_formula(const char* formula) {
  // The actions only insert into their sets, so names from an earlier formula would otherwise
  // remain.
  operator_vars.clear();
  stack_vars.clear();
  mc_ctl_insts.clear();
  sourceSet.clear();
  REG_Expr.clear();
  FILE* file = common_fopen_regular(formula);
  if (!file) common_error("LTPL formula file %s not found", formula);
  ltpl_scan_file(file);
  ltplparse();
  ltpl_scan_done();
  fclose(file);
  formula_write_operator_names();
  formula_registry_release();
  // LTPLPrintFormula appends, so the buffer has to start fresh.
  common_strbuf_new();
  LTPLPrintFormula(ltplTree);
  printf("This is the LTPL formula: %s\n", common_strbuf);
}

void ltpl_reset() {
  ltpl_scan_done();
  pattern_count = 0;
  ltpl_start.restore();
  REG_Expr.clear();
  // ltpl_scan_done leaves the line counter alone; without this, errors in the next file would be
  // numbered on from the last one.
  ltpllineno = 1;
}
