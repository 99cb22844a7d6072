/* binary/disAPIparse.y: the grammar of the API definitions. Private header:
   disAPIparse.tab.hpp */
%code requires {
#include "core/name.h"
}

%code {
#include "binary/api.h"

// The parser's stack starts at 200 entries and may grow to 10,000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {disAPI}
%expect 0

%union {
  Name name;
  int number;
}

%token P_STDCALL "WINAPI"
%token P_CDECL "__cdecl"
%token P_DECLSPEC "__declspec"
%token P_FASTCALL "__fastcall"
%token <number> P_NUM "number"
%token <name> P_IDENT "identifier"

%type <number> conv

%%

/* Entries need not stand on lines of their own. */
file:
  %empty
| file entry
;

/* Result type, convention, name, parameter count. */
entry:
  P_IDENT conv P_IDENT '@' P_NUM    { api_definition($1, $2, $3, $5); }
;

conv:
  P_STDCALL                    { $$ = 1; }
| P_CDECL                      { $$ = 2; }
| P_DECLSPEC                   { $$ = 3; }
| P_FASTCALL                   { $$ = 4; }
;

%%
