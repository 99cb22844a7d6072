/* ltpl/regparse.y: the grammar of regular expressions over stack symbols.

   One grammar, one precedence table and one scanner (reglex.l) serve two
   readers: bison runs on this file twice, with the prefix regexp (the reader
   that builds automata, nfa.h) and with the prefix regsub (the reader that
   writes the expression back with values substituted, regsub.h; compiled
   with REG_SUBSTITUTION). The actions call the reader's own namespace of
   constructions, so both readers accept exactly the same texts.
   Private headers: regexpparse.tab.hpp, regsubparse.tab.hpp */
%code requires {
#include "core/name.h"
#include "ltpl/nfa.h"
#include "ltpl/regsub.h"
#ifdef REG_SUBSTITUTION
namespace reg_actions = regsub_actions;
#else
namespace reg_actions = regexp_actions;
#endif
}

%code {
#include "base/common.h"

// The parser's stack starts at 200 entries and may grow to 10,000; deeper
// nesting ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

// Both readers take their tokens from the one scanner.
static_assert(R_SYMBOL == REG_SYMBOL_TOKEN);
#undef yylex
#define yylex() reg_scan_token(&yylval.name)
}

%expect 0

%union {
  Name name;
  reg_actions::Value value;
}

%token <name> R_SYMBOL 258 "symbol"

%type <value> expression

/* Loosest first; both binary operators group to the left. */
%left '+'
%left '.'
%precedence '*'

%%

regexp:
  expression                   { reg_actions::done($1); }
;

expression:
  R_SYMBOL                     { $$ = reg_actions::symbol($1); }
| '|'                          { $$ = reg_actions::any(); }
| expression '+' expression    { $$ = reg_actions::sum($1, $3); }
| expression '.' expression    { $$ = reg_actions::cat($1, $3); }
| expression '*'               { $$ = reg_actions::star($1); }
| '(' expression ')'           { $$ = reg_actions::group($2); }
;

%%
