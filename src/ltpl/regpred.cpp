// ltpl/regpred.cpp: regular stack predicates in the CTL and CTPL products.
#include "ltpl/regpred.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/formula.h"
#include "abpds/product.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"
#include "ltpl/nfa.h"

namespace {

Name regpred_symbol(ABPDSStackList cell) { return mc_check_binary ? cell->id : cell->stack; }

/// A member {state, stack1} of a right side, `aux` naming a variable or 0.
ABPDSRightSideofTransition regpred_member(Name state, Name stack1, Name aux = 0) {
  ABPDSRightSideofTransition m = ABPDSInitRightSideofTransition(state, 0, stack1, 0);
  m->aux.rel = aux;
  return m;
}

/// Files a new transition as the preparation does: in the system, forward
/// and into the backward index being built.
void regpred_add_transition(AlternatingBuchiPushdownSystem* abpds, Name from, Relation rel,
                            Name stack, ABPDSRightSideofTransition rs) {
  ABPDSTransition t = ABPDSCreateTransition(from, rel, stack, rs);
  t->next = abpds->trans;
  abpds->trans = t;
  ABPDSAppend2TransListFWD(abpds->transList, t);
  ABPDSAppend2TransList(global_head_table, t);
}

/// ⟨A, s⟩ → ⟨Q(q0), s⟩ for the product state A of `node` at every control
/// state, every initial state q0 and every symbol selected for A. A
/// complement (`all`) rejects a word as soon as one of the automaton's starts
/// accepts it, so there its initial states are entered together, in one
/// conjunction.
void regpred_enter(AlternatingBuchiPushdownSystem* abpds, FormulaTree node, StateList initial,
                   bool all) {
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name a = create_product_name(c->state, node, 0);
    if (all && initial && initial->next) {
      for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
        const Name symbol = regpred_symbol(s);
        if (!product_symbol_selected(a, node, symbol)) continue;
        ABPDSRightSideofTransition head = nullptr;
        ABPDSRightSideofTransition* tail = &head;
        for (StateList q0 = initial; q0; q0 = q0->next) {
          *tail = regpred_member(regpred_state(q0->state), symbol);
          tail = &(*tail)->next;
        }
        regpred_add_transition(abpds, a, CONJ, symbol, head);
      }
      continue;
    }
    for (StateList q0 = initial; q0; q0 = q0->next) {
      const Name entry = regpred_state(q0->state);
      for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
        const Name symbol = regpred_symbol(s);
        if (!product_symbol_selected(a, node, symbol)) continue;
        regpred_add_transition(abpds, a, EQUAL, symbol, regpred_member(entry, symbol));
      }
    }
  }
}

/// A final state stays on the bottom symbol for ever, accepting.
void regpred_accept(AlternatingBuchiPushdownSystem* abpds, StateList finals) {
  const Name bottom = regpred_bottom(abpds);
  for (StateList f = finals; f; f = f->next) {
    const Name state = regpred_state(f->state);
    regpred_add_transition(abpds, state, EQUAL, bottom, regpred_member(state, bottom));
    ABPDSAppend2AcceptingStateList(&abpds->acceptingStateList, state,
                                   mc_CTPL ? dd_ref(CTLFullset) : DD_NONE);
  }
}

bool regpred_binary() { return mc_check_binary || mc_API_Usage; }

/// The symbols a variable step of the complement reads: in the binary-code
/// modes the stack values (when `var` is a stack variable), else every cell
/// of the stack list but the bottom one.
std::vector<Name> regpred_values(AlternatingBuchiPushdownSystem* abpds, Name var) {
  std::vector<Name> values;
  if (mc_check_binary) {
    if (isStackVariable(var))
      for (ValList v = abpdsStackValList; v; v = v->next) values.push_back(v->name);
    return values;
  }
  for (ABPDSStackList s = abpds->stackList; s && s->next; s = s->next)
    values.push_back(regpred_symbol(s));
  return values;
}

bool regpred_listed(InputList inputs, Name symbol) {
  for (InputList i = inputs; i; i = i->next)
    if (i->state == symbol) return true;
  return false;
}

/// The conjunction of a complement step over its successors. A member takes
/// one symbol at most, so with several successors each goes through a fresh
/// inner symbol whose own transition pops it: every successor then reads the
/// rest of the stack.
std::vector<std::pair<Name, Name>> regpred_successors(AlternatingBuchiPushdownSystem* abpds,
                                                      StateList targets) {
  std::vector<std::pair<Name, Name>> members;
  if (targets && !targets->next) {
    members.emplace_back(regpred_state(targets->state), 0);
    return members;
  }
  for (StateList q = targets; q; q = q->next) {
    const Name state = regpred_state(q->state);
    const std::string text = "epsilon." + std::to_string(++innerStackCount);
    const Name inner = name_create(text.c_str());
    regpred_add_transition(abpds, state, EQUAL, inner, regpred_member(state, 0));
    members.emplace_back(state, inner);
  }
  return members;
}

ABPDSRightSideofTransition regpred_right_side(const std::vector<std::pair<Name, Name>>& members,
                                              Name aux) {
  ABPDSRightSideofTransition head = nullptr;
  ABPDSRightSideofTransition* tail = &head;
  for (const auto& [state, stack] : members) {
    *tail = regpred_member(state, stack, aux);
    tail = &(*tail)->next;
  }
  return head;
}

/// Type 2: the step to the sink for the symbols none of the inputs names;
/// the variable inputs become VARNEQU members (every input in the binary-code
/// modes, and there only after a stack variable first).
void regpred_add_other(AlternatingBuchiPushdownSystem* abpds, CNFATrans t) {
  const Name from = regpred_state(t->from_state);
  const Name sink = regpred_state(t->rightSide->state);
  std::vector<Name> members;
  if (mc_check_binary) {
    if (!isStackVariable(t->input->state)) return;
    for (InputList i = t->input; i; i = i->next) members.push_back(i->state);
  } else {
    for (InputList i = t->input; i; i = i->next)
      if (IsVariable(i->state)) members.push_back(i->state);
    if (members.empty()) return;
  }
  for (Name v : regpred_values(abpds, t->input->state)) {
    if (regpred_listed(t->input, v)) continue;
    ABPDSRightSideofTransition head = nullptr;
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
      ABPDSRightSideofTransition cell = regpred_member(sink, 0, *m);
      cell->next = head;
      head = cell;
    }
    regpred_add_transition(abpds, from, VARNEQU, v, head);
  }
}

}  // namespace

Name regpred_state(int n) { return create_product_name(0, nullptr, n); }

Name regpred_bottom(const AlternatingBuchiPushdownSystem* abpds) {
  if (!mc_check_binary) return sharp;
  ABPDSStackList last = abpds->stackList;
  while (last && last->next) last = last->next;
  return last ? regpred_symbol(last) : 0;
}

void regpred_add(AlternatingBuchiPushdownSystem* abpds, FormulaTree reg) {
  parse_regexp(name_globals_array[reg->ident]);
  NFA nfa = mc_nfa;
  mc_nfa = nullptr;
  if (!nfa) return;  // the empty language holds nowhere
  regpred_enter(abpds, reg, nfa->initial_states, false);
  for (NFATrans t = nfa->trans; t; t = t->next) {
    const Name from = regpred_state(t->from_state);
    const Name to = regpred_state(t->to_state);
    const bool variable = regpred_binary() ? isStackVariable(t->input) : IsVariable(t->input);
    if (!variable) {
      regpred_add_transition(abpds, from, EQUAL, t->input, regpred_member(to, 0));
      continue;
    }
    // The step applies under the valuations that give the variable the
    // symbol it pops.
    if (regpred_binary()) {
      for (ValList v = abpdsStackValList; v; v = v->next)
        regpred_add_transition(abpds, from, VAREQU, v->name, regpred_member(to, 0, t->input));
    } else {
      for (ABPDSStackList s = abpds->stackList; s; s = s->next)
        regpred_add_transition(abpds, from, VAREQU, s->stack, regpred_member(to, 0, t->input));
    }
  }
  regpred_accept(abpds, nfa->final_states);
  deleteNFA(nfa, 0);
}

void regpred_add_negated(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg) {
  parse_regexp(name_globals_array[neg->left->ident]);
  NFA nfa = mc_nfa;
  mc_nfa = nullptr;
  CNFA cnfa = ComplementNFA(nfa);
  regpred_enter(abpds, neg, cnfa->initial_states, true);
  for (CNFATrans t = cnfa->trans; t; t = t->next) {
    const Name from = regpred_state(t->from_state);
    const Name input = t->input->state;
    switch (t->type) {
      case 0:
        regpred_add_transition(abpds, from, CONJ, input,
                               regpred_right_side(regpred_successors(abpds, t->rightSide), 0));
        break;
      case 1: {
        const auto members = regpred_successors(abpds, t->rightSide);
        for (Name v : regpred_values(abpds, input))
          if (!regpred_listed(t->input->next, v))
            regpred_add_transition(abpds, from, VAREQU, v, regpred_right_side(members, input));
        break;
      }
      case 3:
      case 4: {
        const Name var = t->input->next->state;
        regpred_add_transition(abpds, from, t->type == 3 ? VAREQU : VARNEQU, input,
                               regpred_right_side(regpred_successors(abpds, t->rightSide), var));
        break;
      }
      case 2:
        regpred_add_other(abpds, t);
        break;
      default:
        printf("Warning in product of regular.\n");
    }
  }
  regpred_accept(abpds, cnfa->final_states);
  CNFADelete(cnfa);
  deleteNFA(nfa, 0);
}
