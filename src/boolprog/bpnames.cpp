// boolprog/bpnames.cpp: printout blocks and slot names of a boolean program.
#include "boolprog/bpnames.h"

#include "base/common.h"
#include "boolprog/bptree.h"
#include "core/variables.h"

namespace {

block_t* bp_globals_block = nullptr;
ident_t** bp_globalslots = nullptr;  ///< bp_maxrets entries, made on first use
ident_t** bp_localslots = nullptr;   ///< bp_maxlocs entries

const common_start_values<bp_globals_block, bp_globalslots, bp_localslots> bpnames_start;

ident_t* ident_of(bp_ident_t v) {
  ident_t* id = bp_new<ident_t>();
  id->varname = v->varname;
  id->index = v->index;
  return id;
}

/// A block of the variables of `list`, in list order.
block_t* block_of(bp_ident_t list) {
  block_t* blk = bp_new<block_t>();
  ident_t** tail = &blk->idents;
  for (bp_ident_t v = list; v; v = v->next) {
    *tail = ident_of(v);
    tail = &(*tail)->next;
  }
  return blk;
}

/// Slot -> the entry of `list` that names it (the oldest entry wins, as the
/// list is newest first and a slot is entered once).
ident_t** slot_table(bp_ident_t list, int size) {
  ident_t** table = static_cast<ident_t**>(bp_alloc(sizeof(ident_t*) * static_cast<size_t>(size)));
  for (bp_ident_t v = list; v; v = v->next) {
    if (v->index >= 0 && v->index < size) table[v->index] = ident_of(v);
  }
  return table;
}

}  // namespace

const block_t* bp_names_globals() {
  if (!bp_globals_block && bp_globals) bp_globals_block = block_of(bp_globals);
  return bp_globals_block;
}

block_t* bp_names_locals(Name symbol) {
  if (!symbol) return nullptr;
  bp_fun_t fun = static_cast<bp_fun_t>(bp_lookup(bp_labeltree, symbol, BP_SCOPE_LABEL));
  if (!fun) return nullptr;
  if (!fun->pblock) fun->pblock = block_of(fun->locals);
  return fun->pblock;
}

const ident_t* bp_names_slot(bool global, int offset) {
  if (global) {
    if (!bp_globalslots) bp_globalslots = slot_table(bp_allglobids, bp_maxrets);
    return offset >= 0 && offset < bp_maxrets ? bp_globalslots[offset] : nullptr;
  }
  if (!bp_localslots) bp_localslots = slot_table(bp_locids, bp_maxlocs);
  return offset >= 0 && offset < bp_maxlocs ? bp_localslots[offset] : nullptr;
}

void bpnames_reset() { bpnames_start.restore(); }
