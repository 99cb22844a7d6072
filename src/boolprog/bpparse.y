/* boolprog/bpparse.y: the grammar of boolean programs and the records its
   actions build. Private header: bpparse.tab.hpp */
%code requires {
#include "boolprog/bpstruc.h"
}

%code {
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/common.h"
#include "boolprog/bptree.h"

// The parser's stack starts at 200 entries and may grow to 10,000. Statement,
// function and declaration lists are right-recursive, so a block keeps stack
// entries for each of its statements until it is complete, and a very long
// one ends in "memory exhausted", reported as any other syntax error.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int bplex();
extern char* bptext;

namespace {

bp_ident_t pending_globals = nullptr;  ///< bp_globals once the program is complete
bp_fun_t first_fun = nullptr;
bp_fun_t last_fun = nullptr;
int parm_count = 0;  ///< parameters of the function being read

void bpp_start_program() {
  bp_funcount = -1;
  bp_nametree = nullptr;
  bp_funtree = nullptr;
  bp_indextree = nullptr;
  bp_labelcount = 0;
  bp_maxlocs = 0;
  bp_maxrets = 0;
  bp_globids = bp_allglobids = bp_locids = nullptr;
  pending_globals = nullptr;
  first_fun = last_fun = nullptr;
}

// The globals and each function's parameters open a new scope.
void bpp_start_scope() {
  bp_funcount++;
  bp_declcount = 0;
  bp_decls = nullptr;
  bp_doing_parms = 1;
}

void bpp_declare(Name name) {
  bp_ident_t var = bp_new<bp_ident_element>();
  var->varname = name;
  var->fun = bp_funcount;
  if (bp_funcount == BP_SCOPE_GLOBAL)
    var->index = bp_assign_glob_index(name);
  else if (bp_doing_parms)
    var->index = bp_assign_parm_index(name, bp_funcount);
  else
    var->index = bp_assign_loc_index(name, bp_funcount);
  bp_insert_decl(&bp_nametree, name, bp_funcount, var);
  var->next = bp_decls;
  bp_decls = var;
}

void bpp_globals_done() {
  bp_numglobals = bp_declcount;
  pending_globals = bp_decls;
}

void bpp_parms_done() {
  bp_doing_parms = 0;
  bp_parms = bp_decls;
  parm_count = bp_declcount;
  bp_userlabeltree = nullptr;
}

bp_ident_t bpp_slot(Name name, int index) {
  bp_ident_t slot = bp_new<bp_ident_element>();
  slot->varname = name;
  slot->index = index;
  return slot;
}

void bpp_function(Name name, int returns, bp_expr_t enforce, bp_stmt_t body) {
  bp_fun_t fun = bp_new<bp_fun_element>();
  fun->funname = name;
  fun->num_returns = returns;
  fun->num_args = parm_count;
  fun->num_locals = bp_declcount;
  fun->num_globals = bp_numglobals;
  fun->locals = bp_decls;
  fun->parms = bp_parms;
  fun->enforce = enforce;
  fun->stmt = body;
  for (int k = 1; k <= returns; k++) {
    const std::string text = "*ret" + std::to_string(k);
    const Name ret = name_create(text.c_str());
    bp_ident_t slot = bpp_slot(ret, bp_assign_ret_index(ret, k - 1));
    slot->next = fun->returns;
    fun->returns = slot;
  }
  for (int i = 0; i < fun->num_locals; i++) {
    bp_ident_t slot = bpp_slot(0, -1);
    slot->next = fun->callbuf;
    fun->callbuf = slot;
  }
  bp_insert_decl(&bp_funtree, name, BP_SCOPE_FUN, fun);
  (last_fun ? last_fun->next : first_fun) = fun;
  last_fun = fun;
}

void bpp_program_done() {
  bp_globals = pending_globals;
  bp_functions = first_fun;
}

Name bpp_anonymous() { return -++bp_labelcount; }

bp_stmt_t bpp_stmt(unsigned char type) {
  bp_stmt_t stmt = bp_new<bp_stmt_element>();
  stmt->type = type;
  return stmt;
}

bp_stmt_t bpp_control(unsigned char type, bp_expr_t expr, bp_stmt_t then_part,
                      bp_stmt_t else_part) {
  bp_stmt_t stmt = bpp_stmt(type);
  stmt->e.c.expr = expr;
  stmt->e.c.thenstmt = then_part;
  stmt->e.c.elsestmt = else_part;
  return stmt;
}

// The labels were collected newest first: the first one written (the tail)
// names the statement, the others stay as its aliases. Each counts once per
// function. The constrain statement paired with an assignment is numbered
// right after it.
bp_stmt_t bpp_labelled(bp_namelist_t labels, bp_stmt_t stmt) {
  if (!labels) {
    stmt->label = bpp_anonymous();
  } else {
    bp_namelist_t before_first = nullptr;
    for (bp_namelist_t l = labels; l; l = l->next) {
      bp_insert_decl(&bp_userlabeltree, l->name, bp_funcount, stmt);
      if (l->next && !l->next->next) before_first = l;
    }
    if (before_first) {
      stmt->label = before_first->next->name;
      before_first->next = nullptr;
      stmt->aliases = labels;
    } else {
      stmt->label = labels->name;
    }
  }
  if (stmt->next) stmt->next->label = bpp_anonymous();
  return stmt;
}

bp_stmt_t bpp_link(bp_stmt_t first, bp_stmt_t rest) {
  bp_stmt_t last = first;
  while (last->next) last = last->next;
  last->next = rest;
  return first;
}

bp_namelist_t bpp_label(bp_namelist_t labels, Name name) {
  bp_namelist_t l = bp_new<bp_name_element>();
  l->name = name;
  l->next = labels;
  return l;
}

bp_idref_t bpp_target(bp_idref_t targets, Name name) {
  bp_idref_t target = bp_new<bp_idref_element>();
  target->ident = bp_find_decl(name, bp_funcount);
  target->primed = 1;
  target->next = targets;
  return target;
}

bp_idref_t bpp_value(bp_idref_t values, bp_expr_t expr) {
  bp_idref_t value = bp_new<bp_idref_element>();
  value->expr = expr;
  value->next = values;
  return value;
}

// A variable written twice in one step has no single next value.
bool bpp_distinct(bp_idref_t targets) {
  int n = 0;
  for (bp_idref_t t = targets; t; t = t->next) n++;
  if (n <= 8) {
    for (bp_idref_t t = targets; t; t = t->next)
      for (bp_idref_t u = t->next; u; u = u->next)
        if (t->ident == u->ident) return false;
    return true;
  }
  std::vector<bp_ident_t> seen;
  for (bp_idref_t t = targets; t; t = t->next) seen.push_back(t->ident);
  std::sort(seen.begin(), seen.end());
  return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
}

// Null after reporting unequal lengths or a repeated target.
bp_stmt_t bpp_assign(bp_idref_t targets, bp_idref_t values) {
  bp_idref_t t = targets, v = values;
  for (; t && v; t = t->next, v = v->next) t->expr = v->expr;
  if (t || v || !bpp_distinct(targets)) {
    bperror("syntax error");
    return nullptr;
  }
  bp_stmt_t stmt = bpp_stmt(BP_ASSIGN);
  stmt->e.a.asgnlist = targets;
  return stmt;
}

bp_stmt_t bpp_constrained(bp_stmt_t assign, bp_expr_t relation) {
  if (!assign) return nullptr;
  bp_stmt_t constrain = bpp_control(BP_CONSTRAIN, relation, nullptr, nullptr);
  constrain->paired = 1;
  assign->next = constrain;
  return assign;
}

bp_stmt_t bpp_call(Name callee, bp_idref_t args) {
  bp_stmt_t stmt = bpp_stmt(BP_CALL);
  stmt->e.a.label = callee;
  stmt->e.a.fmllist = args;
  return stmt;
}

bp_stmt_t bpp_call_into(bp_idref_t targets, bp_stmt_t call) {
  if (!bpp_distinct(targets)) {
    bperror("syntax error");
    return nullptr;
  }
  call->e.a.asgnlist = targets;
  return call;
}

bp_stmt_t bpp_print(bp_idref_t values) {
  bp_stmt_t stmt = bpp_stmt(BP_PRINT);
  stmt->e.c.printlist = values;
  return stmt;
}

bp_stmt_t bpp_return(bp_idref_t values) {
  bp_stmt_t stmt = bpp_stmt(BP_RETURN);
  stmt->e.a.asgnlist = values;
  return stmt;
}

bp_stmt_t bpp_goto(Name first, Name second) {
  bp_stmt_t stmt = bpp_stmt(BP_GOTO);
  stmt->e.a.label = first;
  stmt->e.a.label2 = second;
  stmt->e.a.flag = second ? BP_GOTO_TWO : 0;
  return stmt;
}

bp_stmt_t bpp_elsif(bp_expr_t cond, bp_stmt_t then_part, bp_stmt_t else_part) {
  bp_stmt_t stmt = bpp_control(BP_IF, cond, then_part, else_part);
  stmt->label = bpp_anonymous();
  return stmt;
}

bp_expr_t bpp_expr(unsigned char token, bp_expr_t left, bp_expr_t right) {
  bp_expr_t expr = bp_new<bp_expr_element>();
  expr->token = token;
  expr->left = left;
  expr->right = right;
  return expr;
}

bp_expr_t bpp_const(int value) {
  bp_expr_t expr = bpp_expr(BP_CONST, nullptr, nullptr);
  expr->value = value;
  return expr;
}

// An unprimed T or F is a constant even where a variable of that name is
// declared.
bp_expr_t bpp_name(Name name, int primed) {
  const char* text = name_globals_array[name];
  if (!primed && (strcmp(text, "T") == 0 || strcmp(text, "F") == 0)) return bpp_const(text[0] == 'T');
  bp_idref_t use = bp_new<bp_idref_element>();
  use->ident = bp_find_var(bp_nametree, name, bp_funcount);
  use->primed = static_cast<unsigned char>(primed);
  bp_expr_t expr = bpp_expr(BP_IDENT, nullptr, nullptr);
  expr->idref = use;
  return expr;
}

}  // namespace
}

%define api.prefix {bp}
%expect 0

%union {
  Name name;
  int num;
  bp_namelist_t labels;
  bp_idref_t refs;
  bp_expr_t expr;
  bp_stmt_t stmt;
}

%token TK_DECL "decl"
%token TK_ENFORCE "enforce"
%token TK_IF "if"
%token TK_THEN "then"
%token TK_ELSE "else"
%token TK_ELSIF "elsif"
%token TK_FI "fi"
%token TK_WHILE "while"
%token TK_DO "do"
%token TK_OD "od"
%token TK_RETURN "return"
%token TK_SKIP "skip"
%token TK_GOTO "goto"
%token TK_BEGIN "begin"
%token TK_END "end"
%token TK_BOOL "bool"
%token TK_VOID "void"
%token TK_ASSERT "assert"
%token TK_ASSUME "assume"
%token TK_PRINT "print"
%token TK_SCHOOSE "schoose"
%token TK_CONSTRAIN "constrain"
%token TK_DEAD "dead"
%token TK_ND "*"
%token <name> TK_NAME "name"
%token <num> TK_NUMBER "number"
%token TK_ASSIGN ":="
%token TK_EQ "="
%token TK_NE "!="
%token TK_IMP "=>"
%token TK_AND "&"
%token TK_OR "|"
%token TK_NOT "!"
%token TK_XOR "^"

%type <num> type
%type <labels> labels
%type <refs> targets values
%type <expr> enforce expr value imp or xor and eq unary atom
%type <stmt> stmts stmt body call if_stmt if_end while_stmt

%%

program:
  { bpp_start_program(); bpp_start_scope(); } decls { bpp_globals_done(); } functions
    { bpp_program_done(); }
;

decls:
  %empty
| decl decls
;

decl:
  TK_DECL names ';'
;

names:
  TK_NAME                      { bpp_declare($1); }
| names ',' TK_NAME            { bpp_declare($3); }
;

functions:
  function
| function functions
;

function:
  type TK_NAME '(' { bpp_start_scope(); } parms ')' { bpp_parms_done(); }
    TK_BEGIN decls enforce stmts TK_END  { bpp_function($2, $1, $10, $11); }
;

/* More than 127 results are refused, with the number as the token. */
type:
  TK_VOID                      { $$ = 0; }
| TK_BOOL                      { $$ = 1; }
| TK_BOOL '<' TK_NUMBER        { if ($3 > 127) { bperror("syntax error"); YYABORT; } }
    '>'                        { $$ = $3; }
;

parms:
  %empty
| names
;

enforce:
  %empty                       { $$ = nullptr; }
| TK_ENFORCE expr ';'          { $$ = $2; }
;

stmts:
  stmt                         { $$ = $1; }
| stmt stmts                   { $$ = bpp_link($1, $2); }
;

stmt:
  labels body                  { $$ = bpp_labelled($1, $2); }
;

/* Newest first. */
labels:
  %empty                       { $$ = nullptr; }
| labels TK_NAME ':'           { $$ = bpp_label($1, $2); }
;

body:
  targets TK_ASSIGN values ';'                 { if (!($$ = bpp_assign($1, $3))) YYABORT; }
| targets TK_ASSIGN call ';'                   { if (!($$ = bpp_call_into($1, $3))) YYABORT; }
| targets TK_ASSIGN values TK_CONSTRAIN '(' expr ')' ';'
    { if (!($$ = bpp_constrained(bpp_assign($1, $3), $6))) YYABORT; }
| TK_ASSERT '(' expr ')' ';'                   { $$ = bpp_control(BP_ASSERT, $3, nullptr, nullptr); }
| TK_ASSUME '(' expr ')' ';'                   { $$ = bpp_control(BP_ASSUME, $3, nullptr, nullptr); }
| TK_CONSTRAIN '(' expr ')' ';'                { $$ = bpp_control(BP_CONSTRAIN, $3, nullptr, nullptr); }
| TK_PRINT '(' values ')' ';'                  { $$ = bpp_print($3); }
| call ';'                                     { $$ = $1; }
| if_stmt                                      { $$ = $1; }
| if_stmt ';'                                  { $$ = $1; }
| while_stmt                                   { $$ = $1; }
| while_stmt ';'                               { $$ = $1; }
| TK_RETURN ';'                                { $$ = bpp_return(nullptr); }
| TK_RETURN values ';'                         { $$ = bpp_return($2); }
| TK_SKIP ';'                                  { $$ = bpp_stmt(BP_SKIP); }
| TK_GOTO TK_NAME ';'                          { $$ = bpp_goto($2, 0); }
| TK_GOTO TK_NAME ',' TK_NAME ';'              { $$ = bpp_goto($2, $4); }
| TK_DEAD targets ';'                          { $$ = bpp_stmt(BP_SKIP); }
;

/* Newest first; an undeclared name becomes a local of the function. */
targets:
  TK_NAME                      { $$ = bpp_target(nullptr, $1); }
| targets ',' TK_NAME          { $$ = bpp_target($1, $3); }
;

call:
  TK_NAME '(' values ')'       { $$ = bpp_call($1, $3); }
| TK_NAME '(' ')'              { $$ = bpp_call($1, nullptr); }
;

if_stmt:
  TK_IF expr TK_THEN stmts if_end  { $$ = bpp_control(BP_IF, $2, $4, $5); }
;

if_end:
  TK_FI                        { $$ = nullptr; }
| TK_ELSE stmts TK_FI          { $$ = $2; }
| TK_ELSIF '(' expr ')' TK_THEN stmts if_end  { $$ = bpp_elsif($3, $6, $7); }
;

while_stmt:
  TK_WHILE '(' expr ')' TK_DO stmts TK_OD  { $$ = bpp_control(BP_WHILE, $3, $6, nullptr); }
;

/* Newest first. */
values:
  value                        { $$ = bpp_value(nullptr, $1); }
| values ',' value             { $$ = bpp_value($1, $3); }
;

value:
  expr                         { $$ = $1; }
| TK_SCHOOSE '[' expr ',' expr ']'  { $$ = bpp_expr(BP_CHOOSE, $3, $5); }
;

/* "*" stands only as a whole expression, so it is no operand unless it is
   parenthesised. */
expr:
  TK_ND                        { $$ = bpp_expr(BP_ND, nullptr, nullptr); }
| imp                          { $$ = $1; }
;

imp:
  imp TK_IMP or                { $$ = bpp_expr(BP_IMP, $1, $3); }
| or                           { $$ = $1; }
;

or:
  or TK_OR xor                 { $$ = bpp_expr(BP_OR, $1, $3); }
| xor                          { $$ = $1; }
;

xor:
  xor TK_XOR and               { $$ = bpp_expr(BP_NE, $1, $3); }
| and                          { $$ = $1; }
;

and:
  and TK_AND eq                { $$ = bpp_expr(BP_AND, $1, $3); }
| eq                           { $$ = $1; }
;

eq:
  eq TK_EQ unary               { $$ = bpp_expr(BP_EQ, $1, $3); }
| eq TK_NE unary               { $$ = bpp_expr(BP_NE, $1, $3); }
| unary                        { $$ = $1; }
;

unary:
  TK_NOT atom                  { $$ = bpp_expr(BP_NOT, $2, nullptr); }
| atom                         { $$ = $1; }
;

atom:
  TK_NAME                      { $$ = bpp_name($1, 0); }
| '\'' TK_NAME                 { $$ = bpp_name($2, 1); }
| TK_NUMBER                    { if ($1 > 1) { bperror("syntax error"); YYABORT; } $$ = bpp_const($1); }
| '(' expr ')'                 { $$ = $2; }
;

%%

void bperror(const char*) {
  fflush(stdout);
  printf("Line %d: syntax error, token: %s.\n", bp_line, bptext);
  fflush(stdout);
}
