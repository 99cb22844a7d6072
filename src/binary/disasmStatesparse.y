/* binary/disasmStatesparse.y: the grammar of the static analyser's dump of
   abstract states. Private header: disasmStatesparse.tab.hpp */
%code requires {
#include "binary/jakstates.h"
#include "core/name.h"
}

%code {
// The parser's stack starts at 200 entries and may grow to 10,000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {disasmStates}
%expect 0

%union {
  Name name;
  JakValue value;
}

%token T_BAT "BAT"
%token T_Var "Var"
%token T_Stack "Stack"
%token T_SData "SData"
%token T_Global "Global"
%token T_TRUE "true"
%token T_FALSE "false"
%token <name> IDENT "word"

%type <value> value cell_value global_value

%%

/* An entry is its head (label and registers) and the sections that follow
   it; where one ends shows only at the next head or at the end. The sections
   come in any order, each at most once, and "SData" last. */
file:
  %empty
| file item
;

item:
  IDENT ',' { jak_entry_begin($1); } T_BAT ':' T_Var '=' '{' pairs '}' ','
| T_Stack { jak_section(JAK_SECTION_STACK); } ':' '[' cells ']'
| T_Global { jak_section(JAK_SECTION_GLOBAL); } ':' '[' globals ']'
| IDENT ':' { jak_section(JAK_SECTION_OTHER); } '[' others ']'
| T_SData { jak_section(JAK_SECTION_SDATA); } '=' IDENT
;

pairs:
  pair
| pairs ',' pair
;

pair:
  IDENT '=' value                               { jak_var($1, $3); }
;

value:
  IDENT '+' IDENT                               { $$ = jak_top(); }
| '$' IDENT                                     { $$ = jak_number($2, false); }
| '$' '-' IDENT                                 { $$ = jak_number($3, true); }
| '$' T_TRUE                                    { $$ = jak_text("1"); }
| '$' T_FALSE                                   { $$ = jak_text("0"); }
| '$' IDENT '<' IDENT '>'                       { $$ = jak_top(); }
| T_Stack '+' IDENT '<' IDENT '>'               { $$ = jak_top(); }
| T_Stack '+' IDENT                             { $$ = jak_offset($3, false); }
| T_Stack '+' '-' IDENT                         { $$ = jak_offset($4, true); }
;

cells:
  %empty
| cells cell ','
;

/* Only cells below the initial stack pointer with a number are kept. */
cell:
  '-' IDENT '=' cell_value                      { jak_stack_cell($2, $4); }
| IDENT '=' cell_value
;

cell_value:
  '$' IDENT                                     { $$ = jak_number($2, false); }
| '$' '-' IDENT                                 { $$ = jak_number($3, true); }
| '$' IDENT '<' IDENT '>'                       { $$ = jak_other(); }
| T_Stack '+' IDENT                             { $$ = jak_other(); }
| T_Stack '+' '-' IDENT                         { $$ = jak_other(); }
| T_Stack '+' IDENT '<' IDENT '>'               { $$ = jak_other(); }
| IDENT '+' IDENT                               { $$ = jak_other(); }
;

globals:
  %empty
| globals IDENT '=' global_value ','            { jak_global($2, $4); }
;

global_value:
  '$' IDENT                                     { $$ = jak_number($2, false); }
| '$' '-' IDENT                                 { $$ = jak_number($3, true); }
| '$' IDENT '<' IDENT '>'                       { $$ = jak_other(); }
| T_Stack '+' IDENT                             { $$ = jak_other(); }
| T_Stack '+' '-' IDENT                         { $$ = jak_other(); }
| T_Stack '+' IDENT '<' IDENT '>'               { $$ = jak_other(); }
| IDENT '<' IDENT '>'                           { $$ = jak_other(); }
;

others:
  %empty
| others IDENT '=' other_value ','
;

other_value:
  T_Stack '+' IDENT
| T_Stack '+' '-' IDENT
| '$' IDENT
| '$' '-' IDENT
| T_Stack '+' IDENT '<' IDENT '>'
;

%%
