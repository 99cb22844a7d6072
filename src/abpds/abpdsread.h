// abpds/abpdsread.h: the reader of alternating systems written as text (the
// -l2 model files), and the reader of pushdown-rule lists (parse_stacks).
#pragma once

#include <cstdio>

#include "core/name.h"

/// The Name of the first "true" right side met (any spelling), 0 if none.
inline constinit Name trueState = 0;
/// The readers' line counters (flex's own; they count on over every file).
extern int abpdslineno;
extern int stacklineno;

/// Reads the file `filename` into mc_abpds, filing every transition straight
/// into the backward index. Fatal: "modelfile %s not found", "cannot read
/// file %s" (not a regular file), "syntax error in Alternating Buchi pushdown
/// system: %s, line %d" (with "reserved name" for a state named
/// "AFAFinalState"), "parse errors encountered while reading abpds".
void parse_abpds(const char* filename);

/// Reads a list of pushdown rules: the symbols into abpdsStackValList, both
/// states of every rule into abpdsStatesList. Prints "Preparing ...". Fatal:
/// "modelfile %s not found", "cannot read file %s" (not a regular file),
/// "syntax error in pushdown system: %s, line %d, token %s", "parse errors
/// encountered while reading pds: token: %s".
void parse_stacks(const char* filename);

/// Puts trueState back to start-up and releases the scan buffers; the line
/// counters go on.
void abpdsread_reset();

// ---- the generated readers and their actions ---------------------------------------

struct ABPDSRightSideStruct;

int abpdsparse();
int abpdslex();
/// The parser's error hook: fatal "syntax error in Alternating Buchi pushdown
/// system: %s, line %d" with `info` and abpdslineno.
[[noreturn]] void abpdserror(const char* info);
/// Points the scanner at `file`; abpds_scan_done releases its buffer.
void abpds_scan_file(FILE* file);
void abpds_scan_done();

int stackparse();
int stacklex();
/// The parser's error hook: fatal "syntax error in pushdown system: %s, line
/// %d, token %s" with `info`, stacklineno and the current token's text.
[[noreturn]] void stackerror(const char* info);
/// The text of the token read last.
const char* stack_token_text();
void stack_scan_file(FILE* file);
void stack_scan_done();

/// `state` as a control state of the file; a state named "AFAFinalState",
/// the automaton's own final state, is refused as a syntax error ("reserved
/// name").
Name abpds_state(Name state);
/// The initial configuration: `state` (registered) over `stack`, top first.
void abpds_init(Name state, NameStack stack);
/// Pushes `symbol` (registered as a stack symbol) on `below`; a null `below`
/// starts a stack holding sharp.
NameStack abpds_stack_push(Name symbol, NameStack below);
/// Makes `state` accepting.
void abpds_accepting(Name state);
/// A member ⟨state, stack1 stack2⟩ (0: no symbol), its symbols registered.
ABPDSRightSideStruct* abpds_conf(Name state, Name stack1, Name stack2);
/// `member` linked in front of `rest`, both put in the form with at most one
/// symbol as a conjunction needs (through inner states and rules).
ABPDSRightSideStruct* abpds_conjoin(ABPDSRightSideStruct* member, ABPDSRightSideStruct* rest);
/// Files the rule ⟨state, symbol⟩ → `right` (its symbol registered).
void abpds_rule(Name state, Name symbol, ABPDSRightSideStruct* right);
/// Files the rule ⟨state, symbol⟩ → ⟨trueState, ε⟩; `spelling` is the true
/// keyword as written, which becomes trueState when it is the first one.
void abpds_true_rule(Name state, Name symbol, Name spelling);

/// parse_stacks' actions: the symbols of the initial stack, and a rule
/// ⟨from, symbol⟩ → ⟨to, stack1 stack2⟩ (0: no symbol).
void stack_symbol(Name symbol);
void stack_rule(Name from, Name symbol, Name to, Name stack1, Name stack2);
