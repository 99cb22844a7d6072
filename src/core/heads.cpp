// core/heads.cpp: the head graph: the head table and the insertion of edges.
#include "core/heads.h"

#include <cstdint>
#include <cstring>
#include <tuple>

#include "base/common.h"
#include "base/hashtable.h"
#include "base/pool.h"
#include "core/bdd.h"

namespace {

// Heads and their rules are read at every step of a saturation: kept
// together, they share cache lines and pages.
RecordPool head_pool(sizeof(HeadStruct));
RecordPool head_rule_pool(sizeof(RuleStruct));

struct HeadKey {
  Name state;
  Name name;
};

// Chains of a head table: keyed by (state, name), doubled after linking.
// See head_chain_hash.
unsigned long head_bucket_hash(unsigned long hash) {
  uint32_t x = static_cast<uint32_t>(hash);
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

struct HeadChains : HashTableFields<HeadStruct> {
  using Key = HeadKey;
  static unsigned long hash(const HeadStruct& h) { return head_bucket_hash(h.hash); }
  static auto compare(const HeadStruct& h, const HeadKey& k) {
    return std::tie(h.state, h.name) <=> std::tie(k.state, k.name);
  }
  static constexpr HashTableGrowth growth = HashTableGrowth::after_link;
};

HashTable<HeadChains> head_chains(HeadTable* table) {
  return HashTable<HeadChains>(table->data, table->size, &table->mask);
}

unsigned long head_hash(Name state, Name name) {
  const uint32_t s = static_cast<uint32_t>(state);
  const uint32_t n = static_cast<uint32_t>(name);
  return s * s + 2u * n * n;
}

// The chain hash of the head (state, name).
unsigned long head_key_hash(Name state, Name name) {
  return head_bucket_hash(head_hash(state, name));
}

// A head's edges are found by a scan of its list up to this many, beyond it
// through the head's edge index.
constexpr unsigned kEdgeScanLimit = 16;

// The origin is left out: a rule of the system is known here only by its
// address, and a table is never keyed by one. Edges that differ in their
// origin alone share a run of slots.
unsigned long head_edge_hash(Name to_state, Name to_name, Name tail, int b, int is_new,
                             Name midstate) {
  uint64_t x = static_cast<uint32_t>(to_state);
  auto mix = [&x](uint64_t v) {
    x = (x ^ v) * 0x9e3779b97f4a7c15ull;
    x ^= x >> 29;
  };
  mix(static_cast<uint32_t>(to_name));
  mix(static_cast<uint32_t>(tail));
  mix(static_cast<uint64_t>(static_cast<uint32_t>(b)) << 1 | static_cast<unsigned>(is_new != 0));
  mix(static_cast<uint32_t>(midstate));
  return static_cast<unsigned long>(x);
}

unsigned long head_edge_hash(const RuleStruct* r) {
  return head_edge_hash(r->head->state, r->head->name, r->tail, r->b, r->is_new, r->midstate);
}

bool head_edge_matches(const RuleStruct* r, Head to, Name tail, int b, int is_new,
                       PDSTransition origin, Name midstate) {
  return r->head == to && r->b == b && r->is_new == is_new && r->tail == tail &&
         r->origin == origin && r->midstate == midstate;
}

size_t head_edge_bytes(unsigned mask) { return (size_t{mask} + 1) * sizeof(Rule); }

// Enters r into h's edge index, which has room.
void head_edge_enter(Head h, Rule r) {
  unsigned i = static_cast<unsigned>(head_edge_hash(r)) & h->edge_mask;
  while (h->edge_slots[i]) i = (i + 1) & h->edge_mask;
  h->edge_slots[i] = r;
}

// (Re)builds h's edge index from its list, at most a quarter full.
void head_edge_rebuild(Head h) {
  if (h->edge_slots) common_free(h->edge_slots, head_edge_bytes(h->edge_mask));
  unsigned slots = 4 * kEdgeScanLimit;
  while (slots < h->nrules * 4) slots *= 2;
  h->edge_mask = slots - 1;
  h->edge_slots = static_cast<Rule*>(common_malloc(head_edge_bytes(h->edge_mask)));
  std::memset(h->edge_slots, 0, head_edge_bytes(h->edge_mask));
  for (Rule r = h->rules; r; r = r->next) head_edge_enter(h, r);
}

Rule head_edge_find(Head head, Head to, Name tail, int b, int is_new, PDSTransition origin,
                    Name midstate) {
  if (!head->edge_slots) {
    for (Rule r = head->rules; r; r = r->next) {
      if (head_edge_matches(r, to, tail, b, is_new, origin, midstate)) return r;
    }
    return nullptr;
  }
  unsigned i =
      static_cast<unsigned>(head_edge_hash(to->state, to->name, tail, b, is_new, midstate)) &
      head->edge_mask;
  for (; Rule r = head->edge_slots[i]; i = (i + 1) & head->edge_mask) {
    if (head_edge_matches(r, to, tail, b, is_new, origin, midstate)) return r;
  }
  return nullptr;
}

void head_release_rule(Rule r) {
  dd_deref(mc_mgr, r->vars);
  head_rule_pool.give(r);
}

// Releases a head and the edges it owns.
void head_release(Head h) {
  for (Rule r = h->rules; r;) {
    Rule next = r->next;
    head_release_rule(r);
    r = next;
  }
  dd_deref(mc_mgr, h->trans);
  dd_deref(mc_mgr, h->rel);
  dd_deref(mc_mgr, h->repeat);
  if (h->edge_slots) common_free(h->edge_slots, head_edge_bytes(h->edge_mask));
  head_pool.give(h);
}

// Links a head known to be absent at `slot` and counts it.
Head head_link(HeadTable* table, HashTable<HeadChains>& chains, HashTable<HeadChains>::Slot slot,
               Head h) {
  chains.link(slot, h, HeadKey{h->state, h->name}, table->fill);
  h->list = table->list;
  table->list = h;
  table->fill++;
  return h;
}

}  // namespace

Head head_create(Name state, Name name) {
  Head h = static_cast<Head>(head_pool.take());
  *h = HeadStruct{};
  h->state = state;
  h->name = name;
  h->hash = head_hash(state, name);
  h->trans = dd_ref(emptyset);
  h->rel = dd_ref(emptyset);
  h->repeat = dd_ref(emptyset);
  return h;
}

HeadTable head_table_empty() {
  HeadTable table{};
  head_chains(&table).create();
  return table;
}

Head head_table_insert(HeadTable* table, Head head) {
  HashTable<HeadChains> chains = head_chains(table);
  const HeadKey key{head->state, head->name};
  HashTable<HeadChains>::Slot slot = chains.locate(HeadChains::hash(*head), key);
  if (slot.found) {
    head_release(head);
    return *slot.link;
  }
  return head_link(table, chains, slot, head);
}

unsigned long head_chain_hash(const HeadStruct* h) { return HeadChains::hash(*h); }

Head head_find(const HeadTable* table, Name state, Name name) {
  if (!table->data) return nullptr;
  HeadTable* t = const_cast<HeadTable*>(table);
  return head_chains(t).find(head_key_hash(state, name), HeadKey{state, name});
}

Head head_table_get(HeadTable* table, Name state, Name name) {
  HashTable<HeadChains> chains = head_chains(table);
  const HeadKey key{state, name};
  HashTable<HeadChains>::Slot slot = chains.locate(head_key_hash(state, name), key);
  if (slot.found) return *slot.link;
  return head_link(table, chains, slot, head_create(state, name));
}

Rule head_add_rule(Head head, Head to, Name tail, int b, int is_new, PDSTransition origin,
                   Name midstate, DdNode vars) {
  if (Rule r = head_edge_find(head, to, tail, b, is_new, origin, midstate)) {
    DdNode joined = dd_or(mc_mgr, r->vars, vars);
    dd_deref(mc_mgr, r->vars);
    r->vars = joined;
    return r;
  }
  Rule r = static_cast<Rule>(head_rule_pool.take());
  *r = RuleStruct{};
  r->b = static_cast<char>(b);
  r->is_new = static_cast<char>(is_new);
  r->head = to;
  r->headfwd = head;
  r->tail = tail;
  r->origin = origin;
  r->midstate = midstate;
  r->vars = dd_ref(vars);
  r->next = head->rules;
  head->rules = r;
  r->fwdnext = to->fwd;
  to->fwd = r;
  to->nfwd++;
  head->nrules++;
  if (head->edge_slots && head->nrules * 2 <= head->edge_mask + 1) {
    head_edge_enter(head, r);
  } else if (head->edge_slots || head->nrules > kEdgeScanLimit) {
    head_edge_rebuild(head);
  }
  return r;
}

void head_table_delete(HeadTable* table) {
  HashTable<HeadChains> chains = head_chains(table);
  if (table->data) chains.for_each([](Head h) { head_release(h); });
  chains.destroy();
  *table = HeadTable{};
}

namespace {

// With constant valuations a head or an edge holds nothing to release but a
// head's edge index. When the two tables hold every head there is, they also
// hold every edge (an edge lives in its head's list until the head goes), and
// the pools take both back at once; only the heads are visited.
bool heads_release_at_once() {
  if (!RecordPool::own_blocks || !bdd_valuations_constant()) return false;
  if (mc_heads.fill + p_heads.fill != head_pool.live()) return false;
  for (HeadTable* t : {&mc_heads, &p_heads}) {
    HashTable<HeadChains> chains = head_chains(t);
    if (t->data) {
      chains.for_each([](Head h) {
        if (h->edge_slots) common_free(h->edge_slots, head_edge_bytes(h->edge_mask));
      });
    }
    chains.destroy();
    *t = HeadTable{};
  }
  head_pool.forget(head_pool.live());
  head_rule_pool.forget(head_rule_pool.live());
  return true;
}

}  // namespace

void heads_reset() {
  if (!heads_release_at_once()) {
    head_table_delete(&mc_heads);
    head_table_delete(&p_heads);
  }
  mc_starthead = nullptr;
}
