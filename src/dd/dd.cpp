// dd/dd.cpp: the BDD layer over BuDDy: variable ranges as managers, renamings,
// reordering at safe points, hooks, readings.
#include "dd/dd.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

#include "base/common.h"

// In C++ mode BuDDy maps these names onto its RAII class `bdd`; this layer
// works on the plain C interface and raw int handles only.
#include <bdd.h>
#undef bdd_init
#undef bdd_ithvar
#undef bdd_nithvar
#undef bdd_makeset
#undef bdd_ibuildcube
#undef bdd_anodecount
#undef bddtrue
#undef bddfalse

struct DdPermStruct {
  bddPair* pair;       // null for the identity
  bool compose;        // not a bijection of the range: substitute, do not rename
  DdPermStruct* next;  // the manager's renamings, freed when it is quit
};

struct DdManager {
  int base;         // first BuDDy variable of the range
  int nvars;        // variables asked for
  int nalloc;       // variables held (at least one: BuDDy needs a variable)
  bool reorder;     // sifting on for this range
  DdPerm varmap;    // null until dd_set_varmap
  DdPerm perms;     // made by dd_perm_make
  char* line;       // minterm printing scratch, nvars characters
  DdManager* next;  // live managers, in ascending base
};

namespace {

constexpr BDD kFalse = 0;  // BuDDy's terminals are the nodes 0 and 1
constexpr BDD kTrue = 1;

// Node table sizing. A BuDDy node takes 20 bytes and each of its six operation
// caches 24 bytes per entry.
// - 2^18 initial nodes (5 MB) keep the start instant: the table is walked once
//   at start, and the binary-code driver restarts the package per entry.
// - Growth doubles the table after a collection that left less than 20% free
//   (BuDDy's default), but BuDDy caps a step at 50000 nodes by default, which
//   would mean dozens of rehashing resizes on the way to millions of nodes. A
//   cap of 2^22 nodes (80 MB) gives pure doubling up to 4M nodes (4 resizes)
//   and bounded steps beyond. 0 is not "no cap" in BuDDy: it stops all growth.
// - Cache ratio 8: each cache holds one entry per 8 nodes and grows with the
//   table, so the caches together take about as much memory as the nodes
//   (18 bytes per node) and small runs stay around 10 MB.
constexpr int kInitNodes = 1 << 18;
constexpr int kInitCache = 1 << 15;  // replaced at once by the cache ratio
constexpr int kMaxIncrease = 1 << 22;
constexpr int kCacheRatio = 8;
constexpr long kNodeBytes = 20;
// First reordering once a collection leaves this many live nodes (as CUDD).
constexpr int kFirstReorder = 4004;

DdManager* live = nullptr;  // managers alive, ascending base
int peak = 0;               // max of bdd_getnodenum() at the end of operations
int next_reorder = kFirstReorder;
bool reorder_pending = false;  // a collection found enough live nodes
int reorder_ranges = 0;        // live managers with reordering on

[[noreturn]] void fail(int code) {
  // A node table that cannot grow only runs into the node limit after the
  // allocation failed, so both mean memory exhaustion (no limit is ever set).
  if (code == BDD_MEMORY || code == BDD_NODENUM) common_error("cannot allocate heap-space");
  common_error("BDD package error: %s", bdd_errstring(code));
}

void error_hook(int code) { fail(code); }

// BuDDy's default prints a line on stdout per collection. This one is silent;
// it polls the time limit (a collection is a safe point inside a long
// operation) and decides on reordering from the live count.
void gbc_hook(int pre, bddGbcStat* s) {
  common_check_timeout();
  if (!pre && reorder_ranges > 0 && s->nodes - s->freenodes >= next_reorder) {
    reorder_pending = true;
  }
}

void resize_hook(int, int) {}
void reorder_hook(int) {}

void install_hooks() {
  bdd_error_hook(error_hook);
  bdd_gbc_hook(gbc_hook);
  bdd_resize_hook(resize_hook);
  bdd_reorder_hook(reorder_hook);
  bdd_reorder_verbose(0);
}

void start_package() {
  install_hooks();  // in case bdd_init fails before it installs its defaults
  int rc = bdd_init(kInitNodes, kInitCache);
  install_hooks();  // bdd_init reinstalls BuDDy's defaults
  if (rc < 0) fail(rc);
  bdd_setmaxincrease(kMaxIncrease);
  bdd_setcacheratio(kCacheRatio);
  // BuDDy's own automatic reordering runs inside an operation and restarts it;
  // together with caches that grow with the table (the cache ratio) it reads
  // freed nodes and crashes. This layer starts reordering between operations
  // instead (finish()), where BuDDy's explicit reordering is sound.
  bdd_autoreorder(BDD_REORDER_NONE);
  peak = 0;
  next_reorder = kFirstReorder;
  reorder_pending = false;
  reorder_ranges = 0;
}

// Blocks: BuDDy reorders only inside variable blocks. A range with reordering
// on gets one free block per variable; when several ranges live, each range is
// one block and all of them sit in one fixed block, so no range ever moves
// relative to another (each keeps the levels base..base+nalloc-1) and the
// ranges without reordering keep their order. Rebuilt after every change.
void rebuild_blocks() {
  bdd_clrvarblocks();
  if (reorder_ranges == 0) return;
  int count = 0;
  for (DdManager* m = live; m; m = m->next) count++;
  if (count > 1) bdd_intaddvarblock(0, bdd_varnum() - 1, BDD_REORDER_FIXED);
  for (DdManager* m = live; m; m = m->next) {
    int last = m->base + m->nalloc - 1;
    if (count > 1) {
      bdd_intaddvarblock(m->base, last, m->reorder ? BDD_REORDER_FREE : BDD_REORDER_FIXED);
    }
    if (m->reorder && m->nalloc > 1) {
      for (int v = m->base; v <= last; v++) bdd_intaddvarblock(v, v, BDD_REORDER_FREE);
    }
  }
}

void reorder_now() {
  reorder_pending = false;
  bdd_reorder(BDD_REORDER_SIFT);
  reorder_pending = false;  // collections inside the reordering do not count
  int after = bdd_getnodenum();
  next_reorder = after * 2 > kFirstReorder ? after * 2 : kFirstReorder;
}

inline void enter() { common_check_timeout(); }

// Ends every operation that makes nodes: references the result, samples the
// peak, and runs a pending reordering now that every handle the caller holds
// is referenced.
inline DdNode finish(BDD r) {
  bdd_addref(r);
  int n = bdd_getnodenum();
  if (n > peak) peak = n;
  if (reorder_pending) reorder_now();
  return DdNode{r};
}

// Whether no operand is DD_NONE (or another negative handle), which the
// package itself must refuse. The operations below answer constant and
// repeated operands without the package: the saturations meet them all the
// time, and the result is then an operand, referenced once more.
template <class... D>
inline bool valid(D... f) {
  return ((f.id >= 0) && ...);
}

// A variable of `m` as BuDDy's variable number; indices outside the range are a
// package error (BuDDy cannot tell them from another manager's variables).
inline int var_of(DdManager* m, int i) {
  if (i < 0 || i >= m->nvars) fail(BDD_VAR);
  return m->base + i;
}

// A fresh range for a manager made while others live: the variables after the
// last live range, reusing retired ones there and extending BuDDy's set as
// needed. Retired variables may have been reordered; their levels are set back
// to index order, which every new manager starts from.
int claim_range(int nalloc) {
  int base = 0;
  for (DdManager* m = live; m; m = m->next) {
    if (m->base + m->nalloc > base) base = m->base + m->nalloc;
  }
  bdd_clrvarblocks();
  int have = bdd_varnum();
  if (base + nalloc > have) {
    int rc = bdd_extvarnum(base + nalloc - have);
    if (rc < 0) fail(rc);
  }
  int total = bdd_varnum();
  bool scrambled = false;
  for (int l = base; l < total; l++) scrambled |= bdd_level2var(l) != l;
  if (scrambled) {
    int* order = static_cast<int*>(malloc(sizeof(int) * total));
    if (!order) fail(BDD_MEMORY);
    for (int l = 0; l < total; l++) order[l] = l < base ? bdd_level2var(l) : l;
    bdd_setvarorder(order);
    free(order);
  }
  return base;
}

// Renaming of m's range by map (relative indices). A bijection goes through
// bdd_replace; any other map through bdd_veccompose (simultaneous
// substitution), since replace refuses to rename onto a variable the operand
// still uses.
DdPerm perm_build(DdManager* m, const int* map) {
  DdPerm p = static_cast<DdPerm>(malloc(sizeof(DdPermStruct)));
  if (!p) fail(BDD_MEMORY);
  p->pair = nullptr;
  p->compose = false;
  p->next = nullptr;
  int n = m->nvars;
  bool identity = true;
  for (int i = 0; i < n; i++) {
    var_of(m, map[i]);
    identity &= map[i] == i;
  }
  if (identity) return p;
  char* seen = static_cast<char*>(calloc(n, 1));
  if (!seen) fail(BDD_MEMORY);
  for (int i = 0; i < n; i++) {
    if (seen[map[i]]) p->compose = true;
    seen[map[i]] = 1;
  }
  free(seen);
  p->pair = bdd_newpair();
  if (!p->pair) fail(BDD_MEMORY);
  for (int i = 0; i < n; i++) {
    if (map[i] == i) continue;
    int rc = p->compose ? bdd_setbddpair(p->pair, m->base + i, bdd_ithvar(m->base + map[i]))
                        : bdd_setpair(p->pair, m->base + i, m->base + map[i]);
    if (rc < 0) fail(rc);
  }
  return p;
}

void perm_free(DdPerm p) {
  if (p->pair) bdd_freepair(p->pair);
  free(p);
}

BDD apply_perm(DdPerm p, BDD f) {
  if (!p || !p->pair) return f;
  return p->compose ? bdd_veccompose(f, p->pair) : bdd_replace(f, p->pair);
}

void minterm_walk(DdManager* m, BDD f, FILE* fp) {
  if (f == kFalse) return;
  if (f == kTrue) {
    fwrite(m->line, 1, m->nvars, fp);
    fputs(" 1\n", fp);
    return;
  }
  int i = bdd_var(f) - m->base;
  if (i < 0 || i >= m->nvars) fail(BDD_VAR);
  m->line[i] = '0';
  minterm_walk(m, bdd_low(f), fp);
  m->line[i] = '1';
  minterm_walk(m, bdd_high(f), fp);
  m->line[i] = '-';
}

}  // namespace

// ---- managers ----------------------------------------------------------------

DdManager* dd_manager_new(int nvars) {
  assert(nvars >= 0);
  DdManager* m = static_cast<DdManager*>(malloc(sizeof(DdManager)));
  if (!m) fail(BDD_MEMORY);
  m->nvars = nvars;
  m->nalloc = nvars > 0 ? nvars : 1;
  m->reorder = false;
  m->varmap = nullptr;
  m->perms = nullptr;
  m->next = nullptr;
  m->line = static_cast<char*>(malloc(m->nalloc));
  if (!m->line) fail(BDD_MEMORY);
  for (int i = 0; i < m->nalloc; i++) m->line[i] = '-';
  if (!live) {
    start_package();
    int rc = bdd_setvarnum(m->nalloc);
    if (rc < 0) fail(rc);
    m->base = 0;
  } else {
    m->base = claim_range(m->nalloc);
  }
  DdManager** at = &live;
  while (*at && (*at)->base < m->base) at = &(*at)->next;
  m->next = *at;
  *at = m;
  rebuild_blocks();
  return m;
}

void dd_manager_quit(DdManager* m) {
  for (DdPerm p = m->perms; p;) {
    DdPerm next = p->next;
    perm_free(p);
    p = next;
  }
  if (m->varmap) perm_free(m->varmap);
  if (m->reorder) reorder_ranges--;
  DdManager** at = &live;
  while (*at != m) at = &(*at)->next;
  *at = m->next;
  free(m->line);
  free(m);
  if (!live) {
    bdd_done();
    return;
  }
  rebuild_blocks();
}

int dd_num_vars(const DdManager* m) { return m->nvars; }

// ---- constants and variables -------------------------------------------------

DdNode dd_one(DdManager*) { return DdNode{kTrue}; }
DdNode dd_zero(DdManager*) { return DdNode{kFalse}; }
// BuDDy keeps the variable nodes permanently referenced.
DdNode dd_ithvar(DdManager* m, int i) { return DdNode{bdd_ithvar(var_of(m, i))}; }
DdNode dd_nithvar(DdManager* m, int i) { return DdNode{bdd_nithvar(var_of(m, i))}; }

// ---- operations --------------------------------------------------------------

DdNode dd_not(DdNode f) {
  enter();
  return finish(bdd_not(f.id));
}

DdNode dd_not(DdManager*, DdNode f) { return dd_not(f); }

DdNode dd_and(DdManager*, DdNode f, DdNode g) {
  enter();
  if (valid(f, g)) {
    if (f.id == kFalse || g.id == kTrue || f.id == g.id) return dd_ref(f);
    if (g.id == kFalse || f.id == kTrue) return dd_ref(g);
  }
  return finish(bdd_and(f.id, g.id));
}

DdNode dd_or(DdManager*, DdNode f, DdNode g) {
  enter();
  if (valid(f, g)) {
    if (f.id == kTrue || g.id == kFalse || f.id == g.id) return dd_ref(f);
    if (g.id == kTrue || f.id == kFalse) return dd_ref(g);
  }
  return finish(bdd_or(f.id, g.id));
}

DdNode dd_xor(DdManager*, DdNode f, DdNode g) {
  enter();
  return finish(bdd_xor(f.id, g.id));
}

DdNode dd_xnor(DdManager*, DdNode f, DdNode g) {
  enter();
  return finish(bdd_biimp(f.id, g.id));
}

DdNode dd_ite(DdManager*, DdNode f, DdNode g, DdNode h) {
  enter();
  if (valid(f, g, h)) {
    if (f.id == kTrue || g.id == h.id) return dd_ref(g);
    if (f.id == kFalse) return dd_ref(h);
  }
  return finish(bdd_ite(f.id, g.id, h.id));
}

DdNode dd_exist(DdManager*, DdNode f, DdNode cube) {
  enter();
  if ((f.id == kFalse || f.id == kTrue) && valid(cube)) return f;
  return finish(bdd_exist(f.id, cube.id));
}

DdNode dd_forall(DdManager*, DdNode f, DdNode cube) {
  enter();
  return finish(bdd_forall(f.id, cube.id));
}

DdNode dd_and_exist(DdManager*, DdNode f, DdNode g, DdNode cube) {
  enter();
  if (valid(f, g, cube)) {
    if (f.id == kFalse || g.id == kFalse) return DdNode{kFalse};
    if (f.id == kTrue && g.id == kTrue) return DdNode{kTrue};
  }
  return finish(bdd_appex(f.id, g.id, bddop_and, cube.id));
}

DdNode dd_cube(DdManager* m, const int* idx, int n) {
  enter();
  BDD r = kTrue;
  // From the last index up, so that a sorted list adds each variable on top.
  for (int k = n - 1; k >= 0; k--) {
    BDD t = bdd_and(r, bdd_ithvar(var_of(m, idx[k])));
    bdd_addref(t);
    bdd_delref(r);
    r = t;
  }
  bdd_delref(r);
  return finish(r);
}

DdNode dd_cube(DdManager*, const DdNode* vars, int n) {
  enter();
  BDD r = kTrue;
  for (int k = n - 1; k >= 0; k--) {
    BDD t = bdd_and(r, vars[k].id);
    bdd_addref(t);
    bdd_delref(r);
    r = t;
  }
  bdd_delref(r);
  return finish(r);
}

// ---- renaming ----------------------------------------------------------------

DdPerm dd_perm_make(DdManager* m, const int* perm) {
  DdPerm p = perm_build(m, perm);
  p->next = m->perms;
  m->perms = p;
  return p;
}

DdNode dd_permute(DdManager*, DdNode f, DdPerm p) {
  enter();
  return finish(apply_perm(p, f.id));
}

void dd_set_varmap(DdManager* m, const int* x, const int* y, int n) {
  int* map = static_cast<int*>(malloc(sizeof(int) * (m->nvars > 0 ? m->nvars : 1)));
  if (!map) fail(BDD_MEMORY);
  for (int i = 0; i < m->nvars; i++) map[i] = i;
  for (int k = 0; k < n; k++) {
    var_of(m, x[k]);
    var_of(m, y[k]);
    map[x[k]] = y[k];
    map[y[k]] = x[k];
  }
  if (m->varmap) perm_free(m->varmap);
  m->varmap = perm_build(m, map);
  free(map);
}

DdNode dd_varmap(DdManager* m, DdNode f) {
  enter();
  return finish(apply_perm(m->varmap, f.id));
}

// ---- references --------------------------------------------------------------

DdNode dd_ref_node(DdNode f) {
  bdd_addref(f.id);
  return f;
}
void dd_deref_node(DdManager*, DdNode f) { bdd_delref(f.id); }

// ---- node walks --------------------------------------------------------------

int dd_index(DdManager* m, DdNode f) {
  if (f.id == kFalse || f.id == kTrue) return DD_CONST_INDEX;
  return bdd_var(f.id) - m->base;
}

DdNode dd_then(DdNode f) { return DdNode{bdd_high(f.id)}; }
DdNode dd_else(DdNode f) { return DdNode{bdd_low(f.id)}; }
bool dd_is_const(DdNode f) { return f.id == kFalse || f.id == kTrue; }
bool dd_is_one(DdNode f) { return f.id == kTrue; }
bool dd_is_zero(DdNode f) { return f.id == kFalse; }

// ---- readings ----------------------------------------------------------------

int dd_size(DdNode f) {
  enter();
  return bdd_nodecount(f.id);
}

double dd_count_minterm(DdManager* m, DdNode f) {
  enter();
  // BuDDy counts over all its variables; f depends on m's range only.
  return std::ldexp(bdd_satcount(f.id), -(bdd_varnum() - m->nvars));
}

void dd_print_minterms(DdManager* m, DdNode f, FILE* fp) {
  enter();
  if (f.id < 0) fail(BDD_ILLBDD);
  minterm_walk(m, f.id, fp);
}

// ---- variable order ----------------------------------------------------------

// Ranges never move relative to each other, so m's levels are base..base+nalloc-1.
int dd_read_perm(DdManager* m, int i) { return bdd_var2level(var_of(m, i)) - m->base; }

int dd_read_invperm(DdManager* m, int level) {
  if (level < 0 || level >= m->nvars) fail(BDD_VAR);
  return bdd_level2var(m->base + level) - m->base;
}

void dd_reorder_auto(DdManager* m, bool on) {
  if (m->reorder == on) return;
  m->reorder = on;
  reorder_ranges += on ? 1 : -1;
  if (reorder_ranges == 0) reorder_pending = false;
  rebuild_blocks();
}

void dd_reduce_heap(DdManager*) {
  enter();
  if (reorder_ranges > 0) reorder_now();
}

// ---- statistics --------------------------------------------------------------

long dd_memory_in_use(DdManager*) { return bdd_getallocnum() * kNodeBytes; }
long dd_peak_live_nodes(DdManager*) {
  int n = bdd_getnodenum();
  return n > peak ? n : peak;
}
long dd_live_nodes(DdManager*) { return bdd_getnodenum(); }

void dd_collect_garbage(DdManager*) {
  enter();
  bdd_gbc();
  if (reorder_pending) reorder_now();
}

void dd_print_info(DdManager* m, FILE* fp) {
  bddStat s;
  bdd_stats(&s);
  int managers = 0;
  for (DdManager* k = live; k; k = k->next) managers++;
  fprintf(fp, "%s\n", bdd_versionstr());
  fprintf(fp, "Managers alive:       %d\n", managers);
  fprintf(fp, "Variables:            %d (this manager: %d from %d)\n", s.varnum, m->nvars, m->base);
  fprintf(fp, "Node table size:      %d\n", s.nodenum);
  fprintf(fp, "Nodes in use:         %d\n", s.nodenum - s.freenodes);
  fprintf(fp, "Peak nodes in use:    %ld\n", dd_peak_live_nodes(m));
  fprintf(fp, "Cache entries:        %d\n", s.nodenum / kCacheRatio);
  fprintf(fp, "Garbage collections:  %d\n", s.gbcnum);
  fprintf(fp, "Reordering:           %s\n", m->reorder ? "sifting" : "off");
  bdd_fprintstat(fp);
}
