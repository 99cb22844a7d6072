// test_reference.cpp: boolean programs against an exact explicit checker.
//
// The reference works on the reader's records alone. It is summary based:
// for each function and entry context (the globals and the parameters; the
// other locals start free) it collects the reachable (statement, globals,
// locals) and the summaries (globals at the return, results). A call asks the
// callee for its summaries at every entry its arguments give and goes on with
// the summary's globals, the targets set from the results and its own locals
// unchanged. Everything is finite, so the fixpoint is exact under recursion.
//
// The programs come from a seeded generator and from a table written by
// hand; every label is checked by the whole program under post* and pre*,
// and some of them under every option that must not change a verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bp_fixture.h"
#include "bp_run.h"

namespace {

using testutil::RandomGen;
using testutil::run_all;
using testutil::RunJob;
using testutil::RunResult;

// Labels are compared as strings, not as Name indexes, because the tests ask for them by text.
const char* text(Name n) { return name_globals_array[n]; }

// ---- the reference checker ---------------------------------------------------------

/// A point of a function's control flow: a statement, the exit (falling off
/// the end) or the dead end that a goto to a missing label reaches.
struct Node {
  bp_stmt_t stmt = nullptr;  ///< null for the exit and the dead ends
  int next = -1;             ///< where the statement goes on in its block
  int then_node = -1;        ///< if: the then-branch; while: the body
  int else_node = -1;        ///< if: the else-branch or next; while: next
  // Node indexes of the targets: one for a plain goto, two when its flag is BP_GOTO_TWO. A run may
  // take either.
  std::vector<int> gotos;
};

struct Function {
  bp_fun_t fun;
  std::map<bp_ident_t, int> bit;  ///< local -> its bit in the locals
  // The bits of `bit` that belong to parameters. With parameters at bits 0 and 2 the mask is 101
  // in binary.
  uint32_t parm_mask = 0;
  std::vector<Node> nodes;
  std::map<std::string, int> labels;  ///< user labels and aliases, and dead ends
  std::map<bp_stmt_t, int> node_of;
  int entry = -1, exit = -1;
  // Set by mark_translated(). Labels of a function without it are invisible to reaches() and
  // labels().
  bool translated = false;
};

/// A frame state: the node, the globals and the locals.
struct State {
  int node;
  uint32_t g, l;
  // A strict lexicographic order, needed by std::set. Every field has to take part, or two
  // different states would count as one and the second would never be run.
  bool operator<(const State& o) const {
    return node != o.node ? node < o.node : g != o.g ? g < o.g : l < o.l;
  }
};

// The constructor does all the work from the reader's global lists, and the queries then only look
// up results. The object keeps raw pointers into those records, so they must outlive the fixpoint.
// Variables are packed one per bit into 32-bit words, and the shifts below need fewer than 32
// globals and fewer than 32 locals per function.
class Reference {
 public:
  // The order matters: the call graph needs every function in funs_, and run() needs the bits, the
  // linked nodes and main_, which mark_translated() sets.
  Reference() {
    int k = 0;
    for (bp_ident_t g = bp_globals; g; g = g->next) gbit_[g] = k++;
    for (bp_fun_t f = bp_functions; f; f = f->next) add_function(f);
    mark_translated();
    run();
  }

  /// Whether `label` is reached; -1 when no translated function has it.
  int reaches(const std::string& label) const {
    // The first translated function in program order that has the label decides alone. If an
    // unreached f holds L and main reaches its own L, the answer is still 0 when f comes first.
    for (size_t i = 0; i < funs_.size(); i++) {
      const Function& f = funs_[i];
      if (!f.translated) continue;
      auto it = f.labels.find(label);
      if (it == f.labels.end()) continue;
      return reached_.count({static_cast<int>(i), it->second}) ? 1 : 0;
    }
    return -1;
  }

  /// Every label a translated function holds.
  std::set<std::string> labels() const {
    // Includes labels that are mere goto targets, since goto_node() files its dead ends in the
    // same map.
    std::set<std::string> all;
    for (const Function& f : funs_)
      if (f.translated)
        for (const auto& [name, node] : f.labels) all.insert(name);
    return all;
  }

  // When true the search stopped early, so a 0 from reaches() may only mean "not found yet".
  bool exhausted() const { return exhausted_; }

 private:
  // ---- control flow ----

  int new_node(Function& f, bp_stmt_t s) {
    // Growing the vector can move the nodes, so callers keep the returned index and no reference
    // to a node.
    f.nodes.push_back(Node{});
    f.nodes.back().stmt = s;
    const int k = static_cast<int>(f.nodes.size()) - 1;
    if (s) f.node_of[s] = k;
    return k;
  }

  // Gives every statement of the block and its nested blocks a node. It has to finish for the
  // whole function before link() and gotos(), which look up statements and labels that may come
  // later in the text.
  void number(Function& f, bp_stmt_t block) {
    for (bp_stmt_t s = block; s; s = s->next) {
      // A paired constrain is no step of its own: assign() evaluates it together with the
      // assignment before it.
      if (s->paired) continue;
      const int k = new_node(f, s);
      // Labels and aliases all lead to the same node. If a name occurs twice in one function, the
      // later statement replaces the earlier one.
      if (s->label > 0) f.labels[text(s->label)] = k;
      for (bp_namelist_t a = s->aliases; a; a = a->next) f.labels[text(a->name)] = k;
      if (s->type == BP_IF || s->type == BP_WHILE) {
        number(f, s->e.c.thenstmt);
        if (s->type == BP_IF) number(f, s->e.c.elsestmt);
      }
    }
  }

  // The next statement that has a node. An assignment jumps over its paired constrain, which
  // number() left out, so a lookup of it in node_of would throw.
  static bp_stmt_t after(bp_stmt_t s) {
    bp_stmt_t n = s->next;
    if (s->type == BP_ASSIGN && n && n->paired) n = n->next;
    return n;
  }

  // Labels are looked up in this function only, so a goto to a label that another function holds
  // also ends in a dead end. The new node is stored under the label, which lets later gotos share
  // it and makes the label reachable for reaches().
  int goto_node(Function& f, Name label) {
    auto it = f.labels.find(text(label));
    if (it != f.labels.end()) return it->second;
    const int k = new_node(f, nullptr);
    f.labels[text(label)] = k;
    return k;
  }

  // Sets the successors of a block whose last statement continues at `cont`. Nested blocks recurse
  // with their own continuation, so no node is needed for the end of an if or a loop.
  void link(Function& f, bp_stmt_t block, int cont) {
    for (bp_stmt_t s = block; s; s = after(s)) {
      const int k = f.node_of.at(s);
      const bp_stmt_t n = after(s);
      const int next = n ? f.node_of.at(n) : cont;
      f.nodes[k].next = next;
      if (s->type == BP_IF) {
        const bp_stmt_t t = s->e.c.thenstmt, e = s->e.c.elsestmt;
        // An empty or absent branch falls straight through to the statement after the if.
        f.nodes[k].then_node = t ? f.node_of.at(t) : next;
        f.nodes[k].else_node = e ? f.node_of.at(e) : next;
        link(f, t, next);
        link(f, e, next);
      } else if (s->type == BP_WHILE) {
        // A loop body must hold at least one statement, because at() throws on a null one.
        f.nodes[k].then_node = f.node_of.at(s->e.c.thenstmt);
        f.nodes[k].else_node = next;
        // The continuation of the body is the loop itself, so the condition is tested again after
        // each round.
        link(f, s->e.c.thenstmt, k);
      }
    }
  }

  // Runs after number() has filled the labels. Resolving a goto any earlier would turn a forward
  // jump into a dead end.
  void gotos(Function& f, bp_stmt_t block) {
    for (bp_stmt_t s = block; s; s = s->next) {
      if (s->type == BP_GOTO) {
        const int k = f.node_of.at(s);
        // A dead end is a new node, so the node vector may move.
        const int a = goto_node(f, s->e.a.label);
        // Index the vector again here: a reference taken before goto_node() could dangle.
        f.nodes[k].gotos.push_back(a);
        if (s->e.a.flag == BP_GOTO_TWO) {
          const int b = goto_node(f, s->e.a.label2);
          f.nodes[k].gotos.push_back(b);
        }
      }
      if (s->type == BP_IF || s->type == BP_WHILE) {
        gotos(f, s->e.c.thenstmt);
        if (s->type == BP_IF) gotos(f, s->e.c.elsestmt);
      }
    }
  }

  // Builds the control flow in passes: bits, nodes, exit, fall-through links, gotos. The body must
  // not be empty, and each parameter must also be in the list of locals, since both are looked up
  // with at().
  void add_function(bp_fun_t fun) {
    Function f;
    f.fun = fun;
    int k = 0;
    for (bp_ident_t l = fun->locals; l; l = l->next) f.bit[l] = k++;
    // Parameters have no word of their own. They are the locals that a call fixes, while the
    // others start free.
    for (bp_ident_t p = fun->parms; p; p = p->next) f.parm_mask |= 1u << f.bit.at(p);
    number(f, fun->stmt);
    // The exit has a null statement just like a dead end, and only its index tells them apart.
    f.exit = new_node(f, nullptr);
    f.entry = f.node_of.at(fun->stmt);
    link(f, fun->stmt, f.exit);
    gotos(f, fun->stmt);
    funs_.push_back(std::move(f));
  }

  int find_fun(Name name) const {
    for (size_t i = 0; i < funs_.size(); i++)
      if (funs_[i].fun->funname == name) return static_cast<int>(i);
    return -1;
  }

  // Collects callees from the text alone, so a call under a false condition counts as well. An
  // unknown callee gives -1, which mark_translated() skips.
  void callees(bp_stmt_t block, std::vector<int>& out) const {
    for (bp_stmt_t s = block; s; s = s->next) {
      if (s->type == BP_CALL) out.push_back(find_fun(s->e.a.label));
      if (s->type == BP_IF || s->type == BP_WHILE) {
        callees(s->e.c.thenstmt, out);
        if (s->type == BP_IF) callees(s->e.c.elsestmt, out);
      }
    }
  }

  /// The functions main reaches in the call graph, whether or not a call
  /// can run.
  void mark_translated() {
    main_ = find_fun(name_create("main"));
    std::vector<int> todo{main_};
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      // The flag doubles as the visited mark, which ends the walk on recursive call graphs.
      if (i < 0 || funs_[i].translated) continue;
      funs_[i].translated = true;
      callees(funs_[i].fun->stmt, todo);
    }
  }

  // ---- values ----

  struct Frame {
    // The function is needed to find a local's bit. The pointer stays valid because funs_ no
    // longer changes once the constructor has added every function.
    const Function* f;
    uint32_t g, l;
  };

  bool read(const Frame& fr, bp_ident_t v) const {
    // A `fun` of 0 marks a global. Every other identifier must be a local of the frame's own
    // function, or at() throws.
    if (v->fun == 0) return (fr.g >> gbit_.at(v)) & 1;
    return (fr.l >> fr.f->bit.at(v)) & 1;
  }

  static void write(const Function& f, const std::map<bp_ident_t, int>& gbit, Frame& fr,
                    bp_ident_t v, bool value) {
    uint32_t& word = v->fun == 0 ? fr.g : fr.l;
    const int b = v->fun == 0 ? gbit.at(v) : f.bit.at(v);
    // Clears the bit before setting it, so that writing false works too. With word 0110 and b = 1,
    // false gives 0100 and true gives 0110.
    word = (word & ~(1u << b)) | (static_cast<uint32_t>(value) << b);
  }

  /// Unprimed references read `before`, primed ones `now`.
  bool eval(bp_expr_t e, const Frame& before, const Frame& now) const {
    return testutil::eval_expr(
        e, [&](bp_idref_t ref) { return read(ref->primed ? now : before, ref->ident); });
  }

  // A nondeterministic condition counts as holding, because a run exists in which it is true.
  // Primed and unprimed references read the same frame here.
  bool holds(bp_expr_t c, const Frame& fr) const { return c->token == BP_ND || eval(c, fr, fr); }

  /// The values a value-list element can give: bit 0 for 0, bit 1 for 1.
  unsigned values(bp_expr_t e, const Frame& fr) const {
    // A missing value is treated like `*`. That is how omitted arguments and omitted results
    // become free.
    if (!e || e->token == BP_ND) return 3;
    // In schoose[a, b] a true `a` forces 1 and otherwise a true `b` forces 0. With both true the
    // first test wins and the value is 1; with both false either value is possible.
    if (e->token == BP_CHOOSE) {
      if (eval(e->left, fr, fr)) return 2;
      if (eval(e->right, fr, fr)) return 1;
      return 3;
    }
    return eval(e, fr, fr) ? 2 : 1;
  }

  /// Every way to give the listed variables values from their sets.
  template <class F>
  void choices(const std::vector<unsigned>& sets, F&& each) const {
    // Walks the product of the sets depth first. The sets {3, 2} give the picks (0, 1) and (1, 1).
    // An empty list calls `each` once with an empty pick, which a call without parameters or a
    // return without results relies on.
    std::vector<int> pick(sets.size(), 0);
    std::function<void(size_t)> go = [&](size_t i) {
      if (i == sets.size()) {
        each(pick);
        return;
      }
      for (int v = 0; v < 2; v++)
        if (sets[i] & (1u << v)) {
          pick[i] = v;
          go(i + 1);
        }
    };
    go(0);
  }

  // Lists each primed variable once, in order of first use. A duplicate would get two independent
  // picks in constrain(), which would then redo the same assignments.
  static void primed_vars(bp_expr_t e, std::vector<bp_ident_t>& out) {
    bp_for_each_use(e, [&](bp_idref_t ref) {
      if (ref->primed && std::find(out.begin(), out.end(), ref->ident) == out.end())
        out.push_back(ref->ident);
    });
  }

  // ---- the fixpoint ----

  struct Context {
    int fun;
    // `parms` uses the bit positions of the callee's locals word, not a dense numbering, so it can
    // be compared directly with `l & parm_mask`.
    uint32_t g, parms;
    bool operator<(const Context& o) const {
      return fun != o.fun ? fun < o.fun : g != o.g ? g < o.g : parms < o.parms;
    }
  };
  struct Waiter {
    // An index and not a pointer, since ctxs_ grows while calls are explored.
    int ctx;
    State at;  ///< the call statement and the caller's values there
  };
  struct Summary {
    // Bit j of `results` belongs to the j-th entry of the function's `returns` list. returns()
    // packs the word and resume() unpacks it in that same order.
    uint32_t g, results;
    bool operator<(const Summary& o) const { return g != o.g ? g < o.g : results < o.results; }
  };
  // One function under one entry. Its states and summaries only grow, and both are drawn from
  // finite sets, which is why the search ends.
  struct Ctx {
    int fun;
    std::set<State> states;
    std::set<Summary> summaries;
    std::vector<Waiter> waiters;
  };

  void add(int ctx, State s) {
    // A state that is already known is dropped here. Without this test a loop or a recursion would
    // refill the worklist for ever.
    if (!ctxs_[ctx].states.insert(s).second) return;
    // Reaching is noted when a state is first added, not when it is run. A label therefore counts
    // as reached even if its own statement blocks, as with an assume(F) that carries the label.
    reached_.insert({ctxs_[ctx].fun, s.node});
    if (++count_ > kMaxStates) exhausted_ = true;
    work_.push_back({ctx, s});
  }

  /// The context of a call into `fun`, created with its entry states.
  int context(int fun, uint32_t g, uint32_t parms) {
    // The size before the push is the index the new context will get. The iterator stays usable
    // below because add() does not touch index_.
    auto [it, fresh] = index_.emplace(Context{fun, g, parms}, static_cast<int>(ctxs_.size()));
    // The entry states of a known context were added when it was created. The caller only has to
    // register as a waiter.
    if (!fresh) return it->second;
    ctxs_.push_back(Ctx{fun, {}, {}, {}});
    const Function& f = funs_[fun];
    // The locals other than the parameters start free.
    const uint32_t all = (1u << f.bit.size()) - 1;
    // Entry states go through add() and not step(), so the callee's enforce is not tested on
    // entry. It first counts when the callee takes a step, as the fixture
    // callee-entry-is-not-checked expects.
    for (uint32_t l = 0; l <= all; l++)
      if ((l & f.parm_mask) == parms) add(it->second, {f.entry, g, l});
    return it->second;
  }

  /// An intraprocedural step to `to`, if the function's enforce allows it.
  void step(int ctx, const Function& f, int to, const Frame& fr) {
    // Tested on the values after the statement. A step that breaks enforce is simply not taken, so
    // the run ends there without any error.
    if (f.fun->enforce && !holds(f.fun->enforce, fr)) return;
    add(ctx, {to, fr.g, fr.l});
  }

  // Carries one caller state over one finished call. The call statement is found again through the
  // waiter's node, so a waiter need not store its targets.
  void resume(const Waiter& w, const Summary& sum) {
    const Function& f = funs_[ctxs_[w.ctx].fun];
    const bp_stmt_t call = f.nodes[w.at.node].stmt;
    const Function& callee = funs_[find_fun(call->e.a.label)];
    // The globals come from the callee, the locals from the caller as they were at the call. This
    // keeps a recursive call from disturbing the locals of the outer frame.
    Frame fr{&f, sum.g, w.at.l};
    int j = 0;
    bp_ident_t r = callee.fun->returns;
    // Targets and results are paired in list order until either list ends. Results without a
    // target are dropped.
    for (bp_idref_t t = call->e.a.asgnlist; t && r; t = t->next, r = r->next, j++)
      write(f, gbit_, fr, t->ident, (sum.results >> j) & 1);
    // The caller's enforce holds right after every call returns.
    step(w.ctx, f, f.nodes[w.at.node].next, fr);
  }

  // Passes a new summary to the callers known so far. A caller that registers later replays the
  // known summaries in call(), so between them every pair of waiter and summary is handled,
  // whichever comes first.
  void summary(int ctx, Summary sum) {
    // A repeated summary has already been passed on. Stopping here also ends the mutual updates of
    // recursive contexts.
    if (!ctxs_[ctx].summaries.insert(sum).second) return;
    const std::vector<Waiter> waiters = ctxs_[ctx].waiters;
    for (const Waiter& w : waiters) resume(w, sum);
  }

  // Turns a return, or falling off the end when `vals` is null, into summaries. The enforce of the
  // returning function is not consulted; the caller's is, in resume().
  void returns(int ctx, const Function& f, bp_idref_t vals, const Frame& fr) {
    std::vector<unsigned> sets;
    bp_idref_t v = vals;
    for (bp_ident_t r = f.fun->returns; r; r = r->next) {
      // Once the value list runs out, the remaining results are free. `return T` with two results
      // gives the sets 2 and 3, and so two summaries.
      sets.push_back(values(v ? v->expr : nullptr, fr));
      if (v) v = v->next;
    }
    choices(sets, [&](const std::vector<int>& pick) {
      uint32_t res = 0;
      // With picks (1, 0, 1) the word is 101 in binary, which is 5.
      for (size_t j = 0; j < pick.size(); j++) res |= static_cast<uint32_t>(pick[j]) << j;
      summary(ctx, {fr.g, res});
    });
  }

  void call(int ctx, const State& s, const Function& f, bp_stmt_t stmt) {
    const int ci = find_fun(stmt->e.a.label);
    const Function& callee = funs_[ci];
    const Frame fr{&f, s.g, s.l};
    std::vector<unsigned> sets;
    std::vector<int> bits;
    bp_idref_t a = stmt->e.a.fmllist;
    for (bp_ident_t p = callee.fun->parms; p; p = p->next) {
      // Arguments that run out leave the rest of the parameter list free, each such parameter
      // doubling the number of entry contexts.
      sets.push_back(values(a ? a->expr : nullptr, fr));
      bits.push_back(callee.bit.at(p));
      if (a) a = a->next;
    }
    // Indexes are collected first because context() may reallocate ctxs_, so no reference into it
    // can be kept across the calls.
    std::vector<int> entries;
    choices(sets, [&](const std::vector<int>& pick) {
      uint32_t parms = 0;
      for (size_t j = 0; j < pick.size(); j++) parms |= static_cast<uint32_t>(pick[j]) << bits[j];
      entries.push_back(context(ci, s.g, parms));
    });
    for (int c2 : entries) {
      // A recursive call may wait on the very context it runs in. That is sound because its
      // summaries, as they turn up, are sent to the waiters listed here.
      ctxs_[c2].waiters.push_back({ctx, s});
      const std::set<Summary> known = ctxs_[c2].summaries;
      // Summaries found before this caller came along will not be announced again, so they have to
      // be replayed now.
      for (const Summary& sum : known) resume({ctx, s}, sum);
    }
  }

  // A parallel assignment with its optional constrain, done as one step. Enforce is therefore
  // checked once, after all targets have changed.
  void assign(int ctx, const State& s, const Function& f, bp_stmt_t stmt) {
    const Frame before{&f, s.g, s.l};
    const bp_stmt_t pair = stmt->next && stmt->next->paired ? stmt->next : nullptr;
    std::vector<unsigned> sets;
    std::vector<bp_ident_t> targets;
    for (bp_idref_t t = stmt->e.a.asgnlist; t; t = t->next) {
      // All right sides are evaluated before any write. With x = 1 and y = 0, `x, y := y, x` gives
      // the sets 1 and 2, hence x = 0 and y = 1; writing at once would leave both 0.
      sets.push_back(values(t->expr, before));
      targets.push_back(t->ident);
    }
    choices(sets, [&](const std::vector<int>& pick) {
      Frame now = before;
      for (size_t j = 0; j < pick.size(); j++) write(f, gbit_, now, targets[j], pick[j]);
      // Picks that break the constrain are thrown out. A primed variable that is no target still
      // has its old value in `now`: with h = 0, `g := T constrain('h = 'g)` compares 0 with 1 and
      // the statement blocks.
      if (pair && pair->e.c.expr->token != BP_ND && !eval(pair->e.c.expr, before, now)) return;
      step(ctx, f, f.nodes[s.node].next, now);
    });
  }

  // A constrain that stands alone. Unlike in assign(), every primed variable gets both values here
  // and the condition then filters them; all other variables keep theirs.
  void constrain(int ctx, const State& s, const Function& f, bp_stmt_t stmt) {
    const Frame before{&f, s.g, s.l};
    std::vector<bp_ident_t> vars;
    primed_vars(stmt->e.c.expr, vars);
    choices(std::vector<unsigned>(vars.size(), 3), [&](const std::vector<int>& pick) {
      Frame now = before;
      for (size_t j = 0; j < pick.size(); j++) write(f, gbit_, now, vars[j], pick[j]);
      // With y = 0, `constrain('x = !y)` tries x = 0 and x = 1 and keeps only x = 1, since the
      // unprimed y is read from `before`.
      if (stmt->e.c.expr->token != BP_ND && !eval(stmt->e.c.expr, before, now)) return;
      step(ctx, f, f.nodes[s.node].next, now);
    });
  }

  void run_state(int ctx, const State& s) {
    const Function& f = funs_[ctxs_[ctx].fun];
    const Node& n = f.nodes[s.node];
    const Frame fr{&f, s.g, s.l};
    // Has to come before the null test below. The exit has no statement either and would otherwise
    // end the run without producing a summary.
    if (s.node == f.exit) {
      returns(ctx, f, nullptr, fr);
      return;
    }
    // The label of a dead end is already noted in reached_, and nothing follows from it.
    if (!n.stmt) return;  // a dead end
    const bp_stmt_t st = n.stmt;
    switch (st->type) {
      case BP_ASSIGN:
        assign(ctx, s, f, st);
        break;
      case BP_CALL:
        call(ctx, s, f, st);
        break;
      // A false assert blocks the run exactly as a false assume does. Neither is reported as an
      // error.
      case BP_ASSERT:
      case BP_ASSUME:
        if (holds(st->e.c.expr, fr)) step(ctx, f, n.next, fr);
        break;
      case BP_CONSTRAIN:
        constrain(ctx, s, f, st);
        break;
      // These change no value but still count as steps, so a state that breaks enforce does not
      // get past them.
      case BP_PRINT:
      case BP_SKIP:
        step(ctx, f, n.next, fr);
        break;
      case BP_IF:
      case BP_WHILE: {
        const bp_expr_t c = st->e.c.expr;
        // A nondeterministic condition opens both branches. It is tested first so that eval() is
        // not asked for a value it could not give.
        const bool nd = c->token == BP_ND;
        if (nd || eval(c, fr, fr)) step(ctx, f, n.then_node, fr);
        if (nd || !eval(c, fr, fr)) step(ctx, f, n.else_node, fr);
        break;
      }
      case BP_RETURN:
        returns(ctx, f, st->e.a.asgnlist, fr);
        break;
      case BP_GOTO:
        for (int t : n.gotos) step(ctx, f, t, fr);
        break;
      default:
        // A statement type without a rule here would make verdicts wrong without notice, so it
        // fails the running test.
        ADD_FAILURE() << "statement type " << int(st->type);
    }
  }

  void run() {
    // Without main nothing is translated, and reaches() answers -1 for every label.
    if (main_ < 0) return;
    // The start: every value free, main's enforce holding.
    ctxs_.push_back(Ctx{main_, {}, {}, {}});
    const Function& m = funs_[main_];
    const uint32_t gall = (1u << gbit_.size()) - 1, lall = (1u << m.bit.size()) - 1;
    for (uint32_t g = 0; g <= gall; g++)
      for (uint32_t l = 0; l <= lall; l++) {
        const Frame fr{&m, g, l};
        // Main's enforce is tested on its start states, in contrast to a callee's entry states in
        // context().
        if (!m.fun->enforce || holds(m.fun->enforce, fr)) add(0, {m.entry, g, l});
      }
    while (!work_.empty() && !exhausted_) {
      // The pair is copied out, because running the state pushes onto work_ and could move or
      // overwrite the entry. Taking the last one makes the search depth first; the order has no
      // effect on the final sets.
      auto [ctx, s] = work_.back();
      work_.pop_back();
      run_state(ctx, s);
    }
  }

  // Bounds the states of all contexts together, not of each one.
  static constexpr long kMaxStates = 400000;

  std::map<bp_ident_t, int> gbit_;
  std::vector<Function> funs_;
  int main_ = -1;
  std::map<Context, int> index_;
  std::vector<Ctx> ctxs_;
  // States that have been added but not yet run. When it is empty the fixpoint is reached.
  std::vector<std::pair<int, State>> work_;
  // Pairs of function index and node, with contexts and values forgotten. This is all that a label
  // query needs.
  std::set<std::pair<int, int>> reached_;
  long count_ = 0;
  bool exhausted_ = false;
};

// ---- the program generator ---------------------------------------------------------

struct FunShape {
  // Shapes are drawn for all functions before any text is made, so a body can call functions that
  // come later in the program.
  std::string name;
  int parms = 0, locals = 0, results = 0;
};

class Generator {
 public:
  // Every draw comes from this one stream. Adding or removing a draw anywhere changes all the
  // programs that follow from the same seed.
  explicit Generator(uint64_t seed) : g_{seed} {}

  std::string program() {
    const int nglobals = static_cast<int>(g_.below(5));
    const int nfuns = 1 + static_cast<int>(g_.below(4));
    funs_.clear();
    const int main_at = static_cast<int>(g_.below(static_cast<unsigned>(nfuns)));
    int wide = -1;
    // About one program in four picks a wide function. If the pick falls on main it has no effect,
    // since only the other branch below looks at it.
    if (g_.below(4) == 0) wide = static_cast<int>(g_.below(static_cast<unsigned>(nfuns)));
    for (int i = 0; i < nfuns; i++) {
      FunShape f;
      if (i == main_at) {
        f.name = "main";
        f.locals = static_cast<int>(g_.below(4));
      } else {
        f.name = "f" + std::to_string(i);
        f.parms = static_cast<int>(g_.below(3));
        f.locals = static_cast<int>(g_.below(3));
        const unsigned r = g_.below(6);
        f.results = r < 2 ? 0 : r < 4 ? 1 : 2;
        if (i == wide) {
          // The paths that move values in several steps.
          if (g_.below(2)) f.parms = 5 + static_cast<int>(g_.below(2));
          // If the parameters stayed few, the results are forced to five or six, so a wide
          // function is wide in at least one direction.
          if (g_.below(2) || f.parms < 5) f.results = 5 + static_cast<int>(g_.below(2));
          f.locals = static_cast<int>(g_.below(2));
        }
      }
      funs_.push_back(f);
    }
    // Two globals at most beside five or six parameters. A frame then has no more than 2 + 6 + 1 =
    // 9 bits, or 512 valuations, which keeps the reference below its limit. With no wide function
    // index 0 is looked at, and it has at most two parameters.
    globals_ = funs_[static_cast<size_t>(wide < 0 ? 0 : wide)].parms >= 5 ? std::min(nglobals, 2)
                                                                          : nglobals;
    std::string s;
    for (int k = 0; k < globals_; k++) s += (k ? ", g" : "decl g") + std::to_string(k);
    if (globals_) s += ";\n";
    for (size_t i = 0; i < funs_.size(); i++) s += function(static_cast<int>(i));
    return s;
  }

 private:
  unsigned below(unsigned n) { return g_.below(n); }
  // True once in n draws on average.
  bool chance(unsigned n) { return g_.below(n) == 0; }

  std::string function(int i) {
    // Points into funs_, which stays unchanged while the text is made.
    cur_ = &funs_[static_cast<size_t>(i)];
    // Labels are unique within a function but may recur in another, so the rule that the first
    // function decides gets exercised.
    used_labels_.clear();
    vars_.clear();
    for (int k = 0; k < globals_; k++) vars_.push_back("g" + std::to_string(k));
    std::string s = cur_->results == 0   ? "void "
                    : cur_->results == 1 ? "bool "
                                         : "bool<" + std::to_string(cur_->results) + "> ";
    s += cur_->name + "(";
    for (int k = 0; k < cur_->parms; k++) {
      s += (k ? ", a" : "a") + std::to_string(k);
      vars_.push_back("a" + std::to_string(k));
    }
    s += ") begin\n";
    for (int k = 0; k < cur_->locals; k++) {
      s += (k ? ", l" : "  decl l") + std::to_string(k);
      vars_.push_back("l" + std::to_string(k));
    }
    if (cur_->locals) s += ";\n";
    if (!vars_.empty() && chance(3)) {
      const std::string g = globals_ && below(2)
                                ? "g" + std::to_string(below(static_cast<unsigned>(globals_)))
                                : var();
      s += "  enforce " + (chance(3) ? expr(1) : below(2) ? g : "!" + g) + ";\n";
    }
    // Two to five statements at the top level. A body without any would not get through
    // add_function().
    s += block(2, 2 + below(4));
    return s + "end\n";
  }

  // Requires a variable in scope. Callers check vars_ first, because a main without locals in a
  // program without globals has none.
  std::string var() { return vars_[below(static_cast<unsigned>(vars_.size()))]; }

  std::string expr(int depth) {
    // At depth 0 only the first four cases are possible, all of them leaves, which ends the
    // recursion.
    const unsigned k = below(depth > 0 ? 9 : 4);
    if (vars_.empty() || k == 0) return below(2) ? "T" : "F";
    if (k == 1) return "!" + var();
    if (k <= 3) return var();
    static const char* const ops[] = {"&", "|", "=", "!=", "=>", "^"};
    return "(" + expr(depth - 1) + " " + ops[below(6)] + " " + expr(depth - 1) + ")";
  }

  std::string cond(int depth) { return chance(5) ? "*" : expr(depth); }

  std::string value() {
    const unsigned k = below(8);
    if (k == 0) return "*";
    if (k == 1) return "schoose[" + expr(1) + ", " + expr(1) + "]";
    return expr(1);
  }

  /// A relation over before (plain) and after (primed) values.
  std::string relation(const std::vector<std::string>& primable) {
    auto side = [&] {
      // Two sides in three are primed when a name is available. Both sides may come out plain, and
      // the relation then speaks about the old values alone.
      if (!primable.empty() && below(3))
        return "'" + primable[below(static_cast<unsigned>(primable.size()))];
      return expr(0);
    };
    static const char* const ops[] = {"=", "!=", "|", "&", "=>"};
    return side() + " " + ops[below(5)] + " " + side();
  }

  std::vector<std::string> targets(int most) {
    std::vector<std::string> t;
    // An undeclared target is a local of its own. It is never read: the
    // text of a statement is not made in source order.
    if (chance(20)) return {"i0"};
    // Draws up to `most` names and drops repeats, so the list can be shorter than n but holds no
    // name twice.
    const int n = 1 + static_cast<int>(below(static_cast<unsigned>(most)));
    for (int k = 0; k < n && t.size() < vars_.size(); k++) {
      std::string v = var();
      if (std::find(t.begin(), t.end(), v) == t.end()) t.push_back(v);
    }
    return t;
  }

  std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (size_t k = 0; k < v.size(); k++) s += (k ? ", " : "") + v[k];
    return s;
  }

  // Labels and gotos share these six names. Some gotos thus find their label and others end in a
  // dead end.
  std::string label_name() { return "L" + std::to_string(below(6)); }

  std::string labels() {
    std::string s;
    const int n = chance(3) ? (chance(5) ? 2 : 1) : 0;
    for (int k = 0; k < n; k++) {
      const std::string l = label_name();
      // A name already used in the function is left out. When two remain, the statement gets a
      // label and an alias.
      if (used_labels_.insert(l).second) s += l + ": ";
    }
    return s;
  }

  std::string call() {
    const FunShape& callee = funs_[below(static_cast<unsigned>(funs_.size()))];
    if (callee.name == "main" && !chance(4)) return "skip;";
    std::vector<std::string> args;
    int nargs = callee.parms;
    // Once in three calls trailing arguments are cut, from one up to all of them, which tests free
    // parameters. There are never more arguments than parameters, as that is a fatal error for the
    // program under test.
    if (nargs && chance(3)) nargs = static_cast<int>(below(static_cast<unsigned>(nargs)));
    for (int k = 0; k < nargs; k++) args.push_back(value());
    std::string s = callee.name + "(" + join(args) + ");";
    if (callee.results && !vars_.empty() && below(3)) {
      // Not more targets than results, for the same reason. Wide callees sometimes get a longer
      // target list, up to all of their results.
      std::vector<std::string> t = targets(std::min(callee.results, 3));
      if (callee.results >= 5 && below(2)) t = targets(callee.results);
      s = join(t) + " := " + s;
    }
    return s;
  }

  std::string stmt(int depth) {
    // Compound statements and gotos are cases 12 to 16, so they come up only while depth is left.
    // That bounds the nesting.
    const unsigned k = below(depth > 0 ? 17 : 12);
    const bool have = !vars_.empty();
    switch (k) {
      case 0:
      case 1: {
        if (!have) return "skip;";
        const std::vector<std::string> t = targets(2);
        std::vector<std::string> v;
        for (size_t j = 0; j < t.size(); j++) v.push_back(value());
        std::string s = join(t) + " := " + join(v);
        if (chance(4)) {
          std::vector<std::string> primable = t;
          // Half the time one more variable may be primed. If it is no target it has to keep its
          // old value, a case that assign() treats specially.
          if (chance(2)) primable.push_back(var());
          s += " constrain(" + relation(primable) + ")";
        }
        return s + ";";
      }
      case 2:
        return "assume(" + cond(1) + ");";
      case 3:
        return "assert(" + expr(1) + ");";
      case 4: {
        if (!have) return "skip;";
        std::vector<std::string> primable{var()};
        return "constrain(" + relation(primable) + ");";
      }
      case 5:
      case 6:
      case 7:
        return call();
      case 16: {
        std::string s = "goto " + label_name();
        if (chance(3)) s += ", " + label_name();
        return s + ";";
      }
      case 8: {
        const unsigned j = below(3);
        if (j == 0 || !have) return "skip;";
        if (j == 1) return "dead " + var() + ";";
        return "print(" + expr(1) + ");";
      }
      case 9:
      case 10:
      case 11:
      default: {
        if (cur_->results == 0) return chance(3) ? "return;" : "skip;";
        std::vector<std::string> v;
        int n = cur_->results;
        // Sometimes fewer values than results, down to none, which leaves the others free.
        if (chance(4)) n = static_cast<int>(below(static_cast<unsigned>(n) + 1));
        for (int j = 0; j < n; j++) v.push_back(value());
        // For a function with results, cases 10 and 11 become a skip here, after their values have
        // been drawn from the stream.
        if (k != 9) return "skip;";
        return v.empty() ? "return;" : "return " + join(v) + ";";
      }
      case 12:
      case 13:
      case 14: {
        std::string s = "if " + cond(1) + " then\n" + block(depth - 1, 1 + below(2));
        if (chance(3)) s += "elsif (" + cond(1) + ") then\n" + block(depth - 1, 1 + below(2));
        if (chance(2)) s += "else\n" + block(depth - 1, 1 + below(2));
        return s + "fi";
      }
      case 15:
        return "while (" + cond(1) + ") do\n" + block(depth - 1, 1 + below(2)) + "od";
    }
  }

  /// A label under a condition, so that values decide what is reached.
  std::string probe() {
    const std::string l = "P" + std::to_string(below(8));
    // Each probe name is used once per function. A repeat gives no text at all.
    if (!used_labels_.insert(l).second) return "";
    // The if form rejoins the block when its condition is false. The assume form blocks the run,
    // so it also affects whatever follows.
    if (below(2)) return "if " + expr(1) + " then " + l + ": skip; fi\n";
    return "assume(" + expr(1) + "); " + l + ": skip;\n";
  }

  std::string block(int depth, unsigned n) {
    std::string s;
    for (unsigned k = 0; k < n; k++) {
      s += labels() + stmt(depth) + "\n";
      if (chance(3)) s += probe();
    }
    return s;
  }

  RandomGen g_;
  std::vector<FunShape> funs_;
  int globals_ = 0;
  const FunShape* cur_ = nullptr;
  std::vector<std::string> vars_;
  std::set<std::string> used_labels_;
};

// ---- the verdicts of the whole program ---------------------------------------------

/// 1 for YES, 0 for NO, -1 for neither; an LTL verdict follows the line
/// that shows the formula.
int verdict(const RunResult& r) {
  std::string out = r.out;
  const size_t stars = out.find("**********");
  // Cuts everything up to the end of the starred line, so that the verdict stands at the front. If
  // no newline follows, npos + 1 wraps to 0 and the output stays whole.
  if (stars != std::string::npos) out = out.substr(out.find('\n', stars) + 1);
  if (out.rfind("YES", 0) == 0) return 1;
  if (out.rfind("NO", 0) == 0) return 0;
  return -1;
}

bool spin_on_path() {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "";
  // The bound includes the end of the string, so an empty entry after a last colon is looked at,
  // and an unset PATH still gives one round. The entries of "a::b" are "a", "." and "b".
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (access((dir + "/spin").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

/// A program read by the reader and decided by the reference, label by label.
struct Decided {
  std::map<std::string, int> verdicts;
  // When set, the verdicts of 0 cannot be relied on; compare() refuses to go on.
  bool exhausted = false;
};

Decided decide(const std::string& program) {
  // The reader fills global lists, so whatever an earlier program left behind must go first.
  testutil::reset_bp_state();
  Decided d;
  {
    testutil::ScratchDir dir;
    testutil::read_bp(dir, program);
    // Lives in an inner block so that it is gone before the records it points into are reset. Only
    // label texts and numbers leave the block.
    Reference ref;
    d.exhausted = ref.exhausted();
    for (const std::string& l : ref.labels()) d.verdicts[l] = ref.reaches(l);
  }
  testutil::reset_bp_state();
  return d;
}

// ---- hand-written programs -------------------------------------------------------------

struct Fixture {
  const char* name;
  const char* program;
  std::vector<std::pair<const char*, int>> expected;  ///< label, verdict (1 YES, 0 NO)
};

// Most entries pin down one rule of the language. In six-results-paired-from-the-right the
// function returns T, F, T, F, F, T and the two targets take the last two values, so x = F and y =
// T: HIT is reached and MISS is not.
const Fixture kFixtures[] = {
    {"parallel-assignment",
     "decl x, y;\nvoid main() begin x, y := T, F; x, y := y, x;\n"
     "if (!x & y) then OK: skip; fi end\n",
     {{"OK", 1}}},
    {"pairing-from-the-right",
     "decl r;\nvoid f(a, b) begin r := b; end\nvoid main() begin f(T); if (!r) then BAD: skip; "
     "fi end\n",
     {{"BAD", 0}}},
    {"free-result-at-the-end",
     "decl g;\nbool f() begin skip; end\nvoid main() begin g := f(); if (g) then A: skip; fi\n"
     "if (!g) then B: skip; fi end\n",
     {{"A", 1}, {"B", 1}}},
    {"assert-blocks", "void main() begin assert(F); L: skip; end\n", {{"L", 0}}},
    {"first-function-holds-the-label",
     "decl g;\nvoid f() begin L: skip; end\nvoid main() begin g := F; if (g) then f(); fi\n"
     "L: skip; end\n",
     {{"L", 0}}},
    {"dead-is-a-step",
     "decl t;\nvoid main() begin t := T; dead t; if (!t) then BAD: skip; fi end\n",
     {{"BAD", 0}}},
    {"unprimed-T-is-the-constant",
     "decl T;\nvoid main() begin T := F; if (T) then A: skip; fi end\n",
     {{"A", 1}}},
    {"goto-to-a-missing-label", "void main() begin goto X; end\n", {{"X", 1}}},
    {"assume-false", "void main() begin assume(F); ERR: skip; end\n", {{"ERR", 0}}},
    {"alias-label", "void main() begin goto L2; L1: L2: skip; end\n", {{"L2", 1}, {"L1", 1}}},
    {"assignment-with-constrain",
     "decl g, h;\nvoid main() begin h := F; g := T constrain('g = g);\n"
     "if (h) then BAD: skip; fi end\n",
     {{"BAD", 0}}},
    {"main-enforce-at-the-start",
     "decl g, h;\nvoid main() begin enforce g | h; g := !g; if (g & !h) then BAD: skip; fi end\n",
     {{"BAD", 0}}},
    {"return-reads-a-local",
     "decl g;\nbool f() begin decl t; t := F; return t; end\n"
     "void main() begin g := f(); if (g) then BAD: skip; fi end\n",
     {{"BAD", 0}}},
    {"constrain-keeps-what-is-not-a-target",
     "decl g, h;\nvoid main() begin g, h := F, F; g := T constrain('h = 'g);\n"
     "if (h) then BAD: skip; fi end\n",
     {{"BAD", 0}}},
    {"constrain-reads-before",
     "decl t;\nvoid main() begin t := F; t := F constrain(t); L: skip; end\n",
     {{"L", 0}}},
    {"caller-enforce-after-a-void-call",
     "decl g, h;\nvoid f() begin g := T; end\n"
     "void main() begin enforce !g; g, h := F, F; f(); L: skip; end\n",
     {{"L", 0}}},
    {"parity",
     "decl p;\nvoid main() begin p := F; flip(); if (p) then ODD: skip; else EVEN: skip; fi end\n"
     "void flip() begin p := !p; if (*) then flip(); flip(); fi end\n",
     {{"ODD", 1}, {"EVEN", 0}}},
    {"five-parameters-three-arguments",
     "decl g;\nvoid f(a, b, c, d, e) begin if (!c & d & e) then HIT: skip; fi\n"
     "if (!a | !b) then FREE: skip; fi end\n"
     "void main() begin f(F, T, T); end\n",
     {{"HIT", 1}, {"FREE", 1}}},
    {"six-results-paired-from-the-right",
     "decl x, y, z;\nbool<6> f() begin return T, F, T, F, F, T; end\n"
     "void main() begin x, y := f(); if (!x & y) then HIT: skip; fi\n"
     "if (x | !y) then MISS: skip; fi end\n",
     {{"HIT", 1}, {"MISS", 0}}},
    {"locals-come-back-after-recursion",
     "decl g;\nvoid r(a) begin decl t; t := a; if (a) then r(F); fi\n"
     "if (t != a) then BAD: skip; fi end\n"
     "void main() begin r(T); FIN: skip; end\n",
     {{"BAD", 0}, {"FIN", 1}}},
    {"enforce-reads-a-dead-parameter",
     "void f(a) begin enforce a; skip; L: skip; end\nvoid main() begin f(F); end\n",
     {{"L", 0}}},
    {"five-parameters-recursion",
     "decl g;\nvoid f(a, b, c, d, e) begin decl t; t := a; if (e) then f(b, c, d, e, F); fi\n"
     "if (t != a) then BAD: skip; fi if (!a & !b & !c & !d & !e) then ZEROS: skip; fi end\n"
     "void main() begin decl x, y; x, y := T, F; f(x, y, x, y, T);\n"
     "if (x & !y) then OK: skip; fi end\n",
     {{"BAD", 0}, {"ZEROS", 0}, {"OK", 1}}},
    {"five-results-recursion",
     "bool<5> h(a) begin decl u, v; if (a) then u, v := h(F); return u, v, T, F, u; fi\n"
     "return F, F, F, T, T; end\n"
     "void main() begin decl x, y; x, y := h(T); if (!x & y) then R: skip; fi\n"
     "if (x) then W: skip; fi end\n",
     {{"R", 1}, {"W", 0}}},
    {"callee-entry-is-not-checked",
     "decl g;\nvoid f() begin enforce g; L: skip; M: skip; end\n"
     "void main() begin g := F; f(); end\n",
     {{"L", 1}, {"M", 0}}},
    {"untranslated-function-holds-no-label",
     "void h() begin L: skip; end\nvoid main() begin L: skip; end\n",
     {{"L", 1}}},
    {"caller-enforce-after-a-call-with-a-result",
     "decl g;\nbool f() begin g := T; return T; end\n"
     "void main() begin decl x; enforce !g; g := F; x := f(); L: skip; end\n",
     {{"L", 0}}},
    {"goto-to-two-targets",
     "decl g;\nvoid main() begin g := T; goto A, B; B: assume(!g); C: skip; end\n",
     {{"A", 1}, {"B", 1}, {"C", 0}}},
    // -o -e1: the globals f3 does not use are saved around the call and
    // must survive the step out of f3's return state.
    {"saved-globals-survive-the-return-state",
     "decl g0, g1;\nvoid f0() begin f3(); assume(g1 ^ g0); L5: skip; end\n"
     "void main() begin g0 := g1; f0(); end\nvoid f3() begin return; end\n",
     {{"L5", 0}}},
    {"while-counts-to-two",
     "decl a, b;\nvoid main() begin a, b := F, F;\n"
     "while (!b) do if (a) then b := T; else a := T; fi od\n"
     "if (a & b) then DONE: skip; fi if (!a) then NEVER: skip; fi end\n",
     {{"DONE", 1}, {"NEVER", 0}}},
};

// ---- the tests ---------------------------------------------------------------------------

/// The reference must give the hand-written verdicts, or it tests nothing.
TEST(ReferenceTest, GivesTheVerdictsOfTheHandWrittenPrograms) {
  for (const Fixture& fx : kFixtures) {
    // A label that no translated function holds counts as -1 and so fails against either expected
    // answer.
    const Decided d = decide(fx.program);
    for (const auto& [label, expected] : fx.expected)
      EXPECT_EQ(d.verdicts.count(label) ? d.verdicts.at(label) : -1, expected)
          << fx.name << " " << label;
  }
}

std::vector<std::string> reach_args(const std::vector<std::string>& options,
                                    const std::string& file, const std::string& label) {
  // The option set goes between the fixed options and `-r`, which is followed by the file and the
  // label.
  std::vector<std::string> a{"-b", "-s0"};
  a.insert(a.end(), options.begin(), options.end());
  a.insert(a.end(), {"-r", file, label});
  return a;
}

class DifferentialTest : public testing::Test {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  void TearDown() override { testutil::reset_bp_state(); }

  /// Writes `program` and compares its labels' verdicts with the program's
  /// under each option set. Stops the test after a few disagreements.
  void compare(const std::string& name, const std::string& program,
               const std::vector<std::vector<std::string>>& option_sets, size_t max_labels) {
    const Decided d = decide(program);
    // An ASSERT only leaves compare(), not the test, so callers have to check HasFatalFailure()
    // after each call.
    ASSERT_FALSE(d.exhausted) << name << " outgrows the reference:\n" << program;
    const std::string file = dir.path() + "/" + name + ".bp";
    testutil::write_file(file, program);
    std::vector<std::pair<std::string, int>> labels(d.verdicts.begin(), d.verdicts.end());
    if (labels.size() > max_labels) {
      // An even spread of the labels, with both answers where there are.
      std::vector<std::pair<std::string, int>> yes, no, pick;
      for (const auto& l : labels) (l.second ? yes : no).push_back(l);
      // Takes from both lists in turn and fills up from the longer one. Five YES and one NO with a
      // limit of four give yes0, no0, yes1, yes2.
      for (size_t k = 0; pick.size() < max_labels; k++) {
        if (k < yes.size()) pick.push_back(yes[k]);
        if (k < no.size() && pick.size() < max_labels) pick.push_back(no[k]);
        if (k >= yes.size() && k >= no.size()) break;
      }
      labels = pick;
    }
    std::vector<RunJob> jobs;
    for (const auto& [label, v] : labels)
      for (const auto& opts : option_sets) jobs.push_back(reach_args(opts, file, label));
    const std::vector<RunResult> runs = run_all(jobs);
    // Results are matched to jobs by position alone. The loops below must nest in the same order
    // as those that built `jobs`.
    size_t j = 0;
    for (const auto& [label, v] : labels)
      for (const auto& opts : option_sets) {
        const RunResult& r = runs[j++];
        // `v` is 0 or 1, never -1, because the labels come from the reference itself, so it can
        // serve as an index. Runs are counted here, not labels.
        verdicts[v]++;
        const int got = verdict(r);
        if (got != v) {
          std::string o;
          for (const std::string& w : opts) o += w + " ";
          ADD_FAILURE() << name << ": -r " << label << " " << o << "gives "
                        << (got < 0 ? "no verdict"
                            : got   ? "YES"
                                    : "NO")
                        << ", the reference " << (v ? "YES" : "NO") << "\n"
                        << r.out << r.err << program;
          // The count runs on over all the programs of a test, since the fixture object lives as
          // long as the test does.
          if (++faults >= 8) FAIL() << "stopping after 8 disagreements";
        }
      }
  }

  testutil::ScratchDir dir;
  int faults = 0;
  int verdicts[2] = {};
};

// The empty set runs the program with its default method.
const std::vector<std::vector<std::string>> kBothEngines = {{}, {"-pB"}};

/// The options that change only the output.
const std::vector<std::vector<std::string>> kOptionSets = {
    {},
    {"-v0"},
    {"-v1"},
    {"-v2"},
    {"-v3"},
    {"-o"},
    {"-o1"},
    {"-o2"},
    {"-e1"},
    {"-q0"},
    {"-q1"},
    {"-q2"},
    {"-pB"},
    {"-pE"},
    {"-m1"},
    {"-a"},
    {"-o", "-e1", "-q2"},
    {"-pB", "-o", "-e1"},
};

// Each program also runs under one of the other options, in turn.
TEST_F(DifferentialTest, RandomProgramsUnderPostStarAndPreStar) {
  Generator gen(20261231);
  for (int i = 0; i < 250; i++) {
    const std::string program = gen.program();
    std::vector<std::vector<std::string>> sets = kBothEngines;
    // The 18 sets take turns, so 250 programs give each of them 13 or 14. At most four labels
    // under three sets make up to 12 runs per program.
    sets.push_back(kOptionSets[static_cast<size_t>(i) % kOptionSets.size()]);
    compare("random" + std::to_string(i), program, sets, 4);
    if (HasFatalFailure()) return;
  }
  // Both answers must come up often, or the programs test little.
  EXPECT_GT(verdicts[0], 200);
  // Each label adds three runs, so passing 200 takes at least 67 labels with that answer.
  EXPECT_GT(verdicts[1], 200);
}

TEST_F(DifferentialTest, HandWrittenProgramsUnderPostStarAndPreStar) {
  for (const Fixture& fx : kFixtures) {
    // No fixture has more than three labels, so a limit of 8 drops none of them.
    compare(fx.name, fx.program, kBothEngines, 8);
    if (HasFatalFailure()) return;
  }
}

TEST_F(DifferentialTest, OneVerdictUnderEveryOption) {
  for (const Fixture& fx : kFixtures) {
    // With a limit of two, a program that has both answers contributes one label of each, and each
    // label runs under all 18 option sets.
    compare(fx.name, fx.program, kOptionSets, 2);
    if (HasFatalFailure()) return;
  }
  Generator gen(77);
  for (int i = 0; i < 12; i++) {
    compare("random" + std::to_string(i), gen.program(), kOptionSets, 2);
    if (HasFatalFailure()) return;
  }
}

// ---- LTL ---------------------------------------------------------------------------------

struct LtlCase {
  const char* name;
  const char* program;
  const char* formula;
  // Same coding as verdict(): 1 if every infinite run satisfies the formula. In loop-may-leave-A
  // the inner loop may go on for ever after a single visit to A, so `[] <> A` gets 0.
  int expected;
};

// Loops that pass no call where the formula looks at a whole suffix, so the
// atom-less steps of the variants cannot matter.
const LtlCase kLtl[] = {
    {"loop-visits-A",
     "decl g;\nvoid main() begin A: g := *; B: if (g) then C: skip; fi goto A; end\n", "[] <> A",
     1},
    {"loop-may-leave-A",
     "decl g;\nvoid main() begin A: skip; W: while (*) do B: skip; od goto A; end\n", "[] <> A", 0},
    {"A-leads-to-B",
     "decl g;\nvoid f() begin g := !g; end\n"
     "void main() begin f(); A: if (g) then B: skip; else C: skip; fi goto A; end\n",
     "[] (A -> <> B)", 0},
    {"A-always-leads-to-B",
     "decl g;\nvoid main() begin A: g := T; if (g) then B: skip; else C: skip; fi goto A; end\n",
     "[] (A -> <> B)", 1},
    {"eventually-A-after-a-call",
     "decl g;\nbool f(a) begin return !a; end\n"
     "void main() begin g := f(F); if (g) then A: skip; fi L: goto L; end\n",
     "<> A", 1},
    {"ends-in-B", "decl g;\nvoid main() begin A: g := *; B: goto B; end\n", "<> [] B", 1},
    {"may-stay-out-of-B",
     "decl g;\nvoid main() begin A: g := *; if (g) then B: goto B; fi goto A; end\n", "<> [] B", 0},
    {"finite-runs-are-no-counterexample", "void main() begin A: skip; end\n", "[] !A", 1},
    {"alias-atom", "void main() begin L1: L2: skip; goto L1; end\n", "[] <> L2", 1},
    {"colon-in-a-function-name",
     "void {a:b}() begin A: skip; goto A; end\nvoid main() begin {a:b}(); end\n", "<> A", 1},
};

TEST_F(DifferentialTest, LtlVerdictsUnderEveryOptionAndMethod) {
  if (!spin_on_path()) GTEST_SKIP() << "the LTL engine needs spin on PATH";
  std::vector<std::vector<std::string>> sets = {
      {},      {"-v0"}, {"-v1"}, {"-v3"}, {"-o"},  {"-o1"}, {"-o2"},  {"-e1"},
      {"-q0"}, {"-q1"}, {"-pB"}, {"-pE"}, {"-m1"}, {"-a"},  {"-cC"},  {"-cE"},
      {"-cO"}, {"-cX"}, {"-cS"}, {"-cD"}, {"-cN"}, {"-cT"}, {"-cXS"}, {"-cES", "-pB"},
  };
  std::vector<RunJob> jobs;
  for (const LtlCase& c : kLtl) {
    const std::string file = dir.path() + "/" + c.name + ".bp";
    testutil::write_file(file, c.program);
    for (const auto& opts : sets) {
      std::vector<std::string> a{"-b", "-s0"};
      a.insert(a.end(), opts.begin(), opts.end());
      a.insert(a.end(), {file, c.formula});
      jobs.push_back(a);
    }
  }
  const std::vector<RunResult> runs = run_all(jobs);
  // As in compare(), the position is the only link between a result and its case, so both pairs of
  // loops must keep the same order.
  size_t j = 0;
  for (const LtlCase& c : kLtl)
    for (const auto& opts : sets) {
      const RunResult& r = runs[j++];
      std::string o;
      for (const std::string& w : opts) o += w + " ";
      // A run without any verdict gives -1 and fails here too, with its output and errors shown.
      EXPECT_EQ(verdict(r), c.expected) << c.name << " '" << c.formula << "' " << o << "\n"
                                        << r.out << r.err;
    }
}

// ---- fatal runs ---------------------------------------------------------------------

// Extra values, and a label that only a function main never calls holds.
TEST_F(DifferentialTest, FatalRuns) {
  struct Case {
    const char* program;
    const char* message;
  };
  const Case cases[] = {
      {"void f(a) begin skip; end\nvoid main() begin f(T, T); end\n",
       "error: too many arguments in call of f\n"},
      {"decl x, y;\nbool f() begin return T; end\nvoid main() begin x, y := f(); end\n",
       "error: too many targets in call of f\n"},
      {"bool f() begin return T, F; end\nvoid main() begin f(); end\n",
       "error: too many return values in f\n"},
      {"decl x;\nvoid f(a, b, c, d, e) begin skip; end\n"
       "void main() begin f(T, T, T, T, T, T); end\n",
       "error: too many arguments in call of f\n"},
      {"void h() begin L: skip; end\nvoid main() begin skip; end\n", "error: label L not found\n"},
  };
  std::vector<RunJob> jobs;
  for (size_t k = 0; k < std::size(cases); k++) {
    const std::string file = dir.path() + "/fatal" + std::to_string(k) + ".bp";
    testutil::write_file(file, cases[k].program);
    // All cases ask for L, though only the last program holds it, and there in a function that
    // main does not call. The expected messages of the first four thus also require the count
    // error to be reported before the missing label.
    jobs.push_back({{"-b", "-s0", "-r", file, "L"}});
  }
  const std::vector<RunResult> runs = run_all(jobs);
  for (size_t k = 0; k < std::size(cases); k++) {
    EXPECT_EQ(runs[k].status, 1) << cases[k].program;
    // The whole error stream is compared, so an extra warning would fail the test as well as a
    // changed message.
    EXPECT_EQ(runs[k].err, cases[k].message) << cases[k].program;
  }
}

}  // namespace
