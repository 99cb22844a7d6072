// abpds/product.cpp: the product of a pushdown model with a CTL or CTPL
// formula as an alternating system.
#include "abpds/product.h"

#include <cstdlib>
#include <string>

#include "abpds/abpds.h"
#include "abpds/ctl.h"
#include "abpds/formula.h"
#include "base/common.h"
#include "core/ftree.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

namespace {

// Holds the values these globals have at start-up, so that product_reset can put them back with
// restore() once the arrays and the table behind them are freed.
const common_start_values<atomPropTree, atomPropTreeNum, atomPropTreeNumMax, negAtomPropTree,
                          negAtomPropTreeNum, negAtomPropTreeNumMax, trueSubformula,
                          global_head_table>
    product_start;

/// One model rule ⟨from, stack⟩ → ⟨to, w1 w2⟩ (w1 0: pop; w2 0: at most one
/// symbol).
struct ProductRule {
  Name from;
  Name stack;
  Name to;
  // With two symbols, w1 is the new top and w2 lies beneath it. The operators tell the three rule
  // shapes apart by testing w1 and w2 against 0.
  Name w1;
  Name w2;
};

bool product_is_true(FormulaTree f) { return f->token == F_TRUEEXP; }
bool product_is_false(FormulaTree f) { return f->token == F_FALSEEXP; }

// The name is interned from text, so asking twice for the same state and formula gives the same
// Name. The duplicate tests below rely on this and compare Names alone.
Name product_state(Name state, FormulaTree f) { return create_product_name(state, f, 0); }

// ---- head lists ---------------------------------------------------------------------------
// RemoveHeadTable blanks records instead of unlinking them, so every walk of a
// head's list skips the blanked ones.

ABPDSRule product_skip(ABPDSRule r) {
  while (r && !r->rule) r = r->next;
  // The result is null or a record that has a rule, so callers may read r->rule->rightSide. To
  // step on, they must call product_skip(r->next), not take r->next as it is.
  return r;
}

/// The first record with a rule under (state, stack), or null; a null table
/// has none.
ABPDSRule product_rules(ABPDSHeadTable table, Name state, Name stack) {
  ABPDSHead head = table ? ABPDS_head_find(table, state, stack) : nullptr;
  return head ? product_skip(head->rules) : nullptr;
}

bool product_has_rule(ABPDSHeadTable table, Name state, Name stack) {
  return product_rules(table, state, stack) != nullptr;
}

// Compares the state and both symbols but not aux.rel, so members that differ only in a
// quantifier's value count as equal here.
bool product_is_member(ABPDSRightSideofTransition m, Name state, Name w1, Name w2) {
  return m->state == state && m->stack1 == w1 && m->stack2 == w2;
}

bool product_has_member(ABPDSRightSideofTransition rs, Name state, Name w1, Name w2) {
  for (ABPDSRightSideofTransition m = rs; m; m = m->next)
    if (product_is_member(m, state, w1, w2)) return true;
  return false;
}

// Searches each alternative filed under one head, not just the first. EU and EW need this because
// they file a separate step transition for each model rule.
bool product_any_has_member(ABPDSRule first, Name state, Name w1, Name w2) {
  for (ABPDSRule r = first; r; r = product_skip(r->next))
    if (product_has_member(r->rule->rightSide, state, w1, w2)) return true;
  return false;
}

/// Puts `m` right behind the first member of `rs`, so that a universal step
/// transition lists its newest successor second.
void product_insert_second(ABPDSRightSideofTransition rs, ABPDSRightSideofTransition m) {
  // The first member stays in place, so the transition's rightSide pointer remains valid without
  // an update. With a step list [now, s1], inserting s2 gives [now, s2, s1]. `rs` must not be
  // null.
  m->next = rs->next;
  rs->next = m;
}

// ---- making transitions -----------------------------------------------------------------

ABPDSRightSideofTransition product_member(Name state, Name stack1, Name stack2 = 0) {
  return ABPDSInitRightSideofTransition(state, 0, stack1, stack2);
}

// Overwrites first->next, so `first` must be a single member whose tail is not needed any more.
ABPDSRightSideofTransition product_pair(ABPDSRightSideofTransition first,
                                        ABPDSRightSideofTransition second) {
  first->next = second;
  return first;
}

/// Where a transition made here is filed besides the system's `trans`.
enum ProductFiling { product_forward, product_both, product_backward };

// Each transition goes on the system's `trans` list; `filing` picks the index besides. The walk
// over model rules files forward only, because ABPDSPrepareForModelChecking later builds the
// backward index from `trans`. Transitions made after that point must be filed backward here, or
// the saturation would not find them.
ABPDSTransition product_add(AlternatingBuchiPushdownSystem* abpds, ProductFiling filing, Name from,
                            Relation rel, Name stack, ABPDSRightSideofTransition rs, Name var = 0) {
  ABPDSTransition t = ABPDSCreateTransition(from, rel, stack, rs);
  t->var = var;
  t->next = abpds->trans;
  abpds->trans = t;
  if (filing != product_backward) ABPDSAppend2TransListFWD(abpds->transList, t);
  if (filing != product_forward) ABPDSAppend2TransList(global_head_table, t);
  return t;
}

// In CTPL runs the state accepts under the full set of valuations, for which the list gets its own
// reference. In plain runs DD_NONE is a mere marker.
void product_accept(AlternatingBuchiPushdownSystem* abpds, Name state) {
  ABPDSAppend2AcceptingStateList(&abpds->acceptingStateList, state,
                                 mc_CTPL ? dd_ref(CTLFullset) : DD_NONE);
}

// The running counter gives each call a new suffix, so two steps to the same target do not share
// an inner state. On binary code a state is a number and not an index into the name table, hence
// the decimal text.
Name product_inner_state(Name target) {
  std::string text = mc_check_binary ? std::to_string(target) : name_globals_array[target];
  text += '.';
  text += std::to_string(++innerStateCount);
  return name_create(text.c_str());
}

// Symbols have their own counter, so their numbers do not run in step with those of the inner
// states.
Name product_inner_symbol() {
  const std::string text = "epsilon." + std::to_string(++innerStackCount);
  return name_create(text.c_str());
}

/// The member standing for the successor ⟨target, w1 w2⟩ of rule `r` inside a
/// conjunction, where a member carries at most one symbol: a push or a pop
/// goes through a fresh inner state whose own transition does the rest.
ABPDSRightSideofTransition product_step_member(AlternatingBuchiPushdownSystem* abpds,
                                               const ProductRule& r, Name target) {
  // A rule that replaces the top by one symbol already fits in a member and needs no inner state.
  if (r.w1 != 0 && r.w2 == 0) return product_member(target, r.w1);
  // A push first moves to the inner state with w1 on top, and the inner state then writes both
  // symbols. For a rule to ⟨q, b c⟩ with target T and inner state q.1, this files ⟨q.1, b⟩ → ⟨T, b
  // c⟩ and returns the member (q.1, b).
  if (r.w1 != 0) {
    const Name inner = product_inner_state(r.to);
    product_add(abpds, product_forward, inner, EQUAL, r.w1, product_member(target, r.w1, r.w2));
    return product_member(inner, r.w1);
  }
  // A pop needs a symbol to carry, so the member puts a fresh one on top and the inner state
  // removes it. For target T this files ⟨q.2, epsilon.1⟩ → ⟨T, nothing⟩ and returns (q.2,
  // epsilon.1), which leaves the stack as the pop would.
  const Name symbol = product_inner_symbol();
  const Name inner = product_inner_state(r.to);
  product_add(abpds, product_forward, inner, EQUAL, symbol, product_member(target, 0, 0));
  return product_member(inner, symbol);
}

// ---- the transitions of one model rule ------------------------------------------------------
// Each operator returns the child the walk goes on with, or null to stop.

void product_insert(AlternatingBuchiPushdownSystem* abpds, FormulaTree f, const ProductRule& r);

// EX holds if one successor satisfies φ, so each model rule becomes an alternative of its own. As
// the right side has a single member, a push or a pop is written directly, without
// product_step_member.
FormulaTree product_insert_ex(AlternatingBuchiPushdownSystem* abpds, FormulaTree f,
                              const ProductRule& r) {
  FormulaTree phi = f->left;
  if (product_is_false(phi)) return nullptr;
  const Name a = product_state(r.from, f);
  ABPDSRule first = product_rules(abpds->transList, a, r.stack);
  // With φ true, one successor of any kind is enough, so further rules from the same head add
  // nothing.
  if (first && product_is_true(phi)) return nullptr;
  const Name b = product_state(r.to, phi);
  // Only a first member can repeat this rule's successor: EX files one
  // single-member alternative per rule.
  for (ABPDSRule x = first; x; x = product_skip(x->next))
    if (product_is_member(x->rule->rightSide, b, r.w1, r.w2)) return nullptr;
  product_add(abpds, product_forward, a, EQUAL, r.stack, product_member(b, r.w1, r.w2));
  return phi;
}

// AX needs φ at all successors, so the rules of one head share a single conjunction: the first
// rule creates it and each later one widens it. Rules may therefore arrive in any order, but a
// second transition for the head would turn the "all" into a choice.
FormulaTree product_insert_ax(AlternatingBuchiPushdownSystem* abpds, FormulaTree f,
                              const ProductRule& r) {
  FormulaTree phi = f->left;
  if (product_is_false(phi)) return nullptr;
  const Name a = product_state(r.from, f);
  ABPDSRule first = product_rules(abpds->transList, a, r.stack);
  if (first) {
    // When φ is true the one transition already filed shows that a successor exists, and more
    // members would not constrain anything.
    if (product_is_true(phi)) return nullptr;
    const Name b = product_state(r.to, phi);
    ABPDSRightSideofTransition rs = first->rule->rightSide;
    if (!rs || product_has_member(rs, b, r.w1, r.w2)) return nullptr;
    product_insert_second(rs, product_step_member(abpds, r, b));
    return phi;
  }
  const Name b = product_state(r.to, phi);
  // No conjunction is started here, because later rules of this head return early and will not add
  // to it.
  if (product_is_true(phi)) {
    product_add(abpds, product_forward, a, EQUAL, r.stack, product_member(b, r.w1, r.w2));
    return nullptr;
  }
  // Filed as CONJ although it has one member so far, since later rules insert their successors
  // into this same right side.
  product_add(abpds, product_forward, a, CONJ, r.stack, product_step_member(abpds, r, b));
  return phi;
}

/// ⟨a, γ⟩ → {(P(from, φ1), γ), step member to `c`}: stay in φ1 now and keep
/// the until (or release) for the successor.
void product_add_step(AlternatingBuchiPushdownSystem* abpds, const ProductRule& r, Name a, Name now,
                      FormulaTree f, Name c) {
  // The first member keeps the current top and checks the operand that must hold now; the second
  // follows the model rule. A `c` of 0 means that the caller has not named the successor state
  // yet.
  ABPDSRightSideofTransition here = product_member(now, r.stack);
  const Name target = c ? c : product_state(r.to, f);
  product_add(abpds, product_forward, a, CONJ, r.stack,
              product_pair(here, product_step_member(abpds, r, target)));
}

// Until is encoded as alternatives: stop, where φ2 holds now, or step, where φ1 holds now and the
// until is passed to one successor. The stop is filed once per head, the step once per rule. With
// rules to q1 and q2 the head gets one stop and two steps.
FormulaTree product_insert_eu(AlternatingBuchiPushdownSystem* abpds, FormulaTree f,
                              const ProductRule& r) {
  FormulaTree phi1 = f->left;
  FormulaTree phi2 = f->right;
  // An until whose φ2 is false cannot be fulfilled, so its state gets no transitions. φ1 is still
  // walked, as it may hold temporal operators of its own.
  if (product_is_false(phi2)) return phi1;
  const Name a = product_state(r.from, f);
  ABPDSRule first = product_rules(abpds->transList, a, r.stack);
  Name c = 0;
  if (first) {
    // With φ1 false no step is possible, so the stop filed at the first visit is all this head
    // needs.
    if (product_is_false(phi1)) return phi2;
    c = product_state(r.to, f);
    if (product_any_has_member(first, c, r.w1, r.w2)) return nullptr;
  } else {
    // The stop does not depend on where the rule leads, so it is made only while the head is still
    // empty.
    product_add(abpds, product_forward, a, EQUAL, r.stack,
                product_member(product_state(r.from, phi2), r.stack));
    if (product_is_true(phi2)) return phi1;
  }
  // With φ1 true there is nothing to check now, so the successor stands alone and a push or a pop
  // needs no inner state.
  if (product_is_true(phi1)) {
    if (!c) c = product_state(r.to, f);
    product_add(abpds, product_forward, a, EQUAL, r.stack, product_member(c, r.w1, r.w2));
    return phi2;
  }
  product_add_step(abpds, r, a, product_state(r.from, phi1), f, c);
  // φ1 is walked by recursion, while the returned φ2 is taken up by the loop in product_insert,
  // which keeps the recursion off right-nested formulas.
  product_insert(abpds, phi1, r);
  return phi2;
}

// Same stop and step as EU, but the step is one conjunction per head that gathers the successors
// of all its rules. After rules to q1 and q2 it reads: φ1 now, the until at q2, the until at q1.
FormulaTree product_insert_au(AlternatingBuchiPushdownSystem* abpds, FormulaTree f,
                              const ProductRule& r) {
  FormulaTree phi1 = f->left;
  FormulaTree phi2 = f->right;
  if (product_is_false(phi2)) return phi1;
  const Name a = product_state(r.from, f);
  ABPDSRule first = product_rules(abpds->transList, a, r.stack);
  if (first) {
    if (product_is_false(phi1)) return phi2;
    // If φ2 is true the stop alone satisfies the formula, so no step is ever filed and only φ1 is
    // left to walk.
    if (product_is_true(phi2)) return phi1;
    // The step transition is the conjunction; without φ1 it is the only one
    // filed after the stop transition, else it is known by its second member.
    auto has_second = [](ABPDSRightSideofTransition rs) { return rs && rs->next; };
    ABPDSRule step = first;
    if (!product_is_true(phi1)) {
      while (step && !has_second(step->rule->rightSide)) step = product_skip(step->next);
    }
    // Without a step transition there is nothing to widen. The test on rightSide also protects
    // product_insert_second, which needs a first member.
    if (!step || !step->rule->rightSide) return nullptr;
    const Name c = product_state(r.to, f);
    ABPDSRightSideofTransition rs = step->rule->rightSide;
    if (product_has_member(rs, c, r.w1, r.w2)) return nullptr;
    product_insert_second(rs, product_step_member(abpds, r, c));
    product_insert(abpds, phi1, r);
    return phi2;
  }
  product_add(abpds, product_forward, a, EQUAL, r.stack,
              product_member(product_state(r.from, phi2), r.stack));
  if (product_is_true(phi2)) return phi1;
  if (product_is_false(phi1)) return phi2;
  if (product_is_true(phi1)) {
    // φ1 is true, so the conjunction starts with the step member alone. It is still CONJ because
    // later rules add their successors to it.
    product_add(abpds, product_forward, a, CONJ, r.stack,
                product_step_member(abpds, r, product_state(r.to, f)));
  } else {
    product_add_step(abpds, r, a, product_state(r.from, phi1), f, 0);
  }
  product_insert(abpds, phi1, r);
  return phi2;
}

/// What the first visit of a release adds whatever the rule:
/// φ2 and φ1 now end it.
void product_release_stop(AlternatingBuchiPushdownSystem* abpds, FormulaTree f,
                          const ProductRule& r, Name a) {
  // In φ1 W φ2 as used here, φ2 must hold up to and including the point where φ1 holds. That is
  // why the stop demands both at the same top, and why a false φ1 gets no stop: the formula then
  // has to go on through its steps.
  FormulaTree phi1 = f->left;
  if (product_is_false(phi1)) return;
  const Name right = product_state(r.from, f->right);
  if (product_is_true(phi1)) {
    product_add(abpds, product_forward, a, EQUAL, r.stack, product_member(right, r.stack));
    return;
  }
  ABPDSRightSideofTransition both = product_member(right, r.stack);
  product_pair(both, product_member(product_state(r.from, phi1), r.stack));
  product_add(abpds, product_forward, a, CONJ, r.stack, both);
}

// Release with a choice of successor: φ2 plays the part that φ1 has in EU, holding now while the
// formula moves on. Each rule files its own step, and the stop comes once from
// product_release_stop.
FormulaTree product_insert_ew(AlternatingBuchiPushdownSystem* abpds, FormulaTree f,
                              const ProductRule& r) {
  FormulaTree phi1 = f->left;
  FormulaTree phi2 = f->right;
  if (product_is_false(phi2)) return phi1;
  const Name a = product_state(r.from, f);
  ABPDSRule first = product_rules(abpds->transList, a, r.stack);
  Name c = 0;
  if (first) {
    c = product_state(r.to, f);
    // The successor is already listed for this head, so the rule has been walked with `f`, and its
    // operands with it.
    if (product_any_has_member(first, c, r.w1, r.w2)) return nullptr;
  } else {
    product_release_stop(abpds, f, r, a);
  }
  // A true φ2 needs no member of its own, so the step is the bare successor.
  if (product_is_true(phi2)) {
    if (!c) c = product_state(r.to, f);
    product_add(abpds, product_forward, a, EQUAL, r.stack, product_member(c, r.w1, r.w2));
    return phi1;
  }
  product_add_step(abpds, r, a, product_state(r.from, phi2), f, c);
  product_insert(abpds, phi1, r);
  return phi2;
}

// The universal release keeps one step conjunction per head, as AU does, with φ2 as the operand
// checked now. Later rules have to find that conjunction among the head's transitions and must not
// widen the stop by mistake.
FormulaTree product_insert_aw(AlternatingBuchiPushdownSystem* abpds, FormulaTree f,
                              const ProductRule& r) {
  FormulaTree phi1 = f->left;
  FormulaTree phi2 = f->right;
  if (product_is_false(phi2)) return phi1;
  const Name a = product_state(r.from, f);
  ABPDSRule first = product_rules(abpds->transList, a, r.stack);
  if (first) {
    if (product_is_true(phi1) && product_is_true(phi2)) return nullptr;
    // The stop transition is the one that mentions φ1.
    const Name l = product_state(r.from, phi1);
    // A null right side counts as a stop too, so the search ends either with no step or with one
    // whose first member exists. Looking at two members is enough, because product_release_stop
    // puts φ1 second.
    auto stops = [l](ABPDSRightSideofTransition rs) {
      return !rs || rs->state == l || (rs->next && rs->next->state == l);
    };
    ABPDSRule step = first;
    while (step && stops(step->rule->rightSide)) step = product_skip(step->next);
    if (!step) return nullptr;
    const Name c = product_state(r.to, f);
    ABPDSRightSideofTransition rs = step->rule->rightSide;
    if (product_has_member(rs, c, r.w1, r.w2)) return nullptr;
    product_insert_second(rs, product_step_member(abpds, r, c));
    product_insert(abpds, phi1, r);
    return phi2;
  }
  product_release_stop(abpds, f, r, a);
  if (product_is_true(phi2)) {
    // φ2 is true and left out, so the conjunction consists of successors only.
    product_add(abpds, product_forward, a, CONJ, r.stack,
                product_step_member(abpds, r, product_state(r.to, f)));
  } else {
    product_add_step(abpds, r, a, product_state(r.from, phi2), f, 0);
  }
  product_insert(abpds, phi1, r);
  return phi2;
}

// Applies one model rule to the whole formula, looping on the child each operator returns and
// recursing for the other. Nodes that do not move the pushdown (connectives and quantifiers) file
// nothing here; product_atomic gives them their transitions once, whatever the rule.
void product_insert(AlternatingBuchiPushdownSystem* abpds, FormulaTree f, const ProductRule& r) {
  while (f) {
    switch (f->token) {
      case F_AND:
      case F_OR:
        product_insert(abpds, f->left, r);
        f = f->right;
        break;
      case F_E:
      case F_A:
        f = f->left;
        break;
      case F_NOT:
      case F_IDENT:
      case F_TRUEEXP:
      case F_FALSEEXP:
        // Leaves take no step with a model rule; where they hold is settled later in prepare.cpp.
        return;
      case F_EX:
        f = product_insert_ex(abpds, f, r);
        break;
      case F_AX:
        f = product_insert_ax(abpds, f, r);
        break;
      case F_EU:
        f = product_insert_eu(abpds, f, r);
        break;
      case F_AU:
        f = product_insert_au(abpds, f, r);
        break;
      case F_EW:
        f = product_insert_ew(abpds, f, r);
        break;
      case F_AW:
        f = product_insert_aw(abpds, f, r);
        break;
      default:
        common_error("unknown token (%i)", static_cast<int>(f->token));
    }
  }
}

// ---- the rule-independent transitions ---------------------------------------------------

/// Enters `f` into a registry array unless it is there (by identity); the
/// array starts at 20 entries and grows by 20 (counted).
void product_register(FormulaTree*& array, int& num, int& max, FormulaTree f) {
  for (int i = 0; i < num; i++)
    if (array[i] == f) return;
  // True as well for the empty registry, where both counts are 0 and the array is null, so the
  // first block comes from malloc. `bytes` is the new total and `step` the increase: with 8-byte
  // pointers, going from 20 to 40 entries passes 320 and 160.
  if (num == max) {
    const size_t step = 20 * sizeof(FormulaTree);
    const size_t bytes = static_cast<size_t>(max) * sizeof(FormulaTree) + step;
    array = static_cast<FormulaTree*>(array ? common_realloc(array, bytes, static_cast<long>(step))
                                            : common_malloc(bytes));
    // `max` must match the allocated size exactly, because both product_reset and prepare.cpp
    // compute the number of bytes to free from it.
    max += 20;
  }
  array[num++] = f;
}

/// The symbol a transition reads for a stack-list cell.
Name product_symbol(ABPDSStackList cell) { return mc_check_binary ? cell->id : cell->stack; }

// A symbol can be on top if some push put it below another one, so that a pop may expose it, or if
// a transition filed backward already enters `a` with it.
bool product_possible_top(Name a, Name symbol) {
  return backup_stack.count(symbol) || product_has_rule(global_head_table, a, symbol);
}

/// Whether the next-time, until, release and quantifier nodes take every
/// possible top at `a` rather than the needed symbols only: some transition
/// enters `a` by a pop, or `a` is where the whole formula starts.
bool product_takes_tops(Name a, FormulaTree f) {
  // In the backward index a pop is filed under symbol 0. After a pop the new top is whatever lay
  // beneath, so the exact symbols cannot be read off the transitions that enter `a`.
  return product_has_rule(global_head_table, a, 0) || f == ctlTree;
}

// `tops` is passed in because it depends on the state alone; loops over the symbols compute it
// once before they start.
bool product_selected(Name a, Name symbol, bool tops) {
  return tops ? product_possible_top(a, symbol) : product_has_rule(global_head_table, a, symbol);
}

/// A guess that `f` was walked before, by its first product state at the
/// first symbol; shared nodes may be walked again.
bool product_handled(AlternatingBuchiPushdownSystem* abpds, FormulaTree f) {
  // Without a control state or a symbol there is no head to probe, and the node counts as not
  // walked.
  if (!abpds->ctrlList || !abpds->stackList) return false;
  return product_has_rule(abpds->transList, product_state(abpds->ctrlList->state, f),
                          product_symbol(abpds->stackList));
}

/// The values a quantified variable ranges over.
ValList product_domain(Name var) {
  // For source models there is one list of values. On binary code and in API runs, a variable used
  // as a plain predicate argument ranges over operands and the others over stack symbols.
  if (!mc_check_binary && !mc_API_Usage) return abpdsValList;
  return isOperVariable(var) ? abpdsValList : abpdsStackValList;
}

/// A product state named on first use, so that a state no transition needs
/// is never interned.
class ProductLazyState {
 public:
  ProductLazyState(Name state, FormulaTree f) : state_(state), f_(f) {}
  Name get() {
    if (!known_) {
      name_ = product_state(state_, f_);
      known_ = true;
    }
    return name_;
  }

 private:
  Name state_;
  FormulaTree f_;
  Name name_ = 0;
  bool known_ = false;
};

void product_atomic(AlternatingBuchiPushdownSystem* abpds, FormulaTree f);

/// ⟨A, s⟩ → ⟨P(c, to), s⟩ at every control state c and every possible top s.
void product_atomic_move(AlternatingBuchiPushdownSystem* abpds, FormulaTree f, FormulaTree to) {
  // Used where a connective collapses to one operand. Filing both ways matters: the forward entry
  // lets product_handled recognise the node, and the backward one tells the operand's own walk at
  // which symbols it is needed.
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name a = product_state(c->state, f);
    ProductLazyState target(c->state, to);
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      const Name symbol = product_symbol(s);
      if (!product_possible_top(a, symbol)) continue;
      product_add(abpds, product_both, a, EQUAL, symbol, product_member(target.get(), symbol));
    }
  }
}

// A conjunction holds where both operands hold at the same top. A false operand leaves the state
// without transitions, and a true or repeated one reduces the node to a plain move.
FormulaTree product_atomic_and(AlternatingBuchiPushdownSystem* abpds, FormulaTree f) {
  FormulaTree phi1 = f->left;
  FormulaTree phi2 = f->right;
  if (product_handled(abpds, f)) return nullptr;
  if (product_is_false(phi1) || product_is_false(phi2)) return nullptr;
  if (product_is_true(phi2) || phi1 == phi2) {
    product_atomic_move(abpds, f, phi1);
    return phi1;
  }
  if (product_is_true(phi1)) {
    product_atomic_move(abpds, f, phi2);
    return phi2;
  }
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name a = product_state(c->state, f);
    ProductLazyState left(c->state, phi1);
    ProductLazyState right(c->state, phi2);
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      const Name symbol = product_symbol(s);
      if (!product_possible_top(a, symbol)) continue;
      // Members are linked through `next`, so each symbol needs a new pair; only the state names
      // are shared between symbols.
      ABPDSRightSideofTransition both = product_member(left.get(), symbol);
      product_pair(both, product_member(right.get(), symbol));
      product_add(abpds, product_both, a, CONJ, symbol, both);
    }
  }
  product_atomic(abpds, phi1);
  return phi2;
}

// A disjunction files one alternative per operand, and either may be taken. If one operand is true
// or both are the same node, a single move says the same.
FormulaTree product_atomic_or(AlternatingBuchiPushdownSystem* abpds, FormulaTree f) {
  FormulaTree phi1 = f->left;
  FormulaTree phi2 = f->right;
  if (product_handled(abpds, f)) return nullptr;
  if (product_is_false(phi1) && product_is_false(phi2)) return nullptr;
  if (product_is_true(phi2) || phi1 == phi2) {
    product_atomic_move(abpds, f, phi2);
    return phi2;
  }
  if (product_is_true(phi1)) {
    product_atomic_move(abpds, f, phi1);
    return phi1;
  }
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name a = product_state(c->state, f);
    ProductLazyState left(c->state, phi1);
    ProductLazyState right(c->state, phi2);
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      const Name symbol = product_symbol(s);
      if (!product_possible_top(a, symbol)) continue;
      // An alternative into a false operand could never be completed, so it is left out and the
      // other one stands alone.
      if (!product_is_false(phi1))
        product_add(abpds, product_both, a, EQUAL, symbol, product_member(left.get(), symbol));
      if (!product_is_false(phi2))
        product_add(abpds, product_both, a, EQUAL, symbol, product_member(right.get(), symbol));
    }
  }
  product_atomic(abpds, phi1);
  return phi2;
}

/// The stuttering of the temporal node `f`: where A has no successor at a
/// selected symbol, the configuration repeats itself and `to` is what must
/// hold. A release state becomes accepting besides.
void product_atomic_stutter(AlternatingBuchiPushdownSystem* abpds, FormulaTree f, FormulaTree to,
                            bool release) {
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name a = product_state(c->state, f);
    const bool tops = product_takes_tops(a, f);
    ProductLazyState target(c->state, to);
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      const Name symbol = product_symbol(s);
      // The forward index holds what the model rules gave this state, so a rule there means the
      // configuration can move and must not also stutter. This is why all model rules have to be
      // inserted before this walk.
      if (!product_selected(a, symbol, tops) || product_has_rule(abpds->transList, a, symbol))
        continue;
      product_add(abpds, product_both, a, EQUAL, symbol, product_member(target.get(), symbol));
    }
    // A release may go on forever without φ1, so its state accepts, whether or not a stutter was
    // added. An until must reach φ2 and stays non-accepting.
    if (release) product_accept(abpds, a);
  }
}

FormulaTree product_atomic_quantifier(AlternatingBuchiPushdownSystem* abpds, FormulaTree f) {
  FormulaTree body = f->left;
  // Unlike the connectives, a node walked before still passes its body on.
  if (product_handled(abpds, f)) return body;
  if (product_is_false(body)) return nullptr;
  const Name var = f->params->name;
  const ValList domain = product_domain(var);
  for (ABPDSCtrlLocation c = abpds->ctrlList; c; c = c->next) {
    const Name a = product_state(c->state, f);
    const bool tops = product_takes_tops(a, f);
    ProductLazyState target(c->state, body);
    for (ABPDSStackList s = abpds->stackList; s; s = s->next) {
      const Name symbol = product_symbol(s);
      if (!product_selected(a, symbol, tops)) continue;
      // With a true body the value chosen makes no difference, so one plain transition replaces
      // the domain.
      if (product_is_true(body)) {
        product_add(abpds, product_both, a, EQUAL, symbol, product_member(target.get(), symbol));
      } else if (f->token == F_A) {
        // One conjunction over the whole domain, even an empty one: the
        // saturation takes that as vacuously true.
        ABPDSRightSideofTransition all = nullptr;
        // Each member carries its value in aux.rel, and the transition carries the variable. For a
        // domain of x and y this makes one transition with two members, where the F_E branch makes
        // two transitions with one member each.
        for (ValList v = domain; v; v = v->next) {
          ABPDSRightSideofTransition m = product_member(target.get(), symbol);
          m->aux.rel = v->name;
          m->next = all;
          all = m;
        }
        product_add(abpds, product_both, a, TOP, symbol, all, var);
      } else {
        // One alternative per value, so an empty domain files nothing and the quantifier cannot
        // hold.
        for (ValList v = domain; v; v = v->next) {
          ABPDSRightSideofTransition m = product_member(target.get(), symbol);
          m->aux.rel = v->name;
          product_add(abpds, product_both, a, TOP, symbol, m, var);
        }
      }
    }
  }
  return body;
}

// Walks from the root to the leaves, and the order matters: a node files its transitions backward
// before its operands are visited, and the operands read that index to learn which symbols they
// need. Predicates and negations end up in the registries that ABPDSPrepareForModelChecking works
// through afterwards.
void product_atomic(AlternatingBuchiPushdownSystem* abpds, FormulaTree f) {
  while (f) {
    switch (f->token) {
      case F_IDENT:
        product_register(atomPropTree, atomPropTreeNum, atomPropTreeNumMax, f);
        return;
      case F_NOT:
        product_register(negAtomPropTree, negAtomPropTreeNum, negAtomPropTreeNumMax, f);
        return;
      case F_TRUEEXP:
        // One node is enough, since product states are named by the formula's text and all true
        // constants print alike.
        if (!trueSubformula) trueSubformula = f;
        return;
      case F_AND:
        f = product_atomic_and(abpds, f);
        break;
      case F_OR:
        f = product_atomic_or(abpds, f);
        break;
      case F_EX:
      case F_AX:
        // With a false operand the next-time node can hold neither after a step nor by stuttering,
        // so nothing below it is needed.
        if (product_is_false(f->left)) return;
        product_atomic_stutter(abpds, f, f->left, false);
        f = f->left;
        break;
      case F_EU:
      case F_AU:
      case F_EW:
      case F_AW:
        if (product_is_false(f->right)) return;
        product_atomic_stutter(abpds, f, f->right, f->token == F_EW || f->token == F_AW);
        product_atomic(abpds, f->left);
        f = f->right;
        break;
      case F_A:
      case F_E:
        f = product_atomic_quantifier(abpds, f);
        break;
      default:
        return;
    }
  }
}

// ---- a deadlocked start -------------------------------------------------------------------

void product_initial(AlternatingBuchiPushdownSystem* abpds, FormulaTree f, Name s0, Name top) {
  // Follows the formula at the start configuration only, passing through each operator as if the
  // configuration repeated itself, and files a transition where the state has none for this top.
  while (f) {
    FormulaTree next = nullptr;
    switch (f->token) {
      case F_AND:
      case F_OR:
        product_initial(abpds, f->right, s0, top);
        next = f->left;
        break;
      case F_EX:
      case F_AX:
      case F_EU:
      case F_AU:
      case F_EW:
      case F_AW: {
        const bool unary = f->token == F_EX || f->token == F_AX;
        const bool release = f->token == F_EW || f->token == F_AW;
        FormulaTree to = unary ? f->left : f->right;
        if (product_is_false(to)) return;
        const Name a = product_state(s0, f);
        const bool moves = product_has_rule(abpds->transList, a, top);
        // A state that can move needs no stutter, and its operands are reached through its own
        // transitions. A release continues, because it must still be made accepting.
        if (moves && !release) return;
        if (!moves)
          product_add(abpds, product_backward, a, EQUAL, top,
                      product_member(product_state(s0, to), top));
        if (release) product_accept(abpds, a);
        next = to;
        break;
      }
      case F_A:
      case F_E: {
        FormulaTree body = f->left;
        if (product_is_false(body)) return;
        const Name a = product_state(s0, f);
        if (product_has_rule(abpds->transList, a, top)) return;
        const Name target = product_state(s0, body);
        const Name var = f->params->name;
        if (product_is_true(body)) {
          product_add(abpds, product_backward, a, EQUAL, top, product_member(target, top));
        } else if (f->token == F_A) {
          ABPDSRightSideofTransition all = nullptr;
          // Reads abpdsValList directly: ABPDSPrepareForModelChecking calls this path only outside
          // binary code and API runs, where product_domain returns that same list.
          for (ValList v = abpdsValList; v; v = v->next) {
            ABPDSRightSideofTransition m = product_member(target, top);
            m->aux.rel = v->name;
            m->next = all;
            all = m;
          }
          product_add(abpds, product_backward, a, TOP, top, all, var);
        } else {
          for (ValList v = abpdsValList; v; v = v->next) {
            ABPDSRightSideofTransition m = product_member(target, top);
            m->aux.rel = v->name;
            product_add(abpds, product_backward, a, TOP, top, m, var);
          }
        }
        next = body;
        break;
      }
      default:
        return;
    }
    f = next;
  }
}

}  // namespace

void product_reset() {
  // Memory must go before restore(), which overwrites the pointers and counts used here. The
  // registered formula nodes are not freed, as the arrays merely refer to them. After a completed
  // preparation the pointers are already null and nothing is freed twice.
  if (atomPropTree)
    common_free(atomPropTree, static_cast<size_t>(atomPropTreeNumMax) * sizeof(FormulaTree));
  if (negAtomPropTree)
    common_free(negAtomPropTree, static_cast<size_t>(negAtomPropTreeNumMax) * sizeof(FormulaTree));
  if (global_head_table) ABPDS_head_table_delete(global_head_table);
  product_start.restore();
}

// Builds the text "[state,formula,faState]" and interns it, so a product state is identified by
// how its formula prints and not by the node's address.
Name create_product_name(Name state, FormulaTree ftree, int faState) {
  std::string text = "[";
  if (mc_check_binary) {
    char* hex = Dec2Hex(state);
    // On binary code the state is an address-like number without a name, so its hexadecimal text
    // is used. The string belongs to this function and is released with free.
    text += hex;
    free(hex);
  } else {
    text += name_globals_array[state];
  }
  text += ',';
  // CTLPrintFormula appends to the shared common_strbuf, so a new buffer is started first;
  // otherwise text from an earlier formula would become part of the name.
  common_strbuf_new();
  CTLPrintFormula(ftree);
  text += common_strbuf;
  text += ',';
  text += std::to_string(faState);
  text += ']';
  return name_create(text.c_str());
}

// Call this for each model rule before ABPDSPrepareForModelChecking. The later walk reads both the
// forward transitions and backup_stack, and a rule added afterwards would be missed when stutters
// and possible tops are worked out.
void ABPDSInsertTransition(AlternatingBuchiPushdownSystem* abpds, Name fromState, FormulaTree ftree,
                           Name fromStack, Name toState, Name toStack1, Name toStack2) {
  // The lower symbol of a push can surface again after a pop.
  if (toStack2 != 0) backup_stack.insert(toStack2);
  product_insert(abpds, ftree, ProductRule{fromState, fromStack, toState, toStack1, toStack2});
}

// global_head_table must already hold the transitions of the model rules, since the walk asks it
// which symbols each state needs.
void ABPDSComputeAtomicSubformula(AlternatingBuchiPushdownSystem* abpds, FormulaTree ftree) {
  product_atomic(abpds, ftree);
}

void HandleInitialConfiguration(AlternatingBuchiPushdownSystem* abpds, FormulaTree ftree) {
  if (!ftree || abpds->startState == 0) return;
  // Only the top of the start stack matters here; with an empty start stack the symbol is 0.
  const Name top = abpds->startStack ? abpds->startStack->name : 0;
  product_initial(abpds, ftree, abpds->startState, top);
}

// Gives prepare.cpp the same choice of symbols that the walk above makes. `ftree` must be the node
// itself, because the root is recognised by comparing its pointer with ctlTree.
bool product_symbol_selected(Name a, FormulaTree ftree, Name symbol) {
  return product_selected(a, symbol, product_takes_tops(a, ftree));
}
