// core/pds.h: the pushdown system under check, rule insertion (as the product
// with the Büchi automaton in the LTL mode), the reachability target and the
// preparation of the saturations.
#pragma once

#include "core/heads.h"
#include "core/name.h"
#include "dd/dd.h"

/// One rule <from_state from_stack> -> <to_state to_stack1 to_stack2>; a pop
/// has to_stack1 = 0, a rewrite to_stack2 = 0. Counted memory.
struct PDSTransitionStruct {
  Name from_state;
  Name from_stack;
  Name to_state;
  Name to_stack1;
  Name to_stack2;
  Name midstate;       ///< post*: the intermediate state "^q~a^" of a push rule
  char* label;         ///< uncounted copy of the rule's label, or null
  DdNode vars;         ///< relation before/after in the rule template copies (referenced)
  int prio;            ///< priority for the priority worklist order
  PDSTransition next;  ///< next rule in insertion order
  PDSTransition post;  ///< post*: next pop rule with the same head
  char b;              ///< leaves an accepting state ("$..." outside the binary modes)
};

/// The system, held by value.
struct PushdownSystem {
  Name start_state;
  NameStack start_stack;      ///< top first; each frame's bdd conditions its locals
  DdNode start_bdd;           ///< condition on the globals at the start, or DD_NONE
  PDSTransition transitions;  ///< rules in insertion order
  PDSTransition lasttrans;
};

inline constinit PushdownSystem mc_pds{0, nullptr, DD_NONE, nullptr, nullptr};
/// The reachability target (pre* only).
inline constinit Name reach_target_state = 0;
inline constinit Name reach_target_stack = 0;
/// The target statement label of a boolean-program reachability run.
inline constinit Name bp_reach_target_label = 0;

/// An empty system: start state 0, no stack, no condition (DD_NONE), no rules.
PushdownSystem pds_empty();

/// Adds the rule <from_state from_stack> -> <to_state to_stack1 to_stack2>
/// (to_stack1 0 for a pop, to_stack2 0 for a rewrite) at the end of the list.
/// In the reachability and LTPL modes the rule goes in as given. In the LTL
/// mode it is replaced by its product with mc_ba: for each automaton
/// transition (t1, guard, t2), in list order, the rule between the product
/// states "%c%s.%s" of (from_state, t1) and (to_state, t2) (mark '$' for an
/// automaton state whose text begins with "accept", else 'p'), labelled
/// `vars` AND the guard's condition at (from_state, from_stack); a product
/// whose relation is empty is left out. `vars` keeps the caller's reference;
/// each stored rule holds its own. `lab` (or null) is copied uncounted. Each
/// record is counted memory. With mc_verbose >= 3 every stored rule is
/// printed.
void pds_insert_trans(PushdownSystem* pds, Name from_state, Name from_stack, Name to_state,
                      Name to_stack1, Name to_stack2, DdNode vars, const char* lab, int prio);

/// Prints "< %s %s > --> < %s %s %s > [%d]\n" with the five names ("*" for an
/// absent symbol) and the priority on standard output.
void pds_print_trans(PDSTransition pt);

/// The interned formula argument of the reachability run (the target text).
inline constinit Name mc_reach_target_label = 0;

/// Adds the reachability target "state:stack_symbol" given on the command line
/// (state up to the first ':'). Under post*: <state symbol> -> <$target symbol>
/// labelled "target reached" and the loop <$target symbol> -> <$target symbol>,
/// both with fullset. Under pre*: <$target t> -> <s t> labelled "beginning
/// reached" with fullset (s, t the start state and the top of the non-empty
/// start stack), and reach_target_state / reach_target_stack = the target.
/// Fatal: "reachability target must be of the form %s". A boolean program
/// (mc_bp) gives a statement label instead (bp_reach_target).
void pds_add_reach_target(PushdownSystem* pds, const char* target_label);

/// Before a saturation, over the rules in list order: under post* gives each
/// push rule its midstate "^%s~%s^" (to_state, to_stack1). Each rewrite and
/// push rule (and, in the pre* reachability mode, each pop rule, at the head
/// (to_state, 0)) becomes an edge of mc_heads at (to_state, to_stack1) from
/// (from_state, from_stack), taking its own reference to the rule's vars. A pop
/// rule otherwise goes, under post*, in front of the `post` list of its head in
/// p_heads, and under pre* gives the transition (from_state, from_stack,
/// to_state, b) of mc_trans its vars renamed by mc_perm5 (queued, origin the
/// rule), the transition going in front of mc_trans's `list` when it is new.
/// Ends with pds_find_starthead. The tables the mode uses (mc_heads, and
/// p_heads or mc_trans) must exist; the start stack must not be empty.
void pds_prepare_check(PushdownSystem* pds);

/// mc_starthead = the head of mc_heads (created when missing) of the start
/// state, in the LTL mode its product "%c%s.%s" with mc_ba's start state, and
/// the top of the (non-empty) start stack.
void pds_find_starthead(PushdownSystem* pds);

/// Releases the rules (records, labels, their references to vars) and the
/// start stack, with the references that the system holds from its reader to
/// start_bdd and to each start-stack BDD; leaves *pds empty (pds_empty).
void pds_delete(PushdownSystem* pds);

/// Releases mc_pds as pds_delete does and puts every global of this header back
/// to start-up (an empty system, no target). The references are released in
/// mc_mgr, which must be the manager the system was built in; when mc_mgr is
/// null (quit by bdd_layout_quit), they went with it and only the records are
/// released. The rule records go back to the pool, which keeps its blocks.
void pds_reset();
