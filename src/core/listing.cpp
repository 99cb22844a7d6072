// core/listing.cpp: the listings of the saturated post* and pre* automata.
#include "core/listing.h"

#include <cstdio>

#include "core/bdd.h"
#include "core/fatrans.h"
#include "core/mcheck.h"
#include "core/name.h"

namespace {

const char* listing_text(Name n) { return name_globals_array[n]; }

// Transitions out of accepting product states, and those that never got a
// valuation, are left out.
bool listing_shown(FATransition t) {
  // Each boolean function has one node in a BDD manager, so comparing with emptyset is enough to
  // recognise a false relation.
  return t->rel != emptyset && listing_text(t->from_state)[0] != '$';
}

void listing_line(FATransition t) {
  printf("%s -[%s]-> %s\n", listing_text(t->from_state), listing_text(t->name),
         listing_text(t->to_state));
}

void listing_post_label(FATransition t) {
  Name from_ctrl, from_stack, to_ctrl, to_stack;
  get_names_from_state(t->from_state, &from_ctrl, &from_stack);
  // At level 3 the function returns from this branch, so to_state is split only for the full
  // relation.
  if (mc_reach == 3) {
    if (listing_text(t->from_state)[0] == '^') return;  // midstates carry no front part
    // dd_exist quantifies the mc_cube8 variables away into a new reference, which is released
    // after printing; t->rel itself stays untouched.
    DdNode front = dd_exist(mc_mgr, t->rel, mc_cube8);
    print_bdd(front, post_set_front, 0, t->name, 0, 0);
    dd_deref(mc_mgr, front);
    return;
  }
  get_names_from_state(t->to_state, &to_ctrl, &to_stack);
  // A negative from_stack means the source has no stack part and selects post_set_init; a negative
  // to_stack is passed on as 0.
  if (from_stack >= 0) {
    print_bdd(t->rel, post_set_mid, from_stack, t->name, 0, to_stack >= 0 ? to_stack : 0);
  } else {
    print_bdd(t->rel, post_set_init, 0, t->name, 0, to_stack >= 0 ? to_stack : 0);
  }
}

void listing_pre_label(FATransition t) {
  if (mc_reach == 3) {
    // The pre* front part quantifies over mc_cube2, not the mc_cube8 of post*, and has no
    // exception for "^" sources.
    DdNode front = dd_exist(mc_mgr, t->rel, mc_cube2);
    print_bdd(front, pre_set_front, t->name, 0, 0, 0);
    dd_deref(mc_mgr, front);
  } else {
    print_bdd(t->rel, pre_set_all, t->name, 0, 0, 0);
  }
}

}  // namespace

void print_post_automaton(const FATransTable* table) {
  printf("\n--- START FA ---\n");
  int listed = 0;
  for (long i = 0; i < table->size; i++) {
    for (FATransition t = table->data[i]; t; t = t->next) {
      if (!listing_shown(t)) continue;
      listing_line(t);
      if (mc_reach > 2) listing_post_label(t);
      // Counts printed transitions only: a chain of three with one false relation and one "$"
      // source adds 1. A midstate listed without a label still counts.
      listed++;
    }
  }
  printf("--- END FA ---The number of transition rules: %d\n\n", listed);
}

void print_pre_automaton(const FATransTable* table) {
  printf("\n--- START FA ---\n");
  for (long i = 0; i < table->size; i++) {
    for (FATransition t = table->data[i]; t; t = t->next) {
      if (!listing_shown(t)) continue;
      listing_line(t);
      if (mc_reach > 2) listing_pre_label(t);
    }
  }
  printf("--- END FA ---\n\n");
}
