// base/hashtable.h: the chained hash table shared by the name table, the head
// tables and the automaton-transition tables.
//
// The table is intrusive: records keep their own chain link and their full
// hash value, and the table only holds the bucket array. Buckets are always a
// power of 2 (1024 at first), each chain is sorted by key in descending order,
// and the array doubles once the count before an insertion has reached three
// quarters of the bucket count (a table whose traits give `growth_factor` grows
// by that power of 2 instead). Growing splits every chain i into chains i,
// i + size, ... by more bits of the hash, so no record is hashed again and
// every chain keeps its order.
//
// `HashTable<Traits>` is a view over the caller's own fields (bucket array,
// bucket count and optionally a mask), so each table record keeps the field
// names it is known by. Views are two or three references: make one on the
// spot, per call; everything is inline and a lookup allocates nothing.
//
// Intended use, for a record with `next` and `hash` fields:
//
//   struct HeadChains : HashTableFields<HeadStruct> {
//     using Key = HeadStruct;  // a probe record, compared on (state, name)
//     static auto compare(const HeadStruct& r, const HeadStruct& k) {
//       return std::tie(r.state, r.name) <=> std::tie(k.state, k.name);
//     }
//     static constexpr HashTableGrowth growth = HashTableGrowth::after_link;
//   };
//
//   HashTable<HeadChains> chains(table->data, table->size, &table->mask);
//   chains.create();                                  // 1024 counted buckets
//   Head in = chains.insert(head, *head, table->fill); // the present head, or `head`
//   if (in == head) table->fill++;
//   Head h = chains.find(hash, probe);
//
// The name table links before doubling (`before_link`), keyed by text with
// `strcmp`. A table whose records carry a flag below the key, such as the
// accepting twins of the transition table, orders the flag descending too and
// finds "either twin" with `first_not_above` on a probe whose flag is the
// largest, then tests the fields without the flag.
#pragma once

#include <concepts>
#include <cstring>

#include "base/common.h"

/// Buckets of a new table.
inline constexpr long hash_table_initial_size = 1024;

/// How many chains ahead the walks over all chains announce their records:
/// the records lie at random addresses, and a deeper look-ahead overlaps more
/// of their misses.
inline constexpr long kWalkAhead = 32;

/// Bucket arrays from this size on ask for huge pages.
inline constexpr size_t kHugeBuckets = size_t{4} << 20;

/// When an insertion that reaches the growth threshold doubles the buckets:
/// before the new record is linked (the place is searched again in the doubled
/// table) or after it.
enum class HashTableGrowth { before_link, after_link };

/// The usual record layout: the chain link in `next`, the full hash in `hash`.
template <class Rec>
struct HashTableFields {
  using Record = Rec;
  static Rec*& link(Rec& r) { return r.next; }
  static unsigned long hash(const Rec& r) { return r.hash; }
};

/// What a table needs to know about its records. `compare(r, k)` is the sign of
/// (key of r − k) as an int or a three-way ordering: chains run from the largest
/// key down.
template <class T>
concept HashTableTraits = requires(typename T::Record& r, const typename T::Record& cr,
                                   const typename T::Key& k) {
  { T::link(r) } -> std::same_as<typename T::Record*&>;
  { T::hash(cr) } -> std::convertible_to<unsigned long>;
  { T::compare(cr, k) > 0 } -> std::convertible_to<bool>;
  { T::compare(cr, k) == 0 } -> std::convertible_to<bool>;
  { T::growth } -> std::convertible_to<HashTableGrowth>;
};

/// The factor a table of `size` buckets grows by: the traits' growth_factor
/// (2 or 4) when they have one, else 2.
template <class T>
long hash_table_growth_factor(long size) {
  if constexpr (requires { T::growth_factor(size); }) {
    return T::growth_factor(size);
  } else {
    return 2;
  }
}

template <HashTableTraits T>
class HashTable {
 public:
  using Record = typename T::Record;
  using Key = typename T::Key;

  /// The place of a key in its chain: `link` holds the record with the key when
  /// `found`, else the link before which a record with the key belongs.
  struct Slot {
    Record** link;
    bool found;
  };

  /// A view over the caller's bucket array and bucket count (a long field);
  /// `mask`, when given, is kept at size − 1.
  HashTable(Record**& data, long& size, long* mask = nullptr)
      : data_(data), size_(size), mask_(mask) {}

  /// Makes an empty table of 1024 buckets (counted memory; release with
  /// destroy()). Any previous bucket array is not released.
  void create() {
    data_ = static_cast<Record**>(common_malloc(bucket_bytes(hash_table_initial_size)));
    std::memset(data_, 0, bucket_bytes(hash_table_initial_size));
    set_size(hash_table_initial_size);
  }

  /// Releases the bucket array (counted); the records stay the caller's.
  void destroy() {
    if (data_) common_free(data_, bucket_bytes(size_));
    data_ = nullptr;
    set_size(0);
  }

  /// Whether inserting a record when the table holds `count_before` records
  /// doubles the buckets.
  bool grows_at(long count_before) const { return count_before >= size_ * 3 / 4; }

  /// The place of `key` (whose hash is `hash`) in its chain.
  Slot locate(unsigned long hash, const Key& key) const {
    Record** link = &data_[hash & static_cast<unsigned long>(size_ - 1)];
    while (Record* r = *link) {
      auto c = T::compare(*r, key);
      if (c == 0) return {link, true};
      if (!(c > 0)) break;
      link = &T::link(*r);
    }
    return {link, false};
  }

  /// The record with `key`, or none.
  Record* find(unsigned long hash, const Key& key) const {
    Slot s = locate(hash, key);
    return s.found ? *s.link : nullptr;
  }

  /// The first record of the chain whose key is not above `key`, or none.
  Record* first_not_above(unsigned long hash, const Key& key) const {
    return *locate(hash, key).link;
  }

  /// Links `rec` (its hash already set, its key equal to `key`) at `slot`, which
  /// locate() gave for `key` and found nothing, doubling the buckets when
  /// `count_before` has reached the threshold. `slot` is spent afterwards.
  void link(Slot slot, Record* rec, const Key& key, long count_before) {
    if (T::growth == HashTableGrowth::before_link && grows_at(count_before)) {
      grow();
      slot = locate(T::hash(*rec), key);
    }
    T::link(*rec) = *slot.link;
    *slot.link = rec;
    if (T::growth == HashTableGrowth::after_link && grows_at(count_before)) grow();
  }

  /// Returns the record with `key` when there is one; otherwise links `rec` (as
  /// link()) and returns it. Counting the new record is the caller's business.
  Record* insert(Record* rec, const Key& key, long count_before) {
    Slot s = locate(T::hash(*rec), key);
    if (s.found) return *s.link;
    link(s, rec, key, count_before);
    return rec;
  }

  /// Multiplies the buckets by the growth factor (a counted resize), splitting
  /// each chain in order.
  void grow() {
    const long old = size_;
    const long factor = hash_table_growth_factor<T>(old);
    const long size = factor * old;
    data_ = static_cast<Record**>(
        common_realloc(data_, bucket_bytes(size), static_cast<long>(bucket_bytes(size - old))));
    if (bucket_bytes(size) >= kHugeBuckets) common_advise_huge(data_, bucket_bytes(size));
    const unsigned long mask = static_cast<unsigned long>(size - 1);
    const int shift = __builtin_ctzl(static_cast<unsigned long>(old));
    Record** tails[kMaxGrowthFactor];
    for (long i = 0; i < old; i++) {
      prefetch_chain(i + kWalkAhead);
      for (long k = 0; k < factor; k++) tails[k] = &data_[i + k * old];
      Record* r = data_[i];
      while (r) {
        Record* next = T::link(*r);
        if (next) __builtin_prefetch(next);
        Record**& tail = tails[(T::hash(*r) & mask) >> shift];
        *tail = r;
        tail = &T::link(*r);
        r = next;
      }
      for (long k = 0; k < factor; k++) *tails[k] = nullptr;
    }
    set_size(size);
  }

  /// Announces the first record of chain i (when there is one) to the
  /// processor: the walks over all chains meet records in random order.
  void prefetch_chain(long i) const {
    if (i < size_ && data_[i]) __builtin_prefetch(data_[i]);
  }

  /// Calls f(record) for every record, bucket by bucket and along each chain;
  /// f may release the record it is given.
  template <class F>
  void for_each(F&& f) const {
    for (long i = 0; i < size_; i++) {
      prefetch_chain(i + kWalkAhead);
      Record* r = data_[i];
      while (r) {
        Record* next = T::link(*r);
        if (next) __builtin_prefetch(next);
        f(r);
        r = next;
      }
    }
  }

 private:
  static constexpr long kMaxGrowthFactor = 4;
  static size_t bucket_bytes(long n) { return static_cast<size_t>(n) * sizeof(Record*); }
  void set_size(long n) {
    size_ = n;
    if (mask_) *mask_ = n - 1;
  }

  Record**& data_;
  long& size_;
  long* mask_;
};
