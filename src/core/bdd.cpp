// core/bdd.cpp: the layout of the model's BDD variables in the main manager,
// its fixed renamings, cubes and equality relations, and the valuation printer.
#include "core/bdd.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/reorder.h"
#include "core/seam_boolprog.h"
#include "core/variables.h"

// Computes where each bit of the model sits, builds the manager in the chosen variable order, and
// prints sets as readable cubes. init_cudd tears down any earlier layout, fixes the position
// arrays, lets the order procedure fill mc_shuffle, and then fills the handles named in three
// constant tables of renamings, cubes and equalities. Those builders think in positions and
// translate to BDD indices through mc_rev_shuffle. print_bdd goes the other way: it walks a BDD,
// records the path by position in bddval, and prints a cube at each path to true, sharing ps and
// the common text buffer with its helpers.
print_templates fatrans_set = {"%s", "%s'", "ERR", "%s", "ERR", "ERR", "ERR", "b"};
print_templates rule_set = {"%s'", "ERR", "%s", "%s'", "%s", "%s''", "ERR", "b"};
print_templates pre_set_all = {"%s", "ERR", "%s''", "%s'", "ERR", "ERR", "ERR", "ERR"};
print_templates pre_set_front = {"%s", "ERR", "ERR", "%s", "ERR", "ERR", "ERR", "ERR"};
print_templates post_set_init = {"ERR", "%s''", "%s", "ERR", "%s'", "ERR", "%s''", "ERR"};
print_templates post_set_mid = {"%s", "%s''", "ERR", "%s", "%s'", "ERR", "%s''", "ERR"};
print_templates post_set_front = {"ERR", "ERR", "%s", "ERR", "%s", "ERR", "ERR", "ERR"};
print_templates post_trans_set = {"ERR", "ERR", "%s", "ERR", "%s", "ERR", "ERR", "ERR"};

namespace {

// ---- copies ------------------------------------------------------------------

enum Copy { P, Q, PP, Y, YP, YPP, YPPP, B };

// The starts array is indexed by the enum value, so its order must match Copy. With 2 globals and
// 1 local under post*, p, q and pp start at 0, 2 and 4, the locals at 6 to 9, and b at 10. Under
// pre* YPPP gives the same start as YPP.
int copy_start(Copy c) {
  DdNode* const starts[] = {pvars, qvars, ppvars, yvars, ypvars, yppvars, ypppvars, bvars};
  return static_cast<int>(starts[c] - bddvars);
}

// The comparison relies on the global copies P, Q and PP coming first in Copy; a new enumerator
// must respect that.
int copy_length(Copy c) {
  if (c == B) return 1;
  return c <= PP ? global_vars : local_vars;
}

/// A renaming as its moves (copy a to copy b, bit by bit).
struct bdd_move {
  Copy from, to;
};
struct bdd_perm_row {
  DdPerm* perm;
  int n;
  bdd_move moves[4];
};

// Rows store the addresses of the handles, so the table stays constant while a new layout refills
// them. All rows are built under pre* too, where y''' is y'': there perm13 moves the same bits as
// perm3.
const bdd_perm_row kPerms[] = {
    {&mc_perm1, 2, {{PP, P}, {YP, Y}}},
    {&mc_perm2, 2, {{Q, P}, {YPP, Y}}},
    {&mc_perm3, 2, {{P, Q}, {Y, YPP}}},
    {&mc_perm4, 1, {{PP, Q}}},
    {&mc_perm5, 3, {{PP, P}, {P, Q}, {YP, Y}}},
    {&mc_perm6, 2, {{P, PP}, {Y, YP}}},
    {&mc_perm7, 1, {{Q, PP}}},
    {&mc_perm8, 2, {{P, PP}, {Y, YPP}}},
    {&mc_perm9, 2, {{PP, P}, {YPP, Y}}},
    {&mc_perm10, 1, {{YPP, YP}}},
    {&mc_perm11, 3, {{P, PP}, {Q, P}, {YPPP, Y}}},
    {&mc_perm12, 4, {{P, PP}, {PP, P}, {Y, YP}, {YP, Y}}},
    {&mc_perm13, 2, {{P, Q}, {Y, YPPP}}},
    {&mc_perm14, 1, {{YP, YPP}}},
};

/// A cube or an equality relation: its copies.
struct bdd_cube_row {
  DdNode* cube;
  bool post_only;
  int n;
  Copy copies[3];
};

const bdd_cube_row kCubes[] = {
    {&mc_cube1, false, 3, {P, Y, B}},      {&mc_cube2, false, 2, {Q, YPP}},
    {&mc_cube3, false, 2, {PP, YP}},       {&mc_cube4, false, 2, {Q, Y}},
    {&mc_cube5, false, 2, {P, Q}},         {&mc_cube6, false, 1, {YPP}},
    {&mc_cube7, true, 3, {Q, YP, YPPP}},   {&mc_cube8, true, 2, {Q, YPPP}},
    {&mc_cube9, true, 1, {PP}},            {&mc_cube10, true, 1, {P}},
};

// Reuses bdd_move as an unordered pairing: from and to name the two copies equated bit by bit, and
// both have the same length.
struct bdd_eqv_row {
  DdNode* rel;
  bool post_only;
  int n;
  bdd_move pairs[2];  // first copy, second copy
};

const bdd_eqv_row kEqvs[] = {
    {&mc_pyeqv, false, 2, {{P, Q}, {Y, YPP}}},
    {&mc_qyeqv, true, 2, {{PP, Q}, {YP, YPPP}}},
    {&mc_yyeqv, true, 1, {{YP, YPP}}},
};

// Asks for at least one element, so a model without variables never requests zero bytes.
template <class T>
T* bdd_alloc(int n) {
  return static_cast<T*>(common_malloc(sizeof(T) * static_cast<size_t>(n > 0 ? n : 1)));
}

// The size is recomputed from n because common_free takes it; pass the same n as at allocation, or
// the counted memory no longer balances.
template <class T>
void bdd_release(T*& p, int n) {
  if (p) common_free(p, sizeof(T) * static_cast<size_t>(n > 0 ? n : 1));
  p = nullptr;
}

/// A block holding the one boolean "b" at index 0 (counted memory).
block_t* bdd_flag_block() {
  ident_t* id = static_cast<ident_t*>(common_malloc(sizeof(ident_t)));
  id->varname = name_create("b");
  id->type = 0;
  id->dim = 0;
  id->lo = 0;
  id->hi = 0;
  id->index = 0;
  id->next = nullptr;
  block_t* blk = static_cast<block_t*>(common_malloc(sizeof(block_t)));
  blk->procname = 0;
  blk->names = nullptr;
  blk->idents = id;
  blk->next = nullptr;
  blk->props = nullptr;
  return blk;
}

// Frees exactly one ident, which matches bdd_flag_block, whose ident has no successor.
void bdd_flag_block_free(block_t*& blk) {
  if (!blk) return;
  common_free(blk->idents, sizeof(ident_t));
  common_free(blk, sizeof(block_t));
  blk = nullptr;
}

void bdd_build_perms(int n) {
  int* pos = bdd_alloc<int>(n);
  int* idx = bdd_alloc<int>(n);
  for (const bdd_perm_row& row : kPerms) {
    for (int x = 0; x < n; x++) pos[x] = x;
    // Targets are computed from the copy starts and never read back from pos, so the moves act at
    // once. That makes the chain pp->p, p->q of perm5 and the swaps of perm12 work whatever the
    // order of the moves.
    for (int m = 0; m < row.n; m++) {
      int from = copy_start(row.moves[m].from), to = copy_start(row.moves[m].to);
      for (int i = 0; i < copy_length(row.moves[m].from); i++) pos[from + i] = to + i;
    }
    // Turns the position map into an index map. With one global, no locals and mc_shuffle
    // {0,2,1,3}, perm1 sets pos[2] = 0, so idx[1] = 0: index 1, which holds pp, becomes p. Index 0
    // still maps to itself, so a one-way row sends two variables to one target.
    for (int x = 0; x < n; x++) idx[mc_rev_shuffle[x]] = mc_rev_shuffle[pos[x]];
    *row.perm = dd_perm_make(mc_mgr, idx);
  }
  bdd_release(idx, n);
  bdd_release(pos, n);
}

// Pairs pp with q and y' with y'', bit by bit; x[i] and y[i] must describe the same bit.
void bdd_build_varmap() {
  int n = global_vars + local_vars;
  int* x = bdd_alloc<int>(n);
  int* y = bdd_alloc<int>(n);
  for (int i = 0; i < global_vars; i++) {
    x[i] = mc_rev_shuffle[copy_start(PP) + i];
    y[i] = mc_rev_shuffle[copy_start(Q) + i];
  }
  for (int j = 0; j < local_vars; j++) {
    x[global_vars + j] = mc_rev_shuffle[copy_start(YP) + j];
    y[global_vars + j] = mc_rev_shuffle[copy_start(YPP) + j];
  }
  dd_set_varmap(mc_mgr, x, y, n);
  bdd_release(y, n);
  bdd_release(x, n);
}

void bdd_build_cubes(bool post, int n) {
  int* idx = bdd_alloc<int>(n);
  for (const bdd_cube_row& row : kCubes) {
    // A skipped row leaves its handle at DD_NONE, the value bdd_layout_quit restored before this
    // build.
    if (row.post_only && !post) continue;
    int len = 0;
    for (int c = 0; c < row.n; c++) {
      int start = copy_start(row.copies[c]);
      for (int i = 0; i < copy_length(row.copies[c]); i++) idx[len++] = mc_rev_shuffle[start + i];
    }
    // Indices were gathered copy by copy, while the order may interleave the copies; sorting puts
    // them in index order.
    std::sort(idx, idx + len);
    *row.cube = dd_cube(mc_mgr, idx, len);
  }
  bdd_release(idx, n);
}

void bdd_build_eqvs(bool post, int n) {
  // (index of the first copy's bit, index of its partner), conjoined from the
  // bottom of the order up so that every intermediate result stays small.
  auto* pairs = bdd_alloc<std::pair<int, int>>(n);
  for (const bdd_eqv_row& row : kEqvs) {
    if (row.post_only && !post) continue;
    int len = 0;
    for (int c = 0; c < row.n; c++) {
      int a = copy_start(row.pairs[c].from), b = copy_start(row.pairs[c].to);
      for (int i = 0; i < copy_length(row.pairs[c].from); i++) {
        pairs[len++] = {mc_rev_shuffle[a + i], mc_rev_shuffle[b + i]};
      }
    }
    std::sort(pairs, pairs + len);
    // r holds one reference throughout: each pass releases the old result after conjoining, and
    // the last one passes to the table's handle. Without any pairs the relation is simply true.
    DdNode r = dd_ref(fullset);
    for (int k = len - 1; k >= 0; k--) {
      DdNode eq = dd_xnor(mc_mgr, dd_ithvar(mc_mgr, pairs[k].first),
                          dd_ithvar(mc_mgr, pairs[k].second));
      DdNode t = dd_and(mc_mgr, eq, r);
      dd_deref(mc_mgr, eq);
      dd_deref(mc_mgr, r);
      r = t;
    }
    *row.rel = r;
  }
  bdd_release(pairs, n);
}

// ---- printing ------------------------------------------------------------------

constexpr unsigned char kFree = 255;
constexpr int kWrapColumn = 77;  // a later cube moves to a new line past this
constexpr int kSplitAt = 76;     // a longer cube is split at an '&' up to here

struct bdd_print_state {
  const char* const* dsc;
  const block_t* locals[4];
  int column;     // characters on the output line, the " v " separators not counted
  bool printed;   // a cube has been printed
  bool literal;   // the cube being built has a literal
};
bdd_print_state ps;

// The first literal opens the parenthesis and later ones add the conjunction sign. bdd_print_cube
// closes it by the same flag, so a cube without literals gets no parentheses.
void bdd_print_sep() {
  common_addbuf("%s", ps.literal ? " & " : "(");
  ps.literal = true;
}

/// Appends the template with "%s" standing for the variable's name and, for
/// an array element, its index.
void bdd_print_name(const char* tmpl, const ident_t* id, int element) {
  // A template without a placeholder is printed as it stands, so "ERR" appears in the output when
  // a copy marked that way is constrained.
  const char* s = strstr(tmpl, "%s");
  if (!s) {
    common_addbuf("%s", tmpl);
    return;
  }
  common_addbuf("%.*s%s", static_cast<int>(s - tmpl), tmpl, name_globals_array[id->varname]);
  if (id->dim) common_addbuf("[%u]", static_cast<unsigned>(id->lo + element));
  common_addbuf("%s", s + 2);
}

void bdd_print_block(const block_t* blk, int offset, const char* tmpl) {
  if (!blk) return;
  for (const ident_t* id = blk->idents; id; id = id->next) {
    int width = id->type ? id->type : 1;
    int elems = id->dim ? id->dim : 1;
    for (int e = 0; e < elems; e++) {
      // Array elements lie one after another, width bytes each: offset 6, index 2, width 3 and
      // element 1 give position 11.
      const unsigned char* v = bddval + offset + id->index + e * width;
      if (!id->type) {
        if (v[0] == kFree) continue;
        bdd_print_sep();
        if (!v[0]) common_addbuf("!");
        bdd_print_name(tmpl, id, e);
        continue;
      }
      // Fixed bits give the base value; the free ones, from the least
      // significant up, are the bits a counter spreads over it, so the values
      // come out in ascending order.
      uint32_t base = 0;
      // Filled from the most significant free bit down. Both this array and the 32-bit weights
      // require a variable to be at most 32 bits wide.
      uint32_t freebits[32];
      int nfree = 0;
      for (int i = 0; i < width; i++) {
        uint32_t weight = uint32_t{1} << (width - 1 - i);
        if (v[i] == kFree) freebits[nfree++] = weight;
        else if (v[i]) base |= weight;
      }
      // A variable with all bits free is unconstrained and is left out, like a free boolean above.
      if (nfree == width) continue;
      bdd_print_sep();
      bdd_print_name(tmpl, id, e);
      if (!nfree) {
        common_addbuf("=%u", base);
        continue;
      }
      common_addbuf(" in {");
      // For three bits read as free, 1, free, base is 2 and freebits is {4, 1}, so t = 0 to 3
      // gives 2, 3, 6, 7.
      for (uint64_t t = 0; t < (uint64_t{1} << nfree); t++) {
        uint32_t value = base;
        for (int f = 0; f < nfree; f++) {
          if ((t >> f) & 1) value |= freebits[nfree - 1 - f];
        }
        common_addbuf(t ? ",%u" : "%u", value);
      }
      common_addbuf("}");
    }
  }
}

/// The index of the '&' before which `line` (of `len` characters, printed
/// after `indent` blanks) is split, or -1 when it is printed whole. The
/// character at 0 never counts: a continuation begins with its '&'.
int bdd_split_point(const char* line, int len, int indent) {
  if (indent + len <= kSplitAt) return -1;
  // Prefers the last '&' that fits, searching down from 76, or from 72 after an indent of 4. If
  // there is none, the loop below takes the first one beyond, accepting an overlong line rather
  // than breaking inside a literal.
  for (int i = std::min(kSplitAt - indent, len - 1); i > 0; i--) {
    if (line[i] == '&') return i;
  }
  for (int i = std::max(kSplitAt - indent + 1, 1); i < len; i++) {
    if (line[i] == '&') return i;
  }
  return -1;
}

void bdd_print_cube() {
  common_strbuf_new();
  ps.literal = false;
  const block_t* global = mc_bp ? bp_global_block() : mc_blocks;
  const Copy gcopies[] = {P, Q, PP};
  for (int c = 0; c < 3; c++) bdd_print_block(global, copy_start(gcopies[c]), ps.dsc[c]);
  const Copy lcopies[] = {Y, YP, YPP, YPPP};
  // Under pre* the fourth copy shares the positions of y'', so printing it would repeat those
  // literals.
  int nlocal = bdd_layout_locals == 4 ? 4 : 3;
  for (int c = 0; c < nlocal; c++) {
    bdd_print_block(ps.locals[c], copy_start(lcopies[c]), ps.dsc[3 + c]);
  }
  bdd_print_block(mc_bp ? bp_bblock : bblock, copy_start(B), ps.dsc[7]);
  if (ps.literal) common_addbuf(")");

  // The cube of the constant true has no literals; a blank stands for it.
  const char* text = common_strbuf[0] ? common_strbuf : " ";
  int len = static_cast<int>(strlen(text));
  if (ps.printed) {
    // With column at 70, a cube of 10 characters would reach 80 and so starts a new line.
    if (ps.column + len > kWrapColumn) {
      fputs("\n", stdout);
      ps.column = 0;
    }
    fputs(" v ", stdout);
  }
  ps.printed = true;
  // Zero is right even in mid-line: a cube that joins earlier ones on a line has at most 76
  // characters and is not split.
  int indent = 0;
  for (int at; (at = bdd_split_point(text, len, indent)) >= 0;) {
    fwrite(text, 1, static_cast<size_t>(at - 1), stdout);  // the blank before '&' becomes the newline
    fputs("\n    ", stdout);
    text += at;
    len -= at;
    indent = 4;
  }
  fwrite(text, 1, static_cast<size_t>(len), stdout);
  ps.column = indent ? indent + len : ps.column + len;
}

// Expects bddval to be all free on entry and frees each position again on the way out. Variables
// skipped on a path therefore stay free, and paths to false print nothing. The else branch goes
// first, so cubes with a 0 precede those with a 1.
void bdd_print_walk(DdNode f) {
  if (dd_is_const(f)) {
    if (dd_is_one(f)) bdd_print_cube();
    return;
  }
  int pos = mc_shuffle[dd_index(mc_mgr, f)];
  bddval[pos] = 0;
  bdd_print_walk(dd_else(f));
  bddval[pos] = 1;
  bdd_print_walk(dd_then(f));
  bddval[pos] = kFree;
}

/// Every global of bdd.h, as it stands at start-up: no layout.
const common_start_values<
    mc_mgr, fullset, emptyset, bdd_layout_nvars, bdd_layout_locals, bddvars, pvars, qvars, ppvars,
    yvars, ypvars, yppvars, ypppvars, bvars, mc_shuffle, mc_rev_shuffle, bddval, mc_perm1, mc_perm2,
    mc_perm3, mc_perm4, mc_perm5, mc_perm6, mc_perm7, mc_perm8, mc_perm9, mc_perm10, mc_perm11,
    mc_perm12, mc_perm13, mc_perm14, mc_cube1, mc_cube2, mc_cube3, mc_cube4, mc_cube5, mc_cube6,
    mc_cube7, mc_cube8, mc_cube9, mc_cube10, mc_pyeqv, mc_qyeqv, mc_yyeqv, bblock, bp_bblock>
    bdd_layout_start;

}  // namespace

// ---- layout ------------------------------------------------------------------

bool bdd_valuations_constant() { return bdd_layout_nvars == 1 && !mc_trace; }

// The fixed BDDs must be released while their manager exists. If mc_mgr is already null, just the
// arrays and blocks are freed.
void bdd_layout_quit() {
  if (mc_mgr) {
    for (const bdd_cube_row& row : kCubes) dd_deref(mc_mgr, *row.cube);
    for (const bdd_eqv_row& row : kEqvs) dd_deref(mc_mgr, *row.rel);
    dd_manager_quit(mc_mgr);
  }
  // Read before the restore below, which resets the count that the release sizes depend on.
  const int n = bdd_layout_nvars;
  bdd_release(bddvars, n);
  bdd_release(mc_shuffle, n);
  bdd_release(mc_rev_shuffle, n);
  bdd_release(bddval, n);
  bdd_flag_block_free(bblock);
  bdd_flag_block_free(bp_bblock);
  bdd_layout_start.restore();
}

void init_cudd() {
  bdd_layout_quit();
  const int g = global_vars, l = local_vars;
  const bool post = mc_poststar != 0;
  const int k = post ? 4 : 3;
  // With 2 globals and 3 locals this is 6 + 12 + 1 = 19 under post* and 16 under pre*.
  const int n = 3 * g + k * l + 1;
  // Must be set before the order procedure runs, since that sizes mc_shuffle by it.
  bdd_layout_nvars = n;
  bdd_layout_locals = k;
  bddvars = bdd_alloc<DdNode>(n);
  pvars = bddvars;
  qvars = bddvars + g;
  ppvars = bddvars + 2 * g;
  yvars = bddvars + 3 * g;
  ypvars = yvars + l;
  yppvars = yvars + 2 * l;
  ypppvars = post ? yvars + 3 * l : yppvars;
  bvars = yvars + k * l;

  (mc_reorderproc ? mc_reorderproc : reorder_lgbitvarcopy)();
  // Inverts the order map; the builders below depend on it, so it has to be complete before they
  // run.
  mc_rev_shuffle = bdd_alloc<int>(n);
  for (int i = 0; i < n; i++) mc_rev_shuffle[mc_shuffle[i]] = i;

  mc_mgr = dd_manager_new(n);
  if (mc_autoreorder) dd_reorder_auto(mc_mgr, true);
  for (int i = 0; i < n; i++) bddvars[mc_shuffle[i]] = dd_ithvar(mc_mgr, i);
  fullset = dd_one(mc_mgr);
  emptyset = dd_zero(mc_mgr);
  bddval = bdd_alloc<unsigned char>(n);
  memset(bddval, kFree, static_cast<size_t>(n));

  bdd_build_perms(n);
  bdd_build_varmap();
  bdd_build_cubes(post, n);
  bdd_build_eqvs(post, n);
  bblock = bdd_flag_block();
  bp_bblock = bdd_flag_block();
}

// ---- printing ------------------------------------------------------------------

void print_bdd(DdNode bdd, print_templates dsc, int local1, int local2, int local3, int local4) {
  block_t* (*lookup)(int) = mc_bp ? lookup_bp : lookup_pds;
  ps.dsc = dsc;
  ps.locals[0] = lookup(local1);
  ps.locals[1] = lookup(local2);
  ps.locals[2] = lookup(local3);
  ps.locals[3] = lookup(local4);
  ps.column = 0;
  ps.printed = false;
  common_strbuf_new();
  // Restores the all-free state the walk needs, over the current layout's positions.
  memset(bddval, kFree, static_cast<size_t>(bdd_layout_nvars));
  bdd_print_walk(bdd);
  fputs(ps.printed ? "\n" : " false\n", stdout);
}

// A null result makes bdd_print_block print nothing for that local copy, even if the set
// constrains it.
block_t* lookup_pds(int local) {
  if (!local) return nullptr;
  NameNode node = name_tree_find(mc_localtree, local);
  return node ? node->block : nullptr;
}
