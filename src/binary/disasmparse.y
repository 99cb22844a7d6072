/* binary/disasmparse.y: the grammar of the static analyser's AT&T assembly
   listing. Private header: disasmparse.tab.hpp */
%code requires {
#include "binary/asm.h"
#include "binary/jakstab.h"
#include "core/name.h"
}

%code {
// The parser's stack starts at 200 entries and may grow to 10,000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.prefix {disasm}
%expect 0

%union {
  int number;
  Name name;
  JakOperand operand;
  JakMem mem;
  ASMStatementStruct* statement;
}

%token <number> HEX "hexadecimal number"
%token <name> IDENT "word"
%token <name> STUPIDNAME "decorated name"
%token RET "ret"
%token OFFSETHEX "return offset"
%token LEAVE "leave"
%token CLTD "cltd"
%token STD "std"
%token CLD "cld"
%token START "start"
%token POPFL "popfl"
%token POPA "popa"
%token PUSHFL "pushfl"
%token PUSHA "pusha"
%token INT3 "int3"
%token REPZ "repz"
%token NEWLINE "end of line"

%type <statement> instruction
%type <operand> operand prefixed_operand paren_operand at_operand segment_operand
%type <mem> body_b body_bi body_bis body_is body_bs body_bws body_i body5 segment_body_hex
%type <number> scale

%%

listing:
  %empty
| listing line
;

line:
  NEWLINE                                       { jak_empty_line(); }
| HEX { jak_address_label($1); } ':' instruction NEWLINE
                                                { jak_address_line($1, $4); }
| START ':' instruction NEWLINE                 { jak_labelled_line($3); }
| IDENT ':' instruction NEWLINE                 { jak_labelled_line($3); }
| '@' IDENT ':' instruction NEWLINE             { jak_named_line($2, $4); }
| '@' IDENT '$' IDENT ':' instruction NEWLINE   { jak_named_line($2, $6); }
;

/* The operands are in the listing's order, the source first. */
instruction:
  RET                                           { $$ = jak_fixed("ret"); }
| RET '$' OFFSETHEX                             { $$ = jak_fixed("ret"); }
| LEAVE                                         { $$ = jak_fixed("leave"); }
| CLD                                           { $$ = jak_fixed("cld"); }
| POPFL                                         { $$ = jak_fixed("popfl"); }
| INT3                                          { $$ = jak_fixed("int3"); }
| POPA                                          { $$ = jak_fixed("popa"); }
| PUSHFL                                        { $$ = jak_fixed("pushfl"); }
| PUSHA                                         { $$ = jak_fixed("pusha"); }
| STD                                           { $$ = jak_fixed("std"); }
| CLTD                                          { $$ = jak_fixed("cltd"); }
| REPZ CLTD                                     { $$ = jak_fixed("cltd"); }
| REPZ RET                                      { $$ = jak_fixed("ret"); }
| IDENT                                         { $$ = jak_statement($1, jak_none(), jak_none(), 0); }
| IDENT operand                                 { $$ = jak_statement($1, $2, jak_none(), 1); }
| IDENT operand ',' operand                     { $$ = jak_statement($1, $2, $4, 2); }
| IDENT operand ',' operand ',' operand         { jak_drop($6); $$ = jak_statement($1, $2, $4, 2); }
  /* A first word that is a prefix is dropped. Its operand cannot begin with
     "(" or "@": there the second word is taken as part of the operand. */
| IDENT IDENT prefixed_operand                  { $$ = jak_statement($2, $3, jak_none(), 1); }
| IDENT IDENT prefixed_operand ',' operand      { $$ = jak_statement($2, $3, $5, 2); }
| REPZ IDENT                                    { $$ = jak_statement($2, jak_none(), jak_none(), 0); }
| REPZ IDENT operand                            { $$ = jak_statement($2, $3, jak_none(), 1); }
| REPZ IDENT operand ',' operand                { $$ = jak_statement($2, $3, $5, 2); }
| IDENT '@' IDENT '$' IDENT '@' IDENT           { $$ = nullptr; }
;

operand:
  prefixed_operand
| paren_operand
| at_operand
;

prefixed_operand:
  '%' IDENT                                     { $$ = jak_exp(REG_ADDR, $2, 0, 0, 0); }
| HEX                                           { $$ = jak_exp(CONS, $1, 0, 0, 0); }
| '$' HEX                                       { $$ = jak_exp(CONS, $2, 0, 0, 0); }
| '-' HEX                                       { $$ = jak_exp(CONS, jak_negate($2), 0, 0, 0); }
| '-' IDENT                                     { $$ = jak_exp(CONS, jak_negate(jak_decimal($2)), 0, 0, 0); }
| STUPIDNAME                                    { $$ = jak_exp(CONS, $1, 0, 0, 0); }
| IDENT '(' IDENT ')' '@' IDENT                 { $$ = jak_symbol($1, JAK_SYMBOL_PARENS); }
| IDENT '@' IDENT                               { $$ = jak_symbol($1, JAK_SYMBOL_AT); }
| IDENT '@' IDENT '@' IDENT                     { $$ = jak_symbol($1, JAK_SYMBOL_AT); }
| HEX body5                                     { $$ = jak_mem($2, $1); }
| HEX body_i                                    { $$ = jak_mem($2, $1); }
| '-' HEX body5                                 { $$ = jak_mem($3, jak_negate($2)); }
| '-' HEX body_i                                { $$ = jak_mem($3, jak_negate($2)); }
| IDENT body5                                   { $$ = jak_mem($2, jak_decimal($1)); }
| '-' IDENT body5                               { $$ = jak_mem($3, jak_negate(jak_decimal($2))); }
| '%' IDENT body_bi                             { $$ = jak_mem($3, $2); }
| '%' IDENT ':' segment_operand                 { $$ = $4; }
;

/* A memory operand without a displacement. */
paren_operand:
  body5                                         { $$ = jak_mem($1, 0); }
| body_i                                        { $1.scale = 0; $$ = jak_mem($1, 0); }
;

at_operand:
  '@' IDENT                                     { $$ = jak_exp(CONS, $2, 0, 0, 0); }
| '@' IDENT '$' IDENT                           { $$ = jak_exp(CONS, $2, 0, 0, 0); }
;

/* After a segment register, which is dropped. */
segment_operand:
  HEX                                           { $$ = jak_exp(MEM_ADDR, 0, 0, 1, $1); }
| IDENT                                         { $$ = jak_exp(MEM_ADDR, 0, 0, 1, jak_decimal($1)); }
| '-' IDENT                                     { $$ = jak_exp(MEM_ADDR, 0, 0, 1, jak_negate(jak_decimal($2))); }
| body_b                                        { $$ = jak_mem($1, 0); }
| body_bi                                       { $$ = jak_mem($1, 0); }
| HEX segment_body_hex                          { $$ = jak_mem($2, $1); }
| '-' HEX segment_body_hex                      { $$ = jak_mem($3, jak_negate($2)); }
| IDENT body_bi                                 { $$ = jak_mem($2, jak_decimal($1)); }
| IDENT body_bis                                { $$ = jak_mem($2, jak_decimal($1)); }
| '-' IDENT body_b                              { $$ = jak_mem($3, jak_negate(jak_decimal($2))); }
| '-' IDENT body_bi                             { $$ = jak_mem($3, jak_negate(jak_decimal($2))); }
| '-' IDENT body_bis                            { $$ = jak_mem($3, jak_negate(jak_decimal($2))); }
;

segment_body_hex:
  body_b
| body_bi
| body_bis
| body_bs
| body_bws
;

body5:
  body_b
| body_bi
| body_bis
| body_is
| body_bs
;

body_b:   '(' '%' IDENT ')'                           { $$ = {$3, 0, 1}; } ;
body_bi:  '(' '%' IDENT ',' '%' IDENT ')'             { $$ = {$3, $6, 1}; } ;
body_bis: '(' '%' IDENT ',' '%' IDENT ',' scale ')'   { $$ = {$3, $6, $8}; } ;
body_is:  '(' ',' '%' IDENT ',' scale ')'             { $$ = {0, $4, $6}; } ;
body_bs:  '(' '%' IDENT ',' ',' scale ')'             { $$ = {$3, 0, $6}; } ;
body_bws: '(' '%' IDENT ',' IDENT ',' scale ')'       { $$ = {$3, $5, $7}; } ;
body_i:   '(' ',' '%' IDENT ')'                       { $$ = {0, $4, 1}; } ;

scale:
  IDENT                                         { $$ = jak_decimal($1); }
| HEX
;

%%
