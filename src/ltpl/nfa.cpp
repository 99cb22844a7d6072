// ltpl/nfa.cpp: regular expressions over stack symbols and their automata.
#include "ltpl/nfa.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/formula.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"

namespace {

const common_start_values<mc_nfa, state_count> nfa_start;

StateList nfa_state_cell(int state) {
  StateList cell = static_cast<StateList>(malloc(sizeof(StateListStruct)));
  cell->state = state;
  cell->next = nullptr;
  return cell;
}

void nfa_free_states(StateList list) {
  while (list) {
    StateList next = list->next;
    free(list);
    list = next;
  }
}

void nfa_free_trans(NFATrans list) {
  while (list) {
    NFATrans next = list->next;
    free(list);
    list = next;
  }
}

bool nfa_in(StateList list, int state) {
  for (; list; list = list->next)
    if (list->state == state) return true;
  return false;
}

NFA nfa_new() {
  NFA nfa = static_cast<NFA>(malloc(sizeof(NondeterministicFiniteAutomata)));
  *nfa = NondeterministicFiniteAutomata{};
  return nfa;
}

void nfa_add_initial(NFA nfa, int state) {
  StateList cell = nfa_state_cell(state);
  if (nfa->lastInitState) {
    nfa->lastInitState->next = cell;
  } else {
    nfa->initial_states = cell;
  }
  nfa->lastInitState = cell;
}

void nfa_add_final(NFA nfa, int state) {
  StateList cell = nfa_state_cell(state);
  if (nfa->lastFinalState) {
    nfa->lastFinalState->next = cell;
  } else {
    nfa->final_states = cell;
  }
  nfa->lastFinalState = cell;
}

void nfa_add_trans(NFA nfa, int from, int input, int to) {
  NFATrans t = static_cast<NFATrans>(malloc(sizeof(NFATransStruct)));
  *t = NFATransStruct{from, input, to, 0, nullptr};
  if (nfa->lastTran) {
    nfa->lastTran->next = t;
  } else {
    nfa->trans = t;
  }
  nfa->lastTran = t;
}

/// A fresh automaton with a fresh initial state s and a fresh final state s + 1.
NFA nfa_two_states(int& from, int& to) {
  NFA nfa = nfa_new();
  from = state_count++;
  to = state_count++;
  nfa_add_initial(nfa, from);
  nfa_add_final(nfa, to);
  return nfa;
}

/// Whether some transition of `nfa` enters one of its initial states: then
/// moving the transitions that leave an initial state would lose the paths
/// that come back to it, and they are copied instead.
bool nfa_reenters_initial(NFA nfa) {
  for (NFATrans t = nfa->trans; t; t = t->next)
    if (nfa_in(nfa->initial_states, t->to_state)) return true;
  return false;
}

/// Whether a final state that is not initial has a transition of its own.
bool nfa_final_goes_on(NFA nfa) {
  for (NFATrans t = nfa->trans; t; t = t->next)
    if (nfa_in(nfa->final_states, t->from_state) && !nfa_in(nfa->initial_states, t->from_state))
      return true;
  return false;
}

/// Appends the lists of `from` to those of `to` (by their tail pointers).
template <typename Cell>
void nfa_splice(Cell*& head, Cell*& tail, Cell* other_head, Cell* other_tail) {
  if (!other_head) return;
  if (tail) {
    tail->next = other_head;
  } else {
    head = other_head;
  }
  tail = other_tail;
}

// ---- the complement -------------------------------------------------------------------------

Name nfa_cell_symbol(ABPDSStackList cell) { return mc_check_binary ? cell->id : cell->stack; }

CNFA cnfa_new() {
  CNFA cnfa = static_cast<CNFA>(malloc(sizeof(ComplementationNFAStruct)));
  *cnfa = ComplementationNFAStruct{};
  return cnfa;
}

void cnfa_add_final(CNFA cnfa, int state) {
  if (nfa_in(cnfa->final_states, state)) return;
  StateList cell = nfa_state_cell(state);
  if (cnfa->lastFinalState) {
    cnfa->lastFinalState->next = cell;
  } else {
    cnfa->final_states = cell;
  }
  cnfa->lastFinalState = cell;
}

/// Prepends a transition from `from` of `type` over `inputs` to `targets`
/// (both taken over).
void cnfa_add(CNFA cnfa, int from, int type, InputList inputs, StateList targets) {
  CNFATrans t = static_cast<CNFATrans>(malloc(sizeof(ComplementationDFATransStruct)));
  *t = ComplementationDFATransStruct{from, inputs, type, targets, cnfa->trans};
  cnfa->trans = t;
}

/// Appends `state` to the list at `head` unless it is there.
void nfa_append_unique(StateList& head, int state) {
  StateList* end = &head;
  for (; *end; end = &(*end)->next)
    if ((*end)->state == state) return;
  *end = nfa_state_cell(state);
}

/// The sink gets every symbol the state has no transition for; a state with
/// a variable transition is left to its type-2 step.
void cnfa_complete(CNFA cnfa, int state, int sink) {
  std::set<int> inputs;
  for (CNFATrans t = cnfa->trans; t; t = t->next) {
    if (t->from_state != state) continue;
    if (t->type != 0) return;
    inputs.insert(t->input->state);
  }
  for (ABPDSStackList c = mc_abpds.stackList; c && c->next; c = c->next) {
    const Name symbol = nfa_cell_symbol(c);
    if (!inputs.count(symbol))
      cnfa_add(cnfa, state, 0, nfa_state_cell(symbol), nfa_state_cell(sink));
  }
}

/// A fresh final state looping on every cell but the last, which is `sharp`
/// (or the binary bottom) and no stack word holds.
void cnfa_universal_state(CNFA cnfa) {
  const int state = state_count++;
  cnfa_add_final(cnfa, state);
  for (ABPDSStackList c = mc_abpds.stackList; c && c->next; c = c->next)
    cnfa_add(cnfa, state, 0, nfa_state_cell(nfa_cell_symbol(c)), nfa_state_cell(state));
}

/// The one stack variable read at `state`, or 0 when none or several are.
Name cnfa_only_variable(NFA nfa, int state) {
  Name only = 0;
  for (NFATrans t = nfa->trans; t; t = t->next) {
    if (t->from_state != state || !isStackVariable(t->input) || t->input == only) continue;
    if (only) return 0;
    only = t->input;
  }
  return only;
}

/// At a state reading a constant a and one variable x, both steps apply to a
/// when x = a, and as alternatives either alone would accept: there the step
/// on a wants the successors of both (type 3), otherwise those of a alone
/// (type 4), and the variable's own step leaves the state's constants out.
void cnfa_split_constants(CNFA cnfa, NFA nfa) {
  if (mc_check_binary) return;  // constants there are cells, compared otherwise
  for (CNFATrans t = cnfa->trans; t; t = t->next) {
    if (t->type != 0) continue;
    const Name x = cnfa_only_variable(nfa, t->from_state);
    if (!x) continue;
    StateList both = nullptr;
    for (StateList q = t->rightSide; q; q = q->next) nfa_append_unique(both, q->state);
    for (NFATrans u = nfa->trans; u; u = u->next)
      if (u->from_state == t->from_state && u->input == x) nfa_append_unique(both, u->to_state);
    StateList alone = t->rightSide;
    t->type = 3;
    t->rightSide = both;
    t->input->next = nfa_state_cell(x);
    StateList inputs = nfa_state_cell(t->input->state);
    inputs->next = nfa_state_cell(x);
    // Inserted behind t, so that the walk does not meet it again.
    CNFATrans other = static_cast<CNFATrans>(malloc(sizeof(ComplementationDFATransStruct)));
    *other = ComplementationDFATransStruct{t->from_state, inputs, 4, alone, t->next};
    t->next = other;
    t = other;
  }
  for (CNFATrans t = cnfa->trans; t; t = t->next) {
    if (t->type != 1) continue;
    for (NFATrans u = nfa->trans; u; u = u->next)
      if (u->from_state == t->from_state && !isStackVariable(u->input) &&
          cnfa_only_variable(nfa, t->from_state) == t->input->state)
        nfa_append_unique(t->input, u->input);
  }
}

}  // namespace

void nfa_reset() {
  reg_scan_done();
  nfa_start.restore();
}

void parse_regexp(const char* text) {
  mc_nfa = nullptr;
  reg_scan_text(text);
  regexpparse();
  reg_scan_done();
}

void regexperror(const char* info) {
  common_error("syntax error in regular expression: %s.\n", info);
}

NFA regexp_actions::cat(NFA e, NFA f) {
  return mc_LTPL ? productnfaforCancat(f, e) : productnfaforCancat(e, f);
}

NFA productnfaforNUMBER(Name a) {
  int s = 0;
  int f = 0;
  NFA nfa = nfa_two_states(s, f);
  if (!mc_check_binary || isStackVariable(a)) {
    nfa_add_trans(nfa, s, a, f);
    return nfa;
  }
  // A constant stands for every cell whose value set can hold it.
  const int64_t number = std::strtoll(name_globals_array[a], nullptr, 10);
  const int64_t top = valuation_handle_value(name_create("TOP"));
  auto holds = [&](int set) {
    const ValuationValues& values = valuation_set(set);
    return values.count(number) || values.count(top);
  };
  if (mc_LTPL) {
    for (ValList v = abpdsStackValList; v; v = v->next)
      if (holds(v->name)) nfa_add_trans(nfa, s, v->cell, f);
  } else {
    for (ABPDSStackList c = mc_abpds.stackList; c; c = c->next)
      if (holds(c->stack)) nfa_add_trans(nfa, s, c->id, f);
  }
  if (!nfa->trans) {
    deleteNFA(nfa, 0);
    return nullptr;
  }
  return nfa;
}

NFA productnfaforDOT() {
  // The test is on the list the wildcard expands.
  if (mc_LTPL ? !abpdsStackValList : !mc_abpds.stackList) common_error("No stack alphabet\n");
  int s = 0;
  int f = 0;
  NFA nfa = nfa_two_states(s, f);
  if (mc_LTPL) {
    nfa_add_trans(nfa, s, name_create("Whatever"), f);
    return nfa;
  }
  for (ABPDSStackList c = mc_abpds.stackList; c; c = c->next)
    nfa_add_trans(nfa, s, nfa_cell_symbol(c), f);
  return nfa;
}

NFA productnfaforPlus(NFA A, NFA B) {
  if (!A) return B;
  if (!B) return A;
  if (!A->trans) {
    deleteNFA(A, 0);
    return B;
  }
  if (!B->trans) {
    deleteNFA(B, 0);
    return A;
  }
  nfa_splice(A->initial_states, A->lastInitState, B->initial_states, B->lastInitState);
  nfa_splice(A->final_states, A->lastFinalState, B->final_states, B->lastFinalState);
  nfa_splice(A->trans, A->lastTran, B->trans, B->lastTran);
  deleteNFA(B, 1);
  return A;
}

NFA productnfaforCancat(NFA A, NFA B) {
  if (!A || !B || !A->trans || !B->trans) {
    deleteNFA(A, 0);
    deleteNFA(B, 0);
    return nullptr;
  }
  const bool copy = nfa_reenters_initial(B);
  const int last_final = A->lastFinalState->state;
  bool b_accepts_empty = false;
  for (NFATrans t = B->trans; t; t = t->next) {
    if (!nfa_in(B->initial_states, t->from_state)) continue;
    if (nfa_in(B->final_states, t->from_state)) b_accepts_empty = true;
    for (StateList f = A->final_states; f != A->lastFinalState; f = f->next)
      nfa_add_trans(A, f->state, t->input, t->to_state);
    if (copy || t->from_state == t->to_state) {
      nfa_add_trans(A, last_final, t->input, t->to_state);
    } else {
      t->from_state = last_final;
    }
  }
  if (b_accepts_empty) {
    nfa_splice(A->final_states, A->lastFinalState, B->final_states, B->lastFinalState);
  } else {
    nfa_free_states(A->final_states);
    A->final_states = B->final_states;
    A->lastFinalState = B->lastFinalState;
  }
  nfa_splice(A->trans, A->lastTran, B->trans, B->lastTran);
  nfa_free_states(B->initial_states);
  deleteNFA(B, 1);
  return A;
}

NFA productnfaforStar(NFA N) {
  if (!N) {
    N = nfa_new();
    const int s = state_count++;
    nfa_add_initial(N, s);
    nfa_add_final(N, s);
    return N;
  }
  const bool copy = nfa_reenters_initial(N);
  // A final state that goes on inside the operand would, as a start,
  // accept the rest of a word alone; such a star starts in a fresh state.
  const int start = nfa_final_goes_on(N) ? state_count++ : 0;
  const int last_final = N->lastFinalState->state;
  NFATrans old_last = N->lastTran;
  for (NFATrans t = N->trans; t; t = t->next) {
    if (nfa_in(N->initial_states, t->from_state)) {
      for (StateList f = N->final_states; f != N->lastFinalState; f = f->next)
        nfa_add_trans(N, f->state, t->input, t->to_state);
      if (start) nfa_add_trans(N, start, t->input, t->to_state);
      if (copy) {
        nfa_add_trans(N, last_final, t->input, t->to_state);
      } else {
        t->from_state = last_final;
      }
    }
    if (t == old_last) break;  // the copies appended behind it are done
  }
  nfa_free_states(N->initial_states);
  N->initial_states = N->lastInitState = nullptr;
  if (start) {
    nfa_add_initial(N, start);
    nfa_add_final(N, start);
    return N;
  }
  for (StateList f = N->final_states; f; f = f->next) nfa_add_initial(N, f->state);
  return N;
}

void deleteNFA(NFA nfa, int flag) {
  if (!nfa) return;
  if (flag == 0 || flag == 2) nfa_free_states(nfa->initial_states);
  if (flag == 0) {
    nfa_free_states(nfa->final_states);
    nfa_free_trans(nfa->trans);
  }
  free(nfa);
}

int CheckMemberShipWithVar(StateList list, int value) {
  return nfa_in(list, value) && !IsVariable(value) ? 1 : 0;
}

CNFA ComplementNFA(NFA nfa) {
  CNFA cnfa = cnfa_new();
  if (!nfa) {
    // No source list to share: the initial state is the final cell itself,
    // which CNFADelete frees.
    cnfa_universal_state(cnfa);
    cnfa->initial_states = cnfa->lastInitState = cnfa->final_states;
    return cnfa;
  }
  const int sink = state_count++;
  cnfa->initial_states = nfa->initial_states;
  cnfa->lastInitState = nfa->lastInitState;
  for (NFATrans t = nfa->trans; t; t = t->next) {
    if (t->flag) continue;
    StateList targets = nullptr;
    for (NFATrans u = t; u; u = u->next) {
      if (u->flag || u->from_state != t->from_state || u->input != t->input) continue;
      u->flag = 1;
      nfa_append_unique(targets, u->to_state);
      if (!nfa_in(nfa->final_states, u->to_state)) cnfa_add_final(cnfa, u->to_state);
    }
    if (!nfa_in(nfa->final_states, t->from_state)) cnfa_add_final(cnfa, t->from_state);
    cnfa_add(cnfa, t->from_state, isStackVariable(t->input) ? 1 : 0, nfa_state_cell(t->input),
             targets);
  }
  cnfa_add_final(cnfa, sink);
  for (ABPDSStackList c = mc_abpds.stackList; c && c->next; c = c->next)
    cnfa_add(cnfa, sink, 0, nfa_state_cell(nfa_cell_symbol(c)), nfa_state_cell(sink));
  // Completion, over the states as they stand before it adds anything new.
  std::set<int> seen;
  std::vector<int> to_complete;
  for (StateList f = nfa->final_states; f; f = f->next)
    if (seen.insert(f->state).second) to_complete.push_back(f->state);
  for (StateList f = cnfa->final_states; f; f = f->next)
    if (seen.insert(f->state).second) to_complete.push_back(f->state);
  for (int state : to_complete)
    if (state != sink) cnfa_complete(cnfa, state, sink);
  cnfa_split_constants(cnfa, nfa);
  // A variable step answers its own symbol; every symbol that neither it nor
  // another input of the state names goes to the sink.
  for (NFATrans t = nfa->trans; t; t = t->next) {
    if (!isStackVariable(t->input)) continue;
    StateList inputs = nfa_state_cell(t->input);
    for (NFATrans u = nfa->trans; u; u = u->next)
      if (u->from_state == t->from_state) nfa_append_unique(inputs, u->input);
    cnfa_add(cnfa, t->from_state, 2, inputs, nfa_state_cell(sink));
  }
  return cnfa;
}

void CNFADelete(CNFA cnfa) {
  if (!cnfa) return;
  nfa_free_states(cnfa->final_states);
  for (CNFATrans t = cnfa->trans; t;) {
    CNFATrans next = t->next;
    nfa_free_states(t->input);
    nfa_free_states(t->rightSide);
    free(t);
    t = next;
  }
  free(cnfa);
}
