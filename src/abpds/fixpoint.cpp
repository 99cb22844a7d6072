// abpds/fixpoint.cpp: the levelled pre* fixpoint over alternating systems.
//
// A level is one backward saturation. An automaton transition (q, γ) → S
// says that ⟨q, γ w⟩ is accepted when every state of S accepts w. A rule
// whose right side has several members, or that pushes, is matched member by
// member: the members still to match wait in a partial rule, filed under the
// (state, symbol) of each of them, and the targets collected so far ride
// along as its labels.
#include "abpds/fixpoint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "abpds/head_chains.h"
#include "base/common.h"
#include "core/mcheck.h"
#include "core/valuation.h"

namespace {

const common_start_values<afa_trans_num_max> fixpoint_start;

/// A partial rule's serial: its place in PartialRules::all.
using PartialId = uint32_t;

/// A (state, symbol) pair, the key of the rules waiting for it.
struct PairKey {
  Name state;
  Name stack;
  bool operator==(const PairKey&) const = default;
};

/// A partial rule's origin (what `more_general` and the duplicate test
/// compare before anything else) and a hash of members: of all of them, as
/// a set, where bindings make subsumption ask for the same members, else of
/// one of them.
struct OriginKey {
  Name state;
  Name stack;
  Relation rel;
  int bdd;
  uint64_t members;
  bool operator==(const OriginKey&) const = default;
};

inline uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x9E3779B97F4A7C15ull; }

struct PairKeyHash {
  size_t operator()(const PairKey& k) const {
    const uint64_t h = mix(mix(0, static_cast<uint32_t>(k.state)), static_cast<uint32_t>(k.stack));
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

struct OriginKeyHash {
  size_t operator()(const OriginKey& k) const {
    uint64_t h = mix(0, static_cast<uint32_t>(k.state));
    for (int v : {k.stack, static_cast<int>(k.rel), k.bdd}) h = mix(h, static_cast<uint32_t>(v));
    h = mix(h, k.members);
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

/// A filed rule with two signatures of its labels, one bit per label:
/// `labels` of (state, index, binding), `loose` of (index, binding). A label
/// set within another has its bits within the other's, so most pairs that
/// are not comparable are told apart without walking the labels.
struct Filed {
  PartialId id;
  uint64_t labels;
  uint64_t loose;
};

/// The partial rules of the level being built, owned by `all` (a rule taken
/// out stays there until the level ends). `waiting` files each rule under
/// the pair of every distinct member, in filing order, as a backward rule
/// table does; `by_origin` files it under its origin and members, so that the subsumption and duplicate tests meet only rules that
/// can match, not every rule waiting at a pair (a conjunction over many
/// values fills a pair with thousands of incomparable rules). Entries of
/// rules taken out are dropped lazily.
struct PartialRules {
  std::vector<ABPDSTransition> all;
  std::vector<bool> filed;
  std::unordered_map<PairKey, std::vector<PartialId>, PairKeyHash> waiting;
  std::unordered_map<OriginKey, std::vector<Filed>, OriginKeyHash> by_origin;
};

AlternatingBuchiPushdownSystem* sys = nullptr;
AFATransTable base_table = nullptr;
int current_level = 0;

bool ctpl() { return mc_CTPL != 0; }

DdNode acceptance(Name state, Name symbol) {
  return ABPDSCheckStateAcceptiness(sys->acceptingStateList, state, symbol);
}
bool accepting(Name state, Name symbol) { return acceptance(state, symbol) != DD_NONE; }

AFARightSideofTransition final_target() {
  return AFAInitRightSideofTrans(afa.finalState, 0, DD_NONE, nullptr);
}

DdNode keep(DdNode b) { return b == DD_NONE ? b : dd_ref(b); }
void drop(DdNode b) {
  if (b != DD_NONE) dd_deref(CTLBDDMgr, b);
}

/// `r`, or DD_NONE (released) when it is the empty set.
DdNode present(DdNode r) {
  if (r != DD_NONE && r == CTLEmptyset) {
    dd_deref(CTLBDDMgr, r);
    return DD_NONE;
  }
  return r;
}

DdNode conj(DdNode f, DdNode g) { return dd_and(CTLBDDMgr, f, g); }  // keeps both

/// The valuations in which the variable or value test of a VAREQU/VARNEQU
/// rule holds for member `m`.
DdNode var_test(ABPDSTransition r, ABPDSRightSideofTransition m) {
  DdNode eq = build_var_bdd(m->aux.rel, r->fromStack);
  if (r->rel == VAREQU) return eq;
  DdNode neq = dd_not(CTLBDDMgr, eq);
  dd_deref(CTLBDDMgr, eq);
  return neq;
}

/// ∃var.(b ∧ var = m.aux), or DD_NONE when the conjunction is empty.
DdNode top_choice(ABPDSTransition r, DdNode b, ABPDSRightSideofTransition m) {
  DdNode eq = build_var_bdd(r->var, m->aux.rel);
  DdNode both = conj(b, eq);
  dd_deref(CTLBDDMgr, eq);
  if (both == CTLEmptyset) {
    dd_deref(CTLBDDMgr, both);
    return DD_NONE;
  }
  DdNode chosen = varExistAbstract(both, r->var);
  dd_deref(CTLBDDMgr, both);
  return chosen;
}

/// The binding when `m` is the first member of `r` matched, by a transition
/// (or an acceptance) with binding `b`: DD_NONE when it does not match. In
/// plain CTL there are no bindings, every match is present, and this is not
/// called.
DdNode bind_first(ABPDSTransition r, DdNode b, ABPDSRightSideofTransition m) {
  switch (r->rel) {
    case TOP:
      return present(top_choice(r, b, m));
    case VAREQU:
    case VARNEQU: {
      DdNode test = var_test(r, m);
      DdNode result = conj(b, test);
      dd_deref(CTLBDDMgr, test);
      return present(result);
    }
    default:  // EQUAL, CONJ, EMPTY
      return present(keep(b));
  }
}

/// The binding when `m` is a further member of a partial rule with binding
/// `d`, matched with binding `b`.
DdNode bind_further(ABPDSTransition r, DdNode d, DdNode b, ABPDSRightSideofTransition m) {
  switch (r->rel) {
    case TOP: {
      DdNode chosen = top_choice(r, b, m);
      if (chosen == DD_NONE) return DD_NONE;
      DdNode result = conj(d, chosen);
      dd_deref(CTLBDDMgr, chosen);
      return present(result);
    }
    case CONJ:
      return present(conj(b, d));
    case VAREQU:
    case VARNEQU: {
      DdNode test = var_test(r, m);
      DdNode local = conj(b, test);
      dd_deref(CTLBDDMgr, test);
      DdNode result = conj(d, local);
      dd_deref(CTLBDDMgr, local);
      return present(result);
    }
    default:  // EQUAL, EMPTY
      return present(keep(d));
  }
}

bool is_final(Name state) { return state == afa.finalState; }

/// Whether member `m` can be matched by the automaton transition `t`.
bool matches(ABPDSRightSideofTransition m, AFATransition t) {
  if (m->state != t->fromState || m->stack1 != t->inputStack) return false;
  if (m->index == 0) return true;
  if (m->aux.Binding != t->Binding) return false;
  if (current_level <= 1) return true;
  return m->index == t->index || (m->index == t->index + 1 && accepting(m->state, m->stack1));
}

// A conjunction that names a configuration twice needs it once, and the
// transition that matches one repeat matches the others alike, so a match
// consumes every repeat of the member (a partial rule still waiting for a
// repeat would be refused as equal, as a set, to the rule it came from).

/// Whether every member repeats the first: such a conjunction is one member.
bool only_repeats(ABPDSRightSideofTransition first) {
  for (ABPDSRightSideofTransition m = first->next; m; m = m->next)
    if (!abpds_same_member(m, first)) return false;
  return true;
}

/// A copy of member `m` (a member of a partial rule takes a reference of its
/// own on the binding it stands for).
ABPDSRightSideofTransition copy_member(ABPDSRightSideofTransition m) {
  ABPDSRightSideofTransition c = ABPDSInitRightSideofTransition(m->state, m->index, m->stack1, 0);
  c->aux = m->aux;
  if (m->index != 0) c->aux.Binding = keep(m->aux.Binding);
  return c;
}

/// Appends `node` to the list whose last `next` field is `*tail`.
template <class T>
void append(T**& tail, T* node) {
  *tail = node;
  tail = &node->next;
}

/// The partial rule {fromState, fromStack, rel, var, bdd (taken over)}.
ABPDSTransition new_partial(ABPDSTransition like, Relation rel, DdNode bdd) {
  ABPDSTransition p = ABPDSCreateTransition(like->fromState, rel, like->fromStack, nullptr);
  p->var = like->var;
  p->bdd = bdd;
  return p;
}

/// Labels for the targets of `t` other than the final state.
ABPDSTransLabel labels_of(AFATransition t) {
  ABPDSTransLabel head = nullptr;
  ABPDSTransLabel* tail = &head;
  for (AFARightSideofTransition s = t->rightSide; s; s = s->next)
    if (!is_final(s->state)) append(tail, CreateABPDSTransLabel(s->state, keep(s->Binding), s->index));
  return head;
}

ABPDSTransLabel copy_labels(ABPDSTransLabel l) {
  ABPDSTransLabel head = nullptr;
  ABPDSTransLabel* tail = &head;
  for (; l; l = l->next) append(tail, CreateABPDSTransLabel(l->state, keep(l->Binding), l->index));
  return head;
}

/// Merges the targets of `t` other than the final state into `labels`: one
/// with the state and binding of a label raises it to the larger level, any
/// other becomes a new label. Returns whether a new label was added.
bool merge_targets(ABPDSTransLabel* labels, AFATransition t) {
  bool added = false;
  for (AFARightSideofTransition s = t->rightSide; s; s = s->next) {
    if (is_final(s->state)) continue;
    ABPDSTransLabel* link = labels;
    for (; *link; link = &(*link)->next) {
      ABPDSTransLabel l = *link;
      if (l->state == s->state && l->Binding == s->Binding) break;
    }
    if (*link) {
      if (s->index > (*link)->index) (*link)->index = s->index;
    } else {
      *link = CreateABPDSTransLabel(s->state, keep(s->Binding), s->index);
      added = true;
    }
  }
  return added;
}

/// The target set of `labels` merged with the targets of `t` (the final
/// state left out, as merge_targets does); the final target when nothing
/// remains. Sets *added when a target of `t` was new to the labels.
AFARightSideofTransition targets_of(ABPDSTransLabel labels, AFATransition t, bool* added) {
  AFARightSideofTransition head = nullptr;
  AFARightSideofTransition* tail = &head;
  for (ABPDSTransLabel l = labels; l; l = l->next)
    if (!is_final(l->state))
      append(tail, AFAInitRightSideofTrans(l->state, l->index, keep(l->Binding), nullptr));
  *added = false;
  for (AFARightSideofTransition s = t->rightSide; s; s = s->next) {
    if (is_final(s->state)) continue;
    AFARightSideofTransition same = head;
    while (same && !(same->state == s->state && same->Binding == s->Binding)) same = same->next;
    if (same) {
      if (s->index > same->index) same->index = s->index;
    } else {
      append(tail, AFAInitRightSideofTrans(s->state, s->index, keep(s->Binding), nullptr));
      *added = true;
    }
  }
  return head ? head : final_target();
}

void add_transition(Name state, DdNode bdd, Name stack, AFARightSideofTransition targets) {
  AFAAppend2TransList(preStarTable, AFACreateTrans(state, bdd, stack, current_level, targets));
}

/// Whether partial rule `q` is at least as general as `p`: the same rule and
/// binding, waiting for no member that `p` does not wait for, having
/// collected no target that `p` has not. Whatever completes `p` completes `q`
/// too, into a transition whose targets are a subset of those `p` would give,
/// so `p` adds nothing. With bindings, fewer members would give `q` a wider
/// binding, and bindings are matched by handle: there only the same members
/// count.
bool more_general(ABPDSTransition q, ABPDSTransition p) {
  if (q == p || q->fromState != p->fromState || q->fromStack != p->fromStack || q->rel != p->rel ||
      q->bdd != p->bdd || q->var != p->var)
    return false;
  if (!abpds_members_within(q->rightSide, p->rightSide)) return false;
  if (ctpl() && !abpds_members_within(p->rightSide, q->rightSide)) return false;
  return abpds_labels_within(q->label, p->label, true);
}

/// Whether an earlier member than `m` of the list starting at `first` is
/// the same member.
bool member_seen(ABPDSRightSideofTransition first, ABPDSRightSideofTransition m) {
  for (ABPDSRightSideofTransition e = first; e != m; e = e->next)
    if (abpds_same_member(e, m)) return true;
  return false;
}

bool pair_seen(ABPDSRightSideofTransition first, ABPDSRightSideofTransition m) {
  for (ABPDSRightSideofTransition e = first; e != m; e = e->next)
    if (e->state == m->state && e->stack1 == m->stack1) return true;
  return false;
}

uint64_t member_hash(ABPDSRightSideofTransition m) {
  uint64_t h = mix(0, static_cast<uint32_t>(m->state));
  h = mix(h, static_cast<uint32_t>(m->index));
  h = mix(h, static_cast<uint32_t>(m->index != 0 ? m->aux.Binding.id : m->aux.rel));
  h = mix(h, static_cast<uint32_t>(m->stack1));
  return h ^ (h >> 29);
}

/// The key of p's origin with member `m`, or with all of p's members under
/// bindings (a sum over the distinct ones, blind to their order).
OriginKey origin_key(ABPDSTransition p, ABPDSRightSideofTransition m) {
  uint64_t members = 0;
  if (ctpl()) {
    for (ABPDSRightSideofTransition e = p->rightSide; e; e = e->next)
      if (!member_seen(p->rightSide, e)) members += member_hash(e);
  } else {
    members = member_hash(m);
  }
  return OriginKey{p->fromState, p->fromStack, p->rel, p->bdd.id, members};
}

Filed signed_entry(PartialId id, ABPDSTransition p) {
  Filed f{id, 0, 0};
  for (ABPDSTransLabel l = p->label; l; l = l->next) {
    const uint64_t loose = mix(mix(0, static_cast<uint32_t>(l->index)),
                               static_cast<uint32_t>(l->Binding.id));
    f.loose |= uint64_t{1} << (loose >> 58);
    f.labels |= uint64_t{1} << (mix(loose, static_cast<uint32_t>(l->state)) >> 58);
  }
  return f;
}

bool bits_within(uint64_t a, uint64_t b) { return (a & ~b) == 0; }

/// The filed rules under p's key with member `m`.
std::vector<Filed>& filed_with(PartialRules& partial, ABPDSTransition p,
                               ABPDSRightSideofTransition m) {
  std::vector<Filed>& entries = partial.by_origin[origin_key(p, m)];
  std::erase_if(entries, [&](const Filed& f) { return !partial.filed[f.id]; });
  return entries;
}

void unfile(PartialRules& partial, PartialId id) { partial.filed[id] = false; }

/// Whether a filed partial rule is at least as general as `p`. Such a rule
/// has members of `p` only, so it is filed with one of them; with bindings
/// it has all of them.
bool subsumed(PartialRules& partial, ABPDSTransition p, const Filed& sig) {
  for (ABPDSRightSideofTransition m = p->rightSide; m; m = m->next) {
    if (member_seen(p->rightSide, m)) continue;
    for (const Filed& f : filed_with(partial, p, m))
      if (bits_within(f.labels, sig.labels) && more_general(partial.all[f.id], p)) return true;
    if (ctpl()) break;
  }
  return false;
}

/// Whether an equal rule is filed (as a backward table's strict filing
/// tells): it has every member of `p`, the first among them.
bool duplicate(PartialRules& partial, ABPDSTransition p, const Filed& sig) {
  for (const Filed& f : filed_with(partial, p, p->rightSide))
    if (bits_within(sig.loose, f.loose) && bits_within(f.labels, sig.labels) &&
        abpds_same_transition(p, partial.all[f.id]))
      return true;
  return false;
}

/// Takes out the filed partial rules that `p` is at least as general as:
/// they have every member of `p`, the first among them.
void retire_subsumed(PartialRules& partial, ABPDSTransition p, const Filed& sig) {
  std::erase_if(filed_with(partial, p, p->rightSide), [&](const Filed& f) {
    if (!bits_within(sig.labels, f.labels) || !more_general(p, partial.all[f.id])) return false;
    unfile(partial, f.id);
    return true;
  });
}

/// Files `p` unless an equal or a more general one is filed; returns whether
/// it was new. `p` is released when it was not.
bool file_partial(PartialRules& partial, ABPDSTransition p) {
  const PartialId id = static_cast<PartialId>(partial.all.size());
  const Filed sig = signed_entry(id, p);
  if (subsumed(partial, p, sig) || duplicate(partial, p, sig)) {
    ABPDSDestoryTransition(p);
    return false;
  }
  retire_subsumed(partial, p, sig);
  partial.all.push_back(p);
  partial.filed.push_back(true);
  for (ABPDSRightSideofTransition m = p->rightSide; m; m = m->next) {
    if (!pair_seen(p->rightSide, m)) partial.waiting[PairKey{m->state, m->stack1}].push_back(id);
    if (!member_seen(p->rightSide, m) && (m == p->rightSide || !ctpl()))
      partial.by_origin[origin_key(p, m)].push_back(sig);
  }
  return true;
}

/// Queues again, to meet a new partial rule, every transition of `table`
/// under (state, symbol) that is not queued.
void requeue(AFATransTable table, Name state, Name symbol) {
  AFATransHead h = afatrans_head_table_find(table, state, symbol);
  if (!h) return;
  for (AFATransition t = h->rules; t; t = t->next) {
    if (t->queued) continue;
    t->boolflag = 1;
    afa_queue(t);
  }
}

void print_table(AFATransTable table) {
  for (long i = 0; table && i < table->size; i++)
    for (AFATransHead h = table->data[i]; h; h = h->next)
      for (AFATransition t = h->rules; t; t = t->next) AFAPrintTrans(t);
}

// ---- the rule step ------------------------------------------------------------------------

/// What the rule step does with a system rule.
enum class RuleKind : unsigned char { conjunction, push, step };

/// A rule with its left side at hand: a step reads nothing else of it.
struct IndexedRule {
  ABPDSTransition rule;
  Name from_state;
  Name from_stack;
  RuleKind kind;
};

/// The rules of the system's backward table by head, in the order of each
/// head's list, sorted into what the rule step makes of them. A level meets
/// every head many times, and the walk of the list (a record, its rule, the
/// rule's members, each a cache miss) costs more than the step itself; the
/// table does not change while the fixpoint runs. Pops and blanked records
/// are left out.
class SystemRules {
 public:
  void build(ABPDSHeadTable table) {
    rules_.clear();
    slots_.assign(1024, Slot{kAbpdsNoPair, 0, 0});
    if (!table || !table->data) return;
    // Sized once: the arrays stand beside the system's own tables all run.
    size_t records = 0;
    head_pair_chains(table).for_each([&](ABPDSHead h) {
      for (ABPDSRule rec = h->rules; rec; rec = rec->next) records++;
    });
    std::vector<IndexedRule>().swap(rules_);
    rules_.reserve(records);
    while (slots_.size() < static_cast<size_t>(table->fill) * 2) slots_.resize(slots_.size() * 2);
    std::fill(slots_.begin(), slots_.end(), Slot{kAbpdsNoPair, 0, 0});
    size_t heads = 0;
    head_pair_chains(table).for_each([&](ABPDSHead h) {
      const size_t begin = rules_.size();
      for (ABPDSRule rec = h->rules; rec; rec = rec->next) {
        ABPDSTransition r = rec->rule;
        if (!r || !r->rightSide) continue;
        if (r->rightSide->next && !only_repeats(r->rightSide))
          rules_.push_back({r, r->fromState, r->fromStack, RuleKind::conjunction});
        else if (r->rightSide->stack2)
          rules_.push_back({r, r->fromState, r->fromStack, RuleKind::push});
        else if (r->rightSide->stack1)
          rules_.push_back({r, r->fromState, r->fromStack, RuleKind::step});
      }
      if (rules_.size() == begin) return;
      if (++heads * 2 > slots_.size()) grow();
      place(slots_, Slot{abpds_pair_key(h->state, h->stack), static_cast<uint32_t>(begin),
                         static_cast<uint32_t>(rules_.size() - begin)});
    });
  }

  /// The rules under (state, stack).
  std::span<const IndexedRule> at(Name state, Name stack) const {
    const uint64_t key = abpds_pair_key(state, stack);
    for (size_t i = abpds_pair_slot(key, slots_.size());; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return {rules_.data() + slots_[i].begin, slots_[i].count};
      if (slots_[i].key == kAbpdsNoPair) return {};
    }
  }

 private:
  struct Slot {
    uint64_t key;
    uint32_t begin;
    uint32_t count;
  };
  static void place(std::vector<Slot>& slots, Slot s) {
    size_t i = abpds_pair_slot(s.key, slots.size());
    while (slots[i].key != kAbpdsNoPair) i = (i + 1) & (slots.size() - 1);
    slots[i] = s;
  }
  void grow() {
    std::vector<Slot> slots(slots_.size() * 2, Slot{kAbpdsNoPair, 0, 0});
    for (const Slot& s : slots_)
      if (s.key != kAbpdsNoPair) place(slots, s);
    slots_ = std::move(slots);
  }

  std::vector<IndexedRule> rules_;
  std::vector<Slot> slots_;
};

SystemRules system_rules;

struct RuleStepMode {
  bool seeding;  ///< the seeding of levels above 1: pushes give EQUAL rules, nothing requeued
};

/// A rule with several members matched by `t`.
void conjunction_step(PartialRules& partial, ABPDSTransition r, AFATransition t) {
  ABPDSRightSideofTransition matched = nullptr;
  DdNode bdd = DD_NONE;
  for (ABPDSRightSideofTransition m = r->rightSide; m; m = m->next) {
    if (!matches(m, t)) continue;
    if (ctpl()) {
      bdd = bind_first(r, t->Binding, m);
      if (bdd == DD_NONE) continue;
    }
    matched = m;
    break;
  }
  if (!matched) return;
  ABPDSTransition p = new_partial(r, r->rel, bdd);
  ABPDSRightSideofTransition* tail = &p->rightSide;
  for (ABPDSRightSideofTransition m = r->rightSide; m; m = m->next) {
    if (abpds_same_member(m, matched)) continue;
    ABPDSRightSideofTransition c = ABPDSInitRightSideofTransition(m->state, 0, m->stack1, 0);
    c->aux = m->aux;
    append(tail, c);
  }
  p->label = labels_of(t);
  file_partial(partial, p);
}

/// A push ⟨p, a⟩ → ⟨q, b c⟩ matched by t = (q, b) → S: the rule waits for
/// (s, c) of every s of S.
void push_step(PartialRules& partial, ABPDSTransition r, AFATransition t, RuleStepMode mode) {
  DdNode bdd = DD_NONE;
  if (ctpl()) {
    bdd = Rel2BDD(r, t);
    if (bdd == DD_NONE) return;
  }
  const Name c = r->rightSide->stack2;
  ABPDSTransition p = new_partial(r, mode.seeding ? EQUAL : r->rel, bdd);
  ABPDSRightSideofTransition* tail = &p->rightSide;
  for (AFARightSideofTransition s = t->rightSide; s; s = s->next) {
    if (is_final(s->state)) continue;
    if (current_level == 1 && accepting(s->state, c)) continue;
    const int index = current_level == 1 ? 1 : s->index;
    ABPDSRightSideofTransition m = ABPDSInitRightSideofTransition(s->state, index, c, 0);
    m->aux.Binding = keep(s->Binding);
    append(tail, m);
  }
  if (!p->rightSide) {
    add_transition(r->fromState, keep(bdd), r->fromStack, final_target());
    ABPDSDestoryTransition(p);
    return;
  }
  if (!file_partial(partial, p) || mode.seeding) return;
  for (ABPDSRightSideofTransition m = p->rightSide; m; m = m->next) {
    if (current_level == 1 || m->index == current_level) {
      requeue(preStarTable, m->state, m->stack1);
      if (current_level > 1 && accepting(m->state, m->stack1))
        requeue(base_table, m->state, m->stack1);
    } else {
      requeue(base_table, m->state, m->stack1);
    }
  }
}

void rule_step(PartialRules& partial, AFATransition t, RuleStepMode mode) {
  const std::span<const IndexedRule> rules = system_rules.at(t->fromState, t->inputStack);
  for (size_t i = 0; i < rules.size(); i++) {
    const IndexedRule& indexed = rules[i];
    ABPDSTransition r = indexed.rule;
    // The rules lie far apart: the next one is fetched while this one is used.
    if (i + 1 < rules.size() && rules[i + 1].kind != RuleKind::step)
      __builtin_prefetch(rules[i + 1].rule);
    if (indexed.kind == RuleKind::conjunction) {
      conjunction_step(partial, r, t);
    } else if (indexed.kind == RuleKind::push) {
      push_step(partial, r, t, mode);
    } else {
      DdNode bdd = DD_NONE;
      if (ctpl()) {
        bdd = Rel2BDD(r, t);
        if (bdd == DD_NONE) continue;
      }
      AFARightSideofTransition copy = nullptr;
      AFARightSideofTransition* tail = &copy;
      for (AFARightSideofTransition s = t->rightSide; s; s = s->next)
        append(tail, AFAInitRightSideofTrans(s->state, s->index, keep(s->Binding), nullptr));
      add_transition(indexed.from_state, bdd, indexed.from_stack, copy);
    }
  }
  if (!ctpl()) return;
  // Pops into t's state, with the valuations t holds.
  ABPDSHead pops = ABPDS_head_find(sys->transList, t->fromState, 0);
  for (ABPDSRule rec = pops ? pops->rules : nullptr; rec; rec = rec->next) {
    ABPDSTransition r = rec->rule;
    if (!r || !r->rightSide || r->rightSide->stack1) continue;
    DdNode bdd = Rel2BDD(r, t);
    if (bdd == DD_NONE) continue;
    add_transition(r->fromState, bdd, r->fromStack,
                   AFAInitRightSideofTrans(t->fromState, t->index, keep(t->Binding), nullptr));
  }
}

// ---- the partial-rule step ----------------------------------------------------------------

void partial_step(PartialRules& partial, PartialId m_id, AFATransition t) {
  ABPDSTransition m_rule = partial.all[m_id];
  ABPDSRightSideofTransition first = m_rule->rightSide;
  if (!first) return;
  if (first->next && !only_repeats(first)) {
    ABPDSRightSideofTransition matched = nullptr;
    DdNode bdd = DD_NONE;
    for (ABPDSRightSideofTransition m = first; m; m = m->next) {
      if (!matches(m, t)) continue;
      if (ctpl()) {
        bdd = bind_further(m_rule, m_rule->bdd, t->Binding, m);
        if (bdd == DD_NONE) continue;
      }
      matched = m;
      break;
    }
    if (!matched) return;
    ABPDSTransition p = new_partial(m_rule, m_rule->rel, bdd);
    ABPDSRightSideofTransition* tail = &p->rightSide;
    for (ABPDSRightSideofTransition m = first; m; m = m->next)
      if (!abpds_same_member(m, matched)) append(tail, copy_member(m));
    p->label = copy_labels(m_rule->label);
    const bool added = merge_targets(&p->label, t);
    const bool narrower = !ctpl() || bdd == m_rule->bdd;
    if (file_partial(partial, p) && !added && narrower) unfile(partial, m_id);
    return;
  }
  if (!matches(first, t)) return;
  DdNode bdd = DD_NONE;
  if (ctpl()) {
    bdd = Rel2BDD(m_rule, t);
    if (bdd == DD_NONE) return;
  }
  bool added = false;
  add_transition(m_rule->fromState, bdd, m_rule->fromStack, targets_of(m_rule->label, t, &added));
  if (current_level > 1 && !added && (!ctpl() || bdd == m_rule->bdd))
    unfile(partial, m_id);
}

/// The partial rules filed under t's pair. Those still waiting for a
/// conjunction member (first member of index 0) are not offered a t queued
/// only for pushes (boolflag) and, in the seeding of a level, are offered only
/// a t at an accepting pair.
void partial_rules_step(PartialRules& partial, AFATransition t, bool seeding) {
  const auto found = partial.waiting.find(PairKey{t->fromState, t->inputStack});
  if (found == partial.waiting.end()) return;
  std::vector<PartialId>& ids = found->second;
  // Rules taken out since the last visit only lengthen every walk of the pair.
  std::erase_if(ids, [&](PartialId id) { return !partial.filed[id]; });
  const bool at_accepting = seeding && accepting(t->fromState, t->inputStack);
  // By position: the steps file new rules at this pair, which the walk meets.
  for (size_t i = 0; i < ids.size(); i++) {
    const PartialId id = ids[i];
    ABPDSTransition m = partial.all[id];
    if (!partial.filed[id] || !m->rightSide) continue;
    const bool waits_for_member = m->rightSide->index == 0;
    if (seeding ? (waits_for_member && !at_accepting) : (waits_for_member && t->boolflag))
      continue;
    partial_step(partial, id, t);
  }
}

// ---- seeding --------------------------------------------------------------------------------

/// A universal choice over no value at all holds vacuously.
void seed_empty_choices() {
  for (ABPDSTransition r = sys->trans; r; r = r->next) {
    if (r->rel != TOP || r->rightSide) continue;
    DdNode bdd = r->bdd != DD_NONE ? dd_ref(r->bdd) : (ctpl() ? dd_ref(CTLFullset) : DD_NONE);
    add_transition(r->fromState, bdd, r->fromStack, final_target());
  }
}

/// Pops of plain CTL: ⟨p, a⟩ → ⟨q, ε⟩.
void seed_pops() {
  for (ABPDSTransition r = sys->trans; r; r = r->next) {
    ABPDSRightSideofTransition m = r->rightSide;
    if (!m || m->next || m->stack1) continue;
    add_transition(r->fromState, DD_NONE, r->fromStack,
                   AFAInitRightSideofTrans(m->state, current_level, DD_NONE, nullptr));
    if (!accepting(m->state, 0)) continue;
    add_transition(r->fromState, DD_NONE, r->fromStack,
                   current_level == 1
                       ? final_target()
                       : AFAInitRightSideofTrans(m->state, current_level - 1, DD_NONE, nullptr));
  }
}

/// Level 1: rules that reach an accepting state in one step.
void seed_first_level(PartialRules& partial) {
  for (ABPDSTransition r = sys->trans; r; r = r->next) {
    ABPDSRightSideofTransition first = r->rightSide;
    if (!first) continue;
    if (!first->next) {
      DdNode acc = acceptance(first->state, first->stack1);
      if (acc == DD_NONE) continue;
      DdNode bdd = DD_NONE;
      if (ctpl()) {
        bdd = bind_first(r, acc, first);
        if (bdd == DD_NONE) continue;
      }
      add_transition(r->fromState, bdd, r->fromStack, final_target());
      continue;
    }
    ABPDSRightSideofTransition matched = nullptr;
    DdNode bdd = DD_NONE;
    for (ABPDSRightSideofTransition m = first; m; m = m->next) {
      DdNode acc = acceptance(m->state, m->stack1);
      if (acc == DD_NONE) continue;
      if (ctpl()) {
        bdd = bind_first(r, acc, m);
        if (bdd == DD_NONE) continue;
      }
      matched = m;
      break;
    }
    if (!matched) continue;
    ABPDSTransition p = new_partial(r, r->rel, bdd);
    ABPDSRightSideofTransition* tail = &p->rightSide;
    bool abandoned = false;
    for (ABPDSRightSideofTransition m = first; m && !abandoned; m = m->next) {
      if (m == matched) continue;
      DdNode acc = acceptance(m->state, m->stack1);
      if (acc == DD_NONE) {
        ABPDSRightSideofTransition c = ABPDSInitRightSideofTransition(m->state, 0, m->stack1, 0);
        c->aux = m->aux;
        append(tail, c);
      } else if (ctpl()) {
        DdNode folded = bind_further(r, p->bdd, acc, m);
        drop(p->bdd);
        p->bdd = folded;
        abandoned = folded == DD_NONE;
      }
    }
    if (abandoned) {
      ABPDSDestoryTransition(p);
    } else if (!p->rightSide) {
      add_transition(r->fromState, keep(p->bdd), r->fromStack, final_target());
      ABPDSDestoryTransition(p);
    } else {
      file_partial(partial, p);
    }
  }
}

/// Levels above 1: steps into the accepting configurations of the level
/// before.
void seed_later_level(PartialRules& partial, AFATransTable previous) {
  for (long i = 0; i < previous->size; i++)
    for (AFATransHead h = previous->data[i]; h; h = h->next) {
      if (!accepting(h->state, h->stack)) continue;
      for (AFATransition t = h->rules; t; t = t->next) {
        base = t;
        rule_step(partial, t, RuleStepMode{true});
      }
    }
  for (long i = 0; i < previous->size; i++)
    for (AFATransHead h = previous->data[i]; h; h = h->next)
      for (AFATransition t = h->rules; t; t = t->next) {
        base = t;
        partial_rules_step(partial, t, true);
      }
  base = nullptr;
}

// ---- the worklist -----------------------------------------------------------------------------

void saturate(PartialRules& partial) {
  while (AFATransition t = afa.stack) {
    afa_unqueue(t);
    base = t;
    afa_processing = t;
    if (!t->boolflag) rule_step(partial, t, RuleStepMode{false});
    partial_rules_step(partial, t, false);
    t->boolflag = 0;
    afa_processing = nullptr;
    base = nullptr;
    if (t->dead) {
      t->dead = false;
      AFADeleteTrans(t);
    }
  }
}

long count_transitions(AFATransTable table) {
  long n = 0;
  for (long i = 0; i < table->size; i++)
    for (AFATransHead h = table->data[i]; h; h = h->next)
      for (AFATransition t = h->rules; t; t = t->next) n++;
  return n;
}

}  // namespace

void fixpoint_reset() {
  fixpoint_start.restore();
  system_rules = SystemRules{};
}

void compute_abpds_prestar(AlternatingBuchiPushdownSystem* abpds, AFATransTable baseTable,
                           int level) {
  sys = abpds;
  base_table = baseTable;
  current_level = level;
  base = nullptr;
  preStarTable = AFA_head_table_empty();
  system_rules.build(sys->transList);
  PartialRules partial;
  if (isdebug) {
    printf("********************Begin printing the base transitions.***********\n");
    print_table(baseTable);
    printf("********************End of print the base transitions.***********\n");
  }
  if (!ctpl()) seed_pops();
  seed_empty_choices();
  if (isdebug) printf("******************** I am in %d level.***********\n\n", level);
  if (level == 1) seed_first_level(partial);
  else seed_later_level(partial, baseTable);
  saturate(partial);
  if (isdebug && level > 1)
    printf("$$$$$$$$$$$End of while waiting_num, level %d.$$$$$$$$$\n\n", level);
  for (ABPDSTransition p : partial.all) ABPDSDestoryTransition(p);
  if (isdebug) printf("********************Finished the %d level.************\n\n", level);
}

void substitution(AFATransTable table, int level) {
  if (isdebug) printf("********************Begin printing the base transitions.*111111111\n");
  const long count = count_transitions(table);
  if (count > afa_trans_num_max) afa_trans_num_max = static_cast<int>(count);
  if (isdebug)
    printf("********************End of print the base transitions.11111111111111***********\n");
  for (long i = 0; i < table->size; i++) {
    AFATransHead* link = &table->data[i];
    while (AFATransHead h = *link) {
      for (AFATransition* tlink = &h->rules; AFATransition t = *tlink;) {
        if (t->queued) {
          printf("\n.......................");
          AFAPrintTrans(t);
        }
        bool changed = false;
        for (AFARightSideofTransition* s = &t->rightSide; *s;) {
          AFARightSideofTransition target = *s;
          bool repeated = false;
          for (AFARightSideofTransition later = target->next; later && !repeated; later = later->next)
            repeated = later->state == target->state && later->Binding == target->Binding;
          if (repeated) {
            *s = target->next;
            target->next = nullptr;
            AFADeleteRightSide(target);
            changed = true;
            continue;
          }
          if (target->index == level - 1) {
            target->index = level;
            changed = true;
          }
          s = &target->next;
        }
        if (changed && AFACheckTransInclusion(h->rules, t)) {
          *tlink = t->next;
          t->next = nullptr;
          AFADeleteTrans(t);
        } else {
          tlink = &t->next;
        }
      }
      if (!h->rules) {
        *link = h->next;
        h->next = nullptr;
        afatrans_head_delete(h);
      } else {
        link = &h->next;
      }
    }
  }
  if (isdebug) {
    printf("********************Begin printing the base transitions.2222222222222\n");
    print_table(table);
    printf("********************End of print the base transitions.222222222222***********\n");
  }
}

void compute_fixpoint(AlternatingBuchiPushdownSystem* abpds) {
  printf("Level:      %d\n", 1);
  compute_abpds_prestar(abpds, afa.transList, 1);
  int level = 1;
  AFATransTable before = nullptr;
  for (;;) {
    level++;
    if (before) afatrans_head_table_delete(before);
    before = afa.transList;
    afa.transList = preStarTable;
    printf("Level:         %d\n", level);
    while (afa.stack) afa_unqueue(afa.stack);
    compute_abpds_prestar(abpds, afa.transList, level);
    substitution(preStarTable, level);
    // The levels accept ever fewer configurations. Which transitions of a
    // level survive the subsumption depends on the order they were met in,
    // so two levels of one language can be written differently and the
    // table can alternate between two forms for ever; a level equal to the
    // one before the last has the language of the one between them.
    if (AFA_head_table_compare(preStarTable, afa.transList) ||
        (level > 2 && AFA_head_table_compare(preStarTable, before)))
      break;
  }
  if (before) afatrans_head_table_delete(before);
  printf("The recusive times: %d\n\n", level);
  afatrans_head_table_delete(afa.transList);
  afa.transList = preStarTable;
  preStarTable = nullptr;
  if (isdebug) {
    printf("\n********************Begin printing the transitions.***********\n");
    print_table(afa.transList);
    printf("\n*******************End of print the transitions.***********\n");
  }
  // The membership walk reads every transition, and in front of them one
  // loop of the final state on every symbol.
  AFATransition list = nullptr;
  for (long i = 0; i < afa.transList->size; i++)
    for (AFATransHead h = afa.transList->data[i]; h; h = h->next)
      for (AFATransition t = h->rules; t; t = t->next) {
        t->fwdStack = list;
        list = t;
      }
  afa.loop_target = final_target();
  for (ABPDSStackList cell = abpds->stackList; cell; cell = cell->next) {
    // In the binary-code modes transitions read the cell, not its value set.
    const Name symbol = mc_check_binary ? cell->id : cell->stack;
    AFATransition loop = AFACreateTrans(afa.finalState, DD_NONE, symbol, 0, afa.loop_target);
    loop->next = afa.loops;
    afa.loops = loop;
    loop->fwdStack = list;
    list = loop;
  }
  afa.stack = list;
}
