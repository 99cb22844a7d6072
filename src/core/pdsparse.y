/* core/pdsparse.y: the grammar of pushdown-system text. Private header: pdsparse.tab.hpp
   Two forms share the declarations: the declaration form (defines, start
   configuration, atoms and assignments, rules with labels and guards) and the
   listing form that the front ends write ("Rules:" and "Propositions:").
   Guard terms and constant expressions are layered productions, because
   argument expressions give the same operator tokens another grouping, which
   the precedence declarations below settle. */
%code requires {
#include "core/ftree.h"
#include "core/name.h"
#include "core/pdsread.h"
#include "core/variables.h"

/// The pushed symbols of a rule head (0 when absent).
struct pds_pushed {
  Name first;
  Name second;
};
/// The dimensions of a declared variable, as pdsread_declare takes them.
struct pds_dims {
  int kind;
  int lo;
  int hi;
};
}

%code {
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/common.h"

int pdslex();

// The parser's stack starts at 200 entries and may grow to 10,000; deeper
// nesting ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {

/// The symbol whose "Propositions:" atoms are being read (0: record nothing).
Name pds_prop_symbol = 0;

FormulaTree pds_node(int token, FormulaTree l, FormulaTree r) {
  return etree_create(token, nullptr, l, r);
}

FormulaTree pds_number(int n) { return etree_create(E_NUMBER, n, nullptr, nullptr); }

/// "!" before a number is its logical negation; before anything else it is
/// dropped (an argument names a value, never its negation).
FormulaTree pds_not(FormulaTree e) {
  if (!e || e->token != E_NUMBER) return e;
  e->number = e->number == 0 ? 1 : 0;
  return e;
}

/// The word "TOP", an unknown value.
FormulaTree pds_top() { return ftree_create(E_IDENT, name_create("TOP"), nullptr, nullptr); }

/// A connective between whole arguments: empty when either side is.
FormulaTree pds_either(int token, FormulaTree l, FormulaTree r) {
  if (l && r) return pds_node(token, l, r);
  ftree_delete(l);
  ftree_delete(r);
  return nullptr;
}

/// The Name of a'b'c, the atom written as three words joined by primes.
Name pds_join_primes(Name a, Name b, Name c) {
  std::string s = name_globals_array[a];
  s += '\'';
  s += name_globals_array[b];
  s += '\'';
  s += name_globals_array[c];
  return name_create(s.c_str());
}

/// The new top "_" of a listing rule means a pop.
Name pds_pop_or(Name symbol) { return strcmp(name_globals_array[symbol], "_") == 0 ? 0 : symbol; }

}  // namespace
}

%define api.prefix {pds}
/* Every conflict lies in argument expressions and is settled by shifting:
   an operand may be empty, so "*" and "&" after an operator or at the start
   are prefix operators, a word after an operator is its right operand, ",,"
   is one token pair and "( )" at the start of an item is its own form; and
   the operators without precedence (comparisons, ".", "->", "[", "[[", "?")
   group to the right. */
%expect 291

%union {
  int number;
  Name name;
  char* text;
  const_t* quant;
  FormulaTree tree;
  pds_varref var;
  pds_pushed pushed;
  pds_dims dims;
}

%token <text> LABEL "label"
%token <name> IDENT "identifier"
%token <number> NUMBER "number"
%token <quant> QUANT "bound variable"
%token PDS_AND "&&"
%token PDS_OR "||"
%token PDS_NOT "!"
%token DB "[[ or ]]"
%token PDS_EQV "=="
%token PDS_XOR "^"
%token PDS_PLUS "+"
%token PDS_MINUS "-"
%token PDS_MULT "*"
%token PDS_DIV "/"
%token PDS_SHL "<<"
%token PDS_MOD "%"
%token PDS_LE "<="
%token PDS_EQ "="
%token PDS_NE "!="
%token PDS_GE ">="
%token PDS_FORALL "A"
%token PDS_EXISTS "E"
%token ENUM "enum"
%token ARROW "->"
%token PRIME "'"
%token GLOBAL "global"
%token LOCAL "local"
%token BOOL "bool"
%token INT "int"
%token DEFINE "define"
%token ATOMS "atoms"
%token RANGE "range"
%token BEGIN_RULE "Rules:"
%token BEGIN_PROPOSITION "Propositions:"
%token ASSIGNMENT "Assignment"
%token <name> CSQ "csq"
%token <name> CSEND "csend"
%token <name> CSINIT "csinit"
%token COMPLIMENT "~"

%type <number> constexpr csum cshift cprim cmp
%type <tree> guard guard_opt term tsum tshift tprim args arg aexpr
%type <var> var
%type <pushed> pushed
%type <name> local_name start_state stack_symbol state2 aname
%type <text> label_opt
%type <dims> dims

/* Loosest first. In guards: a quantifier's body reaches as far right as it
   can; then the connectives ("!" tightest). In argument expressions: "==",
   "&&", then the arithmetic in the grouping the model format prescribes;
   "||" and "^" join whole arguments, left to right; the prefix operators
   ("*", "&", "!", casts) bind tightest. */
%precedence QUANT_BODY
%left PDS_EQV
%left PDS_XOR
%left PDS_OR
%left PDS_AND
%precedence PDS_NOT
%right PDS_MULT PDS_MOD
%left PDS_PLUS PDS_MINUS
%left PDS_DIV
%left PDS_SHL
%precedence UNARY

%%

model:
  defines declarations { pdsread_end_declarations(); } body
;

body:
  start_opt sections rules
| BEGIN_RULE rules2 BEGIN_PROPOSITION props2      { pdsread_form2_end(); }
;

/* ---- definitions and declarations ---- */

defines:
  %empty
| defines DEFINE IDENT constexpr                  { pdsread_define($3, $4); }
| defines DEFINE NUMBER constexpr                 { /* already defined: the first one stays */ }
;

declarations:
  global_part local_parts
;

global_part:
  %empty
| GLOBAL { pdsread_begin_block(false, 0); } decls
;

local_parts:
  %empty
| local_parts LOCAL local_name { pdsread_begin_block(true, $3); } '(' local_symbols ')' decls
;

local_name:
  %empty                                          { $$ = 0; }
| IDENT
;

local_symbols:
  IDENT                                           { pdsread_local_symbol($1); }
| local_symbols ',' IDENT                         { pdsread_local_symbol($3); }
;

decls:
  decl
| decls decl
;

decl:
  BOOL bvars ';'
| INT ivars ';'
;

bvars:
  bvar
| bvars ',' bvar
;

bvar:
  IDENT dims                                      { pdsread_declare($1, false, 0, $2.kind, $2.lo, $2.hi); }
;

ivars:
  ivar
| ivars ',' ivar
;

ivar:
  IDENT dims '(' constexpr ')'                    { pdsread_declare($1, true, $4, $2.kind, $2.lo, $2.hi); }
;

dims:
  %empty                                          { $$ = pds_dims{0, 0, 0}; }
| '[' constexpr ']'                               { $$ = pds_dims{1, $2, 0}; }
| '[' constexpr ',' constexpr ']'                 { $$ = pds_dims{2, $2, $4}; }
;

/* "*" and "/" bind loosest, "<<" tightest. */
constexpr:
  csum
| constexpr PDS_MULT csum                         { $$ = pdsread_const_op(E_MULT, $1, $3); }
| constexpr PDS_DIV csum                          { $$ = pdsread_const_op(E_DIV, $1, $3); }
;

csum:
  cshift
| csum PDS_PLUS cshift                            { $$ = pdsread_const_op(E_PLUS, $1, $3); }
| csum PDS_MINUS cshift                           { $$ = pdsread_const_op(E_MINUS, $1, $3); }
;

cshift:
  cprim
| cshift PDS_SHL cprim                            { $$ = pdsread_const_op(E_SHL, $1, $3); }
;

cprim:
  NUMBER
| '(' constexpr ')'                               { $$ = $2; }
;

/* ---- start configuration ---- */

start_opt:
  %empty
| '(' start_state { pdsread_start_state($2); } guard_opt { pdsread_start_state_guard($4); }
  '<' start_symbols '>' ')'                       { pdsread_start_end(); }
;

start_state:
  IDENT
| CSINIT
| CSQ
| CSEND
;

start_symbols:
  start_symbol
| start_symbols start_symbol
;

start_symbol:
  stack_symbol { pdsread_start_symbol($1); } guard_opt { pdsread_start_symbol_guard($3); }
;

stack_symbol:
  IDENT
| '#'                                             { $$ = sharp; }
;

guard_opt:
  %empty                                          { $$ = nullptr; }
| '(' guard ')'                                   { $$ = $2; }
;

/* ---- atoms and assignments ---- */

sections:
  %empty
| sections ATOMS IDENT { pdsread_atoms($3); } items
| sections ASSIGNMENT aname PDS_EQ aname          { pdsread_assignment($3, $5); }
;

aname:
  IDENT
| PDS_AND LABEL                                   { free($2); $$ = name_create("TOP"); }
| LABEL '[' NUMBER ']'                            { free($1); $$ = name_create("TOP"); }
;

items:
  item
| items ',' item
;

/* A whole item f(args) or *f(args) is a predicate (pdsread_atom_item). */
item:
  '(' ')' arg                                     { ftree_delete($3); }
| arg                                             { pdsread_atom_item($1); }
;

/* An E_PARAM list; ",," puts "TOP" between its neighbours. */
args:
  arg                                             { $$ = pds_node(E_PARAM, $1, nullptr); }
| arg ',' args                                    { $$ = pds_node(E_PARAM, $1, $3); }
| arg ',' ',' args                                { $$ = pds_node(E_PARAM, $1, pds_node(E_PARAM, pds_top(), $4)); }
;

arg:
  aexpr
| arg PDS_OR aexpr                                { $$ = pds_either(E_OR, $1, $3); }
| arg PDS_XOR aexpr                               { $$ = pds_either(E_XOR, $1, $3); }
;

aexpr:
  %empty                                          { $$ = nullptr; }
| NUMBER                                          { $$ = pds_number($1); }
| COMPLIMENT NUMBER                               { $$ = pds_number($2); }
| IDENT                                           { $$ = pdsread_arg_word($1); }
| PDS_AND LABEL                                   { free($2); $$ = pds_top(); }
| LABEL '[' NUMBER ']'                            { free($1); $$ = pds_top(); }
| IDENT '(' args ')'                              { $$ = etree_create(E_FUNC, $1, $3, nullptr); }
| '(' arg ')'                                     { $$ = $2; }
| '(' INT ')' aexpr %prec UNARY                   { $$ = $4; }
| ENUM '(' aexpr ')'                              { $$ = $3; }
| PDS_MULT aexpr %prec UNARY                      { $$ = $2 ? pds_node(E_POINTER, $2, nullptr) : pds_top(); }
| PDS_AND aexpr %prec UNARY                       { $$ = pds_node(E_DEFER, $2, nullptr); }
| PDS_NOT aexpr %prec UNARY                       { $$ = pds_not($2); }
| aexpr PDS_PLUS aexpr                            { $$ = pds_node(E_PLUS, $1, $3); }
| aexpr PDS_MINUS aexpr                           { $$ = pds_node(E_MINUS, $1, $3); }
| aexpr PDS_MULT aexpr                            { $$ = pds_node(E_MULT, $1, $3); }
| aexpr PDS_DIV aexpr                             { $$ = pds_node(E_DIV, $1, $3); }
| aexpr PDS_SHL aexpr                             { $$ = pds_node(E_SHL, $1, $3); }
| aexpr PDS_MOD aexpr                             { $$ = pds_node(E_MOD, $1, $3); }
| aexpr PDS_AND aexpr                             { $$ = pds_node(E_AND, $1, $3); }
| aexpr PDS_EQV aexpr                             { $$ = pds_node(E_EQV, $1, $3); }
| aexpr cmp aexpr                                 { $$ = pds_node($2, $1, $3); }
| aexpr ARROW aexpr                               { $$ = pds_node(E_ARROW, $1, $3); }
| aexpr '.' aexpr                                 { $$ = pds_node(E_ARROW, $1, $3); }
| aexpr '[' aexpr ']'                             { $$ = pds_node(E_MEM, $1, $3); }
| aexpr DB types DB                               { $$ = $1; }
| aexpr DB types DB ']'                           { $$ = $1; }
| aexpr '?' aexpr ':' aexpr                       { ftree_delete($1); ftree_delete($3); ftree_delete($5); $$ = nullptr; }
;

types:
  type_word
| types type_word
;

type_word:
  IDENT
| INT
| PDS_MULT
| '[' NUMBER
| '[' NUMBER ']'
;

/* ---- rules of the declaration form ---- */

rules:
  %empty
| rules rule
;

rule:
  IDENT '<' IDENT '>' ARROW IDENT '<' pushed '>' { pdsread_rule_head($1, $3, $6, $8.first, $8.second); }
  label_opt guard_opt                             { pdsread_rule_end($11, $12); }
;

pushed:
  %empty                                          { $$ = pds_pushed{0, 0}; }
| IDENT                                           { $$ = pds_pushed{$1, 0}; }
| IDENT IDENT                                     { $$ = pds_pushed{$1, $2}; }
;

label_opt:
  %empty                                          { $$ = nullptr; }
| LABEL
;

/* ---- guards ---- */

guard:
  guard PDS_EQV guard                             { $$ = pds_node(E_EQV, $1, $3); }
| guard PDS_XOR guard                             { $$ = pds_node(E_XOR, $1, $3); }
| guard PDS_OR guard                              { $$ = pds_node(E_OR, $1, $3); }
| guard PDS_AND guard                             { $$ = pds_node(E_AND, $1, $3); }
| PDS_NOT guard                                   { $$ = pds_node(E_NOT, $2, nullptr); }
| '(' guard ')'                                   { $$ = $2; }
| var                                             { $$ = pdsread_cond_var($1, nullptr); }
| var '[' term ']'                                { $$ = pdsread_cond_var($1, $3); }
| term cmp term                                   { $$ = pdsread_comparison($2, $1, $3); }
| PDS_FORALL IDENT { $<quant>$ = pdsread_quant_open($2); } '(' constexpr ',' constexpr ')' guard %prec QUANT_BODY
                                                  { $$ = pdsread_quant_close(E_FORALL, $<quant>3, $5, $7, $9); }
| PDS_EXISTS IDENT { $<quant>$ = pdsread_quant_open($2); } '(' constexpr ',' constexpr ')' guard %prec QUANT_BODY
                                                  { $$ = pdsread_quant_close(E_EXISTS, $<quant>3, $5, $7, $9); }
;

cmp:
  '<'                                             { $$ = E_LT; }
| PDS_LE                                          { $$ = E_LE; }
| PDS_EQ                                          { $$ = E_EQ; }
| PDS_NE                                          { $$ = E_NE; }
| PDS_GE                                          { $$ = E_GE; }
| '>'                                             { $$ = E_GT; }
;

/* "*" and "/" bind loosest, "<<" tightest, as in constant expressions. */
term:
  tsum
| term PDS_MULT tsum                              { $$ = pds_node(E_MULT, $1, $3); }
| term PDS_DIV tsum                               { $$ = pds_node(E_DIV, $1, $3); }
;

tsum:
  tshift
| tsum PDS_PLUS tshift                            { $$ = pds_node(E_PLUS, $1, $3); }
| tsum PDS_MINUS tshift                           { $$ = pds_node(E_MINUS, $1, $3); }
;

tshift:
  tprim
| tshift PDS_SHL tprim                            { $$ = pds_node(E_SHL, $1, $3); }
;

tprim:
  var                                             { $$ = pdsread_term_var($1, nullptr); }
| var '[' term ']'                                { $$ = pdsread_term_var($1, $3); }
| QUANT                                           { $$ = etree_create(E_QUANT, $1, nullptr, nullptr); }
| NUMBER                                          { $$ = pds_number($1); }
;

var:
  IDENT                                           { $$ = pds_varref{$1, 0}; }
| IDENT PRIME                                     { $$ = pds_varref{$1, 1}; }
| IDENT PRIME PRIME                               { $$ = pds_varref{$1, 2}; }
;

/* ---- the listing form ---- */

rules2:
  %empty
| rules2 rule2
;

rule2:
  state2 IDENT ARROW state2 IDENT IDENT ';'       { pdsread_rule2($1, $2, $4, $5, $6); }
| state2 IDENT ARROW state2 IDENT ';'             { pdsread_rule2($1, $2, $4, pds_pop_or($5), 0); }
| state2 '#' ARROW state2 '#' ';'                 { pdsread_rule2($1, sharp, $4, sharp, 0); }
| state2 '#' ARROW state2 IDENT '#' ';'           { pdsread_rule2($1, sharp, $4, $5, sharp); }
;

state2:
  IDENT
| CSQ
| CSINIT
| CSEND
;

props2:
  %empty
| props2 prop2
;

/* Only "csq" lines give atoms. */
prop2:
  CSQ IDENT CSQ IDENT { pds_prop_symbol = $2; } prop_atoms ';'
| CSEND IDENT CSEND IDENT { pds_prop_symbol = 0; } prop_atoms ';'
| CSINIT IDENT CSINIT IDENT { pds_prop_symbol = 0; } prop_atoms ';'
| CSQ '#' CSQ '#' ';'
| CSEND '#' CSEND '#' ';'
| CSINIT '#' CSINIT '#' ';'
;

prop_atoms:
  %empty
| prop_atoms prop_atom
;

prop_atom:
  IDENT                                           { if (pds_prop_symbol) pdsread_proposition(pds_prop_symbol, $1); }
| IDENT PRIME IDENT PRIME IDENT                   { if (pds_prop_symbol) pdsread_proposition(pds_prop_symbol, pds_join_primes($1, $3, $5)); }
;

%%
