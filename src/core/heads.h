// core/heads.h: the head graph: heads (control state, stack symbol) in a hash
// table, and the rule edges between them, summary edges included.
#pragma once

#include "core/mcheck.h"
#include "core/name.h"
#include "dd/dd.h"

/// A rule of the pushdown system; the record is defined with the system.
struct PDSTransitionStruct;
typedef PDSTransitionStruct* PDSTransition;

struct HeadStruct;
typedef HeadStruct* Head;
struct RuleStruct;
typedef RuleStruct* Rule;

/// One edge of the head graph, from its left-side head `head` to its right-side
/// head `headfwd`. Stored in `headfwd->rules` (which owns it) and in
/// `head->fwd`. Counted memory. A record is 64 bytes, one cache line where
/// the pool aligns it: the saturations read the edges of a head in turn.
struct RuleStruct {
  Head head;             ///< left-side head
  Head headfwd;          ///< right-side head
  PDSTransition origin;  ///< the model rule; for a summary edge the pop rule completing it
  Rule next;             ///< next edge in headfwd->rules
  Rule fwdnext;          ///< next edge in head->fwd
  Name tail;             ///< second pushed symbol of a push rule, else 0
  Name midstate;         ///< summary edge: midstate of the push it summarises; else 0
  DdNode vars;           ///< the relation in the rule template copies (referenced)
  int prio;              ///< not set by the graph operations (0)
  char b;                ///< 1: leaves an accepting state (or part of the summarised call does)
  char is_new;           ///< 0 a rule of the model, 1 a summary edge made by the saturation
};
static_assert(sizeof(RuleStruct) == 64);

/// One head. Counted memory; owned by the table it is linked into.
struct HeadStruct {
  Name state;
  Name name;           ///< stack symbol; 0 for the heads collecting pop rules (pre* reachability)
  unsigned long hash;  ///< state^2 + 2 name^2 modulo 2^32
  Rule rules;          ///< edges whose right side is this head, newest first
  Rule fwd;            ///< edges whose left side is this head, through fwdnext, newest first
  Head stack;          ///< link of the component search's lists
  Head list;           ///< link of the table's list of all heads
  Head vstack;         ///< link of the summary computation's worklist
  Head next;           ///< hash-chain link
  DdNode trans;        ///< pending relation of the summary computation (referenced)
  DdNode rel;          ///< accumulated relation of the summary computation (referenced)
  DdNode repeat;       ///< repeating valuations found by the cycle search (referenced)
  unsigned nfwd;       ///< edges in `fwd`
  PDSTransition post;  ///< pop rules whose left side is this head (post*), through their `post`
  CNodeStruct* cnode;  ///< node in the current cycle graph
  int dfsnum;          ///< visit number of the component search
  int lowpt;           ///< lowest visit number the search reached from here
  int comp;            ///< component number; 0 for a head the search did not reach
  char vqueued;        ///< on the summary computation's worklist
  unsigned nrules;     ///< edges in `rules`
  unsigned edge_mask;  ///< slots of `edge_slots` - 1
  /// An open-addressed index of `rules` by everything head_add_rule compares,
  /// once the head has many edges (counted; null before): a scan of the list
  /// made adding an edge linear in the head's edges.
  Rule* edge_slots;
};
static_assert(sizeof(HeadStruct) == 128);

/// A table of heads, held by value. Chains are sorted by (state, name)
/// descending. A head's chain is chosen, and split on doubling, by its hash
/// mixed once more (head_chain_hash): the low bits of the squares of nearby
/// names take few values, which would give long chains.
struct HeadTable {
  Head* data;  ///< bucket array (counted)
  Head list;   ///< all heads, newest first, through their `list`
  long size;   ///< buckets, a power of 2
  long mask;   ///< size - 1
  long fill;   ///< heads in the table
};

/// The head graph of the model, the heads with pop rules (post*), and the head
/// of the start configuration.
inline constinit HeadTable mc_heads{};
inline constinit HeadTable p_heads{};
inline constinit Head mc_starthead = nullptr;

/// A new head (counted) with all links empty, `trans`, `rel` and `repeat` each
/// a reference to `emptyset`, no pop rules, search fields 0. Released by the
/// table that takes it (or by head_table_insert when it is a duplicate).
Head head_create(Name state, Name name);

/// An empty table: 1024 counted buckets, mask 1023, no heads. Release with
/// head_table_delete.
HeadTable head_table_empty();

/// Inserts `head` unless a head with its state and name is present. Returns the
/// head present (releasing `head`, its BDDs and any edges in its `rules`), or
/// `head`, linked into its chain and at the front of the table's list. The
/// buckets double after linking once the count before reached 3/4 of them.
Head head_table_insert(HeadTable* table, Head head);

/// The value whose low bits select h's chain: h->hash, mixed.
unsigned long head_chain_hash(const HeadStruct* h);

/// The head (state, name) of `table`, or null. Allocates nothing.
Head head_find(const HeadTable* table, Name state, Name name);

/// The head (state, name) of `table`, created and inserted when missing; saves
/// making a head that is then released as a duplicate.
Head head_table_get(HeadTable* table, Name state, Name name);

/// Adds an edge from `to` (the left side) to `head` (the right side). If
/// `head->rules` holds an edge from `to` with the same b, is_new, tail, origin
/// and midstate, its relation becomes the old one OR `vars`; otherwise a new
/// edge (taking its own reference to `vars`) goes in front of `head->rules`
/// and of `to->fwd`. `vars` keeps the caller's reference. Returns the edge.
Rule head_add_rule(Head head, Head to, Name tail, int b, int is_new, PDSTransition origin,
                   Name midstate, DdNode vars);

/// Releases every head (with its `trans`, `rel` and `repeat`), every edge held
/// in the heads' `rules` lists (with its `vars`) and the bucket array, and
/// leaves `table` empty (no buckets). Pop rules in `post` belong to the system.
void head_table_delete(HeadTable* table);

/// Releases the head graphs of a saturation, mc_heads and p_heads (as
/// head_table_delete; a table without buckets stays as it is), and forgets
/// mc_starthead. Safe when nothing was built.
void heads_reset();
