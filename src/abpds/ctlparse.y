/* abpds/ctlparse.y: the grammar of CTL, CTPL and SCTPL formula files. Private
   header: ctlparse.tab.hpp */
%code requires {
#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"
struct AsmSequenceStruct;
}

%code {
#include "abpds/ctl.h"
#include "abpds/formula.h"
#include "abpds/seam_binary.h"
#include "core/name.h"

// The parser's stack starts at 200 entries and may grow to 10,000; deeper
// nesting ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {
Name top_name() { return name_create("TOP"); }
}  // namespace
}

%define api.prefix {ctl}
/* A header's last mnemonic followed by "(": its operands, not a formula. */
%expect 1

%union {
  Name name;
  int kind;
  FormulaTree tree;
  ParamListStruct* params;
  AsmSequenceStruct* patterns;
}

%token C_STRATEGY "strategy"
%token C_FORMULA "formula"
%token C_KEYWORDS "keywords"
%token C_SEQUENCE "sequence"
%token C_NOT "!"
%token C_OR "||"
%token C_AND "&&"
%token C_IMP "->"
%token C_EQV "<->"
%token C_EX "EX"
%token C_AX "AX"
%token C_EF "EF"
%token C_AF "AF"
%token C_EG "EG"
%token C_AG "AG"
%token C_E "E"
%token C_A "A"
%token C_U "U"
%token C_W "W"
%token C_EO "Eo"
%token C_AO "Ao"
%token C_ES "Es"
%token C_AS "As"
%token C_TRUE "true"
%token C_FALSE "false"
%token <name> C_IDENT "identifier"
%token <name> C_REGEX "regular expression"

%type <tree> formula
%type <params> arguments
%type <name> operand
%type <kind> quantifier
%type <patterns> patterns pattern

/* Loosest first. A quantifier's body reaches as far right as it can; a prefix
   temporal operator takes the whole "&&"/"||" chain to its right but stops
   before "<->" and "->"; "&&" and "||" are one level; "!" takes the next
   operand only. */
%precedence QUANTIFIER
%left C_IMP
%left C_EQV
%precedence C_EX C_AX C_EF C_AF C_EG C_AG
%left C_AND C_OR
%precedence C_NOT

%%

file:
  body
| header body
;

header:
  '[' C_STRATEGY C_KEYWORDS ']' patterns  { ctl_header(1, $5); }
| '[' C_STRATEGY C_SEQUENCE ']' patterns  { ctl_header(2, $5); }
;

/* Right recursion keeps the patterns in file order. */
patterns:
  pattern                      { $$ = $1; }
| pattern ';' patterns         { $$ = strategy_pattern_prepend($1, $3); }
;

pattern:
  C_IDENT                              { $$ = ctl_pattern($1, 0, 0); }
| C_IDENT '(' operand ')'              { $$ = ctl_pattern($1, $3, 0); }
| C_IDENT '(' operand ',' operand ')'  { $$ = ctl_pattern($1, $3, $5); }
;

operand:
  C_IDENT                      { $$ = $1; }
| '*'                          { $$ = top_name(); }
;

body:
  '[' C_FORMULA ']' formula    { ctlTree = $4; }
| formula                      { ctlTree = $1; }
;

formula:
  C_IDENT                      { $$ = formula_predicate($1, nullptr); }
| C_IDENT '(' arguments ')'    { $$ = formula_predicate($1, $3); }
| C_REGEX                      { $$ = formula_regular($1); }
| C_TRUE                       { $$ = formula_constant(F_TRUEEXP); }
| C_FALSE                      { $$ = formula_constant(F_FALSEEXP); }
| '(' formula ')'              { $$ = $2; }
| C_NOT formula                { $$ = formula_not($2); }
| formula C_AND formula        { $$ = formula_binary(F_AND, $1, $3); }
| formula C_OR formula         { $$ = formula_binary(F_OR, $1, $3); }
| formula C_EQV formula        { $$ = formula_equivalent($1, $3); }
| formula C_IMP formula        { $$ = formula_implies($1, $3); }
| quantifier C_IDENT formula %prec QUANTIFIER  { $$ = ctl_quantified($1, $2, $3); }
| C_EX formula                 { $$ = formula_unary(F_EX, $2); }
| C_AX formula                 { $$ = formula_unary(F_AX, $2); }
| C_EF formula                 { $$ = formula_binary(F_EU, formula_constant(F_TRUEEXP), $2); }
| C_AF formula                 { $$ = formula_binary(F_AU, formula_constant(F_TRUEEXP), $2); }
| C_EG formula                 { $$ = formula_binary(F_EW, formula_constant(F_FALSEEXP), $2); }
| C_AG formula                 { $$ = formula_binary(F_AW, formula_constant(F_FALSEEXP), $2); }
| C_A '[' formula C_U formula ']'  { $$ = formula_binary(F_AU, $3, $5); }
| C_E '[' formula C_U formula ']'  { $$ = formula_binary(F_EU, $3, $5); }
| C_A '[' formula C_W formula ']'  { $$ = formula_binary(F_AW, $3, $5); }
| C_E '[' formula C_W formula ']'  { $$ = formula_binary(F_EW, $3, $5); }
;

quantifier:
  C_E                          { $$ = CTL_E; }
| C_A                          { $$ = CTL_A; }
| C_EO                         { $$ = CTL_EO; }
| C_AO                         { $$ = CTL_AO; }
| C_ES                         { $$ = CTL_ES; }
| C_AS                         { $$ = CTL_AS; }
;

/* Built from the right: the last argument counts 1. */
arguments:
  C_IDENT                      { $$ = formula_argument($1, 0, nullptr, false); }
| '\'' C_IDENT                 { $$ = formula_argument($2, 1, nullptr, false); }
| '*'                          { $$ = formula_argument(top_name(), 1, nullptr, true); }
| C_IDENT ',' arguments        { $$ = formula_argument($1, 0, $3, false); }
| '\'' C_IDENT ',' arguments   { $$ = formula_argument($2, 1, $4, false); }
| '*' ',' arguments            { $$ = formula_argument(top_name(), 1, $3, true); }
;

%%
