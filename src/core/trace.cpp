// core/trace.cpp: witness runs. After post* the run is rebuilt backwards from
// the goal through the origins the saturation recorded; after pre* forwards
// from the start configuration through the pre* automaton. The loop back to
// the repeating head is found by a backward search over the head graph.
//
// Valuations of positions use the copies of the automaton labels (see
// core/poststar.cpp and core/prestar.cpp): after post* an active position
// holds pp, y', q, y''' (group 4) and a passive one p, y, y', q, y'''
// (group 5); after pre* a position holds p, y and q (group 1), or p, y
// (group 0) when it leads into "__s__".
#include "core/trace.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "base/common.h"
#include "core/bdd.h"
#include "core/cycle_methods.h"
#include "core/fatrans.h"
#include "core/heads.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/pds.h"
#include "core/prestar.h"
#include "core/seam_boolprog.h"

namespace {

// ---- BDD handles owned by the trace ---------------------------------------------

// One reference, released with the object; keeps the trace's many
// intermediate sets from leaking on the early exits of the searches.
class TraceBdd {
 public:
  TraceBdd() : n_(DD_NONE) {}
  static TraceBdd take(DdNode n) { return TraceBdd(n); }
  static TraceBdd copy(DdNode n) { return TraceBdd(dd_ref(n)); }
  TraceBdd(const TraceBdd& o) : n_(o.n_ == DD_NONE ? DD_NONE : dd_ref(o.n_)) {}
  TraceBdd(TraceBdd&& o) noexcept : n_(o.n_) { o.n_ = DD_NONE; }
  TraceBdd& operator=(TraceBdd o) {
    std::swap(n_, o.n_);
    return *this;
  }
  ~TraceBdd() {
    if (n_ != DD_NONE) dd_deref(mc_mgr, n_);
  }
  DdNode get() const { return n_; }
  DdNode release() {
    DdNode n = n_;
    n_ = DD_NONE;
    return n;
  }
  bool empty() const { return n_ == emptyset; }
  TraceBdd operator&(const TraceBdd& o) const { return take(dd_and(mc_mgr, n_, o.n_)); }
  TraceBdd operator&(DdNode o) const { return take(dd_and(mc_mgr, n_, o)); }
  TraceBdd operator|(const TraceBdd& o) const { return take(dd_or(mc_mgr, n_, o.n_)); }
  TraceBdd exist(DdNode cube) const { return take(dd_exist(mc_mgr, n_, cube)); }
  TraceBdd perm(DdPerm p) const { return take(dd_permute(mc_mgr, n_, p)); }
  TraceBdd one(int group) const { return take(find_one(n_, group)); }

 private:
  explicit TraceBdd(DdNode n) : n_(n) {}
  DdNode n_;
};

// A new reference to n, owned by the result.
TraceBdd trace_ref(DdNode n) { return TraceBdd::copy(n); }

// ---- configurations -----------------------------------------------------------------

const char* trace_text(Name n) { return name_globals_array[n]; }

// Every element made by one trace; released together at its end, since the
// configurations share their lower positions.
std::vector<Path> trace_elements;

// A position of `state` reading `name` into `to`. `t` may be null after pre*
// for a position that the automaton holds no transition for (below "__s__").
Path trace_new(FATransition t, Name state, Name name, Name to, TraceBdd bdd, OriginList l,
               Path next) {
  Path p = static_cast<Path>(common_malloc(sizeof(PathElementStruct)));
  *p = PathElementStruct{t, bdd.release(), l, next, nullptr, nullptr, state, name, to};
  trace_elements.push_back(p);
  return p;
}

Path trace_new_t(FATransition t, TraceBdd bdd, OriginList l, Path next) {
  return trace_new(t, t->from_state, t->name, t->to_state, std::move(bdd), l, next);
}

void trace_free_all() {
  for (Path p : trace_elements) {
    if (p->bdd != DD_NONE) dd_deref(mc_mgr, p->bdd);
    common_free(p, sizeof(PathElementStruct));
  }
  trace_elements.clear();
}

bool trace_is_start_state(Name s) {
  const char* text = trace_text(s);
  if (std::strncmp(text, "__s", 3) != 0) return false;
  const size_t len = std::strlen(text);
  if (len < 5 || std::strcmp(text + len - 2, "__") != 0) return false;
  for (size_t i = 3; i + 2 < len; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// The control state as printed: outside the reachability mode a product
// state "$s.a" / "ps.a" shows only its model state s, which may itself hold
// dots (the automaton's state never does).
void trace_print_state(Name state) {
  const char* text = trace_text(state);
  if (mc_reach || !text[0]) {
    printf("%s", text);
    return;
  }
  const char* dot = std::strrchr(text + 1, '.');
  const size_t len = dot ? static_cast<size_t>(dot - (text + 1)) : std::strlen(text + 1);
  printf("%.*s", static_cast<int>(len), text + 1);
}

void trace_print_if(const TraceBdd& v, print_templates dsc, int l1, int l2) {
  if (v.get() != fullset) print_bdd(v.get(), dsc, l1, l2, 0, 0);
}

void output_path_post(Path p) {
  trace_print_state(p->state);
  trace_print_if(trace_ref(p->bdd).exist(mc_cube7), post_trans_set, 0, 0);
  printf(" <");
  for (Path e = p; e; e = e->next) {
    if (e != p) printf(" ");
    const Name name = e->name;
    printf("%s", trace_text(name));
    TraceBdd locals = trace_ref(e->bdd).exist(mc_cube1).exist(mc_cube8).exist(mc_cube9);
    trace_print_if(locals, post_trans_set, 0, name);
  }
  printf(">\n");
}

void output_path_pre(Path p) {
  trace_print_state(p->state);
  // A pushed top may still carry the second frame's copy: it is not shown.
  TraceBdd top = trace_ref(p->bdd).exist(mc_cube6);
  trace_print_if(top.exist(mc_cube4), fatrans_set, 0, 0);
  printf(" <");
  for (Path e = p; e; e = e->next) {
    if (e != p) printf(" ");
    const Name name = e->name;
    printf("%s", trace_text(name));
    TraceBdd locals = trace_ref(e->bdd).exist(mc_cube6).exist(mc_cube5);
    trace_print_if(locals, fatrans_set, name, 0);
  }
  printf(">\n");
}

void trace_label_post(PDSTransition pt) {
  if (pt && pt->label && pt->label[0]) printf("  [ %s ]\n", pt->label);
}

void trace_label_pre(PDSTransition pt) {
  if (pt && pt->label) printf("  [ %s ]\n", pt->label);
}

[[noreturn]] void trace_lost(const char* where) {
  common_error("internal error: the witness run is lost in %s", where);
}

bool trace_meets(DdNode a, DdNode b) {
  DdNode x = dd_and(mc_mgr, a, b);
  const bool meets = x != emptyset;
  dd_deref(mc_mgr, x);
  return meets;
}

// The last origin of t whose valuations meet v (the oldest), or null.
OriginList trace_last_meeting(FATransition t, DdNode v) {
  OriginList found = nullptr;
  for (OriginList o = t ? t->origin : nullptr; o; o = o->next) {
    if (trace_meets(o->bdd, v)) found = o;
  }
  return found;
}

// ---- post*: the run back from the goal ---------------------------------------------

FATransition trace_post_indexed(Name from, Name name) {
  FATransition key = fatrans_table_lookup_exact(&p_index, from, name, 0, 0);
  return key ? key->list : nullptr;
}

FATransition trace_post_trans(Name from, Name name, Name to) {
  FATransition t = fatrans_table_lookup(&p_trans, from, name, to);
  if (!t) trace_lost("the post* automaton");
  return t;
}

// The position of the oldest origin (the last met among equals) of the
// transitions from `state` reading `symbol` (0: the passive ones) whose
// valuations meet `bdd`, with age at most `age` unless it is negative. With
// `below_passive` the age must be lower (but for the start frames, which
// share one age): a passive transition is newer than the frames below it,
// and equal ages could walk a passive loop (m, g, m) for ever.
Path find_edge(Name state, Name symbol, const TraceBdd& bdd, int age, bool below_passive,
               Path next) {
  FATransition best_t = nullptr;
  OriginList best = nullptr;
  for (FATransition t = trace_post_indexed(state, symbol); t; t = t->list) {
    for (OriginList o = t->origin; o; o = o->next) {
      if (age >= 0 && o->n > age) continue;
      if (below_passive && o->n == age && o->pt) continue;
      if (best && o->n > best->n) continue;
      if (!trace_meets(o->bdd, bdd.get())) continue;
      best = o;
      best_t = t;
    }
  }
  if (!best) trace_lost("find_edge");
  TraceBdd both = bdd & best->bdd;
  // A boolean program's position is first fixed on the variables that matter
  // to the function owning its symbol; the group's cube then settles the rest.
  if (mc_bp && mc_reach)
    both = both & TraceBdd::take(bp_trace_find_one(both.get(), symbol ? 4 : 5, best_t->name));
  TraceBdd v = both.one(symbol ? 4 : 5);
  return trace_new_t(best_t, std::move(v), best, next);
}

// The final configuration: the goal's repeating valuations on top of the
// shortest explanation of the stack below; sets cycle->trans to the
// valuation with which the loop must close.
Path find_conf(Head cycle) {
  TraceBdd set = trace_ref(cycle->trans).perm(mc_perm6);
  Path first = find_edge(cycle->state, cycle->name, set, -1, false, nullptr);
  std::vector<Path> chain{first};
  while (!trace_is_start_state(chain.back()->to)) {
    Path last = chain.back();
    TraceBdd below = trace_ref(last->bdd).exist(mc_cube1).exist(mc_cube3).perm(mc_perm11);
    chain.push_back(find_edge(last->to, 0, below, last->l->n, chain.size() > 1, nullptr));
  }
  for (size_t i = 0; i + 1 < chain.size(); i++) chain[i]->next = chain[i + 1];
  dd_deref(mc_mgr, cycle->trans);
  cycle->trans = trace_ref(first->bdd).exist(mc_cube8).perm(mc_perm1).release();
  return first;
}

// The rule that made configuration p. A push makes the top two positions,
// and every push onto the same head shares the upper transition into its
// midstate, so the upper origin may name another push; the lower one, which
// the step back follows, names the push that was taken.
PDSTransition trace_made_by(Path p) {
  PDSTransition pt = p->l->pt;
  if (pt && pt->to_stack2 && p->next && p->next->l) return p->next->l->pt;
  return pt;
}

// The configuration before p, by the rule of the origin of p's top.
Path trace_step_back(Path p) {
  PDSTransition pt = p->l->pt;
  if (pt->to_stack2) {
    // A push: the top two positions came from it.
    Path second = p->next;
    PDSTransition pt2 = second->l->pt;
    FATransition t = trace_post_trans(pt2->from_state, pt2->from_stack, second->to);
    TraceBdd b =
        (trace_ref(second->bdd).perm(mc_perm14) & pt2->vars).exist(mc_cube1).exist(mc_cube6);
    // The passive transition is newer than the values it was pushed from
    // (see find_edge): an origin of its own age could be the entry made by
    // this very push.
    for (OriginList o = t->origin; o; o = o->next) {
      if (o->n >= second->l->n || !trace_meets(o->bdd, b.get())) continue;
      return trace_new_t(t, (b & o->bdd).one(4), o, second->next);
    }
    trace_lost("a push");
  }
  if (pt->to_stack1) {
    FATransition t = trace_post_trans(pt->from_state, pt->from_stack, p->to);
    TraceBdd r = (trace_ref(p->bdd).perm(mc_perm1) & pt->vars).exist(mc_cube1);
    for (OriginList o = t->origin; o; o = o->next) {
      if (o->n >= p->l->n || !trace_meets(o->bdd, r.get())) continue;
      return trace_new_t(t, (r & o->bdd).one(4), o, p->next);
    }
    trace_lost("a rewrite");
  }
  // A pop: the callee's frame on top of the frame it returned to. Both
  // existed before the return was made, so their origins are older; an
  // origin of the same age could be the return itself when it reads the
  // frame it pops ((c, g, m) popped above (m, g, m)), and the walk would
  // never end.
  const Name m = p->l->midstate;
  FATransition upper = trace_post_trans(pt->from_state, pt->from_stack, m);
  FATransition lower = trace_post_trans(m, p->name, p->to);
  TraceBdd r = (trace_ref(p->bdd).perm(mc_perm1) & pt->vars).exist(mc_cube10);
  TraceBdd r_low = r.exist(mc_cube3).perm(mc_perm6);
  TraceBdd r_up = r.exist(mc_cube1).exist(mc_cube8);
  for (OriginList o2 = lower->origin; o2; o2 = o2->next) {
    if (o2->n >= p->l->n) continue;
    TraceBdd x2 = (r_low & o2->bdd).exist(mc_cube7);
    if (x2.empty()) continue;
    for (OriginList o1 = upper->origin; o1; o1 = o1->next) {
      if (o1->n >= p->l->n) continue;
      TraceBdd x1 = (r_up & o1->bdd).exist(mc_cube3).perm(mc_perm11);
      TraceBdd shared = x1 & x2;
      if (shared.empty()) continue;
      TraceBdd fix = shared.one(0);
      TraceBdd low_v = (r_low & o2->bdd & fix).one(5);
      TraceBdd up_v = (r_up & o1->bdd & fix.perm(mc_perm13)).one(4);
      Path low = trace_new_t(lower, std::move(low_v), o2, p->next);
      return trace_new_t(upper, std::move(up_v), o1, low);
    }
    // No callee frame agrees with this return frame: another may.
  }
  trace_lost("a return");
}

// ---- the loop --------------------------------------------------------------------------

typedef Path (*trace_step_fn)(Path p, Rule r, DdNode sb);

bool trace_findloop(Path* p, Head start, DdNode sb, int b, trace_step_fn stepfun) {
  TraceBdd flag = b ? trace_ref(bvars[0]) : TraceBdd::take(dd_not(mc_mgr, bvars[0]));
  TraceBdd set = trace_ref(sb) & flag;
  set = TraceBdd::take(dd_ite(mc_mgr, start->rel, emptyset, set.get()));
  if (set.empty()) return false;
  TraceBdd seen = trace_ref(start->rel) | set;
  dd_deref(mc_mgr, start->rel);
  start->rel = seen.release();
  if (b && start->dfsnum == -1 && trace_meets(set.get(), start->trans)) return true;
  for (Rule r = start->rules; r; r = r->next) {
    if (r->head->comp != start->comp) continue;
    TraceBdd before = (set & r->vars).exist(mc_cube1).perm(mc_perm1);
    if (!trace_findloop(p, r->head, before.get(), b | r->b, stepfun)) continue;
    *p = stepfun(*p, r, sb);
    return true;
  }
  return false;
}

void trace_loop_reset(Head mark, DdNode closing) {
  for (Head h = mc_heads.list; h; h = h->list) {
    dd_deref(mc_mgr, h->rel);
    h->rel = dd_ref(emptyset);
  }
  mark->dfsnum = -1;
  if (mark->trans != closing) {
    dd_deref(mc_mgr, mark->trans);
    mark->trans = dd_ref(closing);
  }
}

// The relation of head-graph edge r for a step of a trace. The cycle search
// abstracts the pushed lower frame (y'') out of a push edge's relation; the
// model rule still says what the push gives that frame.
TraceBdd trace_edge_rel(Rule r) {
  TraceBdd rel = trace_ref(r->vars);
  if (r->tail && !r->is_new && r->origin) rel = rel & r->origin->vars;
  return rel;
}

// Applies the model rule (or summary edge) r to the top of p within sb.
Path trace_lstep_simple(Path p, Rule r, DdNode sb) {
  TraceBdd set = (trace_ref(p->bdd) & trace_edge_rel(r)).exist(mc_cube3) & sb;
  Head to = r->headfwd;
  if (r->tail) {
    const Name m = r->origin->midstate;
    FATransition lt = trace_post_trans(m, r->tail, p->to);
    TraceBdd low_v = set.perm(mc_perm10).one(5);
    TraceBdd up_v = low_v.exist(mc_cube7).perm(mc_perm6) & mc_qyeqv;
    FATransition ut = trace_post_trans(to->state, to->name, m);
    OriginList lo = trace_last_meeting(lt, low_v.get());
    OriginList uo = trace_last_meeting(ut, up_v.get());
    Path low = trace_new_t(lt, std::move(low_v), lo, p->next);
    return trace_new_t(ut, std::move(up_v), uo, low);
  }
  FATransition t = trace_post_trans(to->state, to->name, p->to);
  TraceBdd v = set.perm(mc_perm6).one(4);
  OriginList o = trace_last_meeting(t, v.get());
  return trace_new_t(t, std::move(v), o, p->next);
}

// A summary edge: the whole call it stands for, from the push to the return.
Path trace_expand_call(Path kept, Path after, Rule r) {
  PDSTransition pop = r->origin;
  const Name m = r->midstate;
  Head callee = get_head_from_state(m);
  if (!callee) trace_lost("a call");
  FATransition upper = trace_post_trans(pop->from_state, pop->from_stack, m);
  TraceBdd returned = trace_ref(after->bdd).exist(mc_cube9).perm(mc_perm14);
  TraceBdd popped =
      (trace_ref(after->bdd).exist(mc_cube7).perm(mc_perm1) & pop->vars).exist(mc_cube10);
  TraceBdd inside = trace_ref(upper->rel).perm(mc_perm11);
  Rule push = nullptr;
  TraceBdd total;
  for (Rule q = callee->rules; q && !push; q = q->next) {
    if (q->head != r->head || q->tail != after->name) continue;
    TraceBdd all = (trace_ref(kept->bdd) & q->vars).exist(mc_cube3) & returned & inside & popped;
    if (all.empty()) continue;
    push = q;
    total = all;
  }
  if (!push) trace_lost("a call");
  // One valuation for the whole return, so that both positions agree.
  total = total & total.one(3);
  TraceBdd up_v = total.exist(mc_cube6).exist(mc_cube8).perm(mc_perm13).one(4);
  TraceBdd low_v = total.exist(mc_cube3).perm(mc_perm10).one(5);
  FATransition lower = trace_post_trans(m, after->name, after->to);
  OriginList lo = trace_last_meeting(lower, low_v.get());
  OriginList uo = trace_last_meeting(upper, up_v.get());
  if (!lo || !uo) trace_lost("a call");
  Path low = trace_new_t(lower, std::move(low_v), lo, kept->next);
  Path before_pop = trace_new_t(upper, std::move(up_v), uo, low);

  std::vector<Path> walk{before_pop};
  while (walk.back()->next != kept->next) walk.push_back(trace_step_back(walk.back()));
  // walk: before the pop back to before the push, which is not shown.
  trace_label_post(push->origin);
  for (size_t i = walk.size() - 1; i-- > 0;) {
    output_path_post(walk[i]);
    trace_label_post(i ? trace_made_by(walk[i - 1]) : pop);
  }
  return after;
}

Path trace_loop_post(Path p, Rule r, DdNode sb) {
  Path next;
  if (!r->is_new) {
    trace_label_post(r->origin);
    next = trace_lstep_simple(p, r, sb);
  } else {
    next = trace_expand_call(p, trace_lstep_simple(p, r, sb), r);
  }
  output_path_post(next);
  return next;
}

// ---- pre*: the run forwards from the start ------------------------------------------

DdNode trace_pick(DdNode set, int group) { return find_one(set, group); }

// The union, over the origins older than `limit`, of orig AND their
// valuations.
TraceBdd restrict_old(const TraceBdd& orig, OriginList origins, int limit) {
  TraceBdd all = trace_ref(emptyset);
  for (OriginList o = origins; o; o = o->next) {
    if (o->n < limit) all = all | (orig & o->bdd);
  }
  return all;
}

FATransition trace_pre_trans(Name from, Name name, Name to) {
  return fatrans_table_lookup(&mc_trans, from, name, to);
}

int trace_pre_group(Name to) { return to == mc_sstate ? 0 : 1; }

// The configuration after p, or null at the end of the run; records in
// p->l the origin that was followed.
Path trace_step_pre(Path p) {
  if (!p->t) return nullptr;
  OriginList chosen = nullptr;
  for (OriginList o = p->t->origin; o && !chosen; o = o->next) {
    if (trace_meets(o->bdd, p->bdd)) chosen = o;
  }
  if (!chosen) trace_lost("the pre* automaton");
  p->l = chosen;
  PDSTransition pt = chosen->pt;
  if (!pt) return nullptr;
  const Name to = p->to;
  if (!pt->to_stack1) return p->next;
  TraceBdd effect = (trace_ref(p->bdd).perm(mc_perm6) & pt->vars).exist(mc_cube3);
  if (!pt->to_stack2) {
    FATransition t = trace_pre_trans(pt->to_state, pt->to_stack1, to);
    if (!t) trace_lost("a pre* rewrite");
    TraceBdd v = restrict_old(effect, t->origin, chosen->n).one(trace_pre_group(to));
    return trace_new_t(t, std::move(v), nullptr, p->next);
  }
  const Name m = chosen->midstate;
  FATransition ut = trace_pre_trans(pt->to_state, pt->to_stack1, m);
  if (!ut) trace_lost("a pre* push");
  if (m == mc_sstate) {
    TraceBdd v = restrict_old(effect, ut->origin, chosen->n).one(0);
    Path low = trace_new(nullptr, mc_sstate, pt->to_stack2, mc_sstate, trace_ref(fullset), nullptr,
                         p->next);
    return trace_new_t(ut, std::move(v), nullptr, low);
  }
  FATransition lt = trace_pre_trans(m, pt->to_stack2, to);
  if (!lt) trace_lost("a pre* push");
  TraceBdd up_rel = restrict_old(trace_ref(fullset), ut->origin, chosen->n).perm(mc_perm7);
  TraceBdd low_rel = restrict_old(trace_ref(fullset), lt->origin, chosen->n).perm(mc_perm8);
  TraceBdd cube = (effect & up_rel & low_rel).one(3);
  if (cube.empty()) trace_lost("a pre* push");
  TraceBdd up_v = cube.exist(mc_cube2).perm(mc_perm4);
  TraceBdd low_v = cube.exist(mc_cube1).perm(mc_perm9);
  Path low = trace_new_t(lt, std::move(low_v), nullptr, p->next);
  return trace_new_t(ut, std::move(up_v), nullptr, low);
}

// Applies r to the top of p within sb, into "__s__" (or, for a summary
// edge, into the callee's entry above the frame it returns to).
Path trace_lstep_pre(Path p, Rule r, DdNode sb) {
  Head to = r->headfwd;
  // The q part of the top is where the run below it goes on: the step does
  // not keep it, and a push uses q for the globals after its return.
  TraceBdd before = trace_ref(p->bdd).exist(mc_cube2).perm(mc_perm6);
  if (r->is_new) {
    PDSTransition push = r->origin;
    FATransition ut = trace_pre_trans(push->to_state, push->to_stack1, to->state);
    if (!ut) trace_lost("a pre* loop step");
    TraceBdd effect = (before & push->vars).exist(mc_cube3);
    TraceBdd cube = (effect & ut->rel & trace_ref(sb).perm(mc_perm3)).one(2);
    TraceBdd low_v = cube.exist(mc_cube1).perm(mc_perm2).one(0);
    TraceBdd up_v = cube.exist(mc_cube6);
    Path low = trace_new(trace_pre_trans(to->state, to->name, mc_sstate), to->state, to->name,
                         mc_sstate, std::move(low_v), nullptr, p->next);
    return trace_new_t(ut, std::move(up_v), nullptr, low);
  }
  TraceBdd effect = (before & trace_edge_rel(r)).exist(mc_cube3) & sb;
  FATransition t = trace_pre_trans(to->state, to->name, mc_sstate);
  if (r->tail) {
    // The pushed lower frame stays below the loop; it shows the locals the
    // rule gave it.
    TraceBdd cube = effect.one(2);
    TraceBdd low_v = cube.exist(mc_cube1).perm(mc_perm9).exist(mc_cube5);
    Path low =
        trace_new(nullptr, mc_sstate, r->tail, mc_sstate, std::move(low_v), nullptr, p->next);
    return trace_new(t, to->state, to->name, mc_sstate, cube.exist(mc_cube6), nullptr, low);
  }
  return trace_new(t, to->state, to->name, mc_sstate, effect.one(0), nullptr, p->next);
}

Path trace_loop_pre(Path p, Rule r, DdNode sb) {
  trace_label_pre(r->origin);
  Path q = trace_lstep_pre(p, r, sb);
  output_path_pre(q);
  while (q->to != mc_sstate) {
    Path next = trace_step_pre(q);
    if (!next) break;
    trace_label_pre(q->l->pt);
    output_path_pre(next);
    q = next;
  }
  return q;
}

}  // namespace

// ---- interfaces ---------------------------------------------------------------------------

void get_post_trace(Head cycle) {
  find_one_init();
  Path last = find_conf(cycle);
  Path p = last;
  while (p->l && p->l->pt) {
    Path before = trace_step_back(p);
    before->nextconf = p;
    p->prevconf = before;
    p = before;
  }
  if (mc_bp && mc_reach && mc_trace >= 2) {
    // The program's own writers take the run instead of the printout.
    trace_bp_hook(p, 1);
    trace_free_all();
    return;
  }
  printf("\n--- START ---\n");
  for (; p->nextconf; p = p->nextconf) {
    output_path_post(p);
    trace_label_post(trace_made_by(p->nextconf));
  }
  if (!mc_reach) {
    output_path_post(last);
    printf("\n--- LOOP ---\n");
    TraceBdd closing = trace_ref(cycle->trans);
    trace_loop_reset(cycle, closing.get());
    trace_findloop(&p, cycle, closing.get(), 0, trace_loop_post);
  }
  trace_free_all();
}

void get_pre_trace() {
  find_one_init();
  const bool to_writers = mc_bp && mc_reach && mc_trace >= 2;
  if (!to_writers) printf("\n");
  std::vector<PrestarPosition> start;
  if (!prestar_findstack(mc_starthead->state, mc_pds.start_bdd, mc_pds.start_stack, trace_pick,
                         &start)) {
    trace_lost("the start configuration");
  }
  Path p = nullptr;
  Name above = mc_starthead->state;
  std::vector<Name> states;
  for (const PrestarPosition& pos : start) {
    states.push_back(above);
    above = pos.t ? pos.t->to_state : mc_sstate;
  }
  for (size_t i = start.size(); i-- > 0;) {
    const PrestarPosition& pos = start[i];
    const Name to = pos.t ? pos.t->to_state : mc_sstate;
    p = trace_new(pos.t, states[i], pos.name, to, TraceBdd::take(pos.bdd), nullptr, p);
  }
  Path first = p;
  while (Path next = trace_step_pre(p)) {
    p->nextconf = next;
    next->prevconf = p;
    p = next;
  }
  if (to_writers) {
    trace_bp_hook(p, 0);
    trace_free_all();
    return;
  }
  printf("--- START ---\n");
  for (Path c = first; c; c = c->nextconf) {
    if (mc_reach && !c->nextconf) break;
    output_path_pre(c);
    if (c->nextconf) trace_label_pre(c->l->pt);
  }
  if (!mc_reach) {
    printf("\n--- LOOP ---\n");
    Head h = head_find(&mc_heads, p->state, p->name);
    if (!h) trace_lost("the head graph");
    // The loop closes on the head's own valuation: the q part belongs to the
    // run below it, and a push inside the loop reuses q for its return.
    TraceBdd closing = trace_ref(p->bdd).exist(mc_cube2);
    trace_loop_reset(h, closing.get());
    trace_findloop(&p, h, closing.get(), 0, trace_loop_pre);
  }
  trace_free_all();
}
