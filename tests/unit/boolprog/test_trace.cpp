// test_trace.cpp: the trace masks and the cube chooser of boolean programs,
// and the runs that -t prints, replayed against the program step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/process.h"
#include "boolprog/bporder.h"
#include "boolprog/bptrace.h"
#include "bp_fixture.h"
#include "core/bdd.h"
#include "core/cycle_methods.h"
#include "core/mcheck.h"
#include "core/pds.h"

namespace {

// ---- masks and cubes ----------------------------------------------------------------

class BpTraceMaskTest : public ::testing::Test {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  void TearDown() override {
    bpexpr_reset();
    pds_reset();
    testutil::reset_bp_state();
    testutil::quit_layout();
  }

  /// Translates `text` under post*, with mod/ref when `modref`.
  void translate(const std::string& text, bool modref = false) {
    mc_stats = 0;
    mc_bp = 1;
    mc_reach = 1;
    mc_reorderproc = bp_reorder_dep;
    mc_globals = modref ? 1 : 0;
    mc_elimdead = modref ? 2 : 0;
    const std::string path = dir_.path() + "/m.bp";
    testutil::write_file(path, text);
    parse_bp(path.c_str());
    find_one_init();
  }

  static bp_fun_t fun(const char* name) {
    for (bp_fun_t f = bp_functions; f; f = f->next)
      if (std::string(name_globals_array[f->funname]) == name) return f;
    return nullptr;
  }
  static bp_ident_t var(bp_ident_t list, const char* name) {
    for (bp_ident_t v = list; v; v = v->next)
      if (std::string(name_globals_array[v->varname]) == name) return v;
    return nullptr;
  }
  static bool holds(bp_mask_t m, const DdNode* copy, int slot) {
    const int i = dd_index(mc_mgr, copy[slot]);
    return std::find(m->vars, m->vars + m->nv, i) != m->vars + m->nv;
  }

  testutil::ScratchDir dir_;
};

const char* kCallProgram =
    "decl g, h;\n"
    "bool f(a) begin decl t; t := a; h := t; return t; end\n"
    "void main() begin decl r; r := f(g); L: skip; end\n";

TEST_F(BpTraceMaskTest, MasksAreSortedWithTheirInverse) {
  translate(kCallProgram);
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    for (bp_mask_t m : {f->pe_mask, f->se_mask, f->is_mask}) {
      ASSERT_NE(m, nullptr);
      EXPECT_TRUE(std::is_sorted(m->vars, m->vars + m->nv));
      int members = 0;
      for (int i = 0; i < bdd_layout_nvars; i++) {
        if (m->perm[i] < 0) continue;
        members++;
        EXPECT_EQ(m->vars[m->perm[i]], i);
      }
      EXPECT_EQ(members, m->nv);
    }
  }
}

TEST_F(BpTraceMaskTest, EachPositionKindHoldsItsOwnCopies) {
  translate(kCallProgram);
  bp_fun_t f = fun("f"), m = fun("main");
  bp_ident_t a = var(f->parms, "a"), t = var(f->locals, "t");
  bp_ident_t g = var(bp_globals, "g");
  ASSERT_TRUE(a && t && g && f->returns);
  // The parameter: y' and y''' where the function is active, y''' only
  // below, nothing at a position into the start.
  EXPECT_TRUE(holds(f->pe_mask, ypvars, a->index));
  EXPECT_TRUE(holds(f->pe_mask, ypppvars, a->index));
  EXPECT_TRUE(holds(f->se_mask, ypppvars, a->index));
  EXPECT_FALSE(holds(f->is_mask, ypppvars, a->index));
  // A local: y' active; y', y passive; y at the start.
  EXPECT_TRUE(holds(f->pe_mask, ypvars, t->index));
  EXPECT_FALSE(holds(f->pe_mask, yvars, t->index));
  EXPECT_TRUE(holds(f->se_mask, yvars, t->index) && holds(f->se_mask, ypvars, t->index));
  EXPECT_TRUE(holds(f->is_mask, yvars, t->index));
  // Globals: pp, q active; p, q passive; p at the start.
  EXPECT_TRUE(holds(f->pe_mask, ppvars, g->index) && holds(f->pe_mask, qvars, g->index));
  EXPECT_FALSE(holds(f->pe_mask, pvars, g->index));
  EXPECT_TRUE(holds(f->se_mask, pvars, g->index) && holds(f->se_mask, qvars, g->index));
  EXPECT_TRUE(holds(f->is_mask, pvars, g->index));
  // The caller holds the callee's result in pp and its parameter slot in y.
  EXPECT_TRUE(holds(m->pe_mask, ppvars, f->returns->index));
  EXPECT_TRUE(holds(m->se_mask, yvars, a->index));
  // A function of one result keeps its own result out of its masks.
  EXPECT_FALSE(holds(f->pe_mask, ppvars, f->returns->index));
}

TEST_F(BpTraceMaskTest, ModRefHoldsTheSavedCopiesOfTheCallersGlobals) {
  translate(
      "decl g, h;\n"
      "void f() begin h := T; end\n"
      "void main() begin g := T; f(); L: skip; end\n",
      true);
  bp_fun_t f = fun("f"), m = fun("main");
  bp_ident_t g = var(bp_globals, "g"), h = var(bp_globals, "h");
  ASSERT_TRUE(bp_savedglobals && g && h);
  const int saved = bp_savedglobals[g->index];
  EXPECT_TRUE(holds(m->pe_mask, ypvars, saved));
  EXPECT_TRUE(holds(m->se_mask, ypvars, saved) && holds(m->se_mask, yvars, saved));
  EXPECT_TRUE(holds(m->is_mask, yvars, saved));
  // f does not use g: none of g's copies matter in f.
  EXPECT_FALSE(holds(f->pe_mask, ppvars, g->index));
  EXPECT_FALSE(holds(f->is_mask, pvars, g->index));
  EXPECT_TRUE(holds(f->pe_mask, ppvars, h->index));
}

// The chooser walks find_one's path: on the mask it agrees with find_one,
// and it says nothing of the other variables.
TEST_F(BpTraceMaskTest, TheCubeIsFindOnesCubeOnTheMask) {
  translate(kCallProgram);
  const Name fsym = name_create("f/1");
  bp_fun_t f = fun("f");
  ASSERT_EQ(bp_lookup(bp_labeltree, fsym, BP_SCOPE_LABEL), f);
  testutil::RandomGen gen{11};
  for (int round = 0; round < 40; round++) {
    // A random formula over a handful of variables, some in the mask.
    DdNode x = dd_ref(fullset);
    for (int k = 0; k < 4; k++) {
      DdNode v = bddvars[gen.below(unsigned(bdd_layout_nvars - 1))];
      DdNode w = bddvars[gen.below(unsigned(bdd_layout_nvars - 1))];
      DdNode clause = gen.below(2) ? dd_or(mc_mgr, v, w) : dd_and(mc_mgr, v, dd_not(mc_mgr, w));
      DdNode next = dd_and(mc_mgr, x, clause);
      dd_deref(mc_mgr, x);
      dd_deref(mc_mgr, clause);
      x = next;
    }
    for (int group : {4, 5, 0}) {
      bp_mask_t mask = group == 4 ? f->pe_mask : group == 5 ? f->se_mask : f->is_mask;
      DdNode mine = bp_find_one(x, group, fsym);
      if (x == emptyset) {
        EXPECT_EQ(mine, emptyset);
        dd_deref(mc_mgr, mine);
        continue;
      }
      // Walk the same path by hand, for the mask's values.
      std::map<int, int> want;
      for (int k = 0; k < mask->nv; k++) want[mask->vars[k]] = 0;
      for (DdNode n = x; !dd_is_const(n);) {
        const bool one = !dd_is_zero(dd_then(n));
        if (one && want.count(dd_index(mc_mgr, n))) want[dd_index(mc_mgr, n)] = 1;
        n = one ? dd_then(n) : dd_else(n);
      }
      DdNode cube = dd_ref(fullset);
      for (const auto& [index, value] : want) {
        DdNode lit = value ? dd_ithvar(mc_mgr, index) : dd_nithvar(mc_mgr, index);
        DdNode next = dd_and(mc_mgr, cube, lit);
        dd_deref(mc_mgr, lit);
        dd_deref(mc_mgr, cube);
        cube = next;
      }
      EXPECT_EQ(mine, cube) << "round " << round << ", group " << group;
      // find_one's own cube lies inside it.
      DdNode full = find_one(x, group);
      DdNode both = dd_and(mc_mgr, full, mine);
      EXPECT_EQ(both, full);
      for (DdNode d : {mine, cube, full, both}) dd_deref(mc_mgr, d);
    }
    dd_deref(mc_mgr, x);
  }
}

TEST_F(BpTraceMaskTest, ASymbolOfNoFunctionIsALookupFailure) {
  translate(kCallProgram);
  EXPECT_EXIT(bp_find_one(fullset, 4, name_create("nowhere")), testing::ExitedWithCode(1),
              "^error: name lookup failure \\(nowhere/-2\\)\n$");
}

// ---- replaying the printed runs ---------------------------------------------------------

using Values = std::map<std::string, bool>;

struct Frame {
  std::string symbol;
  Values locals;
};

struct Conf {
  Values globals;
  std::vector<Frame> stack;  // top first
};

// "a & !b" -> {a: 1, b: 0}.
Values parse_cube(const std::string& text) {
  Values v;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '&')) i++;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') j++;
    if (j > i) {
      std::string lit = text.substr(i, j - i);
      const bool neg = lit[0] == '!';
      v[neg ? lit.substr(1) : lit] = !neg;
    }
    i = j;
  }
  return v;
}

struct PrintedRun {
  std::vector<Conf> confs;
  std::vector<std::string> labels;  // labels[i]: the rule from confs[i] to confs[i + 1]
  std::string last_label;           // after the last configuration
};

// The run after "--- START ---": each configuration is its state line and
// the stack up to ">", each rule label a line "  [ label ]" before the
// configuration it makes.
PrintedRun parse_run(const std::string& out) {
  PrintedRun run;
  size_t at = out.find("--- START ---\n");
  if (at == std::string::npos) return run;
  std::string rest = out.substr(at + 14);
  std::string pending;
  size_t i = 0;
  while (i < rest.size()) {
    const size_t eol = rest.find('\n', i);
    std::string line = rest.substr(i, eol == std::string::npos ? std::string::npos : eol - i);
    i = eol == std::string::npos ? rest.size() : eol + 1;
    if (line.rfind("  [ ", 0) == 0) {
      pending = line.substr(4, line.size() - 6);
      continue;
    }
    if (line.empty()) continue;
    // A configuration: read lines up to the one that ends the stack.
    std::string text = line;
    while (text.back() != '>' && i < rest.size()) {
      const size_t e = rest.find('\n', i);
      text += "\n" + rest.substr(i, e - i);
      i = e == std::string::npos ? rest.size() : e + 1;
    }
    Conf c;
    const size_t lt = text.find('<');
    std::string head = text.substr(0, text.find('\n'));
    const size_t paren = head.find('(');
    if (paren != std::string::npos)
      c.globals = parse_cube(head.substr(paren + 1, head.rfind(')') - paren - 1));
    std::string stack = text.substr(lt + 1, text.size() - lt - 2);
    size_t k = 0;
    while (k < stack.size()) {
      while (k < stack.size() && (stack[k] == ' ' || stack[k] == '\n')) k++;
      if (k >= stack.size()) break;
      size_t s = k;
      while (k < stack.size() && stack[k] != '(' && stack[k] != ' ' && stack[k] != '\n') k++;
      Frame f{stack.substr(s, k - s), {}};
      if (k < stack.size() && stack[k] == '(') {
        const size_t close = stack.find(')', k);
        f.locals = parse_cube(stack.substr(k + 1, close - k - 1));
        k = close + 1;
      }
      c.stack.push_back(f);
    }
    if (!run.confs.empty()) run.labels.push_back(pending);
    pending.clear();
    run.confs.push_back(c);
  }
  run.last_label = pending;
  return run;
}

struct Statement {
  bp_fun_t fun;
  bp_stmt_t stmt;
};

std::string symbol_of(bp_fun_t f, bp_stmt_t s) {
  const std::string fn = name_globals_array[f->funname];
  if (s->label > 0) return fn + ":" + name_globals_array[s->label];
  return fn + "/" + std::to_string(-s->label);
}

bool lookup(const Values& a, const Values& b, const std::string& name) {
  auto it = a.find(name);
  if (it != a.end()) return it->second;
  it = b.find(name);
  return it != b.end() && it->second;
}

// The value of a deterministic expression in the state (globals, locals).
bool eval(bp_expr_t e, const Values& g, const Values& l) {
  return testutil::eval_expr(
      e, [&](bp_idref_t ref) { return lookup(l, g, name_globals_array[ref->ident->varname]); });
}

class BpTraceReplayTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  void TearDown() override { testutil::reset_bp_state(); }

  /// Runs -t on `text` for `target` and checks the run it prints.
  void replay(const std::string& text, const char* target) {
    const std::string path = dir_.path() + "/r.bp";
    testutil::write_file(path, text);
    const std::string out_path = dir_.path() + "/run.out";
    const bool pre = GetParam();
    std::vector<const char*> argv{STACKSAT_PROGRAM, "-b", "-s0", "-r", "-t"};
    if (pre) argv.push_back("-pB");
    argv.push_back(path.c_str());
    argv.push_back(target);
    argv.push_back(nullptr);
    ASSERT_TRUE(process_succeeded(process_run(argv.data(), out_path.c_str())));
    const std::string out = testutil::read_file(out_path);
    PrintedRun run = parse_run(out);
    ASSERT_GE(run.confs.size(), 2u) << out;

    bp_read(path.c_str());
    std::map<std::string, Statement> statements;
    for (bp_fun_t f = bp_functions; f; f = f->next)
      for (bp_stmt_t s = f->stmt; s; s = s->next) statements[symbol_of(f, s)] = {f, s};

    for (size_t i = 0; i + 1 < run.confs.size(); i++) {
      SCOPED_TRACE("step " + std::to_string(i) + " of\n" + out);
      check_step(run, i, statements);
    }
    // The run reaches the target: post* shows the configuration on it; pre*
    // stops one step before, in a statement (or the call, for a return)
    // whose successor is the target, or in a callee returning to it.
    const std::string want = std::string("main:") + target;
    const Conf& last = run.confs.back();
    if (!pre) {
      EXPECT_EQ(last.stack.front().symbol, want) << out;
      EXPECT_EQ(run.last_label, "target reached") << out;
      return;
    }
    if (last.stack.size() > 1) {
      EXPECT_EQ(last.stack.back().symbol, want) << out;
      return;
    }
    const Statement* before = nullptr;
    for (size_t k = run.confs.size(); k-- > 0 && !before;) {
      if (run.confs[k].stack.size() != 1) continue;
      auto it = statements.find(run.confs[k].stack.front().symbol);
      if (it != statements.end()) before = &it->second;
    }
    ASSERT_TRUE(before && before->stmt->next) << out;
    EXPECT_EQ(symbol_of(before->fun, before->stmt->next), want) << out;
  }

  void check_step(const PrintedRun& run, size_t i,
                  const std::map<std::string, Statement>& statements) {
    const Conf& a = run.confs[i];
    const Conf& b = run.confs[i + 1];
    const std::string& label = run.labels[i];
    if (label == "call") {
      check_call(run, i, statements);
      return;
    }
    auto it = statements.find(a.stack.front().symbol);
    if (it == statements.end()) return;  // an intermediate step of a call or return
    bp_stmt_t s = it->second.stmt;
    const Values& la = a.stack.front().locals;
    const Values& lb = b.stack.front().locals;
    Values written;
    if (s->type == BP_ASSIGN) {
      for (bp_idref_t t = s->e.a.asgnlist; t; t = t->next) {
        const std::string x = name_globals_array[t->ident->varname];
        written[x] = true;
        if (t->expr->token == BP_ND) continue;
        EXPECT_EQ(lookup(lb, b.globals, x), eval(t->expr, a.globals, la)) << x;
      }
    } else if (s->type == BP_ASSUME) {
      EXPECT_TRUE(eval(s->e.c.expr, a.globals, la));
    } else if (s->type != BP_SKIP) {
      return;
    }
    simple_steps_++;
    ASSERT_EQ(b.stack.size(), a.stack.size());
    // The last statement of a body steps to the function's exit symbol.
    if (s->next) {
      EXPECT_EQ(b.stack.front().symbol, symbol_of(it->second.fun, s->next));
    }
    for (const auto& [x, v] : a.globals) {
      if (written.count(x)) continue;
      EXPECT_EQ(lookup(b.globals, {}, x), v) << x;
    }
    for (const auto& [x, v] : la) {
      if (written.count(x)) continue;
      EXPECT_EQ(lookup(lb, {}, x), v) << x;
    }
  }

  // The callee's parameters hold the arguments, read where the call
  // statement stands (several steps back for a call of many parameters).
  void check_call(const PrintedRun& run, size_t i,
                  const std::map<std::string, Statement>& statements) {
    const Conf& b = run.confs[i + 1];
    const size_t depth = run.confs[i].stack.size();
    const Statement* call = nullptr;
    const Conf* at = nullptr;
    for (size_t k = i + 1; k-- > 0 && !call;) {
      const Conf& c = run.confs[k];
      if (c.stack.size() > depth) break;
      auto it = statements.find(c.stack.front().symbol);
      if (it != statements.end() && it->second.stmt->type == BP_CALL) {
        call = &it->second;
        at = &c;
      }
    }
    ASSERT_NE(call, nullptr);
    bp_fun_t callee = nullptr;
    for (bp_fun_t f = bp_functions; f; f = f->next)
      if (f->funname == call->stmt->e.a.label) callee = f;
    ASSERT_NE(callee, nullptr);
    calls_++;
    EXPECT_EQ(b.stack.front().symbol, symbol_of(callee, callee->stmt));
    // Both lists end with the last one: pairing from the right.
    bp_idref_t arg = call->stmt->e.a.fmllist;
    for (bp_ident_t p = callee->parms; p && arg; p = p->next, arg = arg->next) {
      const std::string x = name_globals_array[p->varname];
      EXPECT_EQ(lookup(b.stack.front().locals, {}, x),
                eval(arg->expr, at->globals, at->stack.front().locals))
          << x;
    }
    for (const auto& [x, v] : at->globals) EXPECT_EQ(lookup(b.globals, {}, x), v) << x;
  }

  testutil::ScratchDir dir_;
  int simple_steps_ = 0, calls_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Engines, BpTraceReplayTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "prestar" : "poststar"; });

struct ReplayCase {
  const char* program;
  const char* target;
};

const ReplayCase kReplays[] = {
    {"decl g, h;\n"
     "void main() begin\n"
     "  g, h := T, F; g, h := h, g; assume(h); h := !g | h; g := h & g;\n"
     "  ERR: skip;\n"
     "end\n",
     "ERR"},
    {"decl g, h;\n"
     "bool f(a, b) begin decl t; t := a & !b; g := t; return !g; end\n"
     "void main() begin decl r;\n"
     "  g, h := T, F; r := f(h, !h); assume(r); r := f(!g, g);\n"
     "  ERR: skip;\n"
     "end\n",
     "ERR"},
    {"decl g;\n"
     "void v5(a, b, c, d, e) begin g := a & !b & c & !d & e; end\n"
     "void main() begin decl s;\n"
     "  s := *; v5(T, F, T, F, s); assume(g);\n"
     "  ERR: skip;\n"
     "end\n",
     "ERR"},
    {"decl g, h;\n"
     "void inner(x) begin h := x; end\n"
     "void outer(y) begin decl z; z := !y; inner(z); g := h; end\n"
     "void main() begin g := F; outer(g); assume(g); outer(g);\n"
     "  ERR: skip;\n"
     "end\n",
     "ERR"},
};

TEST_P(BpTraceReplayTest, EveryPrintedStepIsAStepOfTheProgram) {
  for (const ReplayCase& c : kReplays) {
    SCOPED_TRACE(c.program);
    replay(c.program, c.target);
    testutil::reset_bp_state();
  }
  // The runs pass every kind of step above, not only intermediate ones.
  EXPECT_GE(simple_steps_, 12);
  EXPECT_GE(calls_, 6);
}

}  // namespace
