// core/prestar.cpp: pre* saturation for the LTL and the reachability check and
// the acceptance of a configuration by the pre* automaton.
#include "core/prestar.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/cycle.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"

namespace {

const char* prestar_text(Name n) { return name_globals_array[n]; }

bool prestar_list_done(FATransition t) { return !t || t == fatrans_list_end; }

// Puts t in front of the index list of its key (from, name, 0), made when
// missing, and marks it indexed.
void prestar_index(FATransition t) {
  FATransition key = fatrans_table_get(&mc_index, t->from_state, t->name, 0, 0);
  t->list = key->list;
  key->list = t;
  t->f |= fatrans_indexed;
}

// The first transition of the index list of (from, name), or the end.
FATransition prestar_index_first(Name from_state, Name name) {
  FATransition key = fatrans_table_lookup_exact(&mc_index, from_state, name, 0, 0);
  return key ? key->list : nullptr;
}

// The transition that the first pass made with exactly this flag. The pass
// makes every transition the saturation reaches, so a miss is a fault here.
FATransition prestar_made(Name from_state, Name name, Name to_state, int b) {
  FATransition t = fatrans_table_lookup_exact(&mc_trans, from_state, name, to_state, b);
  if (!t) {
    common_error("internal error: pre* transition (%s, %s, %s) missing", prestar_text(from_state),
                 prestar_text(name), prestar_text(to_state));
  }
  return t;
}

// (exists p, y, b: f AND g) renamed by perm; the arguments keep their references.
DdNode prestar_join(DdNode f, DdNode g, DdPerm perm) {
  DdNode x = dd_and_exist(mc_mgr, f, g, mc_cube1);
  if (x == emptyset) return x;
  DdNode moved = dd_permute(mc_mgr, x, perm);
  dd_deref(mc_mgr, x);
  return moved;
}

// Adds z (consumed) to t unless it is empty.
void prestar_add(FATransition t, DdNode z, PDSTransition origin, Name midstate) {
  if (z == emptyset) {
    dd_deref(mc_mgr, z);
    return;
  }
  add_bdd_trans(&mc_trans, t, z, origin, midstate);
}

// Fresh tables for a saturation; tables of an earlier one are released.
void prestar_new_tables() {
  heads_reset();
  fatrans_reset();
  mc_heads = head_table_empty();
  // Only the listing (-r2 and up) walks the automaton's chains in order.
  mc_trans = fatrans_table_empty(mc_reach < 2);
  mc_trans.list = fatrans_list_end;
  mc_index = fatrans_table_empty(true);
  mc_index.usestack = fatrans_use_list_end;
  mc_starthead = nullptr;
}

// ---- LTL check -------------------------------------------------------------

// First pass, without BDD work: makes every transition the saturation can
// reach, every summary edge, and the complete index lists.
void prestar_structure() {
  while (mc_trans.list != fatrans_list_end) {
    FATransition t = mc_trans.list;
    mc_trans.list = t->list;
    prestar_index(t);
    Head h = head_find(&mc_heads, t->from_state, t->name);
    if (!h) continue;
    const Name s = t->to_state;
    for (Rule r = h->rules; r; r = r->next) {
      if (r->tail) {
        const int b = t->b | r->b;
        Head callee_end = head_table_get(&mc_heads, s, r->tail);
        head_add_rule(callee_end, r->head, 0, b, 1, r->origin, 0, emptyset);
        for (FATransition t1 = prestar_index_first(s, r->tail); !prestar_list_done(t1);
             t1 = t1->list) {
          fatrans_table_get(&mc_trans, r->head->state, r->head->name, t1->to_state, t1->b | b);
        }
      } else {
        fatrans_table_get(&mc_trans, r->head->state, r->head->name, s, t->b | r->b);
      }
    }
  }
}

// The heads that a lower frame of the start stack puts on top, once the
// frames above it are popped, have no rule leading to them, so the search
// from the start head would leave them out of the later passes and of the
// cycle search. Edges with the empty relation, from each head that pops a
// start frame to each head it can uncover, give the graph that shape; no
// value crosses them.
void prestar_start_frame_edges() {
  std::vector<Name> states{mc_starthead->state}, next;
  for (NameStack frame = mc_pds.start_stack; frame && frame->next; frame = frame->next) {
    next.clear();
    for (Name c : states) {
      Head from = head_table_get(&mc_heads, c, frame->name);
      for (FATransition t = prestar_index_first(c, frame->name); !prestar_list_done(t);
           t = t->list) {
        Head below = head_table_get(&mc_heads, t->to_state, frame->next->name);
        head_add_rule(below, from, 0, 0, 1, nullptr, 0, emptyset);
        bool known = false;
        for (Name n : next) known |= n == t->to_state;
        if (!known) next.push_back(t->to_state);
      }
    }
    std::swap(states, next);
  }
}

// Second pass: the return relations of the heads reachable from the start,
// completing the summary edges. Each value goes to the twin whose flag the
// first pass gave it, so that unflagged paths never feed accepting edges.
void prestar_returns() {
  while (FATransition t = fatrans_worklist_take(&mc_trans)) {
    if (mc_verbose >= 3) {
      printf("%s %s %s\n", prestar_text(t->from_state), prestar_text(t->name),
             prestar_text(t->to_state));
    }
    DdNode newpart = fatrans_take_pending(t);
    Head h = head_find(&mc_heads, t->from_state, t->name);
    const Name s = t->to_state;
    for (Rule r = h ? h->rules : nullptr; r; r = r->next) {
      if (!r->head->comp) continue;
      const int b = t->b | r->b;
      if (r->tail) {
        DdNode x2 = prestar_join(newpart, r->vars, mc_perm2);
        if (x2 == emptyset) {
          dd_deref(mc_mgr, x2);
          continue;
        }
        Head callee_end = head_find(&mc_heads, s, r->tail);
        if (!callee_end) common_error("internal error: pre* summary edge missing");
        head_add_rule(callee_end, r->head, 0, b, 1, r->origin, 0, x2);
        for (FATransition t1 = prestar_index_first(s, r->tail); !prestar_list_done(t1);
             t1 = t1->list) {
          DdNode z = prestar_join(x2, t1->rel, mc_perm1);
          if (z == emptyset) {
            dd_deref(mc_mgr, z);
            continue;
          }
          FATransition target =
              prestar_made(r->head->state, r->head->name, t1->to_state, t1->b | b);
          add_bdd_trans(&mc_trans, target, z, r->origin, s);
        }
        dd_deref(mc_mgr, x2);
      } else {
        DdNode z = prestar_join(newpart, r->vars, mc_perm1);
        if (z == emptyset) {
          dd_deref(mc_mgr, z);
          continue;
        }
        FATransition target = prestar_made(r->head->state, r->head->name, s, b);
        add_bdd_trans(&mc_trans, target, z, r->origin, r->is_new ? t->from_state : 0);
      }
    }
    dd_deref(mc_mgr, newpart);
  }
}

// Third pass: backwards from the repeating heads into "__s__", which accepts
// any stack, so the frame a push leaves below does not matter.
void prestar_to_repeating() {
  while (FATransition t = fatrans_worklist_take(&mc_trans)) {
    if (!(t->f & fatrans_indexed)) prestar_index(t);
    DdNode newpart = fatrans_take_pending(t);
    if (mc_verbose >= 2) printf("%s %s\n", prestar_text(t->from_state), prestar_text(t->name));
    Head h = head_find(&mc_heads, t->from_state, t->name);
    for (Rule r = h ? h->rules : nullptr; r; r = r->next) {
      if (!r->head->comp) continue;
      DdNode z = prestar_join(newpart, r->vars, mc_perm1);
      const Name mid = r->tail ? mc_sstate : (r->is_new ? t->from_state : 0);
      FATransition target =
          z == emptyset ? nullptr
                        : fatrans_table_get(&mc_trans, r->head->state, r->head->name, mc_sstate, 0);
      prestar_add(target, z, r->origin, mid);
    }
    dd_deref(mc_mgr, newpart);
  }
}

// ---- reachability check ------------------------------------------------------

// States whose pop rules have been turned into transitions, by Name.
std::vector<char> prestar_pops_done;

// The pop rules into state c become transitions at the first transition taken
// from c, and only then. The edges stay in the graph; the mark stands for the
// emptied list.
void prestar_pops_into(Name c) {
  if (static_cast<size_t>(c) >= prestar_pops_done.size()) {
    prestar_pops_done.resize(static_cast<size_t>(name_globals_used) + 1, 0);
  }
  if (prestar_pops_done[static_cast<size_t>(c)]) return;
  prestar_pops_done[static_cast<size_t>(c)] = 1;
  Head pops = head_find(&mc_heads, c, 0);
  for (Rule r = pops ? pops->rules : nullptr; r; r = r->next) {
    DdNode z = dd_permute(mc_mgr, r->vars, mc_perm5);
    FATransition target = fatrans_table_get(&mc_trans, r->head->state, r->head->name, c, 0);
    prestar_add(target, z, r->origin, 0);
  }
}

// Demand stops the propagation only once the start configuration is
// accepted: a flagged transition alone says only that the start head is
// reached with some valuations and some stack below.
void prestar_check_demand(bool* confirmed) {
  if (!demand_finished || *confirmed) return;
  if (prestar_accepts(mc_starthead->state, mc_pds.start_bdd, mc_pds.start_stack)) {
    *confirmed = true;
  } else {
    demand_finished = 0;
  }
}

// The transition (h, s, b) of mc_trans when a join may still add to it;
// fatrans_list_end when it is missing, null when it is complete (it has
// processed every valuation, so the join, and its package calls, would add
// nothing).
FATransition prestar_incomplete(Head h, Name s, int b) {
  FATransition t = fatrans_table_lookup_exact(&mc_trans, h->state, h->name, s, b);
  if (!t) return fatrans_list_end;
  return t->rel == fullset ? nullptr : t;
}

void prestar_reach_saturate() {
  bool confirmed = false;
  while (true) {
    prestar_check_demand(&confirmed);
    FATransition t = fatrans_worklist_take(&mc_trans);
    if (!t) break;
    const Name c = t->from_state;
    const Name s = t->to_state;
    if (mc_verbose >= 3) {
      printf("%s %s %s\n", prestar_text(c), prestar_text(t->name), prestar_text(s));
    }
    if (!(t->f & fatrans_indexed)) prestar_index(t);
    DdNode newpart = fatrans_take_pending(t);
    if (demand_finished && !t->b) {
      dd_deref(mc_mgr, newpart);
      continue;
    }
    prestar_pops_into(c);
    Head h = head_find(&mc_heads, c, t->name);
    for (Rule r = h ? h->rules : nullptr; r; r = r->next) {
      if (r->tail) {
        DdNode x2 = prestar_join(newpart, r->vars, mc_perm2);
        if (x2 == emptyset) {
          dd_deref(mc_mgr, x2);
          continue;
        }
        Head callee_end = head_table_get(&mc_heads, s, r->tail);
        head_add_rule(callee_end, r->head, 0, 0, 1, r->origin, 0, x2);
        for (FATransition t1 = prestar_index_first(s, r->tail); !prestar_list_done(t1);
             t1 = t1->list) {
          FATransition target = prestar_incomplete(r->head, t1->to_state, 0);
          if (!target) continue;
          DdNode z = prestar_join(x2, t1->rel, mc_perm1);
          if (z != emptyset && target == fatrans_list_end) {
            target = fatrans_table_get(&mc_trans, r->head->state, r->head->name, t1->to_state, 0);
          }
          prestar_add(target, z, r->origin, s);
        }
        if (s == mc_sstate) {
          DdNode any = dd_exist(mc_mgr, x2, mc_cube1);
          DdNode z = dd_permute(mc_mgr, any, mc_perm1);
          dd_deref(mc_mgr, any);
          FATransition target = z == emptyset ? nullptr
                                              : fatrans_table_get(&mc_trans, r->head->state,
                                                                  r->head->name, mc_sstate, 0);
          prestar_add(target, z, r->origin, mc_sstate);
        }
        dd_deref(mc_mgr, x2);
      } else {
        FATransition target = prestar_incomplete(r->head, s, r->b);
        if (!target) continue;
        DdNode z = prestar_join(newpart, r->vars, mc_perm1);
        if (z != emptyset && target == fatrans_list_end) {
          target = fatrans_table_get(&mc_trans, r->head->state, r->head->name, s, r->b);
        }
        prestar_add(target, z, r->origin, r->is_new ? c : 0);
      }
    }
    dd_deref(mc_mgr, newpart);
  }
}

// ---- acceptance ----------------------------------------------------------------

// The label of t so far: processed and pending valuations (referenced).
DdNode prestar_label(FATransition t) {
  if (t->trans == emptyset) return dd_ref(t->rel);
  return dd_or(mc_mgr, t->rel, t->trans);
}

DdNode prestar_condition(DdNode bdd) { return bdd == DD_NONE ? fullset : bdd; }

// The states reached after a prefix of the stack, each with the globals it
// can be reached with (p copy). Reused between tests.
std::vector<std::pair<Name, DdNode>> prestar_level, prestar_next_level;

void prestar_release_level(std::vector<std::pair<Name, DdNode>>* level) {
  for (auto& [state, set] : *level) dd_deref(mc_mgr, set);
  level->clear();
}

// Adds set (consumed) to the entry of state in level.
void prestar_level_add(std::vector<std::pair<Name, DdNode>>* level, Name state, DdNode set) {
  for (auto& [s, have] : *level) {
    if (s != state) continue;
    DdNode joined = dd_or(mc_mgr, have, set);
    dd_deref(mc_mgr, have);
    dd_deref(mc_mgr, set);
    have = joined;
    return;
  }
  level->emplace_back(state, set);
}

// Depth-first search of prestar_findstack from one frame on.
bool prestar_findstack_from(Name state, DdNode bdd, NameStack frame, size_t depth,
                            prestar_pick_fn pick, std::vector<PrestarPosition>* path) {
  if (bdd == emptyset) return false;
  if (!frame) return state == mc_sstate;
  if (state == mc_sstate) {
    for (; frame; frame = frame->next, depth++) {
      PrestarPosition& pos = (*path)[depth];
      dd_deref(mc_mgr, pos.bdd);
      pos = PrestarPosition{nullptr, frame->name, dd_ref(fullset)};
    }
    return true;
  }
  DdNode start = dd_and(mc_mgr, bdd, prestar_condition(frame->bdd));
  for (FATransition t = prestar_index_first(state, frame->name); !prestar_list_done(t);
       t = t->list) {
    DdNode label = prestar_label(t);
    DdNode set = dd_and(mc_mgr, start, label);
    dd_deref(mc_mgr, label);
    DdNode below = prestar_join(set, fullset, mc_perm2);
    const bool found =
        prestar_findstack_from(t->to_state, below, frame->next, depth + 1, pick, path);
    dd_deref(mc_mgr, below);
    if (found && frame->next) {
      // Keep only what agrees with the globals chosen for the frame below.
      DdNode lower = dd_exist(mc_mgr, (*path)[depth + 1].bdd, mc_cube4);
      DdNode lower_q = dd_permute(mc_mgr, lower, mc_perm3);
      dd_deref(mc_mgr, lower);
      DdNode narrowed = dd_and(mc_mgr, set, lower_q);
      dd_deref(mc_mgr, lower_q);
      dd_deref(mc_mgr, set);
      set = narrowed;
    }
    if (found && set != emptyset) {
      PrestarPosition& pos = (*path)[depth];
      dd_deref(mc_mgr, pos.bdd);
      pos = PrestarPosition{t, frame->name, pick(set, t->to_state == mc_sstate ? 0 : 1)};
      dd_deref(mc_mgr, set);
      dd_deref(mc_mgr, start);
      return true;
    }
    dd_deref(mc_mgr, set);
  }
  dd_deref(mc_mgr, start);
  return false;
}

}  // namespace

// ---- interfaces ----------------------------------------------------------------

PreStarResult compute_prestar() {
  if (mc_reach) return compute_prestar_reachability();
  common_resource_setmark(2);
  prestar_new_tables();
  mc_trans.usestack = 0;
  pds_prepare_check(&mc_pds);
  common_resource_displaymark(2, "building pds", nullptr);
  common_resource_setmark(2);
  mc_trans.usestack = fatrans_use_list;

  prestar_structure();
  prestar_start_frame_edges();
  dfs_search(mc_starthead);
  common_resource_displaymark(2, "pre* first pass", nullptr);
  common_resource_setmark(2);
  mc_trans.usestack = 0;

  prestar_returns();
  common_resource_displaymark(2, "pre* second pass", &mctime_pre2);
  get_rid_of_the_bs(&mc_trans);
  find_cycles();
  common_resource_setmark(2);

  prestar_to_repeating();
  common_resource_displaymark(2, "pre*", &mctime_pre3);
  return PreStarResult{prestar_start_accepted()};
}

PreStarResult compute_prestar_reachability() {
  common_resource_setmark(2);
  prestar_new_tables();
  mc_trans.usestack = 0;
  pds_prepare_check(&mc_pds);
  prestar_pops_done.assign(static_cast<size_t>(name_globals_used) + 1, 0);

  FATransition target =
      fatrans_table_get(&mc_trans, reach_target_state, reach_target_stack, mc_sstate, 0);
  add_bdd_trans(&mc_trans, target, dd_ref(fullset), nullptr, 0);

  common_resource_displaymark(2, "building pds", nullptr);
  common_resource_setmark(2);
  common_resource_displaymark(2, "pre* first pass", nullptr);
  common_resource_setmark(2);
  demand_finished = 0;
  mc_trans.usestack = 0;

  prestar_reach_saturate();
  common_resource_displaymark(2, "pre* second pass", &mctime_pre2);
  return PreStarResult{prestar_start_accepted()};
}

bool prestar_accepts(Name state, DdNode bdd, NameStack stack) {
  prestar_release_level(&prestar_level);
  prestar_level.emplace_back(state, dd_ref(prestar_condition(bdd)));
  bool accepted = false;
  for (NameStack frame = stack; frame && !accepted && !prestar_level.empty(); frame = frame->next) {
    const DdNode local = prestar_condition(frame->bdd);
    for (const auto& [from, set] : prestar_level) {
      if (from == mc_sstate) {
        accepted = true;
        break;
      }
      DdNode start = dd_and(mc_mgr, set, local);
      for (FATransition t = prestar_index_first(from, frame->name);
           !accepted && !prestar_list_done(t); t = t->list) {
        DdNode label = prestar_label(t);
        DdNode below = dd_and_exist(mc_mgr, start, label, mc_cube1);
        dd_deref(mc_mgr, label);
        if (below == emptyset) {
          dd_deref(mc_mgr, below);
        } else if (t->to_state == mc_sstate) {
          dd_deref(mc_mgr, below);
          accepted = true;
        } else {
          prestar_level_add(&prestar_next_level, t->to_state, dd_permute(mc_mgr, below, mc_perm2));
          dd_deref(mc_mgr, below);
        }
      }
      dd_deref(mc_mgr, start);
      if (accepted) break;
    }
    prestar_release_level(&prestar_level);
    std::swap(prestar_level, prestar_next_level);
  }
  // An empty stack is accepted exactly in "__s__".
  if (!stack && state == mc_sstate) accepted = true;
  prestar_release_level(&prestar_level);
  prestar_release_level(&prestar_next_level);
  return accepted;
}

bool prestar_findstack(Name state, DdNode bdd, NameStack stack, prestar_pick_fn pick,
                       std::vector<PrestarPosition>* path) {
  for (PrestarPosition& pos : *path) dd_deref(mc_mgr, pos.bdd);
  path->clear();
  size_t frames = 0;
  for (NameStack frame = stack; frame; frame = frame->next) frames++;
  path->assign(frames, PrestarPosition{nullptr, 0, DD_NONE});
  const bool found = prestar_findstack_from(state, prestar_condition(bdd), stack, 0, pick, path);
  if (!found) {
    for (PrestarPosition& pos : *path) dd_deref(mc_mgr, pos.bdd);
    path->clear();
  }
  return found;
}

bool prestar_start_accepted() {
  return mc_starthead && prestar_accepts(mc_starthead->state, mc_pds.start_bdd, mc_pds.start_stack);
}
