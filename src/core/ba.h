// core/ba.h: Büchi automata. The never claim of an LTL run, read from SPIN's
// never-claim notation into `mc_ba`, with the clean-up passes after reading.
#pragma once

#include <cstdio>

#include "core/ftree.h"
#include "core/name.h"

// ==== never claims ============================================================

/// One transition of a never claim. One counted allocation each.
struct BATransitionStruct {
  Name from_state;
  /// The guard, owned by the transition: F_FALSE, F_TRUE, F_NOT (operand in
  /// left), F_AND, F_OR (left, right) and F_IDENT (the atom's Name in ident).
  FormulaTree condition;
  Name to_state;
  BATransitionStruct* next;
};
typedef BATransitionStruct* BATransition;
typedef BATransition BATransList;

/// A never claim, held by value. A state is accepting exactly when its
/// canonical label begins with "accept".
struct BuechiAutomatonStruct {
  NameSet states;           ///< every end of a transition (informational)
  Name start_state;         ///< the claim's first state; 0 for a claim without states
  BATransList transitions;  ///< after build_ba: the kept transitions in claim order
};
typedef BuechiAutomatonStruct BuechiAutomaton;

// ---- run state -----------------------------------------------------------------

/// The automaton of the run, filled by build_ba.
inline constinit BuechiAutomaton mc_ba = {nullptr, 0, nullptr};
/// While a claim is read and canonicalised: every label of the claim to the
/// canonical label of its state (refname).
inline constinit NameTree ba_nametree = nullptr;
/// While a claim is read: the labels of the state being read.
inline constinit NameSet actstates = nullptr;
/// While a claim is read: the canonical label of the state being read.
inline constinit Name ba_cstate = 0;

/// The reader's input file and line counter (flex's; the counter is never
/// reset).
extern FILE* bain;
extern int balineno;

/// Releases the run state above and puts it back to start-up: mc_ba's
/// transitions with their guards and its state set, ba_nametree and
/// actstates; mc_ba is then empty with start state 0, and ba_cstate is 0.
/// The reader's input and line counter are left alone (the file is the
/// caller's; the counter is never reset).
void ba_reset();

// ---- building ------------------------------------------------------------------

/// Fills mc_ba for the run from one of three sources, the first that applies:
/// with -f (mc_use_ba) `formula` is the path of a never-claim file; in the
/// inverse mode (mc_inverse) the claim that build_formula writes to "tmp.ba";
/// otherwise SPIN's claim for the negated LTL formula `formula`, which SPIN
/// writes into "tmp.ba" (removed first, so a stale claim is never read).
/// Outside -f the claim's atoms are turned back into the formula's atom texts
/// and ltl_nametree is deleted afterwards. Ends canonicalised and pruned.
/// Fatal: "cannot open file %s", "spin could not translate the formula: %s",
/// "cannot read file %s" (a claim that is no regular file), "syntax error in
/// Buechi automaton: %s", "name %s used twice", "label %s not defined in
/// Buechi automaton", "unknown atom %s in Buechi automaton", and the LTL
/// reader's errors.
void build_ba(const char* formula);

/// Makes the open file `file` the reader's input (bain), dropping whatever
/// the scanner held of an earlier claim. The caller keeps and closes the file.
void ba_scan_file(FILE* file);

/// Reads one claim from the reader's input into mc_ba and ba_nametree.
/// Returns 0; every syntax error is fatal.
int baparse();

/// An automaton with no states, start state 0 and no transitions.
BuechiAutomaton ba_empty();

/// Puts a new transition (counted) at the head of ba's list; the automaton
/// takes over `condition`.
void ba_insert_trans(BuechiAutomaton* ba, Name from_state, FormulaTree condition, Name to_state);

/// Replaces the start state and both ends of every transition by their
/// canonical label in ba_nametree, and adds both ends of every transition to
/// ba's states. Fatal "label %s not defined in Buechi automaton" for the first
/// goto (in claim order) whose target labels no state.
void ba_canonicize(BuechiAutomaton* ba);

/// Adds `v` and, depth first in list order, every state reachable from it to
/// *states (counted NameSet elements; the caller deletes the set).
void ba_dfs(BuechiAutomaton* ba, Name v, NameSet* states);

/// Frees the transitions (with their guards) whose source is unreachable from
/// the start state and reverses the list of the others. ba's states are kept.
void ba_minimize(BuechiAutomaton* ba);

/// Frees every transition with its guard and empties the state set; the
/// record itself belongs to the caller.
void ba_delete(BuechiAutomaton* ba);
