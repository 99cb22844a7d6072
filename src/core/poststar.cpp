// core/poststar.cpp: the post* saturation, the narrowing of the head graph to
// the reachable valuations and the cycle search.
//
// Copies of the variables in the labels (see core/bdd.h for the layout):
//   active (c, g, s):  pp, y' the globals and the locals of the top frame g;
//                      q, y''' the same at the moment the frame was entered.
//   passive (m, g, s): y' the locals of g (the frame left below by a call);
//                      p, y the globals and the callee's locals at the call;
//                      q, y''' the globals and g's locals when g was entered.
//   pop (c, 0, m):     pp the globals after the return; p, y the values at
//                      the call into m.
// A rule relates pp, y' (before) to p, y (after), y'' holding the locals of
// the second pushed symbol.
#include "core/poststar.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"

namespace {

const char* post_text(Name n) { return name_globals_array[n]; }

// The first transition indexed under the key (from, name, to), or null.
FATransition post_indexed(Name from, Name name, Name to);

// Whether the numbering `ix` (by Name) covers n: names made after it was
// laid out are outside.
template <class T>
bool post_numbered(const std::vector<T>& ix, Name n) {
  return n >= 0 && static_cast<size_t>(n) < ix.size();
}

// Which active transitions are complete (their processed valuations are
// every valuation), while the saturation runs: one bit per target state and
// flag in a row per head (control state, stack symbol), over dense numbers of
// the names the joins can meet. Where callees return to many callers, most
// joins meet a transition that is complete already, and for these the bit,
// in rows of a few megabytes, stands in for a lookup in the table, whose
// records lie far apart. A head gets its row once joins have met it a few
// times, while the rows stay within a budget; a name outside the numbering,
// a larger flag or a head without a row simply has no bit, and its joins look
// the transition up. When the joins seldom meet a complete transition (their
// targets are mostly new), the rows only cost misses, and they are dropped
// after a trial.
struct PostComplete {
  std::vector<int> state_ix, symbol_ix, target_ix;  // by Name; -1 outside
  long nstates = 0, nsymbols = 0, ntargets = 0;
  long row_words = 0;          // 64-bit words per row: 2 ntargets bits
  std::vector<int> rows;       // by head number: the row's first word / row_words, or -1
  std::vector<uint8_t> met;    // by head number: joins that met it, up to kRowAfter
  std::vector<uint64_t> bits;  // the rows made so far
  long tests = 0, hits = 0;    // of the trial

  // Rows in all at most: 4 MB, beyond which they would no longer sit in the
  // caches beside the rest, and a lookup in the table is as good.
  static constexpr long kBudgetWords = (long{4} << 20) / 8;
  // A head met by this many joins gets its row.
  static constexpr uint8_t kRowAfter = 8;
  // The trial: so many joins, of which at least a quarter must meet a
  // complete transition.
  static constexpr long kTrialTests = long{1} << 16;

  // The head number and bit of (c, g, s, b) in *head and *bit; false when it
  // has none.
  bool at(Name c, Name g, Name s, int b, long* head, long* bit) const {
    if (rows.empty() || b < 0 || b > 1) return false;
    if (!post_numbered(state_ix, c) || !post_numbered(symbol_ix, g)) return false;
    if (!post_numbered(target_ix, s)) return false;
    const int ci = state_ix[static_cast<size_t>(c)];
    const int gi = symbol_ix[static_cast<size_t>(g)];
    const int si = target_ix[static_cast<size_t>(s)];
    if (ci < 0 || gi < 0 || si < 0) return false;
    *head = static_cast<long>(ci) * nsymbols + gi;
    *bit = 2L * si + b;
    return true;
  }
  uint64_t* word(int row, long bit) {
    return &bits[static_cast<size_t>(row * row_words + (bit >> 6))];
  }
  void mark(int row, long bit) { *word(row, bit) |= uint64_t{1} << (bit & 63); }

  // Makes the row of head (c, g) with the bits of the complete transitions
  // processed so far (all of them are in the head's index list).
  int make_row(long head, Name c, Name g) {
    if (static_cast<long>(bits.size()) + row_words > kBudgetWords) return -1;
    const int row = static_cast<int>(static_cast<long>(bits.size()) / row_words);
    bits.resize(bits.size() + static_cast<size_t>(row_words), 0);
    rows[static_cast<size_t>(head)] = row;
    for (FATransition t = post_indexed(c, g, 0); t; t = t->list) {
      long h, bit;
      if (t->rel == fullset && at(c, g, t->to_state, t->b, &h, &bit)) mark(row, bit);
    }
    return row;
  }

  bool test(Name c, Name g, Name s, int b) {
    long head, bit;
    if (!at(c, g, s, b, &head, &bit)) return false;
    int row = rows[static_cast<size_t>(head)];
    if (row < 0 && ++met[static_cast<size_t>(head)] == kRowAfter) row = make_row(head, c, g);
    const bool hit = row >= 0 && (*word(row, bit) >> (bit & 63) & 1);
    if (tests < kTrialTests) {
      hits += hit;
      if (++tests == kTrialTests && hits * 4 < tests) *this = PostComplete{};
    }
    return hit;
  }
  void set(const FATransitionStruct* t) {
    long head, bit;
    if (!at(t->from_state, t->name, t->to_state, t->b, &head, &bit)) return;
    const int row = rows[static_cast<size_t>(head)];
    if (row >= 0) mark(row, bit);
  }
};
PostComplete post_complete;

void post_number(std::vector<int>& ix, long& count, Name n) {
  if (n > 0 && ix[static_cast<size_t>(n)] < 0) {
    ix[static_cast<size_t>(n)] = static_cast<int>(count++);
  }
}

// Numbers for post_complete, which starts without rows, the names of the
// heads a join can reach, (c, g) for the target state c of a pop rule and
// the second symbol g of a push rule, and the target states, the midstates
// and the start-stack states.
void post_complete_start() {
  post_complete = PostComplete{};
  const size_t names = static_cast<size_t>(name_globals_used) + 1;
  PostComplete& pc = post_complete;
  pc.state_ix.assign(names, -1);
  pc.symbol_ix.assign(names, -1);
  pc.target_ix.assign(names, -1);
  post_number(pc.target_ix, pc.ntargets, mc_sstate);
  for (PDSTransition r = mc_pds.transitions; r; r = r->next) {
    if (!r->to_stack1) post_number(pc.state_ix, pc.nstates, r->to_state);
    if (r->to_stack2) {
      post_number(pc.symbol_ix, pc.nsymbols, r->to_stack2);
      post_number(pc.target_ix, pc.ntargets, r->midstate);
    }
  }
  // The states between the start frames, as post_start_automaton names them.
  unsigned k = 2;
  for (NameStack frame = mc_pds.start_stack; frame && frame->next; frame = frame->next, k++) {
    const std::string state = "__s" + std::to_string(k) + "__";
    post_number(pc.target_ix, pc.ntargets, name_create(state.c_str()));
  }
  pc.row_words = (2 * pc.ntargets + 63) / 64;
  const long heads = pc.nstates * pc.nsymbols;
  // Tables by head number larger than the rows' budget would cost more than
  // they save.
  if (heads == 0 || heads > PostComplete::kBudgetWords * 2 ||
      pc.row_words > PostComplete::kBudgetWords) {
    pc = PostComplete{};
    return;
  }
  pc.rows.assign(static_cast<size_t>(heads), -1);
  pc.met.assign(static_cast<size_t>(heads), 0);
}

// The heads of mc_heads and p_heads by dense numbers of their control state
// and symbol, while the saturation runs: every step looks up the head of its
// transition in both tables, and an array of a few megabytes answers that
// without the bucket and chain misses of the tables. The arrays follow every
// head that the saturation adds to mc_heads (post_head_get); p_heads does not
// change. Without arrays (too many numbers, or a name outside them) the
// tables answer.
struct PostHeads {
  std::vector<int> state_ix, symbol_ix;  // by Name; -1 outside
  long nstates = 0, nsymbols = 0;
  std::vector<Head> model, pops;  // by head number: the head of mc_heads, of p_heads
  std::vector<Head> callee;       // by Name of a midstate: its head, once asked
  // By Name of a midstate m: the callee's entry transition (c', g1, m, 0) once
  // made, which saves its lookup at every step through a push rule (m names
  // the callee head).
  std::vector<FATransition> entry;
  // The edges leaving a head (its `fwd` list) as two arrays, the push edges and
  // the others, each oldest first: a step walks them from the back, in the
  // list's order, and announces the records ahead to the processor, where the
  // list walk waited for each link. Made at the head's first step and followed
  // by every edge the saturation adds (post_edge_added); the push edges are
  // few and lie behind the summary edges in the list.
  struct Edges {
    std::vector<Rule> push, other;
  };
  std::vector<uint32_t> edges_ix;  // by head number: 1 + the index in `edges`, or 0
  std::deque<Edges> edges;         // stays in place as it grows

  // Head numbers at most (20 bytes each): this many, or four per rule of the
  // system when that is more, so the arrays stay below the rules' own size.
  static constexpr long kMaxHeads = long{1} << 20;
  static constexpr long kHeadsPerRule = 4;

  long at(Name c, Name g) const {
    if (model.empty() || !post_numbered(state_ix, c) || !post_numbered(symbol_ix, g)) return -1;
    const int ci = state_ix[static_cast<size_t>(c)];
    const int gi = symbol_ix[static_cast<size_t>(g)];
    return ci < 0 || gi < 0 ? -1 : static_cast<long>(ci) * nsymbols + gi;
  }
  // Announces the heads of (c, g) to the processor.
  void prefetch(Name c, Name g) const {
    const long i = at(c, g);
    if (i < 0) return;
    if (Head h = model[static_cast<size_t>(i)]) __builtin_prefetch(h);
    if (Head h = pops[static_cast<size_t>(i)]) __builtin_prefetch(h);
  }
  void enter(Head h, std::vector<Head>& by) {
    const long i = at(h->state, h->name);
    if (i >= 0) by[static_cast<size_t>(i)] = h;
  }
};
PostHeads post_heads;

void post_heads_start() {
  post_heads = PostHeads{};
  PostHeads& ph = post_heads;
  const size_t names = static_cast<size_t>(name_globals_used) + 1;
  ph.state_ix.assign(names, -1);
  ph.symbol_ix.assign(names, -1);
  ph.callee.assign(names, nullptr);
  ph.entry.assign(names, nullptr);
  for (Head h = mc_heads.list; h; h = h->list) {
    post_number(ph.state_ix, ph.nstates, h->state);
    post_number(ph.symbol_ix, ph.nsymbols, h->name);
  }
  long rules = 0;
  for (PDSTransition r = mc_pds.transitions; r; r = r->next, rules++) {
    post_number(ph.state_ix, ph.nstates, r->from_state);
    post_number(ph.state_ix, ph.nstates, r->to_state);
    post_number(ph.symbol_ix, ph.nsymbols, r->from_stack);
    post_number(ph.symbol_ix, ph.nsymbols, r->to_stack1);
    post_number(ph.symbol_ix, ph.nsymbols, r->to_stack2);
  }
  for (NameStack frame = mc_pds.start_stack; frame; frame = frame->next) {
    post_number(ph.symbol_ix, ph.nsymbols, frame->name);
  }
  const long heads = ph.nstates * ph.nsymbols;
  // Without the arrays by head number the tables answer; the arrays by
  // midstate stay.
  if (heads == 0 || heads > std::max(PostHeads::kMaxHeads, PostHeads::kHeadsPerRule * rules)) {
    return;
  }
  ph.model.assign(static_cast<size_t>(heads), nullptr);
  ph.pops.assign(static_cast<size_t>(heads), nullptr);
  ph.edges_ix.assign(static_cast<size_t>(heads), 0);
  for (Head h = mc_heads.list; h; h = h->list) ph.enter(h, ph.model);
  for (Head h = p_heads.list; h; h = h->list) ph.enter(h, ph.pops);
}

// head_find in mc_heads (`pops` false) or p_heads.
Head post_head_find(Name c, Name g, bool pops) {
  const long i = post_heads.at(c, g);
  if (i < 0) return head_find(pops ? &p_heads : &mc_heads, c, g);
  return (pops ? post_heads.pops : post_heads.model)[static_cast<size_t>(i)];
}

// head_table_get in mc_heads.
Head post_head_get(Name c, Name g) {
  const long i = post_heads.at(c, g);
  if (i >= 0) {
    if (Head h = post_heads.model[static_cast<size_t>(i)]) return h;
  }
  Head h = head_table_get(&mc_heads, c, g);
  post_heads.enter(h, post_heads.model);
  return h;
}

// A head with at most this many edges has no arrays: reaching them costs
// more misses than the walk of a short list.
constexpr unsigned kPostListEdges = 4;

// The edge arrays of h (see PostHeads::Edges), made from its list when
// missing; null for a head outside the numbering or with few edges.
const PostHeads::Edges* post_edges_of(Head h) {
  if (h->nfwd <= kPostListEdges) return nullptr;
  const long i = post_heads.at(h->state, h->name);
  if (i < 0) return nullptr;
  uint32_t& ix = post_heads.edges_ix[static_cast<size_t>(i)];
  if (!ix) {
    PostHeads::Edges& e = post_heads.edges.emplace_back();
    ix = static_cast<uint32_t>(post_heads.edges.size());
    for (Rule r = h->fwd; r; r = r->fwdnext) (r->tail ? e.push : e.other).push_back(r);
    std::reverse(e.push.begin(), e.push.end());
    std::reverse(e.other.begin(), e.other.end());
  }
  return &post_heads.edges[ix - 1];
}

// After head_add_rule(.., from, ..) returned r: a new edge (now first in
// from->fwd) joins from's arrays, when they are made.
void post_edge_added(Head from, Rule r, Rule first_before) {
  if (r == first_before || from->fwd != r) return;
  // Arrays made at a step had more than kPostListEdges edges then.
  if (from->nfwd <= kPostListEdges + 1) return;
  const long i = post_heads.at(from->state, from->name);
  if (i < 0) return;
  const uint32_t ix = post_heads.edges_ix[static_cast<size_t>(i)];
  if (!ix) return;
  PostHeads::Edges& e = post_heads.edges[ix - 1];
  (r->tail ? e.push : e.other).push_back(r);
}

// Calls f(r) for each edge r leaving h that is a push edge (`push`) or not,
// in the order of h->fwd. f must not add edges.
template <class F>
void post_each_edge(Head h, bool push, F&& f) {
  const PostHeads::Edges* e = post_edges_of(h);
  if (!e) {
    for (Rule r = h->fwd; r; r = r->fwdnext) {
      if ((r->tail != 0) == push) f(r);
    }
    return;
  }
  // The records so many edges ahead are announced (the first ones before the
  // walk), and half as far ahead the heads and rules they lead to.
  constexpr size_t kAhead = 16;
  const std::vector<Rule>& edges = push ? e->push : e->other;
  const size_t n = edges.size();
  for (size_t i = n; i-- > n - std::min(n, kAhead);) __builtin_prefetch(edges[i]);
  for (size_t i = n; i-- > 0;) {
    if (i >= kAhead) __builtin_prefetch(edges[i - kAhead]);
    if (i >= kAhead / 2) {
      const RuleStruct* ahead = edges[i - kAhead / 2];
      __builtin_prefetch(ahead->headfwd);
      __builtin_prefetch(ahead->origin);
    }
    f(edges[i]);
  }
}

// get_head_from_state, remembered by midstate: the parts of its name are
// looked up once.
Head post_callee(Name s) {
  if (post_heads.callee.empty()) return get_head_from_state(s);
  if (!post_numbered(post_heads.callee, s)) return get_head_from_state(s);
  Head& h = post_heads.callee[static_cast<size_t>(s)];
  if (!h) h = get_head_from_state(s);
  return h;
}

// The entry transition (c', g1, m, 0) of the callee head (c', g1) of the
// midstate m, made when missing.
FATransition post_entry(Head callee, Name m) {
  if (!post_numbered(post_heads.entry, m)) {
    return fatrans_table_get(&p_trans, callee->state, callee->name, m, 0);
  }
  FATransition& t = post_heads.entry[static_cast<size_t>(m)];
  if (!t) t = fatrans_table_get(&p_trans, callee->state, callee->name, m, 0);
  return t;
}

// The joins of the saturation look up long runs of transitions that lie far
// apart in memory. A run is looked up in passes: the bucket of each key is
// announced to the processor, then the chain heads, and only then are the
// chains walked, so that the misses of one pass overlap instead of following
// one another. Keys of complete transitions are dropped first.
struct PostKey {
  Name from_state, name, to_state;
  int b;
  FATransition source;  // the transition whose relation is joined
  FATransition found;   // the transition when it was present before the joins
};
std::vector<PostKey> post_keys;

// An index list entry as the joins read it: the fields of the transition,
// which never change, beside it, so that a join whose target is complete
// does not touch the transition itself.
struct PostEntry {
  Name from_state, name, to_state;
  int b;
  FATransition t;
};

// The bucket of `table` where the chain of (from, name, to) begins.
FATransition* post_bucket(const FATransTable& table, Name from, Name name, Name to) {
  const unsigned hash = fatrans_table_hash(&table, from, name, to);
  return &table.data[hash & static_cast<unsigned long>(table.mask)];
}

// The bucket of p_trans where the chain of `k` begins.
FATransition* post_bucket(const PostKey& k) {
  return post_bucket(p_trans, k.from_state, k.name, k.to_state);
}

// Announces the bucket of (from, name, to) in `table` to the processor, ahead
// of a lookup that first waits for the package.
void post_prefetch_bucket(const FATransTable& table, Name from, Name name, Name to) {
  __builtin_prefetch(post_bucket(table, from, name, to));
}

// Then, once the bucket has arrived, the first record of its chain.
void post_prefetch_chain(const FATransTable& table, Name from, Name name, Name to) {
  if (FATransition head = *post_bucket(table, from, name, to)) __builtin_prefetch(head);
}

// For each entry of `sources`, from the back (the index list's order), calls
// join(key, transition) with the key make_key(entry) gives and the
// transition with that key, found or made in p_trans, unless that transition
// is complete (the join would add nothing). `join` must not use post_keys.
// All lookups run before the joins; what is missing is then made in order (a
// key may repeat in a run).
template <class MakeKey, class Join>
void post_join_run(const std::vector<PostEntry>& sources, MakeKey&& make_key, Join&& join) {
  const size_t n = sources.size();
  post_keys.resize(n);
  size_t m = 0;
  for (size_t i = 0; i < n; i++) {
    PostKey k = make_key(sources[n - 1 - i]);
    if (post_complete.test(k.from_state, k.name, k.to_state, k.b)) continue;
    post_keys[m] = k;
    __builtin_prefetch(post_bucket(post_keys[m]));
    m++;
  }
  for (size_t i = 0; i < m; i++) {
    __builtin_prefetch(post_keys[i].source);
    if (FATransition head = *post_bucket(post_keys[i])) __builtin_prefetch(head);
  }
  for (size_t i = 0; i < m; i++) {
    PostKey& k = post_keys[i];
    k.found = fatrans_table_lookup_exact(&p_trans, k.from_state, k.name, k.to_state, k.b);
  }
  for (size_t i = 0; i < m; i++) {
    const PostKey& k = post_keys[i];
    join(k, k.found ? k.found : fatrans_table_get(&p_trans, k.from_state, k.name, k.to_state, k.b));
  }
}

// During the saturation, the index lists that the joins walk, again as
// arrays beside the lists, by the serial of their key in p_index: the reads
// of an array's entries overlap, where a list walk waits for each link.
std::vector<std::vector<PostEntry>> post_arrays;

// Puts t in front of the list of the key (from, name, to) of p_index and
// marks it indexed; the key record is made when missing.
void post_index(FATransition t, Name from, Name name, Name to) {
  FATransition key = fatrans_table_get(&p_index, from, name, to, 0);
  t->list = key->list;
  key->list = t;
  t->f |= fatrans_indexed;
  if (name) return;  // the lists of an active head's transitions are not joined
  const size_t at = key->serial;
  if (post_arrays.size() <= at) post_arrays.resize(at + at / 2 + 1);
  post_arrays[at].push_back(PostEntry{t->from_state, t->name, t->to_state, t->b, t});
}

// The index list of the key (from, name, to), oldest first (walk it from the
// back for the list's order); null when the key has none.
const std::vector<PostEntry>* post_indexed_array(Name from, Name name, Name to) {
  FATransition key = fatrans_table_lookup_exact(&p_index, from, name, to, 0);
  return key && key->serial < post_arrays.size() ? &post_arrays[key->serial] : nullptr;
}

// The first transition indexed under the key (from, name, to), or null.
FATransition post_indexed(Name from, Name name, Name to) {
  FATransition key = fatrans_table_lookup_exact(&p_index, from, name, to, 0);
  return key ? key->list : nullptr;
}

// x = exists cube . (f and g); true when x is empty (x is then released).
bool post_empty_and_exist(DdNode f, DdNode g, DdNode cube, DdNode* x) {
  *x = dd_and_exist(mc_mgr, f, g, cube);
  if (*x != emptyset) return false;
  dd_deref(mc_mgr, *x);
  return true;
}

DdNode post_permute(DdNode f, DdPerm perm) {
  DdNode r = dd_permute(mc_mgr, f, perm);
  dd_deref(mc_mgr, f);
  return r;
}

// add_bdd_trans, skipping the package calls when `x` (consumed) is plainly
// contained in what t already processed: the joins mostly meet transitions
// that are complete already.
void post_add(FATransition t, DdNode x, PDSTransition origin, Name midstate) {
  if (x == emptyset || x == t->rel || t->rel == fullset) {
    dd_deref(mc_mgr, x);
    return;
  }
  add_bdd_trans(&p_trans, t, x, origin, midstate);
}

// A join: what `f` and `g` give together (exists cube1) goes into t, unless t
// is complete, which makes the package call needless.
void post_join(FATransition t, DdNode f, DdNode g, PDSTransition origin, Name midstate) {
  if (t->rel == fullset) return;
  post_add(t, dd_and_exist(mc_mgr, f, g, mc_cube1), origin, midstate);
}

// The start automaton: the top frame as an active transition into "__s__",
// every deeper frame as a passive transition between the start-stack states.
void post_start_automaton() {
  NameStack top = mc_pds.start_stack;
  DdNode both = dd_and(mc_mgr, mc_pds.start_bdd, top->bdd);
  FATransition t = fatrans_table_get(&p_trans, mc_starthead->state, top->name, mc_sstate, 0);
  add_bdd_trans(&p_trans, t, post_permute(both, mc_perm6), nullptr, 0);

  Name previous = mc_sstate;
  std::string state;
  unsigned k = 2;
  for (NameStack frame = top->next; frame; frame = frame->next, k++) {
    state = "__s" + std::to_string(k) + "__";
    const Name below = name_create(state.c_str());
    FATransition passive = fatrans_table_get(&p_trans, previous, frame->name, below, 0);
    add_post_rel(passive, dd_permute(mc_mgr, frame->bdd, mc_perm6), nullptr);
    previous = below;
  }
}

// Reachability mode: a new passive (m, tail, s) carrying x2 meets the pop
// transitions already found into m, that is the callee's returns so far.
void post_join_returns(DdNode x2, Name m, Name tail, Name s) {
  if (mc_trace) {
    for (FATransition e = post_indexed(0, 0, m); e; e = e->list) {
      for (OriginList o = e->origin; o; o = o->next) {
        DdNode z;
        if (post_empty_and_exist(x2, o->bdd, mc_cube1, &z)) continue;
        FATransition at = fatrans_table_get(&p_trans, e->from_state, tail, s, 0);
        post_add(at, z, o->pt, m);
      }
    }
    return;
  }
  const std::vector<PostEntry>* pops = post_indexed_array(0, 0, m);
  if (!pops) return;
  post_join_run(
      *pops, [&](const PostEntry& e) { return PostKey{e.from_state, tail, s, 0, e.t, nullptr}; },
      [&](const PostKey& k, FATransition at) { post_join(at, x2, k.source->rel, nullptr, 0); });
}

// Push rules <c g> -> <c' g1 g2> leaving the head of t: the callee's entry,
// and the passive transition that waits for its return.
void post_push_edges(FATransition t, Head h, DdNode newpart) {
  post_each_edge(h, true, [&](Rule r) {
    const PDSTransition rule = r->origin;
    const Name m = rule->midstate;
    Head callee = r->headfwd;
    post_prefetch_bucket(p_trans, m, r->tail, t->to_state);
    if (mc_verbose >= 3) {
      printf(" ==> (%s, %s %s)\n", post_text(callee->state), post_text(callee->name),
             post_text(r->tail));
    }
    DdNode x;
    if (post_empty_and_exist(newpart, r->vars, mc_cube3, &x)) return;
    post_prefetch_chain(p_trans, m, r->tail, t->to_state);
    // The callee's entry values in p, y; the return frame's locals in y'.
    DdNode x2 = post_permute(x, mc_perm10);

    DdNode entry = post_permute(dd_exist(mc_mgr, x2, mc_cube7), mc_perm6);
    DdNode label = dd_and(mc_mgr, entry, mc_qyeqv);
    dd_deref(mc_mgr, entry);
    FATransition ct = post_entry(callee, m);
    ct->prio = rule->prio;
    const int age = mc_age;
    add_bdd_trans(&p_trans, ct, label, rule, 0);
    // A trace walks down a stack through ever older passive transitions, and
    // the frame below this one is at most as old as t's values: the new
    // passive origin must be newer than those even when the entry brought
    // nothing new, or a passive loop (m, g2, m) would explain itself.
    if (mc_trace && mc_age == age) mc_age++;

    FATransition passive = fatrans_table_get(&p_trans, m, r->tail, t->to_state, t->b | r->b);
    if (mc_reach) {
      add_post_rel(passive, dd_ref(x2), rule);
      post_join_returns(x2, m, r->tail, t->to_state);
      dd_deref(mc_mgr, x2);
    } else {
      add_post_rel(passive, x2, rule);
    }
  });
}

// Rewrite rules and summary edges leaving the head of t.
void post_rewrite_edges(FATransition t, Head h, DdNode newpart) {
  post_each_edge(h, false, [&](Rule r) {
    Head to = r->headfwd;
    if (mc_verbose >= 3) printf(" ==> (%s, %s)\n", post_text(to->state), post_text(to->name));
    // The summary edges of the reachability mode only shape the graph.
    if (r->vars == emptyset) return;
    post_prefetch_bucket(p_trans, to->state, to->name, t->to_state);
    DdNode x;
    if (post_empty_and_exist(newpart, r->vars, mc_cube3, &x)) return;
    post_prefetch_chain(p_trans, to->state, to->name, t->to_state);
    DdNode y = post_permute(x, mc_perm6);
    FATransition nt = fatrans_table_get(&p_trans, to->state, to->name, t->to_state, t->b | r->b);
    nt->prio = r->origin->prio;
    add_bdd_trans(&p_trans, nt, y, r->origin, r->midstate);
  });
}

void post_print_added(Head from, Head to) {
  if (mc_verbose < 3) return;
  printf("adding rule <%s %s> -> <%s %s>\n", post_text(from->state), post_text(from->name),
         post_text(to->state), post_text(to->name));
}

// An edge with the empty relation, which only gives the head graph its shape
// for the cycle search: nothing can cross it during the saturation.
struct PostShape {
  Head to;
  Head from;
  int b;
  PDSTransition pt;
  Name midstate;
};
std::vector<PostShape> post_shapes;

// Adds a shape edge from `from` to `to`, or, in the reachability mode, keeps
// it for post_add_shapes: added at once, such edges would only lengthen the
// edge lists that every later step at `from` walks. There every edge the
// saturation adds is a shape edge, so kept in order they end up in the same
// places of the lists, which only ever grow at the front. With the steps
// printed (mc_verbose >= 3) they are added at once, so that each step lists
// every edge it meets.
void post_shape_edge(Head to, Head from, int b, PDSTransition pt, Name midstate) {
  post_print_added(from, to);
  if (!mc_reach || mc_verbose >= 3) {
    const Rule first = from->fwd;
    post_edge_added(from, head_add_rule(to, from, 0, b, 1, pt, midstate, emptyset), first);
  } else {
    post_shapes.push_back(PostShape{to, from, b, pt, midstate});
  }
}

void post_add_shapes() {
  for (const PostShape& e : post_shapes) {
    head_add_rule(e.to, e.from, 0, e.b, 1, e.pt, e.midstate, emptyset);
  }
  post_shapes.clear();
  post_shapes.shrink_to_fit();
}

// A return into a start-stack state s uncovers the start frames below, which
// no rule pushed: without an edge to them the cycle search, which starts at
// the start head, would never see the heads reached there. The edges go from
// the popping head to (c'', g) for each frame g waiting at s; their relation
// is empty, since the stack shrinks along them and no cycle can use them.
void post_start_frame_edges(FATransition t, PDSTransition pt, Name s) {
  Head from = nullptr;
  for (FATransition t1 = post_indexed(s, 0, 0); t1; t1 = t1->list) {
    if (!from) from = post_head_get(t->from_state, t->name);
    Head below = post_head_get(pt->to_state, t1->name);
    post_shape_edge(below, from, t->b | pt->b | t1->b, pt, s);
  }
}

// The summary edges of a return into the midstate s: for every push rule
// <h0> -> <c' g1 g2> whose callee head (c', g1) leads into s, an edge from h0
// to (c'', g2) whose relation (LTL mode) is the push composed with the
// callee's summary `returned` (pp after the return, p, y at the call).
void post_summary_edges(FATransition t, PDSTransition pt, Name s, DdNode returned) {
  Head callee = post_callee(s);
  if (!callee) {
    post_start_frame_edges(t, pt, s);
    return;
  }
  DdNode f = mc_reach ? DD_NONE : dd_permute(mc_mgr, returned, mc_perm4);
  for (Rule r = callee->rules; r; r = r->next) {
    if (!r->tail) continue;
    Head back = post_head_get(pt->to_state, r->tail);
    Head h0 = r->head;
    if (mc_reach) {
      post_shape_edge(back, h0, t->b | pt->b | r->b, pt, r->origin->midstate);
      continue;
    }
    DdNode z = post_permute(dd_and_exist(mc_mgr, f, r->vars, mc_cube1), mc_perm2);
    post_print_added(h0, back);
    const Rule first = h0->fwd;
    const Rule e = head_add_rule(back, h0, 0, t->b | pt->b | r->b, 1, pt, r->origin->midstate, z);
    post_edge_added(h0, e, first);
    dd_deref(mc_mgr, z);
  }
  dd_deref(mc_mgr, f);
}

// Pop rules <c g> -> <c'' e> of the head of t: the return into the state
// below, joined with the passive transitions already waiting there.
void post_pop_rules(FATransition t, Head ph, DdNode newpart) {
  const Name s = t->to_state;
  for (PDSTransition pt = ph->post; pt; pt = pt->post) {
    if (mc_verbose >= 3) pds_print_trans(pt);
    post_prefetch_bucket(p_index, pt->to_state, 0, s);
    DdNode x;
    if (post_empty_and_exist(newpart, pt->vars, mc_cube3, &x)) continue;
    post_prefetch_chain(p_index, pt->to_state, 0, s);
    // The globals after the return in pp, the values at the call in p, y.
    DdNode n = post_permute(x, mc_perm11);
    FATransition e = fatrans_table_get(&p_index, pt->to_state, 0, s, pt->b | t->b);
    DdNode fresh = dd_ite(mc_mgr, e->rel, emptyset, n);
    if (fresh == emptyset) {
      dd_deref(mc_mgr, fresh);
      dd_deref(mc_mgr, n);
      continue;
    }
    add_post_rel(e, n, pt);

    // The passives waiting at s: each gives (c'', its symbol, its target).
    const int b = pt->b | t->b;
    if (const std::vector<PostEntry>* passives = post_indexed_array(s, 0, 0)) {
      post_join_run(
          *passives,
          [&](const PostEntry& t1) {
            return PostKey{pt->to_state, t1.name, t1.to_state, b | t1.b, t1.t, nullptr};
          },
          [&](const PostKey& k, FATransition at) { post_join(at, fresh, k.source->rel, pt, s); });
    }
    post_summary_edges(t, pt, s, fresh);
    dd_deref(mc_mgr, fresh);
  }
}

// The saturation loop; returns the number of transitions taken.
int post_saturate() {
  int steps = 0;
  while (FATransition t = fatrans_worklist_take(&p_trans)) {
    // The heads arrive while the index is updated.
    post_heads.prefetch(t->from_state, t->name);
    if (!(t->f & fatrans_indexed)) post_prefetch_bucket(p_index, t->from_state, t->name, 0);
    if (!(t->f & fatrans_indexed)) post_index(t, t->from_state, t->name, 0);
    DdNode newpart = fatrans_take_pending(t);
    if (t->rel == fullset) post_complete.set(t);
    if (mc_verbose >= 3) {
      printf("<< %s %s (%d)>>\n", post_text(t->from_state), post_text(t->name),
             mc_trace && t->origin ? t->origin->n : 0);
    }
    if (!(demand_finished && !t->b)) {
      // A head without rules has no edges and no pop rules.
      if (Head h = post_head_find(t->from_state, t->name, false)) {
        post_push_edges(t, h, newpart);
        post_rewrite_edges(t, h, newpart);
      }
      if (Head ph = post_head_find(t->from_state, t->name, true)) post_pop_rules(t, ph, newpart);
      if (mc_verbose >= 3) printf("===\n");
    }
    dd_deref(mc_mgr, newpart);
    steps++;
  }
  return steps;
}

// Narrows the relations of the edges leaving every head of a kept component
// to the valuations with which the head is reachable.
void post_prune() {
  common_resource_setmark(2);
  for (Head h = dfs_found; h; h = h->stack) {
    if (mc_verbose >= 2) printf("<%s %s>\n", post_text(h->state), post_text(h->name));
    DdNode reachable = dd_ref(emptyset);
    for (FATransition t1 = post_indexed(h->state, h->name, 0); t1; t1 = t1->list) {
      DdNode part = dd_exist(mc_mgr, t1->rel, mc_cube8);
      DdNode joined = dd_or(mc_mgr, reachable, part);
      dd_deref(mc_mgr, part);
      dd_deref(mc_mgr, reachable);
      reachable = joined;
    }
    for (Rule r = h->fwd; r; r = r->fwdnext) {
      DdNode narrowed = dd_and(mc_mgr, r->vars, reachable);
      dd_deref(mc_mgr, r->vars);
      r->vars = narrowed;
    }
    dd_deref(mc_mgr, reachable);
  }
  common_resource_displaymark(2, "pruning", nullptr);
}

}  // namespace

void add_post_rel(FATransition t, DdNode bdd, PDSTransition pt) {
  const bool pop = t->name == 0;
  if (mc_trace) {
    DdNode d = dd_ite(mc_mgr, t->rel, emptyset, bdd);
    OriginList same = nullptr;
    if (d != emptyset && pop) {
      for (OriginList o = t->origin; o && !same; o = o->next) {
        if (o->pt == pt) same = o;
      }
    }
    if (d == emptyset || same) {
      if (same) {
        DdNode joined = dd_or(mc_mgr, same->bdd, bdd);
        dd_deref(mc_mgr, same->bdd);
        same->bdd = joined;
      }
      dd_deref(mc_mgr, d);
    } else {
      t->origin = fatrans_origin_new(pt, d, mc_age, 0, t->origin);
    }
  }
  DdNode joined = dd_or(mc_mgr, t->rel, bdd);
  dd_deref(mc_mgr, t->rel);
  dd_deref(mc_mgr, bdd);
  t->rel = joined;
  if (t->f & fatrans_indexed) return;
  if (pop) {
    post_index(t, 0, 0, t->to_state);
  } else {
    post_index(t, t->from_state, 0, 0);
  }
}

PostStarResult compute_poststar() {
  common_resource_setmark(2);
  heads_reset();
  fatrans_reset();
  mc_heads = head_table_empty();
  p_heads = head_table_empty();
  // Only the listing (-r2 and up) walks the automaton's chains in order.
  p_trans = fatrans_table_empty(mc_reach < 2);
  p_index = fatrans_table_empty(true);
  p_trans.lastptr = &p_trans.stack;
  post_arrays.clear();  // keyed by serials of an earlier p_index
  pds_prepare_check(&mc_pds);

  post_start_automaton();
  post_complete_start();
  post_heads_start();
  demand_finished = 0;
  const int steps = post_saturate();
  post_arrays.clear();
  post_arrays.shrink_to_fit();
  post_complete = PostComplete{};
  post_heads = PostHeads{};
  post_add_shapes();
  common_resource_displaymark(2, "post*", &mctime_post);
  if (mc_verbose >= 1) printf("%d edges in the automaton\n", steps);

  get_rid_of_the_bs(&p_trans);
  dfs_search(mc_starthead);
  post_prune();
  return PostStarResult{find_cycles()};
}
