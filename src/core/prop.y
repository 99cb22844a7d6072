/* core/prop.y: the grammar of quoted-atom properties. Private header: prop.tab.hpp
   Terms and conditions are apart: a term is never parenthesised and a
   comparison never chains, so a bare variable is a condition or a term by
   what follows it. */
%code requires {
#include "core/ftree.h"
#include "core/name.h"
#include "core/variables.h"
}

%code {
#include "base/common.h"
#include "core/prop.h"

int proplex();

// The parser's stack starts at 200 entries and may grow to 10,000; deeper
// nesting ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {
const_t* prop_bind(Name name);
FormulaTree prop_quantifier(int token, const_t* bound, FormulaTree lower, FormulaTree upper,
                            FormulaTree body);
FormulaTree prop_op(int token, FormulaTree left, FormulaTree right) {
  return etree_create(token, nullptr, left, right);
}
}
}

%define api.prefix {prop}
%expect 0

%union {
  int number;
  Name name;
  const_t* quant;
  FormulaTree tree;
}

%token PR_FORALL "A"
%token PR_EXISTS "E"
%token <number> PR_NUMBER "number"
%token <quant> PR_QUANT "bound variable"
%token <name> PR_IDENT "identifier"
%token PR_OR "|"
%token PR_AND "&"
%token PR_XOR "^"
%token PR_NOT "!"
%token PR_EQV "=="
%token PR_PLUS "+"
%token PR_MINUS "-"
%token PR_MULT "*"
%token PR_DIV "/"
%token PR_SHL "<<"
%token PR_LE "<="
%token PR_EQ "="
%token PR_NE "!="
%token PR_GE ">="

%type <tree> formula quantified comparison variable term
%type <quant> binder
%type <number> relation

/* Loosest first. A quantifier's body is the longest formula to its right. */
%precedence QUANTIFIED
%left PR_EQV
%left PR_XOR
%left PR_OR
%left PR_AND
%precedence PR_NOT
%left PR_PLUS PR_MINUS
%left PR_MULT PR_DIV
%left PR_SHL

%%

input:
  formula                          { proptree = $1; }
;

formula:
  variable                         { $$ = $1; }
| comparison                       { $$ = $1; }
| '(' formula ')'                  { $$ = $2; }
| PR_NOT formula                   { $$ = prop_op(E_NOT, $2, nullptr); }
| formula PR_OR formula            { $$ = prop_op(E_OR, $1, $3); }
| formula PR_AND formula           { $$ = prop_op(E_AND, $1, $3); }
| formula PR_XOR formula           { $$ = prop_op(E_XOR, $1, $3); }
| formula PR_EQV formula           { $$ = prop_op(E_EQV, $1, $3); }
| quantified                       { $$ = $1; }
;

quantified:
  PR_FORALL binder '(' term ',' term ')' formula %prec QUANTIFIED
                                   { $$ = prop_quantifier(E_FORALL, $2, $4, $6, $8); }
| PR_EXISTS binder '(' term ',' term ')' formula %prec QUANTIFIED
                                   { $$ = prop_quantifier(E_EXISTS, $2, $4, $6, $8); }
;

/* Bound from here on: the name scans as a bound variable in the bounds and
   the body. */
binder:
  PR_IDENT                         { $$ = prop_bind($1); }
;

variable:
  PR_IDENT                         { $$ = ftree_create(E_IDENT, $1, nullptr, nullptr); }
| PR_IDENT '[' term ']'            { $$ = ftree_create(E_IDENT, $1, nullptr, $3); }
;

comparison:
  term relation term               { $$ = ftree_create(E_IEXPR, $2, $1, $3); }
;

relation:
  '<'                              { $$ = E_LT; }
| PR_LE                            { $$ = E_LE; }
| PR_EQ                            { $$ = E_EQ; }
| PR_NE                            { $$ = E_NE; }
| PR_GE                            { $$ = E_GE; }
| '>'                              { $$ = E_GT; }
;

term:
  variable                         { $$ = $1; }
| PR_QUANT                         { $$ = etree_create(E_QUANT, $1, nullptr, nullptr); }
| PR_NUMBER                        { $$ = etree_create(E_NUMBER, $1, nullptr, nullptr); }
| term PR_PLUS term                { $$ = prop_op(E_PLUS, $1, $3); }
| term PR_MINUS term               { $$ = prop_op(E_MINUS, $1, $3); }
| term PR_MULT term                { $$ = prop_op(E_MULT, $1, $3); }
| term PR_DIV term                 { $$ = prop_op(E_DIV, $1, $3); }
| term PR_SHL term                 { $$ = prop_op(E_SHL, $1, $3); }
;

%%

namespace {

const_t* prop_bind(Name name) {
  const_t* q = static_cast<const_t*>(common_malloc(sizeof(const_t)));
  *q = const_t{name, 0, 0, 0, quantlist};
  quantlist = q;
  return q;
}

// The bound variable leaves scope; its record stays with the node. The
// bounds go into an E_PARAM node, as the ranges are only known once the
// model's constants are.
FormulaTree prop_quantifier(int token, const_t* bound, FormulaTree lower, FormulaTree upper,
                            FormulaTree body) {
  quantlist = bound->next;
  bound->next = nullptr;
  return etree_create(token, bound, body, prop_op(E_PARAM, lower, upper));
}

}  // namespace
