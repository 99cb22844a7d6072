// abpds/head_chains.h: the chains of the two head tables of alternating
// systems (system heads and automaton heads): records keyed by a (state,
// symbol) pair, the largest pair first, the buckets doubling after a link.
#pragma once

#include <tuple>
#include <type_traits>

#include "base/hashtable.h"
#include "core/name.h"

/// The key of a head: its (state, symbol) pair.
struct HeadPairKey {
  Name state;
  Name stack;
};

template <class Head>
struct HeadPairChains : HashTableFields<Head> {
  using Key = HeadPairKey;
  static auto compare(const Head& h, const HeadPairKey& k) {
    return std::tie(h.state, h.stack) <=> std::tie(k.state, k.stack);
  }
  static constexpr HashTableGrowth growth = HashTableGrowth::after_link;
};

/// The chains of `table` (a record with `data`, `size` and `mask`).
template <class Table>
auto head_pair_chains(Table table) {
  using Head = std::remove_pointer_t<std::remove_pointer_t<decltype(table->data)>>;
  return HashTable<HeadPairChains<Head>>(table->data, table->size, &table->mask);
}
