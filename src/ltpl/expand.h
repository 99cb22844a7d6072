// ltpl/expand.h: the expansion of the quantifiers of an LTPL formula over the
// finite value domains of their variables, with equal nodes of the result
// shared.
#pragma once

#include <map>
#include <vector>

#include "core/ftree.h"
#include "core/name.h"

/// Variable Name to its value: a Name of the value domain, or for a stack
/// variable in the binary-code modes the cell id of its domain entry.
typedef std::map<int, int> LTPLValuation;

/// Expands `ftree` under `valuation`: A becomes the conjunction of its
/// instances, E (only with mc_LTPL2LTL) the disjunction, over the domain of
/// the bound variable (abpdsStackValList for a stack variable, else
/// abpdsValList, in list order; an empty domain gives true for A, false for
/// E); values are written into predicate arguments and regular-predicate
/// texts. In the binary-code modes every constant argument reached becomes a
/// value set, also under the empty valuation. Equal nodes of the result are
/// one node: the first one met of the expansion's buffer.
///
/// Without mc_LTPL2LTL an E stays for the tableau unless the product's one
/// variable per name could not hold it: an E that may be opened at two
/// positions of a run (under the left operand of a U, under an R, or in
/// instances of an A that may hold at different positions) and whose body
/// looks ahead over its variable (a temporal operator over it), and every E
/// over a name that two distinct E quantifiers may bind at one position, is
/// expanded as with mc_LTPL2LTL. A kept E's variable is not given the value of
/// an enclosing quantifier over the same name.
///
/// Takes `ftree`: it changes nodes in place and frees the quantifier nodes it
/// expands and the nodes it finds an equal of, so `ftree` must share no node
/// with itself or any formula still in use; pass an ftree_deep_copy. Fatal
/// "Unknow token in LTPL formula!\n" for a token outside the LTPL normal form.
FormulaTree formulaNormalize(FormulaTree ftree, LTPLValuation valuation);

/// Whether formulaNormalize would expand an E quantifier of `tree` that
/// mc_LTPL2LTL does not ask for (see there): the run has to expand `tree` then
/// even when it holds no A. Reads the domains for the A it holds.
bool expand_needed(FormulaTree tree);

/// The variables that occur as predicate arguments of `tree` outside every
/// quantifier that binds them, each once, in the order first met (left
/// operands first).
std::vector<Name> expand_free_variables(FormulaTree tree);

/// `tree` under a universal quantifier for each of `vars`, the first one
/// outermost: a free variable is read as bound by an A at the root. New
/// nodes; `tree` becomes their body.
FormulaTree expand_close(FormulaTree tree, const std::vector<Name>& vars);

/// Keeps in ctlQuantVarList exactly the variables that an F_E of `tree` binds,
/// in their order there, and counts them in ctlQuantVarNum; frees the rest.
void expand_keep_bound_variables(FormulaTree tree);

/// Empties the expansion's buffer of shared nodes (the nodes stay).
void expand_release_buffer();

/// Number of nodes in the expansion's buffer.
int expand_buffer_length();

/// Puts the expansion back to start-up: empties the buffer.
void expand_reset();
