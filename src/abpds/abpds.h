// abpds/abpds.h: alternating Büchi pushdown systems: the system record, its
// control states, stack symbols and transitions with conjunctive right sides,
// the head tables that index transitions forward (by left side) or backward
// (by the configurations of their right sides), the tree of accepting states,
// printing and release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

// ---- records ------------------------------------------------------------------------

/// How a transition's right side turns into a binding in the saturation.
enum Relation { EQUAL = 0, CONJ = 1, TOP = 2, EMPTY = 3, VAREQU = 4, VARNEQU = 5 };

/// One control state of the system; lists are built by prepending. Counted.
struct ABPDSCtrlLocationStruct {
  Name state;
  ABPDSCtrlLocationStruct* next;
  int id;  ///< the cell's identity, dense from 1 and never reused
};
typedef ABPDSCtrlLocationStruct* ABPDSCtrlLocation;

/// One stack symbol; lists are built by prepending, so `sharp` (inserted
/// first) stays last. In the binary-code modes `stack` is the handle of the
/// cell's value set (valuation_set). Counted.
struct ABPDSStackListStruct {
  Name stack;
  ABPDSStackListStruct* next;
  int id;  ///< the cell's identity, dense from 1 and never reused
};
typedef ABPDSStackListStruct* ABPDSStackList;

/// One member ⟨state, stack1 stack2⟩ of a right side: `stack1` 0 is the empty
/// word (a pop), `stack2` 0 at most one symbol. `index` is 0 for members the
/// construction builds; the saturation uses it for levels. `aux` holds a Name
/// (`rel`: a value of a TOP choice, a variable of VAREQU/VARNEQU) or, for a
/// member of a partial rule with `index` != 0, a referenced BDD (`Binding`).
/// Counted.
struct ABPDSRightSideStruct {
  Name state;
  int index;
  union {
    Name rel;
    DdNode Binding;
  } aux;
  Name stack1;
  Name stack2;
  ABPDSRightSideStruct* next;
};
typedef ABPDSRightSideStruct* ABPDSRightSideofTransition;

/// A target already collected by a partial rule of the saturation. Counted;
/// `Binding` holds a reference when not DD_NONE.
struct ABPDSTransLabelStruct {
  Name state;
  DdNode Binding;
  int index;
  ABPDSTransLabelStruct* next;
};
typedef ABPDSTransLabelStruct* ABPDSTransLabel;

/// ⟨fromState, fromStack⟩ → the conjunction `rightSide`. `var` is the
/// quantified variable of a TOP transition (else 0); `bdd` a referenced BDD of
/// CTLBDDMgr restricting the valuations, or DD_NONE; `label` the saturation's
/// collected targets (null when built here); `next` the link in the system's
/// `trans`. Counted.
struct ABPDSTransitionStruct {
  Name fromState;
  Name fromStack;
  Relation rel;
  Name var;
  DdNode bdd;
  ABPDSRightSideofTransition rightSide;
  ABPDSTransLabel label;
  ABPDSTransitionStruct* next;
};
typedef ABPDSTransitionStruct* ABPDSTransition;

/// One record of a head's rule list; `rule` is not owned and may be null after
/// RemoveHeadTable. Counted.
struct ABPDSRuleStruct {
  ABPDSTransition rule;
  ABPDSRuleStruct* next;
};
typedef ABPDSRuleStruct* ABPDSRule;

/// A (state, stack) pair with the rules filed under it.
struct ABPDSHeadStruct {
  Name state;
  Name stack;
  unsigned long hash;
  ABPDSHeadStruct* next;  ///< chain link, chains sorted by (state, stack) descending
  ABPDSRule rules;
};
typedef ABPDSHeadStruct* ABPDSHead;

/// Heads by (state, stack); never owns transitions. `size` buckets, `mask` =
/// size − 1, `fill` heads inserted.
struct ABPDSHeadTableStruct {
  ABPDSHead* data;
  long size;
  long mask;
  long fill;
};
typedef ABPDSHeadTableStruct* ABPDSHeadTable;

/// A node of the AVL tree of accepting states, ordered by `state`. `Binding`
/// is referenced (CTLFullset or a predicate's BDD in CTPL runs; DD_NONE
/// otherwise). `per_symbol` marks a key that the preparation made from a
/// state and a symbol; only such keys answer the state-and-symbol fallback
/// of ABPDSCheckStateAcceptiness. Counted.
struct ABPDSAcceptingStateStruct {
  Name state;
  DdNode Binding;
  signed char bal;  ///< right height minus left height
  bool per_symbol;
  ABPDSAcceptingStateStruct* right;
  ABPDSAcceptingStateStruct* left;
};
typedef ABPDSAcceptingStateStruct* ABPDSAcceptingStateList;

/// The system. There is one per run, mc_abpds.
struct AlternatingBuchiPushdownSystem {
  Name startState;      ///< 0: no start configuration
  NameStack startStack; ///< top first
  ABPDSCtrlLocation ctrlList;
  ABPDSStackList stackList;
  ABPDSAcceptingStateList acceptingStateList;
  ABPDSHeadTable transList;  ///< forward while built, backward once prepared
  ABPDSTransition trans;     ///< every transition, newest first; owns them
};

// ---- run state ------------------------------------------------------------------------

/// A (state, symbol) pair as one key of the engines' open-addressed tables,
/// and the home slot of a key in a table of `size` slots (a power of two).
/// No pair has the key kAbpdsNoPair, since Names are never negative.
inline constexpr uint64_t kAbpdsNoPair = ~uint64_t{0};
inline uint64_t abpds_pair_key(Name state, Name stack) {
  return (uint64_t{static_cast<uint32_t>(state)} << 32) | static_cast<uint32_t>(stack);
}
inline size_t abpds_pair_slot(uint64_t key, size_t size) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (size - 1);
}

inline constinit AlternatingBuchiPushdownSystem mc_abpds = {};
inline constinit int state_num = 0;        ///< control states inserted
inline constinit int stack_num = 0;        ///< stack symbols inserted
inline constinit int abpds_trans_num = 0;  ///< transitions filed forward
/// Symbols that can lie below the top of the stack.
inline std::set<int> backup_stack;
/// Right sides collected by ABPDSFindRightSide, in a reused array (counted:
/// rightSideListLengthMax entries).
inline constinit int rightSideListLength = 0;
inline constinit int rightSideListLengthMax = 0;
inline constinit ABPDSRightSideofTransition* rightSideList = nullptr;
/// Counters of the inner states ("%s.%d") and inner stack symbols
/// ("epsilon.%d") that split conjunction members; never reset in a run.
inline constinit int innerStateCount = 0;
inline constinit int innerStackCount = 0;
/// The control states of the linear-time modes and of parse_stacks.
inline constinit ABPDSCtrlLocation abpdsStatesList = nullptr;

/// Releases mc_abpds (ABPDSDestory), the collection array and backup_stack,
/// and puts every global of this header back to start-up.
void abpds_reset();

// ---- construction ---------------------------------------------------------------------

/// An empty system with a fresh head table. Sets `sharp` to the Name of
/// "sharp" and empties backup_stack; outside the binary-code modes inserts
/// sharp into the stack list (ABPDSInsert2StackList) and backup_stack.
AlternatingBuchiPushdownSystem ABPDSInitial();
/// Prepends `state` unless present, counting state_num.
void ABPDSInsert2StateList(ABPDSCtrlLocation* list, Name state);
/// The cell holding `stack`, prepending a new one (counting stack_num and,
/// outside the binary-code and API-usage modes, offering the symbol to
/// abpdsValList) when absent. In the binary-code modes symbols are value-set
/// handles compared by set equality; an equal set's argument is destroyed.
ABPDSStackList ABPDSInsert2StackList(ABPDSStackList* list, Name stack);
/// The same on a value list (abpdsStackValList), counting stack_num, never
/// feeding abpdsValList.
ValList PDSInsert2StackList(ValList* list, Name stack);
/// A new member {state, index, aux 0, stack1, stack2, no next}.
ABPDSRightSideofTransition ABPDSInitRightSideofTransition(Name state, int index, Name stack1,
                                                          Name stack2);
/// A new transition {fromState, fromStack, rel, var 0, bdd none, rightSide,
/// no label, no next}, linked nowhere.
ABPDSTransition ABPDSCreateTransition(Name fromState, Relation rel, Name fromStack,
                                      ABPDSRightSideofTransition rightSide);
/// A new label {state, bdd (taken over), index}.
ABPDSTransLabel CreateABPDSTransLabel(Name state, DdNode bdd, int index);

// ---- accepting states -----------------------------------------------------------------

/// Inserts `state` with `bdd` (taken over); a present state gets `bdd` in
/// place of its old BDD, which is released, and keeps `per_symbol` once set.
/// Returns whether the subtree grew.
/// Fatal "name_bal_insert: strange bal value; can't happen??".
bool ABPDSAppend2AcceptingStateList(ABPDSAcceptingStateList* tree, Name state, DdNode bdd,
                                    bool per_symbol = false);
/// The acceptance of `state` (with `stack` on top): the node of `state`, else
/// (when `stack` is not 0 and the mode not binary) the per-symbol node of the
/// interned "%s%s" of both texts. Found: its BDD in CTPL runs, else the
/// marker 1 (as a DdNode value); absent: DD_NONE. The BDD is the tree's (no
/// reference is added).
DdNode ABPDSCheckStateAcceptiness(ABPDSAcceptingStateList tree, Name state, Name stack);

// ---- head tables ----------------------------------------------------------------------

/// The hash of a head: state² + 2·stack², on 32-bit unsigned arithmetic.
unsigned long compute_hash_value(Name state, Name stack);
ABPDSHeadTable ABPDS_head_table_empty();
ABPDSHead ABPDS_head_create(Name state, Name stack);
ABPDSHead ABPDS_head_find(ABPDSHeadTable table, Name state, Name stack);
/// `head`, inserted, or the present equal head (`head` is then freed with its
/// rule records).
ABPDSHead ABPDS_head_table_insert(ABPDSHeadTable table, ABPDSHead head);
/// The chain order: the sign of (h2.state − h1.state), then of the stacks.
int ABPDS_head_compare(ABPDSHead h1, ABPDSHead h2);

/// Forward filing under (fromState, fromStack), counting abpds_trans_num.
void ABPDSAppend2TransListFWD(ABPDSHeadTable table, ABPDSTransition trans);
/// Backward filing: one rule record under each distinct (state, stack1) of
/// the members, in member order, prepended.
void ABPDSAppend2TransList(ABPDSHeadTable table, ABPDSTransition trans);
/// Backward filing without duplicates: 0 (and `trans` destroyed) when an equal
/// transition is filed under the head of its first member; else filed as
/// ABPDSAppend2TransList but appended, and 1.
int ABPDSStrictAppend2TransList(ABPDSHeadTable table, ABPDSTransition trans);
/// The equality of ABPDSStrictAppend2TransList: the same source, relation and
/// binding, the same members as sets, and labels where a new one matches a
/// stored one regardless of its state and a stored one needs a new one of
/// its state.
bool abpds_same_transition(ABPDSTransition trans, ABPDSTransition stored);
/// Whether two members are the same: state, index, stack1 and aux (a Name at
/// index 0, a binding's handle otherwise); stack2 is not compared.
bool abpds_same_member(const ABPDSRightSideStruct* a, const ABPDSRightSideStruct* b);
/// Every member of `a` has the same member in `b`.
bool abpds_members_within(ABPDSRightSideofTransition a, ABPDSRightSideofTransition b);
/// A label of `l` for every label of `probe`: matched by index and binding,
/// and by state too when `with_state`.
bool abpds_labels_within(ABPDSTransLabel probe, ABPDSTransLabel l, bool with_state);
/// Blanks (rule = null) the first record of `trans` under the head of each of
/// its members (once per distinct head, as the backward filing files it),
/// making a missing head empty.
void RemoveHeadTable(ABPDSHeadTable table, ABPDSTransition trans);
/// Frees the records of `head` that RemoveHeadTable blanked. Only where no walk
/// of the head's list is under way.
void ABPDS_head_compact(ABPDSHead head);
/// The right sides of the rules filed under (state, stack), in the reused
/// array; rightSideListLength their number (null and 0 when none).
ABPDSRightSideofTransition* ABPDSFindRightSide(ABPDSHeadTable table, Name state, Name stack);
/// rightSideListLength = 1 when the head has a rule, else 0.
void ABPDSFindOneRightSide(ABPDSHeadTable table, Name state, Name stack);

// ---- release --------------------------------------------------------------------------

/// Frees the members, releasing the Binding of those with `index` != 0 in
/// CTPL runs (as ABPDSDestoryTransition does).
void ABPDSDestoryRightSideofTransition(ABPDSRightSideofTransition list);
void ABPDSDestoryTransition(ABPDSTransition trans);
void ABPDSDestoryTransList(ABPDSTransition list);
void ABPDS_head_delete(ABPDSHead head);
void ABPDS_head_table_delete(ABPDSHeadTable table);
void ABPDSDestoryAcceptingStateList(ABPDSAcceptingStateList tree);
void ABPDSDestoryStateList(ABPDSCtrlLocation list);
void ABPDSDestoryStackList(ABPDSStackList list);
/// Releases everything the system holds and leaves its lists null;
/// startState keeps its value. Harmless twice in a row.
void ABPDSDestory(AlternatingBuchiPushdownSystem* abpds);

// ---- printing -------------------------------------------------------------------------

/// One line "<%s,%s> --> {" members "}". In the binary-code modes every
/// symbol (the left one too) and every aux print as numbers.
void ABPDSPrintTransition(ABPDSTransition trans);
void printAcceptingState(ABPDSAcceptingStateList tree);
void ABPDSDisplay(AlternatingBuchiPushdownSystem* abpds);
