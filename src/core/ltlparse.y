/* core/ltlparse.y: the grammar of LTL formulas. Private header: ltlparse.tab.hpp */
%code requires {
#include "core/ftree.h"
#include "core/name.h"
}

%code {
#include "core/ltl.h"
#include "core/mcheck.h"

int ltllex();

// The parser's stack starts at 200 entries and may grow to 10,000; deeper
// nesting ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {ltl}
%expect 0

%union {
  Name name;
  FormulaTree tree;
}

%token L_NOT "!"
%token L_OR "||"
%token L_AND "&&"
%token L_IMP "->"
%token L_EQV "<->"
%token L_ALWAYS "[]"
%token L_EVENTUALLY "<>"
%token L_UNTIL "U"
%token L_DUAL "V"
%token L_NEXT "X"
%token L_TRUE "true"
%token L_FALSE "false"
%token <name> L_IDENT "atom"

%type <tree> formula

/* Loosest first. A prefix temporal operator takes the longest formula to its
   right that has no "->" or "<->" outside parentheses, so it sits between the
   implication and the until; "!" takes only what stands right after it. */
%left L_EQV
%left L_IMP
%precedence L_ALWAYS L_EVENTUALLY L_NEXT
%left L_UNTIL L_DUAL
%left L_OR
%left L_AND
%precedence L_NOT

%%

input:
  formula                      { ltl_tree = $1; }
| %empty                       { if (!mc_inverse) ltlerror("syntax error"); ltl_tree = nullptr; }
;

formula:
  L_IDENT                      { $$ = ltl_atom($1); }
| L_TRUE                       { $$ = ftree_create(F_TRUE, 0, nullptr, nullptr); }
| L_FALSE                      { $$ = ftree_create(F_FALSE, 0, nullptr, nullptr); }
| '(' formula ')'              { $$ = $2; }
| L_NOT formula                { $$ = ftree_create(F_NOT, 0, $2, nullptr); }
| L_ALWAYS formula             { $$ = ftree_create(F_G, 0, $2, nullptr); }
| L_EVENTUALLY formula         { $$ = ftree_create(F_F, 0, $2, nullptr); }
| L_NEXT formula               { $$ = ftree_create(F_X, 0, $2, nullptr); }
| formula L_UNTIL formula      { $$ = ftree_create(F_U, 0, $1, $3); }
| formula L_DUAL formula       { $$ = ftree_create(F_V, 0, $1, $3); }
| formula L_AND formula        { $$ = ftree_create(F_AND, 0, $1, $3); }
| formula L_OR formula         { $$ = ftree_create(F_OR, 0, $1, $3); }
| formula L_EQV formula        { $$ = ftree_create(F_EQV, 0, $1, $3); }
| formula L_IMP formula        { $$ = ftree_create(F_IMP, 0, $1, $3); }
;

%%
