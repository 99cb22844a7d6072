/* binary/disasmIDAparse.y: the grammar of the prototype comments in the batch
   disassembler's listings. Private header: disasmIDAparse.tab.hpp */
%code requires {
#include "binary/ida.h"
#include "core/name.h"
}

%code {
#include "binary/imports.h"

// The parser's stack starts at 200 entries and may grow to 10,000; a deeper
// nesting of parameters ends in "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {disasmIDA}
%expect 0

%union {
  Name name;
  int number;
  IdaPrototype proto;
}

%token I_STDCALL "__stdcall"
%token I_CDECL "__cdecl"
%token I_DECLSPEC "__declspec"
%token I_FASTCALL "__fastcall"
%token I_THISCALL "__thiscall"
%token <name> I_IDENT "identifier"
%token I_ETC "..."
%token I_NEWLINE "end of line"

%type <number> conv pointee_params
%type <name> function
%type <proto> prototype

%%

/* Each prototype is stored at the end of its line, under the address of its
   line. */
listing:
  %empty
| listing prototype I_NEWLINE                 { ida_store_prototype($2); }
;

/* The function's name is the word directly before "(". */
prototype:
  conv function '(' ')' trailer                       { $$ = ida_prototype($1, $2); }
| conv function '(' params ')' trailer                { $$ = ida_prototype($1, $2); }
| conv I_IDENT I_IDENT '(' params ')' trailer         { $$ = ida_prototype($1, $3); }
;

conv:
  I_STDCALL                    { $$ = 1; }
| I_CDECL                      { $$ = 2; }
| I_DECLSPEC                   { $$ = 3; }
| I_FASTCALL                   { $$ = 4; }
| I_THISCALL                   { $$ = 5; }
;

function:
  I_IDENT
| qualifier I_IDENT            { $$ = $2; }
;

qualifier:
  I_IDENT ':' ':'
| qualifier I_IDENT ':' ':'
;

trailer:
  %empty
| I_IDENT
;

/* Only the parameters of the function itself are counted. */
params:
  param                        { Pnum++; }
| params ',' param             { Pnum++; }
;

param:
  I_ETC
| I_IDENT
| I_IDENT param
| I_IDENT '(' param ')' '(' pointee_params ')'
;

/* A function-pointer type names one to nine parameters of its own. */
pointee_params:
  param                        { $$ = 1; }
| pointee_params ',' param     { $$ = $1 + 1;
                                 if ($$ > 9) disasmIDAerror("syntax error"); }
;

%%
