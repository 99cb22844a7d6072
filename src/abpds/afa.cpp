// abpds/afa.cpp: alternating finite automata over stacks: records, the head
// table, insertion with subsumption, bindings of saturation steps, the
// level-blind comparison of tables, membership, listings and release.
#include "abpds/afa.h"

#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "abpds/head_chains.h"
#include "abpds/product.h"
#include "base/common.h"
#include "base/pool.h"
#include "base/hashtable.h"
#include "core/mcheck.h"
#include "core/valuation.h"

namespace {

// Keeps one alternating automaton as a table of heads, a (state, symbol) pair with its list of
// transitions, plus a worklist threaded through the transition records. AFAAppend2TransList is the
// way in: it finds or makes the head, weighs the new transition against those already there, and
// then files it, merges it or drops it, queuing whatever changed so that saturation meets it
// again. Rel2BDD computes the binding a pushdown rule gives from a transition's binding. Records
// own the references to their bindings, and the global isomorphicChecking decides whether
// comparisons look at levels (index). The values saved here are what afa_reset puts back after
// releasing the automaton.
const common_start_values<afa, isomorphicChecking, base, preStarTable, afa_processing> afa_start;

// ---- head chains ----------------------------------------------------------------------
// A head's bucket is its hash itself (state² + 2·symbol²) under the mask; the
// chains run from the largest (state, symbol) down and the buckets double
// once the count before an insertion reaches three quarters of their number.

auto afa_chains(AFATransTable table) { return head_pair_chains(table); }

// ---- small helpers --------------------------------------------------------------------

int afa_binding_number(DdNode b) { return b == DD_NONE ? 0 : b.id; }

void afa_release_binding(DdNode b) { dd_deref(CTLBDDMgr, b); }

// Looks at the first target only, so a final state further down a longer list is not noticed.
bool afa_targets_final(AFARightSideofTransition rs) { return rs && rs->state == afa.finalState; }

bool afa_single_target(AFARightSideofTransition rs) { return rs && !rs->next; }

// Every target of `sub` is one of `super`; the empty set is in every set.
bool afa_right_side_subset(AFARightSideofTransition sub, AFARightSideofTransition super) {
  // Targets are compared through AFACheckRightSideInclusion, so levels count here unless
  // isomorphicChecking is set. Order and repeats do not matter.
  for (AFARightSideofTransition r = sub; r; r = r->next) {
    if (!AFACheckRightSideInclusion(super, r->state, r->Binding, r->index)) return false;
  }
  return true;
}

// A 64-bit signature of the target set, cached in the record. Code that changes rightSide must put
// targets back to 0, or later comparisons would use the old set. Levels are left out of the hash,
// so changing only an index keeps the signature valid.
uint64_t afa_targets_bits(AFATransition t) {
  if (t->targets) return t->targets;
  uint64_t bits = 0;
  for (AFARightSideofTransition r = t->rightSide; r; r = r->next) {
    const uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(r->state)) << 32 |
                        static_cast<uint32_t>(r->Binding.id)) * 0x9E3779B97F4A7C15ull;
    // The top six bits of the product pick a bit from 0 to 63. Two targets may share a bit, so
    // equal or nested signatures only suggest equal or nested sets, while a signature that does
    // not fit rules inclusion out.
    bits |= uint64_t{1} << (h >> 58);
  }
  // An empty set keeps a bit of its own, so that 0 still means "not known".
  t->targets = bits ? bits : uint64_t{1} << 63;
  return t->targets;
}

// For example a = 0b0101 lies within b = 0b0111, but a = 0b1001 does not, because bit 3 is left
// over.
bool afa_bits_within(uint64_t a, uint64_t b) { return (a & ~b) == 0; }

// Frees a transition record and its binding, not its targets (the final-state
// loops share theirs).
void afa_free_record(AFATransition trans) {
  afa_release_binding(trans->Binding);
  record_pool_of<AFATransitionStruct>().give(trans);
}

// `bdd` ∧ `restriction` when the rule restricts its valuations; consumes `bdd`.
DdNode afa_restrict(DdNode bdd, DdNode restriction) {
  if (restriction == DD_NONE) return bdd;
  DdNode r = dd_and(CTLBDDMgr, bdd, restriction);
  afa_release_binding(bdd);
  return r;
}

// `binding` ∧ `eq`, consuming `eq`; DD_NONE (nothing held) when empty.
DdNode afa_conjoin_nonempty(DdNode binding, DdNode eq) {
  DdNode conj = dd_and(CTLBDDMgr, binding, eq);
  afa_release_binding(eq);
  // The empty set is turned into DD_NONE with its reference given back, so callers can leave at
  // once without releasing anything. `binding` remains the caller's.
  if (conj == CTLEmptyset) {
    afa_release_binding(conj);
    return DD_NONE;
  }
  return conj;
}

// A transition `C` dropped from its head by insertion: it leaves the worklist,
// and `base` no longer names it (`replacement` is what the processing may
// read instead).
void afa_drop_transition(AFATransition c, AFATransition replacement) {
  // Redirect `base` before the delete, since the record may go back to the pool and be reused for
  // another transition. The caller has already unlinked it from the head's list or does so around
  // this call.
  if (base == c) base = replacement;
  AFADeleteTrans(c);
}

// One member of a membership set: copies of handles, no references held.
struct AfaMember {
  Name state;
  DdNode binding;
  int index;
};

bool afa_member_has(const std::vector<AfaMember>& set, Name state, DdNode binding) {
  for (const AfaMember& m : set) {
    if (m.state == state && m.binding == binding) return true;
  }
  return false;
}

}  // namespace

// The automaton is released before the start-up values return; the other order would overwrite the
// pointers needed to free it.
void afa_reset() {
  AFADelete(&afa);
  afa_start.restore();
}

// ---- construction and insertion --------------------------------------------------------

AlternatingFiniteAutomata AFAInit() {
  AlternatingFiniteAutomata a{};
  a.finalState = name_create("AFAFinalState");
  a.transList = AFA_head_table_empty();
  return a;
}

// The caller owns the table and gives it back through afatrans_head_table_delete.
AFATransTable AFA_head_table_empty() {
  AFATransTable table = static_cast<AFATransTable>(common_malloc(sizeof(AFATransTableStruct)));
  *table = AFATransTableStruct{};
  afa_chains(table).create();
  return table;
}

// Takes over the caller's reference to `bdd` without adding one; AFADeleteRightSide drops it
// later. A caller that wants to keep its own reference passes dd_ref(bdd), as AFAAppend2RightSide
// does.
AFARightSideofTransition AFAInitRightSideofTrans(Name state, int index, DdNode bdd,
                                                 AFARightSideofTransition next) {
  AFARightSideofTransition rs =
      static_cast<AFARightSideofTransition>(record_pool_of<AFARightSideStruct>().take());
  rs->state = state;
  rs->Binding = bdd;
  rs->index = index;
  rs->next = next;
  return rs;
}

// Takes over both `bdd` and the `rightSide` list. Clearing the pooled record first matters: queued
// must start false and targets 0, or the worklist and the signature cache would trust leftovers
// from an earlier use.
AFATransition AFACreateTrans(Name state, DdNode bdd, Name stack, int index,
                             AFARightSideofTransition rightSide) {
  AFATransition t = static_cast<AFATransition>(record_pool_of<AFATransitionStruct>().take());
  *t = AFATransitionStruct{};
  t->fromState = state;
  t->Binding = bdd;
  t->inputStack = stack;
  t->rightSide = rightSide;
  t->index = index;
  return t;
}

// Pushes on the top of the global worklist, so the latest arrival comes first. The queued flag
// makes a repeated call harmless; linking a record twice would corrupt the list.
void afa_queue(AFATransition trans) {
  if (trans->queued) return;
  trans->bwdStack = nullptr;
  trans->fwdStack = afa.stack;
  if (afa.stack) afa.stack->bwdStack = trans;
  afa.stack = trans;
  trans->queued = true;
}

void afa_unqueue(AFATransition trans) {
  if (!trans->queued) return;
  // Without a neighbour above, the record is the top, so the list's start moves instead. The
  // double links let a record leave from the middle without a search.
  if (trans->bwdStack)
    trans->bwdStack->fwdStack = trans->fwdStack;
  else
    afa.stack = trans->fwdStack;
  if (trans->fwdStack) trans->fwdStack->bwdStack = trans->bwdStack;
  trans->fwdStack = nullptr;
  trans->bwdStack = nullptr;
  trans->queued = false;
}

// Consumes `trans`: it ends up in the table or is handed to AFADeleteTrans, so the caller must not
// use it afterwards. Only transitions of the same state and symbol are weighed against each other,
// and the first case that settles the matter returns; reaching the end of the list means that
// `trans` says something new.
void AFAAppend2TransList(AFATransTable table, AFATransition trans) {
  if (mc_verbose > 2) AFAPrintTrans(trans);
  AFATransHead head = afatrans_head_table_find(table, trans->fromState, trans->inputStack);
  if (!head) {
    head = afatrans_head_table_insert(table,
                                      afatrans_head_create(trans->fromState, trans->inputStack));
  }
  const DdNode b = trans->Binding;
  AFARightSideofTransition s = trans->rightSide;
  const uint64_t bits = afa_targets_bits(trans);

  AFATransition prev = nullptr;
  AFATransition c = head->rules;
  while (c) {
    AFARightSideofTransition s2 = c->rightSide;
    // This transition already accepts whatever stack remains under the same binding, so the
    // newcomer adds nothing and nothing is queued.
    if (b == c->Binding && afa_targets_final(s2)) {
      AFADeleteTrans(trans);
      return;
    }
    if (b == c->Binding && afa_targets_final(s)) {
      // C now accepts every stack under B: the later transitions of the head
      // with that binding say nothing more.
      AFADeleteRightSide(c->rightSide);
      c->rightSide = AFAInitRightSideofTrans(afa.finalState, 0, DD_NONE, nullptr);
      // The cached signature describes the targets just released; clearing it makes the next
      // comparison compute it anew.
      c->targets = 0;
      AFATransition* link = &c->next;
      while (AFATransition later = *link) {
        if (later->Binding != b) {
          link = &later->next;
          continue;
        }
        *link = later->next;
        afa_drop_transition(later, c);
      }
      afa_queue(c);
      AFADeleteTrans(trans);
      return;
    }
    const uint64_t bits2 = afa_targets_bits(c);
    // The signatures are a cheap first test; the full comparison of the target lists runs only
    // when they agree.
    if (bits == bits2 && AFACompareRightSide(s, s2)) {
      if (b == c->Binding) {
        AFADeleteTrans(trans);
        return;
      }
      if (c->Binding != DD_NONE && b != DD_NONE) {
        // Same targets under two bindings become one transition with the union. If C holds {1,2}
        // and the new one {2}, the union is C's own handle and nothing is queued; with {3} C
        // widens to {1,2,3} and is queued again.
        DdNode joined = dd_or(CTLBDDMgr, b, c->Binding);
        if (joined == c->Binding) {
          afa_release_binding(joined);
          AFADeleteTrans(trans);
          return;
        }
        // The old binding's reference is dropped before the field is overwritten; C then owns the
        // reference that dd_or returned.
        afa_release_binding(c->Binding);
        c->Binding = joined;
      }
      // The widened binding has to meet the rules again.
      afa_queue(c);
      AFADeleteTrans(trans);
      return;
    }
    // From here on the tests compare target sets, which says something only under one and the same
    // binding.
    if (b != c->Binding) {
      prev = c;
      c = c->next;
      continue;
    }
    // Targets are a conjunction, so fewer of them accept more: if C leads to {p} and the newcomer
    // to {p, q}, each stack the newcomer accepts is accepted by C too. The empty set is tested by
    // itself because its signature, bit 63, need not lie within the other one.
    if (!s2 || (afa_bits_within(bits2, bits) && afa_right_side_subset(s2, s))) {
      AFADeleteTrans(trans);
      return;
    }
    // The reverse case: C asks for more than the newcomer and is superseded. The first transition
    // of the list is left in place and stepped over, which also guarantees that prev is set when a
    // later one is unlinked.
    if (!s || (afa_bits_within(bits, bits2) && afa_right_side_subset(s, s2))) {
      if (c == head->rules) {
        prev = c;
        c = c->next;
        continue;
      }
      prev->next = c->next;
      // No replacement is named, so `base` becomes null if it pointed at C.
      afa_drop_transition(c, nullptr);
      c = prev->next;
      continue;
    }
    // Equal targets were handled above, so the two differ only in level here. The smaller one
    // wins: with 2 stored and 1 arriving, C drops to 1 and is queued; with 3 arriving nothing
    // changes.
    if (afa_single_target(s) && afa_single_target(s2) && s->state == s2->state &&
        s->Binding == s2->Binding) {
      if (s->index < s2->index) {
        s2->index = s->index;
        afa_queue(c);
      }
      AFADeleteTrans(trans);
      return;
    }
    prev = c;
    c = c->next;
  }
  // Filed at the front, and queued so that saturation will process it.
  afa_head_add_rule(head, trans);
  afa_queue(trans);
}

// Returns a reference the caller must release, or DD_NONE when there is no binding to hand on. The
// transition's own binding is only read, never consumed.
DdNode Rel2BDD(ABPDSTransition ABPDS_trans, AFATransition AFA_trans) {
  const DdNode t = AFA_trans->Binding;
  if (t == DD_NONE) return DD_NONE;
  const DdNode restriction = ABPDS_trans->bdd;
  const ABPDSRightSideofTransition first = ABPDS_trans->rightSide;
  DdNode r = DD_NONE;
  switch (ABPDS_trans->rel) {
    case EQUAL:
      // A restriction replaces the transition's binding here, whereas CONJ intersects the two.
      // With binding {1,2} and restriction {2,3}, EQUAL yields {2,3} and CONJ yields {2}.
      r = dd_ref(restriction != DD_NONE ? restriction : t);
      break;
    case CONJ:
      r = restriction != DD_NONE ? dd_and(CTLBDDMgr, t, restriction) : dd_ref(t);
      break;
    case TOP: {
      // A choice without members (an empty domain) fixes no value.
      DdNode conj = first ? afa_conjoin_nonempty(t, build_var_bdd(ABPDS_trans->var, first->aux.rel))
                          : dd_ref(t);
      if (conj == DD_NONE) return DD_NONE;
      // The variable is abstracted only after the conjunction with the relation on it; abstracting
      // first would lose the link between its values and the rest of the binding. The restriction
      // is applied last, to the abstracted result.
      r = varExistAbstract(conj, ABPDS_trans->var);
      afa_release_binding(conj);
      r = afa_restrict(r, restriction);
      break;
    }
    case EMPTY:
      r = dd_ref(restriction);
      break;
    case VAREQU:
    case VARNEQU: {
      if (!first) return DD_NONE;
      DdNode eq = build_var_bdd(first->aux.rel, ABPDS_trans->fromStack);
      if (ABPDS_trans->rel == VARNEQU) {
        // VARNEQU uses the complement of the same relation. The original is released once the
        // complement exists, so a single reference goes into the conjunction, which consumes it.
        DdNode ne = dd_not(CTLBDDMgr, eq);
        afa_release_binding(eq);
        eq = ne;
      }
      DdNode conj = afa_conjoin_nonempty(t, eq);
      if (conj == DD_NONE) return DD_NONE;
      r = afa_restrict(conj, restriction);
      break;
    }
  }
  // An unsatisfiable result is reported as DD_NONE, after its reference is returned.
  if (r != DD_NONE && r == CTLEmptyset) {
    afa_release_binding(r);
    return DD_NONE;
  }
  return r;
}

// ---- comparisons -----------------------------------------------------------------------

int AFACheckRightSideInclusion(AFARightSideofTransition rightSide, Name state, DdNode bdd,
                               int index) {
  // With isomorphicChecking set, targets that differ only in level count as the same.
  for (AFARightSideofTransition r = rightSide; r; r = r->next) {
    if (r->state == state && r->Binding == bdd && (isomorphicChecking || r->index == index)) {
      return 1;
    }
  }
  return 0;
}

// Returns 1 if the target was added and 0 if it was there already. The list takes its own
// reference, so the caller's `bdd` stays the caller's. The list's start may change, hence the
// pointer to it.
int AFAAppend2RightSide(AFARightSideofTransition* rightSide, Name state, DdNode bdd, int index) {
  if (AFACheckRightSideInclusion(*rightSide, state, bdd, index)) return 0;
  *rightSide = AFAInitRightSideofTrans(state, index, dd_ref(bdd), *rightSide);
  return 1;
}

int AFACompareRightSide(AFARightSideofTransition rightSide1, AFARightSideofTransition rightSide2) {
  if (!rightSide1 || !rightSide2) return !rightSide1 && !rightSide2;
  // Equality is inclusion both ways: {p, q} and {q, p} are equal, {p} and {p, q} are not.
  return afa_right_side_subset(rightSide1, rightSide2) &&
         afa_right_side_subset(rightSide2, rightSide1);
}

// Stricter than AFACheckTransInclusion, which ignores the level of the transitions themselves.
int AFACompareTrans(AFATransition t1, AFATransition t2) {
  return t1->fromState == t2->fromState && t1->inputStack == t2->inputStack &&
         t1->index == t2->index && t1->Binding == t2->Binding &&
         AFACompareRightSide(t1->rightSide, t2->rightSide);
}

int AFACheckTransInclusion(AFATransList transList, AFATransition trans) {
  if (!trans) {
    fputs("afa.cpp: AFACheckTransInclusion: Assertion `trans!=((void *)0)' failed.\n", stderr);
    abort();
  }
  for (AFATransition t = transList; t; t = t->next) {
    // The record itself is skipped, so a transition already in the list is reported only if a
    // second, equal one exists.
    if (t != trans && t->fromState == trans->fromState && t->inputStack == trans->inputStack &&
        t->Binding == trans->Binding && AFACompareRightSide(t->rightSide, trans->rightSide)) {
      return 1;
    }
  }
  return 0;
}

namespace {

// Every transition of `list1` before the first from the final state has a
// partner in `list2`: another record with the same source, symbol and
// binding and an equal target set. Targets compare as isomorphicChecking says.
bool afa_list_has_partners(AFATransList list1, AFATransList list2) {
  for (AFATransition t1 = list1; t1 && t1->fromState != afa.finalState; t1 = t1->next) {
    bool found = false;
    // A partner must be a different record, so the two lists are expected to have records of their
    // own.
    for (AFATransition t2 = list2; t2 && t2->fromState != afa.finalState && !found; t2 = t2->next) {
      found = t2 != t1 && t2->fromState == t1->fromState && t2->inputStack == t1->inputStack &&
              t2->Binding == t1->Binding && AFACompareRightSide(t1->rightSide, t2->rightSide);
    }
    if (!found) return false;
  }
  return true;
}

// Every head of `table1` with transitions has its pair in `table2`, with a
// list equal level-blind.
bool afa_heads_found_in(AFATransTable table1, AFATransTable table2) {
  bool same = true;
  // The walk cannot be stopped early; once `same` is false the remaining heads are passed over.
  // Heads without transitions are ignored, so an empty head on one side makes no difference.
  afa_chains(table1).for_each([&](AFATransHead h) {
    if (!same || !h->rules) return;
    AFATransHead other = afatrans_head_table_find(table2, h->state, h->stack);
    same = other && AFACompareTransList(h->rules, other->rules);
  });
  return same;
}

}  // namespace

int AFACompareTransList(AFATransList list1, AFATransList list2) {
  // The flag is global and ends at 0 whatever it was before, so a caller that needs it set must
  // set it again after this call.
  isomorphicChecking = 1;
  const bool same = afa_list_has_partners(list1, list2) && afa_list_has_partners(list2, list1);
  isomorphicChecking = 0;
  return same;
}

int AFA_head_table_compare(AFATransTable table1, AFATransTable table2) {
  // Tables of different bucket counts may hold the same heads: they are
  // compared head by head, whatever their geometry.
  int same;
  if (table1->size == 0 || table2->size == 0)
    same = table1->size == table2->size;
  else
    same = afa_heads_found_in(table1, table2) && afa_heads_found_in(table2, table1);
  isomorphicChecking = 0;
  return same;
}

// ---- heads ---------------------------------------------------------------------------

AFATransHead afatrans_head_create(Name state, Name stack) {
  AFATransHead h = static_cast<AFATransHead>(record_pool_of<AFATransHeadStruct>().take());
  *h = AFATransHeadStruct{};
  h->state = state;
  h->stack = stack;
  h->hash = compute_hash_value(state, stack);
  return h;
}

// The larger pair comes first: comparing (5,1) with (3,9) gives -1, and with equal states the
// larger symbol leads.
int afatrans_head_compare(AFATransHead h1, AFATransHead h2) {
  if (h1->state != h2->state) return h2->state > h1->state ? 1 : -1;
  if (h1->stack != h2->stack) return h2->stack > h1->stack ? 1 : -1;
  return 0;
}

void afa_head_add_rule(AFATransHead head, AFATransition trans) {
  trans->next = head->rules;
  head->rules = trans;
}

// Takes over `head`. If the pair is already in the table, the given head is deleted together with
// its transitions and the stored one is returned, so callers must go on with the result, not with
// their argument.
AFATransHead afatrans_head_table_insert(AFATransTable table, AFATransHead head) {
  auto chains = afa_chains(table);
  const HeadPairKey key{head->state, head->stack};
  auto slot = chains.locate(head->hash, key);
  if (slot.found) {
    afatrans_head_delete(head);
    return *slot.link;
  }
  // The count is passed as it stood before this insertion, which is what the growth rule expects;
  // fill is raised afterwards.
  chains.link(slot, head, key, table->fill);
  table->fill++;
  return head;
}

AFATransHead afatrans_head_table_find(AFATransTable table, Name state, Name stack) {
  // A missing table or one without buckets simply has no such head.
  if (!table || !table->data) return nullptr;
  return afa_chains(table).find(compute_hash_value(state, stack), HeadPairKey{state, stack});
}

// ---- release -------------------------------------------------------------------------

void AFADeleteRightSide(AFARightSideofTransition rs) {
  while (rs) {
    // The link is read first, because the record belongs to the pool after give().
    AFARightSideofTransition next = rs->next;
    afa_release_binding(rs->Binding);
    record_pool_of<AFARightSideStruct>().give(rs);
    rs = next;
  }
}

void AFADeleteTrans(AFATransition trans) {
  // Unqueuing comes before the early return, so a transition marked dead has left the worklist
  // too. Its place in a head's list is not touched here; the caller unlinks it.
  afa_unqueue(trans);
  if (trans == afa_processing) {
    // The saturation still reads it; it frees the record once it is done.
    trans->dead = true;
    return;
  }
  AFADeleteRightSide(trans->rightSide);
  afa_free_record(trans);
}

void afatrans_head_delete(AFATransHead head) {
  for (AFATransition t = head->rules; t;) {
    AFATransition next = t->next;
    AFADeleteTrans(t);
    t = next;
  }
  record_pool_of<AFATransHeadStruct>().give(head);
}

void afatrans_head_table_delete(AFATransTable table) {
  if (!table) return;
  auto chains = afa_chains(table);
  if (table->data) chains.for_each([](AFATransHead h) { afatrans_head_delete(h); });
  chains.destroy();
  common_free(table, sizeof(AFATransTableStruct));
}

// The loop records share a single target list, so they are freed one by one without it and the
// list goes once at the end; AFADeleteTrans would release it once per loop. Clearing the pointers
// makes a second call do nothing.
void AFADelete(AlternatingFiniteAutomata* a) {
  afatrans_head_table_delete(a->transList);
  for (AFATransition t = a->loops; t;) {
    AFATransition next = t->next;
    afa_free_record(t);
    t = next;
  }
  AFADeleteRightSide(a->loop_target);
  a->transList = nullptr;
  a->stack = nullptr;
  a->loops = nullptr;
  a->loop_target = nullptr;
}

// ---- listings and membership ---------------------------------------------------------------

void AFAPrintTrans(AFATransition trans) {
  // In this mode the input symbol is printed as a number instead of being looked up in the name
  // table.
  if (mc_check_binary) {
    printf("[%s,%d]%d - %d -> { ", name_globals_array[trans->fromState],
           afa_binding_number(trans->Binding), trans->index, trans->inputStack);
  } else {
    printf("[%s,%d]%d - %s -> { ", name_globals_array[trans->fromState],
           afa_binding_number(trans->Binding), trans->index, name_globals_array[trans->inputStack]);
  }
  for (AFARightSideofTransition r = trans->rightSide; r; r = r->next) {
    printf("[%s,%d]%d ", name_globals_array[r->state], afa_binding_number(r->Binding), r->index);
  }
  printf("}\n");
}

void AFAPrint(AlternatingFiniteAutomata* a) {
  printf("***************The transitions of AFA are: *******************\n");
  int count = 0;
  if (a->transList && a->transList->data) {
    afa_chains(a->transList).for_each([&](AFATransHead h) {
      for (AFATransition t = h->rules; t; t = t->next) {
        AFAPrintTrans(t);
        count++;
      }
    });
  }
  printf("\n The final state of AFA is: %s\n The number of AFA transitions: %d\n",
         name_globals_array[a->finalState], count);
}

// Works from the bottom of the stack to the top, keeping the set of state and binding pairs that
// accept the part read so far. For the stack a b with q -b-> {final} and p -a-> {q}, the set goes
// from {final} to {q} to {p}. Returns 1 if the wanted state is in the last set with `bdd` and the
// reference level.
int AFACheckMembership(AlternatingFiniteAutomata* a, Name state, FormulaTree ftree, int faState,
                       DdNode bdd, NameStack stacks) {
  const Name wanted = ftree ? create_product_name(state, ftree, faState) : state;

  std::vector<Name> bottom_up;
  // The given list starts at the top, so inserting at the front reverses it.
  for (NameStack s = stacks; s; s = s->next) bottom_up.insert(bottom_up.begin(), s->name);

  // New members go to the front: the front member sets the reference level.
  std::vector<AfaMember> current{{a->finalState, DD_NONE, 0}};
  isomorphicChecking = 1;
  for (Name symbol : bottom_up) {
    std::vector<AfaMember> next;
    for (bool added = true; added;) {
      added = false;
      // The transitions come from the worklist, not the head table, so one that is not queued
      // takes no part.
      for (AFATransition t = a->stack; t; t = t->fwdStack) {
        if (t->inputStack != symbol || afa_member_has(next, t->fromState, t->Binding)) continue;
        bool all = true;
        for (AFARightSideofTransition r = t->rightSide; r && all; r = r->next) {
          // Each target must accept the rest of the stack; an empty target set passes at once.
          // Levels are not compared here.
          all = afa_member_has(current, r->state, r->Binding);
        }
        if (!all) continue;
        next.insert(next.begin(), AfaMember{t->fromState, t->Binding, t->index});
        added = true;
      }
    }
    current = std::move(next);
  }
  isomorphicChecking = 0;

  // An empty stack is never a member, nor is one for which some symbol left no accepting state.
  if (bottom_up.empty() || current.empty()) return 0;
  bool only_final = true;
  for (const AfaMember& m : current) only_final = only_final && m.state == a->finalState;
  if (only_final) return 0;
  // The final state carries no level of interest, so when it stands in front the next member
  // supplies the reference level.
  const AfaMember& front = current[0].state == a->finalState ? current[1] : current[0];
  const int level = front.index;
  for (const AfaMember& m : current) {
    if (m.state == wanted && m.index == level && m.binding == bdd) return 1;
  }
  return 0;
}
