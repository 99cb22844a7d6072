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
  Name midstate;        ///< post*: the intermediate state "^q~a^" of a push rule
  char* label;          ///< uncounted copy of the rule's label, or null
  DdNode vars;          ///< relation before/after in the rule template copies (referenced)
  int prio;             ///< priority for the priority worklist order
  PDSTransition next;   ///< next rule in insertion order
  PDSTransition post;   ///< post*: next pop rule with the same head
  char b;               ///< leaves an accepting state ("$..." outside the binary modes)
};

/// The system, held by value.
struct PushdownSystem {
  Name start_state;
  NameStack start_stack;     ///< top first; each frame's bdd conditions its locals
  DdNode start_bdd;          ///< condition on the globals at the start, or DD_NONE
  PDSTransition transitions; ///< rules in insertion order
  PDSTransition lasttrans;
};

inline constinit PushdownSystem mc_pds{};
/// The reachability target (pre* only).
inline constinit Name reach_target_state = 0;
inline constinit Name reach_target_stack = 0;

/// An empty system: start state 0, no stack, no condition, no rules.
PushdownSystem pds_empty();
/// Adds a rule (its product with mc_ba in the LTL mode); `vars` keeps the
/// caller's reference, the stored rules take their own. `lab` is copied.
void pds_insert_trans(PushdownSystem* pds, Name from_state, Name from_stack, Name to_state,
                      Name to_stack1, Name to_stack2, DdNode vars, const char* lab, int prio);
/// Prints "< %s %s > --> < %s %s %s > [%d]\n".
void pds_print_trans(PDSTransition pt);
/// Adds the reachability target given on the command line.
void pds_add_reach_target(PushdownSystem* pds, const char* target_label);
/// Builds the head graph and initial transitions of the selected saturation
/// and sets mc_starthead.
void pds_prepare_check(PushdownSystem* pds);
/// The start head (the last step of pds_prepare_check).
void pds_find_starthead(PushdownSystem* pds);
