// ltpl/eba.h: the extended Büchi automaton of an LTPL formula in positive
// normal form: its records, the tableau that builds it (one acceptance set per
// until, degeneralised by a counter when there are several, then pruned to
// what the start reaches), its listing and its release.
#pragma once

#include <set>

#include "core/ftree.h"
#include "core/name.h"

// ---- records ------------------------------------------------------------------------

/// One cell of a list of ordered sets: a state's formula set (node serials)
/// or an acceptance set (state numbers). Counted; the set is counted with the
/// cell and belongs to it.
struct eBuchiStatesListStruct {
  std::set<int>* formula_set;
  eBuchiStatesListStruct* next;
};
typedef eBuchiStatesListStruct* eBuchiStatesList;

/// (from_state, from_state2) to (to_state, to_state2); the second members are
/// the counters of the degeneralised copies (0 before). `vars` is 1 for a
/// step that accompanies no model move (leaving state 0, or opening the
/// existential quantifiers of its source), 0 for one that accompanies exactly
/// one. The step's guard is the literals of its source state. Counted.
struct eBATransitionStruct {
  int from_state;
  int from_state2;
  int to_state;
  int to_state2;
  int vars;
  eBATransitionStruct* next;
};
typedef eBATransitionStruct* eBATransition;
typedef eBATransitionStruct* eBATransList;

/// The automaton's private lookup of its transitions (by all four state
/// fields, and the last cell of each source), so that an insertion does not
/// scan the list.
struct eBATransIndex;

/// States 1, 2, ... are the cells of `states` in order; state 0 is the
/// virtual start and has no cell; state 1 is always {true}. `transitions` is
/// sorted by from_state, in insertion order among equal sources; no two agree
/// in all four state fields. `accept_states` holds the acceptance sets (the
/// newest first), null once degeneralised: then a pair is accepting when its
/// counter equals `num_Accepting`. Counted; owns its cells, sets and
/// transitions, not the formula nodes its sets name.
struct eBuechiAutomatonStruct {
  eBuchiStatesList states;
  Name start_state;
  Name num_Accepting;
  eBATransList transitions;
  eBuchiStatesList accept_states;
  eBATransIndex* index;
};
typedef eBuechiAutomatonStruct* eBA;

// ---- run state ------------------------------------------------------------------------

/// The automaton of the LTPL run; the run owns it.
inline constinit eBA mc_eba = nullptr;
/// Serials of the X(a U b) and X(a R b) nodes of the formula last translated,
/// with the X nodes the tableau made for the untils and releases no X node
/// of the formula covers. Made new by each LTPL_2_eBA.
inline std::set<int> XUR_formulas;

/// Releases mc_eba and empties XUR_formulas. The formula nodes stay (the X
/// nodes the tableau made among them).
void eba_reset();

// ---- construction ---------------------------------------------------------------------

/// The automaton of `ftree`, which is in positive normal form over F_TRUEEXP,
/// F_FALSEEXP, F_IDENT, F_REG, F_NOT (over a predicate), F_AND, F_OR, F_X,
/// F_U, F_R, F_E and F_A; the caller owns it (eba_delete). A contradictory
/// formula gives state 1 alone and no step from state 0. Fatal: "Error in
/// LTPL formula!\n" for any other token, "The LTPL formula disallows forall
/// quantifer!\n" when the tableau meets F_A.
eBA LTPL_2_eBA(FormulaTree ftree);

/// Frees `eba` with its cells, sets and transitions (null does nothing).
void eba_delete(eBA eba);

// ---- reading it ---------------------------------------------------------------------------

/// Prints one line per transition in list order on standard output:
/// "<from>_<from2> --- <label> ---> <to>_<to2>;  " and "accept" when the
/// target pair accepts. The label is "epsilon" for a step from state 0 or with
/// `vars` 1, else the literals of the source state joined by "/\" (" True "
/// when there are none). Uses the shared text buffer.
void print_eba(eBA eba);

/// The formula set of state `index` of `states` (the automaton keeps it); null
/// for 0. Fatal "Error in find the state %d of eBA!" past the list.
std::set<int>* state_2_set(eBuchiStatesList states, int index);

/// The Names of the variables that the F_E formulas of state `s` bind; empty
/// for state 0. Fatal as state_2_set.
std::set<int> get_vars_from_state(eBA eba, int s);

/// Whether the pair (state, counter) accepts: before degeneralisation when the
/// state lies in the one acceptance set, after it when the counter equals
/// num_Accepting.
bool eba_accepting(eBA eba, int state, int counter);
