// abpds/prepare.cpp: the completion of a product system for the saturation:
// the backward index, the rule-independent transitions, and where every
// atomic subformula holds.
#include "abpds/prepare.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "abpds/abpds.h"
#include "abpds/ctl.h"
#include "abpds/product.h"
#include "abpds/seam_binary.h"
#include "abpds/seam_ltpl.h"
#include "base/common.h"
#include "core/expr.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

namespace {

/// How a new acceptance meets the one a key already has.
enum PrepareMerge { prepare_or, prepare_and };

const char* prepare_text(Name n) { return name_globals_array[n]; }

/// The symbol a transition reads for the stack-list cell `cell`.
Name prepare_symbol(ABPDSStackList cell) { return mc_check_binary ? cell->id : cell->stack; }

bool prepare_has_forward(AlternatingBuchiPushdownSystem* abpds, Name state, Name symbol) {
  ABPDSHead head = ABPDS_head_find(abpds->transList, state, symbol);
  return head && head->rules;
}

/// The loop ⟨state, symbol⟩ → ⟨state, symbol⟩ that lets a run stay where an
/// atom holds, filed both ways. An atom's product state gets no other
/// transition, so one loop per symbol is enough.
void prepare_self_loop(AlternatingBuchiPushdownSystem* abpds, Name state, Name symbol) {
  if (prepare_has_forward(abpds, state, symbol)) return;
  ABPDSTransition loop = ABPDSCreateTransition(state, EQUAL, symbol,
                                               ABPDSInitRightSideofTransition(state, 0, symbol, 0));
  loop->next = abpds->trans;
  abpds->trans = loop;
  ABPDSAppend2TransListFWD(abpds->transList, loop);
  ABPDSAppend2TransList(global_head_table, loop);
}

void prepare_loops_at_selected(AlternatingBuchiPushdownSystem* abpds, Name state,
                               FormulaTree node) {
  for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
    const Name symbol = prepare_symbol(s);
    if (product_symbol_selected(state, node, symbol)) prepare_self_loop(abpds, state, symbol);
  }
}

/// A referenced copy of "every valuation", or the plain marker.
DdNode prepare_full() { return mc_CTPL ? dd_ref(CTLFullset) : DD_NONE; }

/// The key of `state` with `symbol` on top, "%s%s" of both texts, interned.
Name prepare_key(Name state, Name symbol) {
  std::string key = prepare_text(state);
  key += prepare_text(symbol);
  return name_create(key.c_str());
}

/// Makes `key` accepting with `bdd` (taken over); a key accepting already
/// keeps what it had merged with `bdd` in CTPL runs.
void prepare_accept(AlternatingBuchiPushdownSystem* abpds, Name key, DdNode bdd, bool per_symbol,
                    PrepareMerge merge) {
  const DdNode old = ABPDSCheckStateAcceptiness(abpds->acceptingStateList, key, 0);
  if (mc_CTPL && old != DD_NONE) {
    const DdNode merged =
        merge == prepare_or ? dd_or(CTLBDDMgr, old, bdd) : dd_and(CTLBDDMgr, old, bdd);
    dd_deref(CTLBDDMgr, bdd);
    bdd = merged;
  }
  ABPDSAppend2AcceptingStateList(&abpds->acceptingStateList, key, bdd, per_symbol);
}

/// The atom `node` holds at `state` whatever the top. In CTPL runs the
/// acceptance goes to every selected symbol's key instead, so that entries
/// given at states and at symbols meet in one binding. Keeps `bdd`.
void prepare_hold_at_state(AlternatingBuchiPushdownSystem* abpds, Name state, FormulaTree node,
                           DdNode bdd, PrepareMerge merge) {
  prepare_loops_at_selected(abpds, state, node);
  if (!mc_CTPL) {
    prepare_accept(abpds, state, DD_NONE, false, merge);
    return;
  }
  for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
    const Name symbol = prepare_symbol(s);
    if (!product_symbol_selected(state, node, symbol)) continue;
    prepare_accept(abpds, prepare_key(state, symbol), dd_ref(bdd), true, merge);
  }
}

/// The atom `node` holds at every control state when `symbol` is on top.
/// Where the state has its loop at the symbol already, plain runs have said
/// all there is, and CTPL runs merge into the key it made. Keeps `bdd`.
void prepare_hold_at_symbol(AlternatingBuchiPushdownSystem* abpds, Name symbol, FormulaTree node,
                            DdNode bdd, PrepareMerge merge) {
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name state = create_product_name(c->state, node, 0);
    if (!product_symbol_selected(state, node, symbol)) continue;
    const Name key = prepare_key(state, symbol);
    if (!prepare_has_forward(abpds, state, symbol)) {
      prepare_self_loop(abpds, state, symbol);
      prepare_accept(abpds, key, mc_CTPL ? dd_ref(bdd) : DD_NONE, true, merge);
    } else if (mc_CTPL &&
               ABPDSCheckStateAcceptiness(abpds->acceptingStateList, key, 0) != DD_NONE) {
      prepare_accept(abpds, key, dd_ref(bdd), true, merge);
    }
  }
}

/// 0-ary with no argument list, or arguments in a list; the regular
/// predicate's marker is neither.
bool prepare_plain_predicate(FormulaTree p) {
  return (p->params == nullptr && p->count == 0) ||
         (p->params != nullptr && p->marker != 1 && p->count > 0);
}

/// Whether the entry `e` speaks of predicate `p`.
bool prepare_entry_of(NameTreeList e, FormulaTree p) {
  return e->name == p->ident && e->length == p->count;
}

void prepare_true(AlternatingBuchiPushdownSystem* abpds) {
  if (!trueSubformula) return;
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name state = create_product_name(c->state, trueSubformula, 0);
    prepare_loops_at_selected(abpds, state, trueSubformula);
    ABPDSAppend2AcceptingStateList(&abpds->acceptingStateList, state, prepare_full());
  }
}

bool prepare_is_ret(FormulaTree p) { return std::strcmp(prepare_text(p->ident), "ret") == 0; }

/// On binary code the symbols are cells, which name no text: an atom holds
/// at its product state whatever the top. Keeps `bdd`.
void prepare_binary_hold(AlternatingBuchiPushdownSystem* abpds, Name state, FormulaTree node,
                         DdNode bdd, PrepareMerge merge) {
  prepare_loops_at_selected(abpds, state, node);
  prepare_accept(abpds, state, mc_CTPL ? dd_ref(bdd) : DD_NONE, false, merge);
}

/// p(…) on binary code: at the instructions of its mnemonic, under the
/// valuations their operands allow; "ret" also where a walk returned from a
/// stub.
void prepare_binary_predicate(AlternatingBuchiPushdownSystem* abpds, FormulaTree p) {
  const bool ret = prepare_is_ret(p);
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name state = create_product_name(c->state, p, 0);
    if (ret && binary_stub_return_at(c->state)) {
      const DdNode full = prepare_full();
      prepare_binary_hold(abpds, state, p, full, prepare_or);
      dd_deref(CTLBDDMgr, full);
    }
    if (binary_reused_at(c->state) || binary_mnemonic_at(c->state, nullptr) != p->ident) continue;
    const DdNode bdd = binary_predicate_at(p->params, c->state);
    if (bdd == DD_NONE) continue;
    prepare_binary_hold(abpds, state, p, bdd, prepare_or);
    dd_deref(CTLBDDMgr, bdd);
  }
}

/// ¬p(…) on binary code: at an instruction of another mnemonic under every
/// valuation, at one of p's under those its operands leave. Where no
/// instruction is (the markers, "TOP", imports and the states of their
/// parameter pops) it holds too, but for "ret", which holds at every stub
/// return.
void prepare_binary_negation(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg,
                             FormulaTree p) {
  const bool ret = prepare_is_ret(p);
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name state = create_product_name(c->state, neg, 0);
    const Name mnemonic = binary_reused_at(c->state) ? 0 : binary_mnemonic_at(c->state, nullptr);
    DdNode bdd;
    if (ret && (!mnemonic || binary_stub_return_at(c->state))) continue;
    if (mnemonic == p->ident) {
      bdd = binary_negation_at(p->params, c->state);
      if (bdd == DD_NONE) continue;
    } else {
      bdd = prepare_full();
    }
    prepare_binary_hold(abpds, state, neg, bdd, prepare_and);
    dd_deref(CTLBDDMgr, bdd);
  }
}

void prepare_predicate(AlternatingBuchiPushdownSystem* abpds, FormulaTree p) {
  if (mc_check_binary) {
    prepare_binary_predicate(abpds, p);
    return;
  }
  for (NameTreeList e = mc_atoms; e; e = e->next) {
    if (!prepare_entry_of(e, p)) continue;
    DdNode bdd = DD_NONE;
    if (mc_CTPL) {
      bdd = build_conj_bdd(p->params, e->valList);
      if (bdd == DD_NONE && e->length > 0) continue;
    } else if (e->length > 0) {
      continue;
    }
    for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
      if (!name_bal_find(e->tree, c->state)) continue;
      if (isdebug) {
        printf("State %s.\n", prepare_text(c->state));
        printf("The atomic proposition is %s.\n", prepare_text(p->ident));
      }
      prepare_hold_at_state(abpds, create_product_name(c->state, p, 0), p, bdd, prepare_or);
    }
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      if (!name_bal_find(e->tree, s->stack)) continue;
      if (isdebug) printf("Stack %s.\n", prepare_text(s->stack));
      prepare_hold_at_symbol(abpds, s->stack, p, bdd, prepare_or);
    }
    dd_deref(CTLBDDMgr, bdd);
  }
  // A 0-ary atom also names the control states and top symbols it stands
  // for, as in the linear-time checks; a boolean program's atoms are its
  // labels alone.
  if (p->count != 0 || mc_bp) return;
  const DdNode full = prepare_full();
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    if (c->state == p->ident)
      prepare_hold_at_state(abpds, create_product_name(c->state, p, 0), p, full, prepare_or);
  }
  for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
    if (s->stack == p->ident) prepare_hold_at_symbol(abpds, s->stack, p, full, prepare_or);
  }
  dd_deref(CTLBDDMgr, full);
}

/// ¬p(…): where the entries give p, it holds under the valuations none of
/// them matches; everywhere else, under all.
void prepare_negated_predicate(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg,
                               FormulaTree p) {
  // Outside CTPL runs a predicate with arguments never holds.
  for (NameTreeList e = mc_CTPL ? mc_atoms : nullptr; e; e = e->next) {
    if (!prepare_entry_of(e, p)) continue;
    const DdNode bdd = build_disj_bdd(p->params, e->valList);
    for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
      if (name_bal_find(e->tree, c->state))
        prepare_hold_at_state(abpds, create_product_name(c->state, neg, 0), neg, bdd, prepare_and);
    }
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      if (name_bal_find(e->tree, s->stack))
        prepare_hold_at_symbol(abpds, s->stack, neg, bdd, prepare_and);
    }
    dd_deref(CTLBDDMgr, bdd);
  }
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name state = create_product_name(c->state, neg, 0);
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      const Name symbol = prepare_symbol(s);
      if (!product_symbol_selected(state, neg, symbol) || prepare_has_forward(abpds, state, symbol))
        continue;
      prepare_self_loop(abpds, state, symbol);
      prepare_accept(abpds, prepare_key(state, symbol), prepare_full(), true, prepare_and);
    }
  }
}

/// ¬a for a 0-ary atom: wherever neither the state nor the top is given a
/// or named a. An atom the model never gives is given nowhere.
void prepare_negated_atom(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg, FormulaTree a) {
  NameBalTree given = nullptr;
  for (NameTreeList e = mc_atoms; e; e = e->next) {
    if (e->name == a->ident && e->length == 0 && !e->valList) {
      given = e->tree;
      break;
    }
  }
  auto excluded = [&](Name n) { return (!mc_bp && n == a->ident) || name_bal_find(given, n); };
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    if (excluded(c->state)) continue;
    const Name state = create_product_name(c->state, neg, 0);
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      const Name symbol = prepare_symbol(s);
      if (excluded(s->stack) || !product_symbol_selected(state, neg, symbol)) continue;
      prepare_self_loop(abpds, state, symbol);
      if (mc_CTPL)
        prepare_accept(abpds, prepare_key(state, symbol), prepare_full(), true, prepare_and);
    }
    // The loops stop at the excluded symbols, so the state itself may accept.
    if (!mc_CTPL) prepare_accept(abpds, state, DD_NONE, false, prepare_and);
  }
}

void prepare_negation(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg) {
  FormulaTree p = neg->left;
  if (!prepare_plain_predicate(p)) {
    prepare_negated_regular_predicate(abpds, neg);
    return;
  }
  if (mc_check_binary) {
    prepare_binary_negation(abpds, neg, p);
    return;
  }
  if (p->count > 0) {
    prepare_negated_predicate(abpds, neg, p);
  } else {
    prepare_negated_atom(abpds, neg, p);
  }
}

/// Frees a counted array of `entries` elements (null is nothing).
template <typename T>
void prepare_release(T* array, int entries) {
  if (array) common_free(array, static_cast<size_t>(entries) * sizeof(T));
}

}  // namespace

void ABPDSPrepareForModelChecking(AlternatingBuchiPushdownSystem* abpds) {
  global_head_table = ABPDS_head_table_empty();
  for (ABPDSTransition t = abpds->trans; t; t = t->next)
    ABPDSAppend2TransList(global_head_table, t);

  ABPDSComputeAtomicSubformula(abpds, ctlTree);
  if (!mc_check_binary && !mc_API_Usage) HandleInitialConfiguration(abpds, ctlTree);

  prepare_true(abpds);

  for (int i = 0; i < atomPropTreeNum; i++) {
    FormulaTree p = atomPropTree[i];
    if (!prepare_plain_predicate(p)) {
      prepare_regular_predicate(abpds, p);
      continue;
    }
    prepare_predicate(abpds, p);
  }
  prepare_release(atomPropTree, atomPropTreeNumMax);
  atomPropTree = nullptr;
  atomPropTreeNum = atomPropTreeNumMax = 0;

  for (int i = 0; i < negAtomPropTreeNum; i++) prepare_negation(abpds, negAtomPropTree[i]);
  prepare_release(negAtomPropTree, negAtomPropTreeNumMax);
  negAtomPropTree = nullptr;
  negAtomPropTreeNum = negAtomPropTreeNumMax = 0;

  if (isdebug) {
    printf("The following is the accepting states of the ABPDS.\n");
    printAcceptingState(abpds->acceptingStateList);
    printf("\nEnd of print the accepting states of the ABPDS.\n");
  }

  // From here on the saturation extends the backward index only.
  prepare_release(rightSideList, rightSideListLengthMax);
  rightSideList = nullptr;
  rightSideListLength = rightSideListLengthMax = 0;
  ABPDS_head_table_delete(abpds->transList);
  abpds->transList = global_head_table;
  global_head_table = nullptr;
}
