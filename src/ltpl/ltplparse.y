/* ltpl/ltplparse.y: the grammar of LTPL and SLTPL formula files. Private
   header: ltplparse.tab.hpp */
%code requires {
#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"
struct AsmSequenceStruct;
}

%code {
#include "abpds/formula.h"
#include "abpds/seam_binary.h"
#include "core/name.h"
#include "ltpl/ltpl.h"

// The parser's stack starts at 200 entries and may grow to 10,000; deeper
// nesting ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {
Name top_name() { return name_create("TOP"); }
}  // namespace
}

%define api.prefix {ltpl}
/* A header's last mnemonic followed by "(": its operands, not a formula. */
%expect 1

%union {
  Name name;
  int kind;
  FormulaTree tree;
  ParamListStruct* params;
  AsmSequenceStruct* patterns;
}

%token L_STRATEGY "strategy"
%token L_FORMULA "formula"
%token L_KEYWORDS "keywords"
%token L_SEQUENCE "sequence"
%token L_NOT "!"
%token L_OR "||"
%token L_AND "&&"
%token L_IMP "->"
%token L_EQV "<->"
%token L_X "X"
%token L_F "F"
%token L_G "G"
%token L_U "U"
%token L_R "R"
%token L_E "E"
%token L_A "A"
%token L_EO "Eo"
%token L_AO "Ao"
%token L_ES "Es"
%token L_AS "As"
%token L_TRUE "true"
%token L_FALSE "false"
%token <name> L_IDENT "identifier"
%token <name> L_REGEX "regular expression"

%type <tree> formula
%type <params> arguments
%type <name> operand
%type <kind> quantifier
%type <patterns> patterns pattern

/* Loosest first. A quantifier's body reaches as far right as it can; a prefix
   temporal operator takes everything to its right but stops before "<->" and
   "->"; "U" and "R" are one level, looser than "||", which is looser than
   "&&"; "!" takes the next operand only. */
%precedence QUANTIFIER
%left L_IMP
%left L_EQV
%precedence L_X L_F L_G
%left L_U L_R
%left L_OR
%left L_AND
%precedence L_NOT

%%

file:
  body
| header body
;

header:
  '[' L_STRATEGY L_KEYWORDS ']' patterns  { ltpl_header(1, $5); }
| '[' L_STRATEGY L_SEQUENCE ']' patterns  { ltpl_header(2, $5); }
;

/* Right recursion keeps the patterns in file order. */
patterns:
  pattern                      { $$ = $1; }
| pattern ';' patterns         { $$ = strategy_pattern_prepend($1, $3); }
;

pattern:
  L_IDENT                              { $$ = ltpl_pattern($1, 0, 0); }
| L_IDENT '(' operand ')'              { $$ = ltpl_pattern($1, $3, 0); }
| L_IDENT '(' operand ',' operand ')'  { $$ = ltpl_pattern($1, $3, $5); }
;

operand:
  L_IDENT                      { $$ = $1; }
| '*'                          { $$ = top_name(); }
;

body:
  '[' L_FORMULA ']' formula    { ltplTree = $4; }
| formula                      { ltplTree = $1; }
;

formula:
  L_IDENT                      { $$ = formula_predicate($1, nullptr, FORMULA_LINEAR); }
| L_IDENT '(' arguments ')'    { $$ = formula_predicate($1, $3, FORMULA_LINEAR); }
| L_REGEX                      { $$ = ltpl_regular($1); }
| L_TRUE                       { $$ = formula_constant(F_TRUEEXP); }
| L_FALSE                      { $$ = formula_constant(F_FALSEEXP); }
| '(' formula ')'              { $$ = $2; }
| L_NOT formula                { $$ = formula_not($2, FORMULA_LINEAR); }
| formula L_AND formula        { $$ = formula_binary(F_AND, $1, $3); }
| formula L_OR formula         { $$ = formula_binary(F_OR, $1, $3); }
| formula L_EQV formula        { $$ = formula_equivalent($1, $3, FORMULA_LINEAR); }
| formula L_IMP formula        { $$ = formula_implies($1, $3, FORMULA_LINEAR); }
| quantifier L_IDENT formula %prec QUANTIFIER  { $$ = ltpl_quantified($1, $2, $3); }
| L_X formula                  { $$ = formula_unary(F_X, $2); }
| L_F formula                  { $$ = ltpl_eventually($2); }
| L_G formula                  { $$ = ltpl_globally($2); }
| formula L_U formula          { $$ = formula_binary(F_U, $1, $3); }
| formula L_R formula          { $$ = formula_binary(F_R, $1, $3); }
;

quantifier:
  L_E                          { $$ = LTPL_E; }
| L_A                          { $$ = LTPL_A; }
| L_EO                         { $$ = LTPL_EO; }
| L_AO                         { $$ = LTPL_AO; }
| L_ES                         { $$ = LTPL_ES; }
| L_AS                         { $$ = LTPL_AS; }
;

/* Built from the right: the last argument counts 1. */
arguments:
  L_IDENT                      { $$ = ltpl_argument($1, 0, nullptr, false); }
| '\'' L_IDENT                 { $$ = ltpl_argument($2, 1, nullptr, false); }
| '*'                          { $$ = ltpl_argument(top_name(), 1, nullptr, true); }
| L_IDENT ',' arguments        { $$ = ltpl_argument($1, 0, $3, false); }
| '\'' L_IDENT ',' arguments   { $$ = ltpl_argument($2, 1, $4, false); }
| '*' ',' arguments            { $$ = ltpl_argument(top_name(), 1, $3, true); }
;

%%
