// ltpl/product.h: the product of the model pushdown system with the extended
// Büchi automaton of an LTPL formula, written as pushdown-system text, and the
// inverted LTL run that decides it.
#pragma once

#include <set>

#include "core/pds.h"

/// Writes the product of `pds` (always &mc_pds), mc_eba and the formula's
/// variables (ctlQuantVarList, as integer variables whose values are the
/// codes of their domains) to "tmp2.pds" and decides it (print_ltl_form).
/// Regular predicates enter through mc_EFA: every product state carries an
/// automaton state, and a rule whose literals no automaton step agrees with
/// is left out. Returns what print_ltl_form returns. Fatal: "cannot open file
/// tmp2.pds".
int translate2LTLPDS(PushdownSystem* pds);

/// Writes the disjunction of the accepting product control states among
/// `written` to "ltl.tmp" (printing "formula : %s\n"), "0" to the peer
/// verdict file, releases the model, its lists and mc_atoms, switches the
/// core to its inverse LTL mode and lets post* decide "tmp2.pds"; the verdict
/// is printed by the report stage. Returns 0 (the binary-code mode, which
/// returns 1 for a binary that satisfies the formula, is not built yet).
/// Fatal: "cannot open file ltl.tmp", and the inner run's errors.
int print_ltl_form(PushdownSystem* pds, std::set<int>& written);
