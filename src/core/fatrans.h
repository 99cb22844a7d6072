// core/fatrans.h: automaton transitions labelled with BDDs, their hash tables
// and worklist, the origins that explain their valuations, and the summary
// relation of a head-graph component.
#pragma once

#include <cstdint>

#include "core/heads.h"
#include "core/name.h"
#include "dd/dd.h"

struct FATransitionStruct;
typedef FATransitionStruct* FATransition;
struct OriginListElement;
typedef OriginListElement* OriginList;

/// Why some valuations of a transition were added. Counted memory.
struct OriginListElement {
  PDSTransition pt;  ///< the rule that produced them; none for the start
  DdNode bdd;        ///< the valuations it explains (referenced)
  int n;             ///< age: larger is newer
  OriginList next;   ///< the next older origin
  Name midstate;     ///< the intermediate state they were produced through, or 0
};

/// One automaton transition from_state --name--> to_state. Counted memory;
/// owned by the table it is linked into. A record is 64 bytes, one cache line
/// where the pool aligns it, so a lookup or an index walk touches one line per
/// transition. Its hash (from^2 + 2 name^2 + 6 to^2 modulo 2^32) is computed
/// from the fields when needed rather than kept.
struct FATransitionStruct {
  Name from_state;
  Name name;
  Name to_state;
  DdNode trans;        ///< valuations added and not yet processed (referenced)
  DdNode rel;          ///< valuations already processed (referenced)
  int prio;            ///< priority, copied from the rule that created it
  unsigned serial;     ///< 1, 2, ... in the order of linking into its table; 0 before
  char b;              ///< accepting: a run through it has passed an accepting state
  char f;              ///< fatrans_indexed | fatrans_queued
  FATransition list;   ///< link of the table's list or of an index list
  FATransition next;   ///< hash-chain link
  FATransition stack;  ///< worklist link
  OriginList origin;   ///< newest first; only with traces (mc_trace)
};
static_assert(sizeof(FATransitionStruct) == 64);

/// Bits of FATransitionStruct::f.
inline constexpr char fatrans_indexed = 1;  ///< entered in its index (processed once)
inline constexpr char fatrans_queued = 2;   ///< on the worklist

/// Insertion flags of FATransTable::usestack.
inline constexpr int fatrans_use_stack = 1;     ///< a new transition goes in front of `stack`
inline constexpr int fatrans_use_list = 2;      ///< ... in front of `list`
inline constexpr int fatrans_use_list_end = 4;  ///< its `list` link starts as the end marker

/// A table of transitions, held by value; it doubles as the saturation's
/// worklist (`stack`). Chains are sorted by (from_state, name, to_state, b)
/// descending, so of two twins the accepting one comes first.
struct FATransTable {
  FATransition* data;     ///< bucket array (counted)
  FATransition stack;     ///< worklist head
  FATransition list;      ///< a list of transitions, through their `list`
  FATransition* lastptr;  ///< where the next first-in first-out element goes; null = &stack
  long size;              ///< buckets, a power of 2
  long mask;              ///< size - 1
  long fill;              ///< transitions in the table
  int usestack;           ///< fatrans_use_* flags applied to each new transition
  unsigned serials;       ///< transitions linked so far (the last serial given)
  long accepting;         ///< transitions in the table whose b is set
  /// Chains chosen by fatrans_spread_hash instead of fatrans_key_hash: for a
  /// table that is never listed (an index, or an automaton when no listing is
  /// asked for), whose bucket order then follows no printed order. The key
  /// hash gives nearby names few buckets and so long chains.
  bool spread;
};

/// The end marker of the lists that end with "1" rather than null (the pre*
/// lists): a record that is never in a table.
inline constinit FATransitionStruct fatrans_end_record{};
inline constexpr FATransition fatrans_list_end = &fatrans_end_record;

/// The origin counter (only grows during a run), and the demand-driven stop of
/// a reachability saturation.
inline constinit int mc_age = 0;
inline constinit char demand_finished = 0;

/// The automata and indexes of the saturations: post*'s `p_trans` and
/// `p_index`, pre*'s `mc_trans` and `mc_index`.
inline constinit FATransTable p_trans{};
inline constinit FATransTable p_index{};
inline constinit FATransTable mc_trans{};
inline constinit FATransTable mc_index{};

// ---- records -------------------------------------------------------------------

/// A new transition (counted): `trans` and `rel` each a reference to
/// `emptyset`, `f` 0, no origin, `prio` 0, serial 0, no links.
FATransition fatrans_create(Name from_state, Name name, Name to_state, int b);

/// The hash of a transition's chain: from^2 + 2 name^2 + 6 to^2 modulo 2^32.
inline unsigned fatrans_key_hash(Name from_state, Name name, Name to_state) {
  const unsigned f = static_cast<unsigned>(from_state);
  const unsigned n = static_cast<unsigned>(name);
  const unsigned t = static_cast<unsigned>(to_state);
  return f * f + 2u * n * n + 6u * t * t;
}
/// The hash of a transition's chain in a table with `spread` set: the three
/// names mixed.
inline unsigned fatrans_spread_hash(Name from_state, Name name, Name to_state) {
  uint64_t x = static_cast<uint64_t>(static_cast<uint32_t>(from_state)) << 32 ^
               static_cast<uint64_t>(static_cast<uint32_t>(name)) << 16 ^
               static_cast<uint32_t>(to_state);
  x ^= x >> 31;
  x *= 0x9e3779b97f4a7c15ull;
  x ^= x >> 29;
  return static_cast<unsigned>(x);
}
/// The hash of the chain of (from_state, name, to_state) in `table`.
inline unsigned fatrans_table_hash(const FATransTable* table, Name from_state, Name name,
                                   Name to_state) {
  return table->spread ? fatrans_spread_hash(from_state, name, to_state)
                       : fatrans_key_hash(from_state, name, to_state);
}
/// The hash of t's chain (by fatrans_key_hash).
unsigned fatrans_hash(FATransition t);

/// Releases one transition with its `trans`, `rel` and origins.
void fatrans_delete(FATransition transition);

/// A new origin (counted) in front of `next`; takes over the reference to
/// `bdd`.
OriginList fatrans_origin_new(PDSTransition pt, DdNode bdd, int n, Name midstate, OriginList next);
/// Releases a whole origin list with its BDDs.
void fatrans_origin_delete(OriginList list);

// ---- tables --------------------------------------------------------------------

/// An empty table: 1024 counted buckets, mask 1023, no transitions, empty
/// lists, `usestack` 0, chains by `spread` (see FATransTable). Release with
/// fatrans_table_delete.
FATransTable fatrans_table_empty(bool spread = false);

/// Returns the transition equal to `trans` in from_state, name, to_state and b
/// when present (releasing `trans`); otherwise links `trans` into its chain,
/// gives it the next serial, applies the `usestack` flags (with
/// fatrans_use_stack it is marked queued), counts it and returns it. The
/// buckets double after linking once the count before reached 3/4 of them
/// (fourfold in a table with `spread` of fewer than 2^20 buckets).
FATransition fatrans_table_insert(FATransTable* table, FATransition trans);

/// The first transition of the chain with the from_state, name and to_state of
/// `trans`, whatever its b (the accepting twin when both exist), or null. The
/// probe `trans` is always released.
FATransition fatrans_table_find(FATransTable* table, FATransition trans);

/// As fatrans_table_find, without a probe record.
FATransition fatrans_table_lookup(const FATransTable* table, Name from_state, Name name,
                                  Name to_state);
/// The transition equal in all four fields, or null; allocates nothing.
FATransition fatrans_table_lookup_exact(const FATransTable* table, Name from_state, Name name,
                                        Name to_state, int b);
/// The transition equal in all four fields, created and inserted (as
/// fatrans_table_insert) when missing.
FATransition fatrans_table_get(FATransTable* table, Name from_state, Name name, Name to_state,
                               int b);

/// Releases every transition of `table` (with its BDDs and origins) and the
/// bucket array, and leaves `table` empty (no buckets).
void fatrans_table_delete(FATransTable* trans_table);

/// Releases the automata and indexes of a saturation, p_trans, p_index,
/// mc_trans and mc_index (as fatrans_table_delete; a table without buckets
/// stays as it is), and clears demand_finished. Safe when nothing was built.
/// mc_age goes on growing: ages are only compared within one automaton.
void fatrans_reset();

// ---- labels and the worklist -----------------------------------------------------

/// Adds the valuations `newbdd` to `t` and queues it when they bring anything
/// new (the order follows mc_queue: 0 last-in first-out, 1 first-in first-out,
/// 2 by ascending prio, newest first among equals). With traces, a new origin
/// {origin, midstate} explains them, aged by a new mc_age. Consumes the
/// caller's reference to `newbdd`.
void add_bdd_trans(FATransTable* table, FATransition t, DdNode newbdd, PDSTransition origin,
                   Name midstate);

/// Takes the first transition off the worklist (null when it is empty) and
/// clears its queued mark; polls the CPU-time limit.
FATransition fatrans_worklist_take(FATransTable* table);

/// Moves t's pending valuations into `rel` and returns them: the caller owns
/// the returned reference; `trans` is then `emptyset`.
DdNode fatrans_take_pending(FATransition t);

/// After a saturation: merges each pair of twins (transitions that differ only
/// in b) into the accepting one, which gets b 0, both relations and both
/// origin lists; the other is taken out of its chain and its index list (post*:
/// p_index under (from, name, 0) or (from, 0, 0); pre*: mc_index under
/// (from, name, 0)) and released.
void get_rid_of_the_bs(FATransTable* table);

/// Merges the origin lists o1 and o2 (both newest first, consumed) into one
/// newest-first list in front of o3, keeping of each element only the
/// valuations that no older element of either list (nor `set`) explains;
/// elements left empty are released. `set` keeps the caller's reference.
/// Of two elements of equal age, the one of o1 counts as the newer.
OriginList merge_origins(OriginList o1, OriginList o2, OriginList o3, DdNode set);

// ---- midstates -----------------------------------------------------------------

/// For a midstate "^c~s^": *ctrl = the name c and *stack = the name s; for any
/// other name both are -1.
void get_names_from_state(Name state, Name* ctrl, Name* stack);

/// The head of mc_heads named by a midstate's two parts, or null.
Head get_head_from_state(Name state);

// ---- summaries -----------------------------------------------------------------

/// The relation of the paths inside goal's component that lead from goal back
/// to goal and enter it last by an edge whose b is `c` (edges renamed to their
/// q, y'' form beforehand). Returns a new reference to it (goal->rel); then
/// every head of the component list from `cstart` (through `stack`, while
/// `comp` is goal's) gets `rel` = emptyset again.
DdNode compute_rep(Head goal, Head cstart, int c);
