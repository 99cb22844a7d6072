/* core/baparse.y: the grammar of never claims. Private header: baparse.tab.hpp
   Two state forms are read: "if :: ... fi;" and SPIN 6's "do :: ... od;",
   whose options all end in a goto, so the loop means the same choice. SPIN 6
   writes a move into its accepting sink as "atomic { g -> assert(...) }". */
%code requires {
#include "core/ftree.h"
}

%code {
#include <cstdlib>
#include <cstring>

#include "base/common.h"
#include "core/ba.h"
#include "core/ltl.h"
#include "core/mcheck.h"

int balex();
[[noreturn]] void baerror(const char* info);

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {
void ba_label(char* text);
void ba_state_begin();
void ba_option(FormulaTree guard, char* target);
void ba_option_into_sink(FormulaTree guard, FormulaTree assertion);
FormulaTree ba_guard_ident(char* text);
}
}

%define api.prefix {ba}
%expect 0

%union {
  char* text;
  FormulaTree tree;
}

%token NEVER "never"
%token GOTO "goto"
%token SKIP "skip"
%token IF "if"
%token FI "fi"
%token DO "do"
%token OD "od"
%token ATOMIC "atomic"
%token ASSERT "assert"
%token S_FALSE "false"
%token NOT "!"
%token OR "||"
%token AND "&&"
%token ARROW "->"
%token <text> IDENT "identifier"

%type <tree> guard

%left OR
%left AND
%precedence NOT

%%

claim:
  NEVER '{' states '}'
;

states:
  %empty
| states state
;

state:
  labels { ba_state_begin(); } body
;

body:
  IF options FI ';'
| DO options OD ';'
| SKIP                         { ba_insert_trans(&mc_ba, ba_cstate, ftree_create(F_TRUE, 0, nullptr, nullptr), ba_cstate); }
;

labels:
  labels label
| label
;

label:
  IDENT ':'                    { ba_label($1); }
;

options:
  %empty
| options option
;

option:
  ':' ':' guard ARROW GOTO IDENT                              { ba_option($3, $6); }
| ':' ':' S_FALSE
| ':' ':' ATOMIC '{' guard ARROW ASSERT '(' guard ')' '}'    { ba_option_into_sink($5, $9); }
;

guard:
  IDENT                        { $$ = ba_guard_ident($1); }
| S_FALSE                      { $$ = ftree_create(F_FALSE, 0, nullptr, nullptr); }
| NOT guard                    { $$ = ftree_create(F_NOT, 0, $2, nullptr); }
| guard AND guard              { $$ = ftree_create(F_AND, 0, $1, $3); }
| guard OR guard               { $$ = ftree_create(F_OR, 0, $1, $3); }
| '(' guard ')'                { $$ = $2; }
;

%%

void baerror(const char* info) { common_error("syntax error in Buechi automaton: %s", info); }

namespace {

Name ba_intern(char* text) {
  Name name = name_create(text);
  std::free(text);
  return name;
}

bool ba_is_accepting(Name label) { return strncmp(name_globals_array[label], "accept", 6) == 0; }

void ba_label(char* text) {
  Name label = ba_intern(text);
  name_set_insert(&actstates, label);
  if (mc_ba.start_state == 0) mc_ba.start_state = label;
}

/// After the labels of a state: the canonical label is the first in set order
/// (descending Name) unless some label begins with "accept", and then the last
/// such one, so a state that is accepting under any label stays accepting.
void ba_state_begin() {
  Name canonical = actstates->name;
  for (NameSet e = actstates; e; e = e->next)
    if (ba_is_accepting(e->name)) canonical = e->name;
  ba_cstate = canonical;
  for (NameSet e = actstates; e; e = e->next)
    name_tree_insert(&ba_nametree, name_tree_mknode(e->name, canonical, nullptr));
  name_set_delete(&actstates);
}

void ba_option(FormulaTree guard, char* target) {
  ba_insert_trans(&mc_ba, ba_cstate, guard, ba_intern(target));
}

/// A violated assertion ends the claim in acceptance: the move goes to the
/// sink "accept_all", which the claim holds as "accept_all: skip". The
/// asserted condition itself is not needed.
void ba_option_into_sink(FormulaTree guard, FormulaTree assertion) {
  ftree_delete(assertion);
  ba_insert_trans(&mc_ba, ba_cstate, guard, name_create("accept_all"));
}

/// "1" and "true" are the constant true, "0" (and the keyword false) the
/// constant false. Any other identifier is an atom; outside -f the claim
/// speaks of generated names, which are turned back into the formula's atoms.
FormulaTree ba_guard_ident(char* text) {
  if (strcmp(text, "1") == 0 || strcmp(text, "true") == 0) {
    std::free(text);
    return ftree_create(F_TRUE, 0, nullptr, nullptr);
  }
  if (strcmp(text, "0") == 0) {
    std::free(text);
    return ftree_create(F_FALSE, 0, nullptr, nullptr);
  }
  Name atom = ba_intern(text);
  if (!mc_use_ba) {
    Name original = ltl_atom_text(atom);
    if (original == 0) common_error("unknown atom %s in Buechi automaton", name_globals_array[atom]);
    atom = original;
  }
  return ftree_create(F_IDENT, atom, nullptr, nullptr);
}

}  // namespace
