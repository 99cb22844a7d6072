// ltpl/regpred.h: regular stack predicates in the CTL and CTPL products: the
// automaton of a predicate's expression, or its universal complement for a
// negated one, as product states that read the stack by popping it.
#pragma once

#include "abpds/abpds.h"
#include "core/ftree.h"
#include "core/name.h"

/// The product state of automaton state `n`: create_product_name for no
/// state and no formula.
Name regpred_state(int n);
/// The bottom symbol the final states loop on: `sharp` outside the
/// binary-code modes, there the last cell of the stack list.
Name regpred_bottom(const AlternatingBuchiPushdownSystem* abpds);

/// Adds to `abpds` (filed forward and into global_head_table) the transitions
/// that make the regular predicate `reg` hold where its expression accepts
/// the stack read from the top down to the bottom symbol; the automaton's
/// final states become accepting. mc_nfa is freed and null afterwards.
void regpred_add(AlternatingBuchiPushdownSystem* abpds, FormulaTree reg);
/// The same for `neg`, the negation of a regular predicate, through the
/// complement (ComplementNFA); a step of an unknown type prints "Warning in
/// product of regular." and adds nothing. Both automata are freed.
void regpred_add_negated(AlternatingBuchiPushdownSystem* abpds, FormulaTree neg);
