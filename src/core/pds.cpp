// core/pds.cpp: the pushdown system under check: rule insertion (the product
// with the Büchi automaton in the LTL mode), the reachability target, and the
// head graph and initial transitions that a saturation starts from.
#include "core/pds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/common.h"
#include "base/pool.h"
#include "core/ba.h"
#include "core/bdd.h"
#include "core/expr.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/seam_boolprog.h"

namespace {

// Scratch for composed names, kept so that a product or midstate name costs no
// allocation once the buffer has grown.
std::string pds_namebuf;

const char* pds_text(Name n) { return name_globals_array[n]; }

// The Name of "%c%s.%s": the mark says whether the automaton state accepts.
Name pds_product_state(Name state, Name ba_state) {
  const char* t = pds_text(ba_state);
  pds_namebuf.assign(1, strncmp(t, "accept", 6) == 0 ? '$' : 'p');
  pds_namebuf += pds_text(state);
  pds_namebuf += '.';
  pds_namebuf += t;
  return name_create(pds_namebuf.c_str());
}

// The Name of "^%s~%s^", the automaton state that post* puts between the two
// pushed symbols.
Name pds_midstate(Name state, Name symbol) {
  pds_namebuf.assign(1, '^');
  pds_namebuf += pds_text(state);
  pds_namebuf += '~';
  pds_namebuf += pds_text(symbol);
  pds_namebuf += '^';
  return name_create(pds_namebuf.c_str());
}

// The rules, which the saturations read at every step: kept together, they
// share cache lines and pages.
RecordPool pds_rule_pool(sizeof(PDSTransitionStruct));

/// Every global of pds.h, as it stands at start-up.
const common_start_values<mc_pds, reach_target_state, reach_target_stack, bp_reach_target_label,
                          mc_reach_target_label>
    pds_start;

// Appends a rule; it takes over the caller's reference to `vars`.
void pds_append(PushdownSystem* pds, Name from_state, Name from_stack, Name to_state,
                Name to_stack1, Name to_stack2, DdNode vars, const char* lab, int prio) {
  PDSTransition pt = static_cast<PDSTransition>(pds_rule_pool.take());
  *pt = PDSTransitionStruct{};
  pt->from_state = from_state;
  pt->from_stack = from_stack;
  pt->to_state = to_state;
  pt->to_stack1 = to_stack1;
  pt->to_stack2 = to_stack2;
  if (lab) {
    pt->label = strdup(lab);
    if (!pt->label) common_error("cannot allocate heap-space");
  }
  pt->vars = vars;
  pt->prio = prio;
  // Binary-code states are addresses, so their names carry no acceptance.
  pt->b = static_cast<char>(!mc_check_binary && pds_text(from_state)[0] == '$');
  if (mc_verbose >= 3) pds_print_trans(pt);
  if (pds->lasttrans)
    pds->lasttrans->next = pt;
  else
    pds->transitions = pt;
  pds->lasttrans = pt;
}

}  // namespace

PushdownSystem pds_empty() { return PushdownSystem{0, nullptr, DD_NONE, nullptr, nullptr}; }

void pds_insert_trans(PushdownSystem* pds, Name from_state, Name from_stack, Name to_state,
                      Name to_stack1, Name to_stack2, DdNode vars, const char* lab, int prio) {
  if (mc_reach || mc_LTPL) {
    pds_append(pds, from_state, from_stack, to_state, to_stack1, to_stack2, dd_ref(vars), lab,
               prio);
    return;
  }
  for (BATransition t = mc_ba.transitions; t; t = t->next) {
    DdNode c = build_condition(t->condition, from_state, from_stack);
    DdNode v = dd_and(mc_mgr, vars, c);
    dd_deref(mc_mgr, c);
    if (v == emptyset) {
      dd_deref(mc_mgr, v);
      continue;
    }
    Name from = pds_product_state(from_state, t->from_state);
    Name to = pds_product_state(to_state, t->to_state);
    pds_append(pds, from, from_stack, to, to_stack1, to_stack2, v, lab, prio);
  }
}

void pds_print_trans(PDSTransition pt) {
  printf("< %s %s > --> < %s %s %s > [%d]\n", pds_text(pt->from_state), pds_text(pt->from_stack),
         pds_text(pt->to_state), pds_text(pt->to_stack1), pds_text(pt->to_stack2), pt->prio);
}

void pds_add_reach_target(PushdownSystem* pds, const char* target_label) {
  Name state, symbol;
  if (mc_bp) {
    bp_reach_target(target_label, &state, &symbol);
  } else {
    const char* colon = strchr(target_label, ':');
    if (!colon) common_error("reachability target must be of the form %s", "state:stack_symbol");
    state = name_create(std::string(target_label, colon).c_str());
    symbol = name_create(colon + 1);
  }
  const Name target = name_create("$target");
  if (mc_poststar) {
    // The target leads into an accepting loop, so reaching it is an accepting
    // cycle.
    pds_insert_trans(pds, state, symbol, target, symbol, 0, fullset, "target reached", 0);
    pds_insert_trans(pds, target, symbol, target, symbol, 0, fullset, nullptr, 0);
  } else {
    const Name top = pds->start_stack->name;
    pds_insert_trans(pds, target, top, pds->start_state, top, 0, fullset, "beginning reached", 0);
    reach_target_state = state;
    reach_target_stack = symbol;
  }
}

void pds_prepare_check(PushdownSystem* pds) {
  // Pre* reachability collects the pop rules into a state at its head (c', 0).
  const bool pop_edges = !mc_poststar && mc_reach;
  for (PDSTransition r = pds->transitions; r; r = r->next) {
    if (mc_poststar && r->to_stack1 && r->to_stack2)
      r->midstate = pds_midstate(r->to_state, r->to_stack1);
    if (r->to_stack1 || pop_edges) {
      Head h1 = head_table_get(&mc_heads, r->to_state, r->to_stack1);
      Head h0 = head_table_get(&mc_heads, r->from_state, r->from_stack);
      head_add_rule(h1, h0, r->to_stack2, r->b, 0, r, 0, r->vars);
    } else if (mc_poststar) {
      Head h = head_table_get(&p_heads, r->from_state, r->from_stack);
      r->post = h->post;
      h->post = r;
    } else {
      const long fill = mc_trans.fill;
      FATransition t =
          fatrans_table_get(&mc_trans, r->from_state, r->from_stack, r->to_state, r->b);
      // A new transition joins the list of all transitions once, unless the
      // table's own insertion flags already put it there.
      if (mc_trans.fill != fill && !(mc_trans.usestack & fatrans_use_list)) {
        t->list = mc_trans.list;
        mc_trans.list = t;
      }
      add_bdd_trans(&mc_trans, t, dd_permute(mc_mgr, r->vars, mc_perm5), r, 0);
    }
  }
  pds_find_starthead(pds);
}

void pds_find_starthead(PushdownSystem* pds) {
  const Name state =
      mc_reach ? pds->start_state : pds_product_state(pds->start_state, mc_ba.start_state);
  mc_starthead = head_table_get(&mc_heads, state, pds->start_stack->name);
}

void pds_delete(PushdownSystem* pds) {
  for (PDSTransition pt = pds->transitions; pt;) {
    PDSTransition next = pt->next;
    dd_deref(mc_mgr, pt->vars);
    free(pt->label);
    pds_rule_pool.give(pt);
    pt = next;
  }
  for (NameStack e = pds->start_stack; e; e = e->next) dd_deref(mc_mgr, e->bdd);
  name_stack_delete(&pds->start_stack);
  dd_deref(mc_mgr, pds->start_bdd);
  *pds = pds_empty();
}

void pds_reset() {
  if (!mc_mgr) {
    // The manager took the references with it; only the records remain.
    for (PDSTransition pt = mc_pds.transitions; pt; pt = pt->next) pt->vars = DD_NONE;
    for (NameStack e = mc_pds.start_stack; e; e = e->next) e->bdd = DD_NONE;
    mc_pds.start_bdd = DD_NONE;
  }
  pds_delete(&mc_pds);
  pds_start.restore();
}
