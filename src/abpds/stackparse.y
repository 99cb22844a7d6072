/* abpds/stackparse.y: the grammar of pushdown-rule lists (parse_stacks).
   Private header: stackparse.tab.hpp */
%code requires {
#include "core/name.h"
}

%code {
#include "abpds/abpdsread.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {stack}
%expect 0

%union {
  Name name;
}

%token S_ARROW "->"
%token <name> S_IDENT "identifier"

%%

file:
  init rules
;

/* The initial state is not recorded, only its stack. */
init:
  %empty
| '(' S_IDENT '<' symbols '>' ')'
;

symbols:
  %empty
| S_IDENT symbols              { stack_symbol($1); }
;

rules:
  %empty
| rules rule
;

rule:
  S_IDENT '<' S_IDENT '>' S_ARROW S_IDENT '<' '>'                  { stack_rule($1, $3, $6, 0, 0); }
| S_IDENT '<' S_IDENT '>' S_ARROW S_IDENT '<' S_IDENT '>'          { stack_rule($1, $3, $6, $8, 0); }
| S_IDENT '<' S_IDENT '>' S_ARROW S_IDENT '<' S_IDENT S_IDENT '>'  { stack_rule($1, $3, $6, $8, $9); }
;

%%
