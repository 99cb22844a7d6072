// boolprog/bpnames.h: the names of a boolean program's variables in the
// core's printouts (valuations, the variable order): blocks and slot names in
// the core's own records, made from the program's records on first use; and
// the labels that LTL atoms name at each stack symbol.
#pragma once

#include "boolprog/bpstruc.h"

struct block_t;
struct ident_t;

/// The globals, each at its slot, the last declared first.
const block_t* bp_names_globals();
/// The variables of the function that owns stack symbol `symbol`, each at its
/// local slot, in the order of its locals list; null for 0 or an unknown
/// symbol.
block_t* bp_names_locals(Name symbol);
/// The variable that opened slot `offset` of the global or the local part.
const ident_t* bp_names_slot(bool global, int offset);

/// Whether the LTL atom `atom` holds at stack symbol `symbol`: the symbol is
/// one of a function f whose text is "f:" followed by the atom's text (the
/// owner's name may hold ':' itself), or the atom is a further label written
/// before the statement whose symbol it is. False for anonymous and
/// intermediate symbols and for names that are no symbol of the program.
/// Answers from a table per symbol, made on first use.
bool bp_names_label_atom(Name symbol, Name atom);

/// Forgets the blocks and slot tables (their records are the arena's).
void bpnames_reset();
