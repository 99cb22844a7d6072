// core/heads.cpp: the head graph: the head table and the insertion of edges.
#include "core/heads.h"

#include <cstdint>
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
  for (Rule r = head->rules; r; r = r->next) {
    if (r->head == to && r->b == b && r->is_new == is_new && r->tail == tail &&
        r->origin == origin && r->midstate == midstate) {
      DdNode joined = dd_or(mc_mgr, r->vars, vars);
      dd_deref(mc_mgr, r->vars);
      r->vars = joined;
      return r;
    }
  }
  Rule r = static_cast<Rule>(head_rule_pool.take());
  *r = RuleStruct{};
  r->b = b;
  r->is_new = is_new;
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
  return r;
}

void head_table_delete(HeadTable* table) {
  HashTable<HeadChains> chains = head_chains(table);
  if (table->data) chains.for_each([](Head h) { head_release(h); });
  chains.destroy();
  *table = HeadTable{};
}

void heads_reset() {
  head_table_delete(&mc_heads);
  head_table_delete(&p_heads);
  mc_starthead = nullptr;
}
