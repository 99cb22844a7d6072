// abpds/abpdsread.cpp: the reader of alternating systems written as text (the
// -l2 model files) and the reader of pushdown-rule lists.
#include "abpds/abpdsread.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "abpds/abpds.h"
#include "base/common.h"
#include "core/valuation.h"
#include "dd/dd.h"

namespace {

const common_start_values<trueState> abpdsread_start;

/// Files `trans` into the backward index and in front of the system's list.
void abpdsread_file(ABPDSTransition trans) {
  ABPDSAppend2TransList(mc_abpds.transList, trans);
  trans->next = mc_abpds.trans;
  mc_abpds.trans = trans;
}

/// "<text of base>.<count>", interned.
Name abpdsread_inner_name(const char* base, int count) {
  const std::string text = std::string(base) + "." + std::to_string(count);
  return name_create(text.c_str());
}

/// `member` as a conjunction needs it, with at most one symbol: a member
/// (q, a b) or (q, ε) is reached through a fresh inner state I (and for ε a
/// fresh inner symbol E) whose one rule leads to the member as written.
ABPDSRightSideofTransition abpdsread_one_symbol(ABPDSRightSideofTransition member) {
  if (member->stack1 && !member->stack2) return member;
  Name symbol = member->stack1;
  if (!symbol) symbol = abpdsread_inner_name("epsilon", ++innerStackCount);
  const Name inner = abpdsread_inner_name(name_globals_array[member->state], ++innerStateCount);
  ABPDSRightSideofTransition reduced = ABPDSInitRightSideofTransition(inner, 0, symbol, 0);
  abpdsread_file(ABPDSCreateTransition(inner, EQUAL, symbol, member));
  return reduced;
}

void abpdsread_add_symbol(Name symbol) {
  if (symbol) ABPDSInsert2StackList(&mc_abpds.stackList, symbol);
}

void stackread_add_symbol(Name symbol) {
  if (symbol) PDSInsert2StackList(&abpdsStackValList, symbol);
}

}  // namespace

// ---- the alternating system ------------------------------------------------------------

void abpdserror(const char* info) {
  common_error("syntax error in Alternating Buchi pushdown system: %s, line %d", info, abpdslineno);
}

Name abpds_state(Name state) {
  // The automaton's final state accepts every stack; a system state of that
  // name would be taken for it.
  if (strcmp(name_globals_array[state], "AFAFinalState") == 0) abpdserror("reserved name");
  return state;
}

void abpds_init(Name state, NameStack stack) {
  mc_abpds.startState = state;
  ABPDSInsert2StateList(&mc_abpds.ctrlList, state);
  mc_abpds.startStack = stack;
}

NameStack abpds_stack_push(Name symbol, NameStack below) {
  if (!below) name_stack_push(&below, sharp, DD_NONE);
  name_stack_push(&below, symbol, DD_NONE);
  abpdsread_add_symbol(symbol);
  return below;
}

void abpds_accepting(Name state) {
  ABPDSAppend2AcceptingStateList(&mc_abpds.acceptingStateList, state, DD_NONE);
}

ABPDSRightSideStruct* abpds_conf(Name state, Name stack1, Name stack2) {
  abpdsread_add_symbol(stack1);
  abpdsread_add_symbol(stack2);
  return ABPDSInitRightSideofTransition(state, 0, stack1, stack2);
}

ABPDSRightSideStruct* abpds_conjoin(ABPDSRightSideStruct* member, ABPDSRightSideStruct* rest) {
  member = abpdsread_one_symbol(member);
  // A rest of one member is the last of the chain, not yet reduced.
  if (!rest->next) rest = abpdsread_one_symbol(rest);
  member->next = rest;
  return member;
}

void abpds_rule(Name state, Name symbol, ABPDSRightSideStruct* right) {
  abpdsread_add_symbol(symbol);
  abpdsread_file(ABPDSCreateTransition(state, EQUAL, symbol, right));
}

void abpds_true_rule(Name state, Name symbol, Name spelling) {
  // All spellings are one state, or a second spelling would be a dead end.
  if (!trueState) trueState = spelling;
  abpdsread_file(ABPDSCreateTransition(state, EQUAL, symbol,
                                       ABPDSInitRightSideofTransition(trueState, 0, 0, 0)));
}

void parse_abpds(const char* filename) {
  mc_abpds = ABPDSInitial();
  FILE* file = common_fopen_regular(filename);
  if (!file) common_error("modelfile %s not found", filename);
  abpds_scan_file(file);
  const int result = abpdsparse();
  abpds_scan_done();
  if (result) {
    fclose(file);
    common_error("parse errors encountered while reading abpds");
  }
  // "true" accepts whatever stack is left: it loops on every symbol.
  if (trueState) {
    for (ABPDSStackList s = mc_abpds.stackList; s; s = s->next)
      abpdsread_file(ABPDSCreateTransition(
          trueState, EQUAL, s->stack, ABPDSInitRightSideofTransition(trueState, 0, s->stack, 0)));
    ABPDSAppend2AcceptingStateList(&mc_abpds.acceptingStateList, trueState, DD_NONE);
  }
  fclose(file);
}

// ---- pushdown-rule lists ---------------------------------------------------------------

void stackerror(const char* info) {
  common_error("syntax error in pushdown system: %s, line %d, token %s", info, stacklineno,
               stack_token_text());
}

void stack_symbol(Name symbol) { stackread_add_symbol(symbol); }

void stack_rule(Name from, Name symbol, Name to, Name stack1, Name stack2) {
  stackread_add_symbol(symbol);
  stackread_add_symbol(stack1);
  stackread_add_symbol(stack2);
  ABPDSInsert2StateList(&abpdsStatesList, from);
  ABPDSInsert2StateList(&abpdsStatesList, to);
}

void parse_stacks(const char* filename) {
  printf("Preparing ...\n");
  FILE* file = common_fopen_regular(filename);
  if (!file) common_error("modelfile %s not found", filename);
  stack_scan_file(file);
  if (stackparse()) {
    fclose(file);
    common_error("parse errors encountered while reading pds: token: %s", stack_token_text());
  }
  stack_scan_done();
  fclose(file);
}

void abpdsread_reset() {
  abpds_scan_done();
  stack_scan_done();
  abpdsread_start.restore();
}
