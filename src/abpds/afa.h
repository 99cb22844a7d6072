// abpds/afa.h: alternating finite automata over stacks, the sets of
// configurations of an alternating system: their transition tables, the
// insertion of a transition with subsumption, the binding of a saturation
// step, the level-blind comparison of two tables, the membership of a
// configuration, listings and release.
#pragma once

#include <cstdint>

#include "abpds/abpds.h"
#include "core/ftree.h"
#include "core/name.h"
#include "dd/dd.h"

// ---- records ------------------------------------------------------------------------

/// One target of a transition: `state` with the valuations `Binding` (a
/// reference of CTLBDDMgr, or DD_NONE in plain CTL) at level `index`. Counted.
struct AFARightSideStruct {
  Name state;
  DdNode Binding;
  int index;
  AFARightSideStruct* next;
};
typedef AFARightSideStruct* AFARightSideofTransition;

/// (fromState, inputStack, Binding) → every target of `rightSide`, made by
/// level `index`. `next` links the transitions of one head, newest first;
/// `fwdStack` and `bwdStack` the worklist, on which the transition is exactly
/// when `queued` is set. `boolflag` marks a transition queued only to meet new
/// partial rules. `dead` marks one released while the saturation still
/// processes it (it is freed when that processing ends). Counted.
struct AFATransitionStruct {
  Name fromState;
  DdNode Binding;
  Name inputStack;  ///< in the binary-code modes the handle of a stack-list cell
  AFARightSideofTransition rightSide;
  int index;
  int boolflag;
  AFATransitionStruct* next;
  AFATransitionStruct* fwdStack;
  AFATransitionStruct* bwdStack;
  bool queued;
  bool dead;
  /// One bit per (state, binding) of the targets, level-blind; 0 until the
  /// insertion with subsumption first needs it, and reset there when it
  /// replaces the targets. Equal or included target sets have equal or
  /// included bits, which lets that walk pass over most transitions of a
  /// long head without comparing their targets.
  uint64_t targets;
};
typedef AFATransitionStruct* AFATransition;
typedef AFATransitionStruct* AFATransList;

/// A (state, symbol) pair with its transitions, newest first. Counted.
struct AFATransHeadStruct {
  Name state;
  Name stack;
  unsigned long hash;
  AFATransHeadStruct* next;  ///< chain link, chains sorted by (state, stack) descending
  AFATransition rules;
};
typedef AFATransHeadStruct* AFATransHead;

/// Heads by pair: `size` buckets (1024 at first), `mask` = size − 1, `fill`
/// heads inserted (never decreased). Owns its heads, they their transitions.
struct AFATransTableStruct {
  AFATransHead* data;
  long size;
  long mask;
  long fill;
};
typedef AFATransTableStruct* AFATransTable;

struct AlternatingFiniteAutomata {
  Name finalState;          ///< "AFAFinalState": accepts every stack
  AFATransTable transList;  ///< the transitions by pair
  /// The worklist while saturating; afterwards every transition through
  /// fwdStack, the final-state loops in front.
  AFATransition stack;
  /// The final-state loops and their shared target, outside the table.
  AFATransition loops;
  AFARightSideofTransition loop_target;
};

// ---- run state ------------------------------------------------------------------------

inline constinit AlternatingFiniteAutomata afa = {};
/// Set while a level-blind test runs: targets then compare by state and
/// binding only.
inline constinit int isomorphicChecking = 0;
/// The transition the saturation is processing, and the table it builds
/// (owned by the fixpoint; insertion keeps `base` valid).
inline constinit AFATransition base = nullptr;
inline constinit AFATransTable preStarTable = nullptr;
/// The transition whose processing is under way (unlike `base`, which
/// insertion may redirect): released meanwhile, it is only marked dead, and
/// the saturation frees it when its processing ends.
inline constinit AFATransition afa_processing = nullptr;

/// Releases afa (AFADelete) and puts every global of this header back to
/// start-up; `base` and `preStarTable` are the fixpoint's and only forgotten.
void afa_reset();

// ---- construction and insertion --------------------------------------------------------

/// An automaton with finalState the Name "AFAFinalState", an empty table and
/// an empty worklist.
AlternatingFiniteAutomata AFAInit();
AFATransTable AFA_head_table_empty();
/// A new target in front of `next`; takes over `bdd`.
AFARightSideofTransition AFAInitRightSideofTrans(Name state, int index, DdNode bdd,
                                                 AFARightSideofTransition next);
/// A new transition, not queued, no links; takes over `bdd` and `rightSide`.
AFATransition AFACreateTrans(Name state, DdNode bdd, Name stack, int index,
                             AFARightSideofTransition rightSide);
/// Inserts `trans` into `table` with subsumption; afterwards `trans` belongs
/// to the table or is released. A new or widened transition goes to the front
/// of the worklist afa.stack.
void AFAAppend2TransList(AFATransTable table, AFATransition trans);
/// The binding a step through the system rule `ABPDS_trans` gives to
/// `AFA_trans`: a new reference, or DD_NONE when the step does not apply (and
/// always in plain CTL).
DdNode Rel2BDD(ABPDSTransition ABPDS_trans, AFATransition AFA_trans);

/// Puts `trans` at the front of the worklist unless it is queued.
void afa_queue(AFATransition trans);
/// Takes `trans` off the worklist if it is queued.
void afa_unqueue(AFATransition trans);

// ---- comparisons -----------------------------------------------------------------------

int AFACheckRightSideInclusion(AFARightSideofTransition rightSide, Name state, DdNode bdd,
                               int index);
/// Adds the target in front unless the same one is present; 1 if added. Keeps
/// the caller's reference to `bdd`: an added target takes one of its own.
int AFAAppend2RightSide(AFARightSideofTransition* rightSide, Name state, DdNode bdd, int index);
int AFACompareRightSide(AFARightSideofTransition rightSide1, AFARightSideofTransition rightSide2);
int AFACompareTrans(AFATransition t1, AFATransition t2);
/// 1 if another transition of the list has the same source, symbol, binding
/// and target set. `trans` must not be null (an always-on check).
int AFACheckTransInclusion(AFATransList transList, AFATransition trans);
/// The level-blind comparison of two head lists.
int AFACompareTransList(AFATransList list1, AFATransList list2);
/// 1 if the tables hold the same transitions, level-blind, whatever their
/// bucket counts.
int AFA_head_table_compare(AFATransTable table1, AFATransTable table2);

// ---- heads ---------------------------------------------------------------------------

AFATransHead afatrans_head_create(Name state, Name stack);
int afatrans_head_compare(AFATransHead h1, AFATransHead h2);
void afa_head_add_rule(AFATransHead head, AFATransition trans);
/// `head`, inserted, or the present head of its pair (`head` is released).
AFATransHead afatrans_head_table_insert(AFATransTable table, AFATransHead head);
AFATransHead afatrans_head_table_find(AFATransTable table, Name state, Name stack);

// ---- release -------------------------------------------------------------------------

void AFADeleteRightSide(AFARightSideofTransition rs);
/// Releases `trans` and its targets, taking it off the worklist; the one the
/// saturation is processing (afa_processing) is only marked dead (the
/// saturation releases it again once afa_processing no longer names it).
/// Unlinking it from its head is the caller's business.
void AFADeleteTrans(AFATransition trans);
void afatrans_head_delete(AFATransHead head);
void afatrans_head_table_delete(AFATransTable table);
/// Releases the table, the final-state loops and their shared target (once);
/// transList, stack, loops and loop_target become null. The record stays.
void AFADelete(AlternatingFiniteAutomata* a);

// ---- listings and membership ---------------------------------------------------------------

void AFAPrintTrans(AFATransition trans);
void AFAPrint(AlternatingFiniteAutomata* a);
/// 1 if the configuration ⟨state, stacks⟩ (top first) is accepted, asking
/// for the automaton state of `state` (with a formula, its product state)
/// with the binding `bdd`.
int AFACheckMembership(AlternatingFiniteAutomata* a, Name state, FormulaTree ftree, int faState,
                       DdNode bdd, NameStack stacks);
