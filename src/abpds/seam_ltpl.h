// abpds/seam_ltpl.h: what the preparation of a product system needs of the
// regular stack predicates: the automata of their expressions as product
// transitions. Defined in ltpl/seam_ltpl.cpp.
#pragma once

#include "abpds/abpds.h"
#include "core/ftree.h"

/// The regular predicate `reg` (an F_IDENT with `marker` 1, `ident` the text
/// of its expression) holds where the stack, from the top down to the bottom
/// symbol, is a word of the expression: the automaton's states enter `abpds`
/// as product states that pop what they read, entered from the product state
/// of `reg` at every control state and selected symbol, its final states
/// accepting with a loop on the bottom symbol. Fatal with the expression
/// reader's messages.
void prepare_regular_predicate(AlternatingBuchiPushdownSystem* abpds, FormulaTree reg);
/// The same for `neg`, the negation of a regular predicate, through the
/// universal complement of the expression's automaton.
void prepare_negated_regular_predicate(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg);
