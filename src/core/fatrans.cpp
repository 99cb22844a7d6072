// core/fatrans.cpp: automaton transitions, their tables and worklist, origins,
// the merging of accepting twins and the summary relation of a component.
#include "core/fatrans.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "base/common.h"
#include "base/hashtable.h"
#include "base/pool.h"
#include "core/bdd.h"
#include "core/mcheck.h"

namespace {

struct FATransKey {
  Name from_state;
  Name name;
  Name to_state;
  int b;
};

// Chains of a transition table: keyed by (from, name, to, b), doubled after
// linking. The flag descends too, so the accepting twin comes first.
struct FATransChains : HashTableFields<FATransitionStruct> {
  using Key = FATransKey;
  static unsigned long hash(const FATransitionStruct& t) {
    return fatrans_key_hash(t.from_state, t.name, t.to_state);
  }
  static auto compare(const FATransitionStruct& t, const FATransKey& k) {
    return std::tuple<Name, Name, Name, int>(t.from_state, t.name, t.to_state, t.b) <=>
           std::tie(k.from_state, k.name, k.to_state, k.b);
  }
  static constexpr HashTableGrowth growth = HashTableGrowth::after_link;
};

// The chains of a table with `spread` set. Nothing prints their bucket order,
// so their size is free: they grow fourfold up to 2^20 buckets, since each
// growth walks every record again, about a miss each, and fourfold steps skip
// half the walks; from there on they double, so a large table has the buckets
// doubling would give it and the counted memory (and the memory limit) sees no
// more than a few MB extra.
struct FATransSpreadChains : FATransChains {
  static unsigned long hash(const FATransitionStruct& t) {
    return fatrans_spread_hash(t.from_state, t.name, t.to_state);
  }
  static long growth_factor(long size) { return size < (long{1} << 20) ? 4 : 2; }
};

// Calls f with the view of the table's chains by the hash the table uses.
template <class F>
decltype(auto) fatrans_with_chains(FATransTable* table, F&& f) {
  if (table->spread) {
    HashTable<FATransSpreadChains> chains(table->data, table->size, &table->mask);
    return f(chains);
  }
  HashTable<FATransChains> chains(table->data, table->size, &table->mask);
  return f(chains);
}

bool fatrans_same_place(const FATransitionStruct* t, Name from_state, Name name, Name to_state) {
  return t && t->from_state == from_state && t->name == name && t->to_state == to_state;
}

// Links a transition known to be absent at `slot`, with the table's serial and
// insertion flags, and counts it.
template <class Chains>
FATransition fatrans_link(FATransTable* table, Chains& chains, typename Chains::Slot slot,
                          FATransition t) {
  chains.link(slot, t, FATransKey{t->from_state, t->name, t->to_state, t->b}, table->fill);
  t->serial = ++table->serials;
  if (table->usestack & fatrans_use_stack) {
    if (!table->stack) table->lastptr = &t->stack;
    t->stack = table->stack;
    table->stack = t;
    t->f |= fatrans_queued;
  }
  if (table->usestack & fatrans_use_list) {
    t->list = table->list;
    table->list = t;
  }
  if (table->usestack & fatrans_use_list_end) t->list = fatrans_list_end;
  table->fill++;
  if (t->b) table->accepting++;
  return t;
}

bool fatrans_list_done(FATransition t) { return !t || t == fatrans_list_end; }

// Whether t sits in an index list: post* marks it, pre* lists end with the
// end marker, so an indexed transition has a non-null link there.
bool fatrans_in_index(const FATransitionStruct* t) { return (t->f & fatrans_indexed) || t->list; }

// Takes `s` out of the list of key (from, name, to) of `index`; when `keep` is
// not in any index list, it takes s's place instead. Returns whether s was
// found there.
bool fatrans_unlink_from_key(FATransTable* index, Name from_state, Name name, Name to_state,
                             FATransition s, FATransition keep) {
  FATransition key = fatrans_table_lookup_exact(index, from_state, name, to_state, 0);
  if (!key) return false;
  for (FATransition* link = &key->list; !fatrans_list_done(*link); link = &(*link)->list) {
    if (*link != s) continue;
    if (fatrans_in_index(keep)) {
      *link = s->list;
    } else {
      // The kept twin must stay reachable through the index, or its valuations
      // would be lost to the joins, the pruning and the trace.
      keep->list = s->list;
      keep->f |= fatrans_indexed;
      *link = keep;
    }
    s->list = nullptr;
    return true;
  }
  return false;
}

void fatrans_unlink_from_index(FATransition s, FATransition keep) {
  if (!fatrans_in_index(s)) return;
  if (mc_poststar) {
    if (!p_index.data) return;
    if (!fatrans_unlink_from_key(&p_index, s->from_state, s->name, 0, s, keep)) {
      fatrans_unlink_from_key(&p_index, s->from_state, 0, 0, s, keep);
    }
  } else if (mc_index.data) {
    fatrans_unlink_from_key(&mc_index, s->from_state, s->name, 0, s, keep);
  }
}

// Queues t by the worklist order of mc_queue.
void fatrans_queue(FATransTable* table, FATransition t) {
  switch (mc_queue) {
    case 1: {
      FATransition* at = table->lastptr ? table->lastptr : &table->stack;
      t->stack = nullptr;
      *at = t;
      table->lastptr = &t->stack;
      break;
    }
    case 2: {
      FATransition* at = &table->stack;
      while (*at && (*at)->prio < t->prio) at = &(*at)->stack;
      t->stack = *at;
      *at = t;
      break;
    }
    default:
      t->stack = table->stack;
      table->stack = t;
      break;
  }
  t->f |= fatrans_queued;
}

// Every transition record of every table.
RecordPool fatrans_pool(sizeof(FATransitionStruct));

// Scratch for the parts of a midstate name, kept to avoid an allocation per call.
std::string fatrans_part;

Head compute_rep_take(Head* worklist) {
  Head h = *worklist;
  *worklist = h->vstack;
  h->vstack = nullptr;
  h->vqueued = 0;
  return h;
}

// h.trans = h.trans OR x (x consumed), and h is queued unless it is queued.
void compute_rep_add(Head* worklist, Head h, DdNode x) {
  DdNode joined = dd_or(mc_mgr, h->trans, x);
  dd_deref(mc_mgr, h->trans);
  dd_deref(mc_mgr, x);
  h->trans = joined;
  if (h->vqueued) return;
  h->vqueued = 1;
  h->vstack = *worklist;
  *worklist = h;
}

}  // namespace

// ---- records -------------------------------------------------------------------

FATransition fatrans_create(Name from_state, Name name, Name to_state, int b) {
  FATransition t = static_cast<FATransition>(fatrans_pool.take());
  *t = FATransitionStruct{};
  t->from_state = from_state;
  t->name = name;
  t->to_state = to_state;
  t->b = static_cast<char>(b);
  t->trans = dd_ref(emptyset);
  t->rel = dd_ref(emptyset);
  return t;
}

unsigned fatrans_hash(FATransition t) { return static_cast<unsigned>(FATransChains::hash(*t)); }

void fatrans_delete(FATransition transition) {
  dd_deref(mc_mgr, transition->trans);
  dd_deref(mc_mgr, transition->rel);
  fatrans_origin_delete(transition->origin);
  fatrans_pool.give(transition);
}

OriginList fatrans_origin_new(PDSTransition pt, DdNode bdd, int n, Name midstate, OriginList next) {
  OriginList o = static_cast<OriginList>(common_malloc(sizeof(OriginListElement)));
  o->pt = pt;
  o->bdd = bdd;
  o->n = n;
  o->next = next;
  o->midstate = midstate;
  return o;
}

void fatrans_origin_delete(OriginList list) {
  while (list) {
    OriginList next = list->next;
    dd_deref(mc_mgr, list->bdd);
    common_free(list, sizeof *list);
    list = next;
  }
}

// ---- tables --------------------------------------------------------------------

FATransTable fatrans_table_empty(bool spread) {
  FATransTable table{};
  table.spread = spread;
  fatrans_with_chains(&table, [](auto& chains) { chains.create(); });
  return table;
}

FATransition fatrans_table_insert(FATransTable* table, FATransition trans) {
  return fatrans_with_chains(table, [&](auto& chains) {
    const FATransKey key{trans->from_state, trans->name, trans->to_state, trans->b};
    auto slot =
        chains.locate(fatrans_table_hash(table, key.from_state, key.name, key.to_state), key);
    if (slot.found) {
      fatrans_delete(trans);
      return *slot.link;
    }
    return fatrans_link(table, chains, slot, trans);
  });
}

FATransition fatrans_table_find(FATransTable* table, FATransition trans) {
  FATransition t = fatrans_table_lookup(table, trans->from_state, trans->name, trans->to_state);
  fatrans_delete(trans);
  return t;
}

FATransition fatrans_table_lookup(const FATransTable* table, Name from_state, Name name,
                                  Name to_state) {
  if (!table->data) return nullptr;
  // Of the records with these three fields the one with the largest flag comes
  // first, so the first not above (from, name, to, INT_MAX) is either twin.
  FATransTable* tt = const_cast<FATransTable*>(table);
  FATransition t = fatrans_with_chains(tt, [&](auto& chains) {
    return chains.first_not_above(fatrans_table_hash(table, from_state, name, to_state),
                                  FATransKey{from_state, name, to_state, INT_MAX});
  });
  return fatrans_same_place(t, from_state, name, to_state) ? t : nullptr;
}

FATransition fatrans_table_lookup_exact(const FATransTable* table, Name from_state, Name name,
                                        Name to_state, int b) {
  if (!table->data) return nullptr;
  FATransTable* tt = const_cast<FATransTable*>(table);
  return fatrans_with_chains(tt, [&](auto& chains) {
    return chains.find(fatrans_table_hash(table, from_state, name, to_state),
                       FATransKey{from_state, name, to_state, b});
  });
}

FATransition fatrans_table_get(FATransTable* table, Name from_state, Name name, Name to_state,
                               int b) {
  return fatrans_with_chains(table, [&](auto& chains) {
    const FATransKey key{from_state, name, to_state, b};
    auto slot = chains.locate(fatrans_table_hash(table, from_state, name, to_state), key);
    if (slot.found) return *slot.link;
    return fatrans_link(table, chains, slot, fatrans_create(from_state, name, to_state, b));
  });
}

void fatrans_table_delete(FATransTable* trans_table) {
  fatrans_with_chains(trans_table, [&](auto& chains) {
    if (trans_table->data) chains.for_each([](FATransition t) { fatrans_delete(t); });
    chains.destroy();
  });
  *trans_table = FATransTable{};
}

void fatrans_reset() {
  FATransTable* const tables[] = {&p_trans, &p_index, &mc_trans, &mc_index};
  // With constant labels (and so no origins) no record holds anything to
  // release; when the tables hold every record there is, the pool takes them
  // back at once instead of record by record.
  long fill = 0;
  for (const FATransTable* t : tables) fill += t->fill;
  const bool at_once =
      RecordPool::own_blocks && bdd_valuations_constant() && fill == fatrans_pool.live();
  for (FATransTable* t : tables) {
    if (!at_once) {
      fatrans_table_delete(t);
      continue;
    }
    fatrans_with_chains(t, [&](auto& chains) { chains.destroy(); });
    *t = FATransTable{};
  }
  if (at_once) fatrans_pool.forget(fill);
  demand_finished = 0;
}

// ---- labels and the worklist -----------------------------------------------------

void add_bdd_trans(FATransTable* table, FATransition t, DdNode newbdd, PDSTransition origin,
                   Name midstate) {
  // Only what was never processed counts as new.
  DdNode nb = dd_ite(mc_mgr, t->rel, emptyset, newbdd);
  dd_deref(mc_mgr, newbdd);

  if (mc_trace) {
    DdNode d = dd_ite(mc_mgr, t->trans, emptyset, nb);
    if (d != emptyset) {
      mc_age++;
      t->origin = fatrans_origin_new(origin, d, mc_age, midstate, t->origin);
      if (mc_verbose >= 3) {
        printf("\t==> %d (%u,%d)\n", mc_age, t->serial, t->b);
        printf("\trel = ");
        print_bdd(t->rel, rule_set, 0, 0, 0, 0);
        printf("\ttmp2 = ");
        print_bdd(d, rule_set, 0, 0, 0, 0);
      }
    } else {
      dd_deref(mc_mgr, d);
    }
  }

  DdNode joined = dd_or(mc_mgr, t->trans, nb);
  dd_deref(mc_mgr, t->trans);
  dd_deref(mc_mgr, nb);
  t->trans = joined;

  if ((t->f & fatrans_queued) || t->trans == emptyset) return;
  if (mc_reach && mc_demand && t->b) demand_finished = 1;
  fatrans_queue(table, t);
}

FATransition fatrans_worklist_take(FATransTable* table) {
  common_check_timeout();
  FATransition t = table->stack;
  if (!t) return nullptr;
  table->stack = t->stack;
  if (!table->stack) table->lastptr = &table->stack;
  t->stack = nullptr;
  t->f &= static_cast<char>(~fatrans_queued);
  return t;
}

DdNode fatrans_take_pending(FATransition t) {
  DdNode pending = t->trans;
  DdNode joined = dd_or(mc_mgr, t->rel, pending);
  dd_deref(mc_mgr, t->rel);
  t->rel = joined;
  t->trans = dd_ref(emptyset);
  return pending;
}

void get_rid_of_the_bs(FATransTable* table) {
  // Twins differ in b, so without an accepting transition there are none.
  if (!table->data || !table->accepting) return;
  for (long i = 0; i < table->size; i++) {
    if (i + kWalkAhead < table->size) {
      if (FATransition ahead = table->data[i + kWalkAhead]) __builtin_prefetch(ahead);
    }
    for (FATransition t = table->data[i]; t; t = t->next) {
      FATransition s = t->next;
      if (!fatrans_same_place(s, t->from_state, t->name, t->to_state)) continue;
      t->b = 0;
      table->accepting--;
      DdNode joined = dd_or(mc_mgr, t->rel, s->rel);
      dd_deref(mc_mgr, t->rel);
      t->rel = joined;
      if (t->origin || s->origin) {
        t->origin = merge_origins(t->origin, s->origin, nullptr, emptyset);
        s->origin = nullptr;
      }
      fatrans_unlink_from_index(s, t);
      t->next = s->next;
      table->fill--;
      fatrans_delete(s);
    }
  }
}

OriginList merge_origins(OriginList o1, OriginList o2, OriginList o3, DdNode set) {
  // Reverse the newest-first merge of both lists, so the walk below meets the
  // oldest first; ties put o1's element on the newer side.
  OriginList oldest_first = nullptr;
  while (o1 || o2) {
    OriginList e;
    if (o1 && (!o2 || o1->n >= o2->n)) {
      e = o1;
      o1 = o1->next;
    } else {
      e = o2;
      o2 = o2->next;
    }
    e->next = oldest_first;
    oldest_first = e;
  }
  DdNode seen = dd_ref(set);
  OriginList result = o3;
  while (oldest_first) {
    OriginList e = oldest_first;
    oldest_first = e->next;
    DdNode own = dd_ite(mc_mgr, seen, emptyset, e->bdd);
    DdNode more = dd_or(mc_mgr, seen, e->bdd);
    dd_deref(mc_mgr, seen);
    seen = more;
    dd_deref(mc_mgr, e->bdd);
    if (own == emptyset) {
      dd_deref(mc_mgr, own);
      common_free(e, sizeof *e);
      continue;
    }
    e->bdd = own;
    e->next = result;
    result = e;
  }
  dd_deref(mc_mgr, seen);
  return result;
}

// ---- midstates -----------------------------------------------------------------

void get_names_from_state(Name state, Name* ctrl, Name* stack) {
  *ctrl = -1;
  *stack = -1;
  const char* text = name_globals_array[state];
  const size_t len = std::strlen(text);
  if (len < 3 || text[0] != '^' || text[len - 1] != '^') return;
  const char* tilde = static_cast<const char*>(std::memchr(text + 1, '~', len - 2));
  if (!tilde) return;
  // Interning may move the text array, but never the texts themselves.
  fatrans_part.assign(text + 1, tilde);
  const Name c = name_create(fatrans_part.c_str());
  fatrans_part.assign(tilde + 1, text + len - 1);
  *stack = name_create(fatrans_part.c_str());
  *ctrl = c;
}

Head get_head_from_state(Name state) {
  Name ctrl, stack;
  get_names_from_state(state, &ctrl, &stack);
  if (ctrl < 0) return nullptr;
  return head_find(&mc_heads, ctrl, stack);
}

// ---- summaries -----------------------------------------------------------------

DdNode compute_rep(Head goal, Head cstart, int c) {
  if (mc_verbose) common_resource_setmark(3);
  Head worklist = nullptr;

  for (Rule r = goal->rules; r; r = r->next) {
    if (r->b != c || r->head->comp != goal->comp) continue;
    DdNode x = dd_permute(mc_mgr, r->vars, mc_perm2);
    if (x == emptyset) {
      dd_deref(mc_mgr, x);
      continue;
    }
    compute_rep_add(&worklist, r->head, x);
  }

  while (worklist) {
    common_check_timeout();
    Head h = compute_rep_take(&worklist);
    DdNode d = dd_ite(mc_mgr, h->rel, emptyset, h->trans);
    DdNode joined = dd_or(mc_mgr, h->rel, h->trans);
    dd_deref(mc_mgr, h->rel);
    h->rel = joined;
    dd_deref(mc_mgr, h->trans);
    h->trans = dd_ref(emptyset);
    if (h == goal || d == emptyset) {
      dd_deref(mc_mgr, d);
      continue;
    }
    DdNode m = dd_varmap(mc_mgr, d);
    dd_deref(mc_mgr, d);
    for (Rule r2 = h->rules; r2; r2 = r2->next) {
      if (r2->head->comp != goal->comp) continue;
      DdNode z = dd_and_exist(mc_mgr, r2->vars, m, mc_cube2);
      if (z == emptyset) {
        dd_deref(mc_mgr, z);
        continue;
      }
      compute_rep_add(&worklist, r2->head, z);
    }
    dd_deref(mc_mgr, m);
  }

  DdNode result = dd_ref(goal->rel);
  for (Head h = cstart; h && h->comp == goal->comp; h = h->stack) {
    dd_deref(mc_mgr, h->rel);
    h->rel = dd_ref(emptyset);
  }
  if (mc_verbose) common_resource_displaymark(3, "summary", nullptr);
  return result;
}
