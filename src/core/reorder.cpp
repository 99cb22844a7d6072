// core/reorder.cpp: initial orders of the BDD variables, and the listing of the
// order in force.
#include "core/reorder.h"

#include <cstdio>

#include "base/common.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/seam_boolprog.h"
#include "core/variables.h"

namespace {

// Restarted at 1 by reorder_start and advanced by the two put functions, so an order is built in
// one go: start first, then one put per bit.
int reorder_next;  // next free entry of mc_shuffle

// Offset of a copy's first variable within bddvars; adding a bit offset gives the entry for that
// bit.
int reorder_pos(const DdNode* copy) { return static_cast<int>(copy - bddvars); }

void reorder_start() {
  int n = bdd_layout_nvars;
  mc_shuffle = static_cast<int*>(common_malloc(sizeof(int) * static_cast<size_t>(n)));
  mc_shuffle[0] = reorder_pos(bvars);
  reorder_next = 1;
}

// Uses three entries per local bit, or four when the layout has a fourth local copy. The puts of
// one order must add up to bdd_layout_nvars entries, counting the one for b.
void reorder_put_local(int j) {
  mc_shuffle[reorder_next++] = reorder_pos(ypvars) + j;
  mc_shuffle[reorder_next++] = reorder_pos(yppvars) + j;
  mc_shuffle[reorder_next++] = reorder_pos(yvars) + j;
  if (bdd_layout_locals == 4) mc_shuffle[reorder_next++] = reorder_pos(ypppvars) + j;
}

void reorder_put_global(int i) {
  mc_shuffle[reorder_next++] = reorder_pos(ppvars) + i;
  mc_shuffle[reorder_next++] = reorder_pos(pvars) + i;
  mc_shuffle[reorder_next++] = reorder_pos(qvars) + i;
}

/// Places the `bits` bit positions of `blk` plane by plane: bit j of every
/// variable that has one, array elements from the last to the first.
void reorder_bitplanes(const block_t* blk, int bits, void (*put)(int)) {
  // Example: a two-element array of width 2 at index 0, then a one-bit variable at index 4, with
  // bits = 5, gives the offsets 2, 0, 4 (plane 0), then 3, 1 (plane 1). With bits = 0 nothing is
  // placed and a null block is accepted.
  int placed = 0;
  for (int j = 0; placed < bits; j++) {
    bool any = false;
    for (const ident_t* id = blk ? blk->idents : nullptr; id && placed < bits; id = id->next) {
      int width = id->type ? id->type : 1;
      if (j >= width) continue;
      for (int e = (id->dim ? id->dim : 1) - 1; e >= 0 && placed < bits; e--) {
        put(id->index + e * width + j);
        placed++;
        any = true;
      }
    }
    // A block with fewer bits than the layout would never fill it.
    if (!any) common_error("the variable blocks do not cover %d bits", bits);
  }
}

/// The variable of `blk` whose bits reach past `offset`, or null.
const ident_t* reorder_ident_at(const block_t* blk, int offset) {
  // The first match is the owner only if the list runs in ascending index order.
  for (const ident_t* id = blk ? blk->idents : nullptr; id; id = id->next) {
    int width = id->type ? id->type : 1;
    if (id->index + width * (id->dim ? id->dim : 1) > offset) return id;
  }
  return nullptr;
}

void reorder_print_position(int pos) {
  const int g = global_vars, l = local_vars;
  // The flag b belongs to no block, so it must leave before the arithmetic below takes it for a
  // bit of some copy.
  if (pos == reorder_pos(bvars)) {
    printf("b\n");
    return;
  }
  static const char* const kGlobalSuffix[] = {".p", ".q", ".p'"};
  static const char* const kLocalSuffix[] = {".y", ".y'", ".y''", ".y'''"};
  const char* suffix;
  const block_t* blk;
  int offset;
  // The globals fill the first 3 * g positions, one run of g per copy: with g = 5, position 7 is
  // offset 2 of the q copy.
  if (pos < 3 * g) {
    suffix = kGlobalSuffix[pos / g];
    offset = pos % g;
    blk = mc_blocks;
  } else {
    suffix = kLocalSuffix[(pos - 3 * g) / l];
    offset = (pos - 3 * g) % l;
    blk = mc_maxblock;
  }
  const ident_t* id = mc_bp ? bp_slot_at(pos < 3 * g, offset) : reorder_ident_at(blk, offset);
  if (!id) {
    printf("%s\n", suffix);
    return;
  }
  int width = id->type ? id->type : 1;
  int within = offset - id->index;
  printf("%s", name_globals_array[id->varname]);
  // With width 4, lo 2 and within 6 this prints element 3 and, below, bit 1: offset 0 of an
  // element is its highest bit.
  if (id->dim) printf("[%u]", static_cast<unsigned>(within / width + id->lo));
  printf("%s", suffix);
  if (id->type) printf(" bit %u", static_cast<unsigned>(width - within % width - 1));
  printf("\n");
}

}  // namespace

void reorder_lgvarbitcopy() {
  if (mc_stats) printf("Initial ordering is lg/var/bit/copy.\n\n");
  reorder_start();
  // Works from offsets alone, so unlike the bit-plane order it needs no blocks.
  for (int j = 0; j < local_vars; j++) reorder_put_local(j);
  for (int i = 0; i < global_vars; i++) reorder_put_global(i);
}

void reorder_lgbitvarcopy() {
  if (mc_stats) printf("Initial ordering is lg/bit/var/copy.\n\n");
  reorder_start();
  reorder_bitplanes(mc_maxblock, local_vars, reorder_put_local);
  reorder_bitplanes(mc_blocks, global_vars, reorder_put_global);
}

void print_shuffle() {
  if (!mc_mgr) return;
  printf("\n*** Current variable ordering:\n");
  for (int level = 0; level < bdd_layout_nvars; level++) {
    printf("pos #%u: ", static_cast<unsigned>(level));
    // The manager gives the variable index now at this level; mc_shuffle turns that index into a
    // position in bddvars.
    reorder_print_position(mc_shuffle[dd_read_invperm(mc_mgr, level)]);
  }
  printf("\n");
}
