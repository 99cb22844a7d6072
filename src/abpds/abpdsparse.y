/* abpds/abpdsparse.y: the grammar of alternating systems written as text (the
   -l2 model files). Private header: abpdsparse.tab.hpp */
%code requires {
#include "core/name.h"
struct ABPDSRightSideStruct;
}

%code {
#include "abpds/abpdsread.h"

// The parser's stack starts at 200 entries and may grow to 10,000; a longer
// conjunction or initial stack ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {abpds}
%expect 0

%union {
  Name name;
  NameStack stack;
  ABPDSRightSideStruct* right;
}

%token A_ACCEPTING "accepting"
%token <name> A_TRUE "true"
%token <name> A_IDENT "identifier"
%token A_ARROW "-->"
%token A_AND "&"

%type <name> state
%type <stack> stack
%type <right> right conf

%%

file:
  head rules
;

/* The initial configuration and the accepting list, each optional, in either
   order, both before the first rule. */
head:
  %empty
| init
| init accept
| accept
| accept init
;

init:
  '(' state '<' stack '>' ')'  { abpds_init($2, $4); }
;

/* Built from the right: the last symbol lies on sharp, the first is the top. */
stack:
  A_IDENT                      { $$ = abpds_stack_push($1, nullptr); }
| A_IDENT stack                { $$ = abpds_stack_push($1, $2); }
;

accept:
  A_ACCEPTING names
;

names:
  state                        { abpds_accepting($1); }
| state ',' names              { abpds_accepting($1); }
;

rules:
  %empty
| rules rule
;

rule:
  state '<' A_IDENT '>' A_ARROW right   { abpds_rule($1, $3, $6); }
| state '<' A_IDENT '>' A_ARROW A_TRUE  { abpds_true_rule($1, $3, $6); }
;

/* Built from the right, so inner names are numbered from the second member
   on, the first member last. */
right:
  conf                         { $$ = $1; }
| conf A_AND right             { $$ = abpds_conjoin($1, $3); }
;

conf:
  state '<' A_IDENT A_IDENT '>'  { $$ = abpds_conf($1, $3, $4); }
| state '<' A_IDENT '>'          { $$ = abpds_conf($1, $3, 0); }
| state '<' '>'                  { $$ = abpds_conf($1, 0, 0); }
;

/* Reduced as soon as the identifier is read, so a refusal names its line. */
state:
  A_IDENT                      { $$ = abpds_state($1); }
;

%%
