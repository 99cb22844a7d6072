// boolprog/bpnames.cpp: printout blocks and slot names of a boolean program.
#include "boolprog/bpnames.h"

#include <cstring>
#include <string>

#include "base/common.h"
#include "boolprog/bptree.h"
#include "core/variables.h"

namespace {

block_t* bp_globals_block = nullptr;
ident_t** bp_globalslots = nullptr;  ///< bp_maxrets entries, made on first use
ident_t** bp_localslots = nullptr;   ///< bp_maxlocs entries

/// What the atoms see at one stack symbol.
struct bp_symlabels {
  unsigned char known;    ///< 1 once `label` is filled
  const char* label;      ///< the text after "f:", or null (anonymous, intermediate)
  bp_namelist_t aliases;  ///< further labels of the statement with this symbol
};
bp_symlabels* bp_symtable = nullptr;  ///< indexed by symbol; grows with the names
long bp_symtable_size = 0;
bool bp_aliases_entered = false;

const common_start_values<bp_globals_block, bp_globalslots, bp_localslots, bp_symtable,
                          bp_symtable_size, bp_aliases_entered>
    bpnames_start;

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

/// The table entry of `symbol`, the table grown to every interned name first.
bp_symlabels* symlabels(Name symbol) {
  if (symbol >= bp_symtable_size) {
    long size = bp_symtable_size ? bp_symtable_size : 64;
    while (size <= symbol || size < name_globals_used) size *= 2;
    // The arena keeps the old table; growth is geometric, so little is lost.
    auto* table =
        static_cast<bp_symlabels*>(bp_alloc(sizeof(bp_symlabels) * static_cast<size_t>(size)));
    if (bp_symtable_size)
      memcpy(table, bp_symtable, sizeof(bp_symlabels) * static_cast<size_t>(bp_symtable_size));
    bp_symtable = table;
    bp_symtable_size = size;
  }
  return &bp_symtable[symbol];
}

/// Records the further labels of the statements of `stmt` (and of their
/// branches and bodies) at the symbol of the statement that keeps them. The
/// kept label is a user label, so its symbol is "f:L" whether or not the
/// translation has made it yet.
void enter_aliases(bp_fun_t fun, bp_stmt_t stmt) {
  for (bp_stmt_t s = stmt; s; s = s->next) {
    if (s->aliases && s->label > 0) {
      std::string text = name_globals_array[fun->funname];
      text += ':';
      text += name_globals_array[s->label];
      symlabels(name_create(text.c_str()))->aliases = s->aliases;
    }
    if (s->type == BP_IF || s->type == BP_WHILE) {
      enter_aliases(fun, s->e.c.thenstmt);
      if (s->type == BP_IF) enter_aliases(fun, s->e.c.elsestmt);
    }
  }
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

bool bp_names_label_atom(Name symbol, Name atom) {
  if (!bp_aliases_entered) {
    bp_aliases_entered = true;
    for (bp_fun_t f = bp_functions; f; f = f->next) enter_aliases(f, f->stmt);
  }
  if (symbol <= 0 || symbol >= name_globals_used) return false;
  bp_symlabels* e = symlabels(symbol);
  if (!e->known) {
    // Not remembered while no function owns it: the name may become a symbol
    // later in the translation.
    auto* fun = static_cast<bp_fun_t>(bp_lookup(bp_labeltree, symbol, BP_SCOPE_LABEL));
    if (!fun) return false;
    e->known = 1;
    // A brace name may hold ':' itself, so the owner's name is skipped as a
    // whole rather than cut at the first ':'.
    const char* text = name_globals_array[symbol];
    const char* owner = name_globals_array[fun->funname];
    const size_t n = strlen(owner);
    if (strncmp(text, owner, n) == 0 && text[n] == ':') e->label = text + n + 1;
  }
  if (!e->label) return false;
  if (strcmp(e->label, name_globals_array[atom]) == 0) return true;
  for (bp_namelist_t a = e->aliases; a; a = a->next)
    if (a->name == atom) return true;
  return false;
}

void bpnames_reset() { bpnames_start.restore(); }
