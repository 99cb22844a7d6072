// ltpl/product.h: the product of the model pushdown system with the extended
// Büchi automaton of an LTPL formula, written as pushdown-system text, and the
// inverted LTL run that decides it.
#pragma once

#include <set>

#include "core/pds.h"

/// The executable's name as the binary-code verdict of an entry prints it;
/// set by the run that checks it (-l5). Only forgotten by ltpl_product_reset.
inline constinit const char* product_binary_name = nullptr;

/// Puts product_binary_name back to start-up (null).
void ltpl_product_reset();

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
/// is printed by the report stage. Returns 0, but in binary mode 1 when the
/// inner run found an accepting run ("1" in the peer verdict file): then it
/// prints the satisfied line and leaves the product in place. A binary-mode
/// entry that fails releases the product, the main BDD manager and the claim,
/// and puts the LTPL modes back for the next entry.
/// Fatal: "cannot open file ltl.tmp", and the inner run's errors.
int print_ltl_form(PushdownSystem* pds, std::set<int>& written);
