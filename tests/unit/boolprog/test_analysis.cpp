// The analyses of boolean programs, each checked against a plain reference
// computed here from the records: searches over the calls the statements make,
// closures, a backward fixpoint over the flow edges, and distances by hand.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bp_fixture.h"
#include "core/mcheck.h"
#include "core/pds.h"

namespace {

using Set = std::set<std::string>;

// Shared base of the tests here. The records, options and name table are process-wide, so they are
// put back both before and after a test. Names and records taken from one program must not be used
// after a reset.
class BpAnalysisTest : public testing::Test {
 protected:
  void SetUp() override {
    testutil::reset_bp_state();
    mc_stats = 0;
  }
  void TearDown() override { testutil::reset_bp_state(); }

  // Parses and builds the records but runs no analysis. A test sets its mc_ options first, then
  // calls the bp_build_ steps itself, with the call graph before the flow graph.
  void read(const std::string& program) { testutil::read_bp(dir_, program); }

  testutil::ScratchDir dir_;
};

// The name is used directly as an array index, so it must not be negative. Statement labels can
// be, which is why they go through label_text.
std::string text(Name name) { return name_globals_array[name]; }

// A statement label: its text, or "#k" for the k-th anonymous one.
std::string label_text(Name label) {
  // Label -3 gives "#3". Zero also takes this branch and gives "#0".
  return label > 0 ? text(label) : "#" + std::to_string(-label);
}

bp_fun_t fun_named(const std::string& name) {
  return static_cast<bp_fun_t>(bp_lookup(bp_funtree, name_create(name.c_str()), BP_SCOPE_FUN));
}

// Every statement of a list and of the blocks inside it, in source order.
void collect(bp_stmt_t stmt, std::vector<bp_stmt_t>& out) {
  // A statement is pushed before its blocks, so an if comes ahead of its then part and the then
  // part ahead of the else part. reference_liveness relies on this order to find the statement
  // before a paired constrain.
  for (; stmt; stmt = stmt->next) {
    out.push_back(stmt);
    // A while keeps its body in thenstmt too, but has no else part to visit. The type is tested
    // first because other kinds of statement use other members of e.
    if (stmt->type == BP_IF || stmt->type == BP_WHILE) collect(stmt->e.c.thenstmt, out);
    if (stmt->type == BP_IF) collect(stmt->e.c.elsestmt, out);
  }
}

std::vector<bp_stmt_t> statements(bp_fun_t fun) {
  std::vector<bp_stmt_t> out;
  collect(fun->stmt, out);
  return out;
}

// Returns the first match in source order, including statements inside blocks. Callers use the
// result without a null check, so the function and the label must both exist in the program just
// read.
bp_stmt_t labelled(const std::string& fun, const std::string& label) {
  const Name name = name_create(label.c_str());
  for (bp_stmt_t s : statements(fun_named(fun)))
    if (s->label == name) return s;
  ADD_FAILURE() << "no statement " << label << " in " << fun;
  return nullptr;
}

// The callees named by the call statements of each function.
std::map<std::string, Set> calls_of_program() {
  std::map<std::string, Set> calls;
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    // Indexing the map creates an entry even for a function that calls nothing. Without it,
    // calls.at() in reached_from would throw for such a function. Being a set, the entry holds a
    // callee once however many calls name it.
    Set& callees = calls[text(f->funname)];
    for (bp_stmt_t s : statements(f))
      if (s->type == BP_CALL) callees.insert(text(s->e.a.label));
  }
  return calls;
}

// The functions reachable from `from` in one call or more, by a plain search.
Set reached_from(const std::map<std::string, Set>& calls, const std::string& from) {
  // The start is not put in the result unless some cycle leads back to it. In chain-and-unreached,
  // main gives {f, g}, while k, which calls itself, gives {h, g, k}.
  Set seen;
  std::vector<std::string> todo{from};
  while (!todo.empty()) {
    const std::string f = todo.back();
    todo.pop_back();
    // A function goes on the work list just when it is first seen, so the search ends on recursive
    // programs as well.
    for (const std::string& g : calls.at(f))
      if (seen.insert(g).second) todo.push_back(g);
  }
  return seen;
}

// ---- call graph -------------------------------------------------------------------

struct ProgramCase {
  // Doubles as the suffix of the generated test name and as the text printed for a failing
  // parameter.
  const char* name;
  const char* program;
};
// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// The shapes differ in what shares a component. In the first, none do, and h and k are not reached
// from main. In the second, a and b form one, c stands alone with a self-call, and d is not
// reached. In the third, all five functions form a single component, since z calls w and w calls
// main.
const ProgramCase kCallGraphs[] = {
    {"chain-and-unreached",
     "void main() begin f(); end\n"
     "void f() begin g(); end\n"
     "void g() begin skip; end\n"
     "void h() begin g(); end\n"
     "void k() begin h(); k(); end\n"},
    {"mutual-recursion",
     "void main() begin a(); end\n"
     "void a() begin b(); end\n"
     "void b() begin a(); c(); a(); end\n"
     "void c() begin c(); end\n"
     "void d() begin d(); end\n"},
    {"cycle-through-main",
     "void main() begin x(); end\n"
     "void w() begin main(); end\n"
     "void x() begin if T then y(); else z(); fi end\n"
     "void y() begin z(); end\n"
     "void z() begin while (T) do x(); w(); od end\n"},
};

class BpCallGraphTest : public BpAnalysisTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(BpCallGraphTest, ComponentsAndReachMatchAPlainSearch) {
  read(GetParam().program);
  bp_build_call_graph();
  const auto calls = calls_of_program();
  // main has to be added by hand, because the search returns its start only when a cycle leads
  // back to it.
  Set from_main = reached_from(calls, "main");
  from_main.insert("main");
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    const std::string fn = text(f->funname);
    bp_funnode_t node = f->funnode;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fun, f);
    Set edges;
    // Edges are one per callee, not one per call: b calls a twice in mutual-recursion, and the
    // failed second insert would report a duplicate edge. The call statement kept in the edge must
    // name the same function as the node it points to.
    for (bp_funedge_t e = node->edges; e; e = e->next) {
      EXPECT_EQ(e->stmt->type, BP_CALL);
      EXPECT_EQ(e->stmt->e.a.label, e->fn->fun->funname);
      EXPECT_TRUE(edges.insert(text(e->fn->fun->funname)).second) << fn << ": callee twice";
    }
    // Compared for unreached functions too, so h must still have its edge to g although main does
    // not lead to h.
    EXPECT_EQ(edges, calls.at(fn)) << fn;
    // Zero in dfsnum or comp marks a function that the walk from main did not visit.
    EXPECT_EQ(node->dfsnum != 0, from_main.count(fn) == 1) << fn;
    EXPECT_EQ(node->comp != 0, from_main.count(fn) == 1) << fn;
  }
  for (const std::string& f : from_main) {
    const Set reach_f = reached_from(calls, f);
    for (const std::string& g : from_main) {
      // Two functions share a component when each reaches the other. The f == g test is needed
      // because a function without recursion does not appear in its own reach set.
      const bool same = f == g || (reach_f.count(g) && reached_from(calls, g).count(f));
      EXPECT_EQ(fun_named(f)->funnode->comp == fun_named(g)->funnode->comp, same) << f << " " << g;
    }
    // A component is numbered after every component it calls.
    for (const std::string& g : calls.at(f))
      EXPECT_LE(fun_named(g)->funnode->comp, fun_named(f)->funnode->comp) << f << " " << g;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, BpCallGraphTest, testing::ValuesIn(kCallGraphs),
                         [](const auto& info) {
                           // GoogleTest accepts letters, digits and underscores in parameter
                           // names, so "mutual-recursion" becomes "mutual_recursion".
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST_F(BpAnalysisTest, EveryCallSiteIsKeptForTheDistancesOnly) {
  const char* program =
      "void main() begin f(); g(); f(); end\n"
      "void f() begin skip; end\n"
      "void g() begin f(); end\n";
  for (int queue : {0, 1, 2}) {
    // SetUp ran once for the whole test, so each round has to clear the records of the previous
    // round before reading the program again.
    testutil::reset_bp_state();
    mc_stats = 0;
    mc_queue = queue;
    read(program);
    bp_build_call_graph();
    int edges_to_f = 0;
    // Adds 1 for an edge that leads to f. The total stays 1 for all three settings, although main
    // calls f twice, because the list of callees is merged whatever mc_queue is.
    for (bp_funedge_t e = fun_named("main")->funnode->edges; e; e = e->next)
      edges_to_f += e->fn == fun_named("f")->funnode;
    EXPECT_EQ(edges_to_f, 1) << queue;
    std::set<bp_stmt_t> sites;
    // The calls list hangs on the callee and is linked by nextcall, whereas edges hangs on the
    // caller and is linked by next. One edge record type serves both lists.
    for (bp_funedge_t e = fun_named("f")->funnode->calls; e; e = e->nextcall) {
      EXPECT_EQ(e->fn, fun_named("f")->funnode);
      EXPECT_TRUE(sites.insert(e->stmt).second);
    }
    // main calls f first and third; without -q2 only its first call counts.
    bp_stmt_t first = fun_named("main")->stmt;
    // Queue 0 and 1 expect two sites, the first statement of main and the one in g. Queue 2 adds
    // the third statement of main, which makes three.
    std::set<bp_stmt_t> expected = {first, fun_named("g")->stmt};
    if (queue == 2) expected.insert(first->next->next);
    EXPECT_EQ(sites, expected) << queue;
  }
}

TEST_F(BpAnalysisTest, ReturnStatementsAreListedPerFunction) {
  read(
      "void main() begin f(); end\n"
      "void f() begin if T then R1: return; fi R2: return; end\n");
  bp_build_call_graph();
  Set returns;
  for (bp_edge_t r = fun_named("f")->funnode->returns; r; r = r->next) {
    EXPECT_EQ(r->stmt->type, BP_RETURN);
    returns.insert(text(r->stmt->label));
  }
  // Both the return nested in the if and the one at the top level must be found. main has no
  // return statement, and reaching its end does not put anything on its list.
  EXPECT_EQ(returns, (Set{"R1", "R2"}));
  EXPECT_EQ(fun_named("main")->funnode->returns, nullptr);
}

// ---- used globals -----------------------------------------------------------------

struct GlobalsCase {
  const char* name;
  const char* program;
  // Needs an entry for each function of the program, even an empty one, because the test looks
  // functions up with at().
  std::map<std::string, Set> direct;  ///< the globals each function itself uses
};
void PrintTo(const GlobalsCase& c, std::ostream* os) { *os << c.name; }

// The sets give direct uses, and the test derives the closure. In mutual-recursion, main ends with
// {k, g, h, u}, a and b with {g, h, u}, and c with {u}, so num_globals is 4, 3, 3 and 1. An assume
// that equates a global with its own primed form counts as no use, but g = 'h uses both g and h.
const GlobalsCase kGlobals[] = {
    {"callee-to-caller",
     "decl g, h, k;\n"
     "void main() begin f(); end\n"
     "void f() begin g := T; end\n",
     {{"main", {}}, {"f", {"g"}}}},
    {"mutual-recursion",
     "decl g, h, k, u;\n"
     "void main() begin if k then a(); fi end\n"
     "void a() begin decl x; x := g; c(); b(); end\n"
     "void b() begin h := F; a(); end\n"
     "void c() begin print(u); end\n",
     {{"main", {"k"}}, {"a", {"g"}}, {"b", {"h"}}, {"c", {"u"}}}},
    {"unchanged-is-no-use",
     "decl g, h, k;\n"
     "void main() begin assume(g = 'g); assume('h = h); end\n"
     "void f() begin assume(g = 'h); end\n",
     {{"main", {}}, {"f", {"g", "h"}}}},
    {"every-place-that-reads",
     "decl g1, g2, g3, g4, g5, g6, g7, g8, g9;\n"
     "void main() begin decl x; enforce g1; x := schoose[g2, g3]; g4, x := f(g5); end\n"
     "bool<2> f(p) begin assert(g6); constrain(!g7); while (g8) do skip; od return p, g9; end\n",
     {{"main", {"g1", "g2", "g3", "g4", "g5"}}, {"f", {"g6", "g7", "g8", "g9"}}}},
    {"unreached-callee-adds-nothing",
     "decl g, h;\n"
     "void main() begin skip; end\n"
     "void f() begin g := h; end\n",
     {{"main", {}}, {"f", {"g", "h"}}}},
};

class BpGlobalsTest : public BpAnalysisTest, public testing::WithParamInterface<GlobalsCase> {};

TEST_P(BpGlobalsTest, UsedSetsAreTheClosureOverTheCalls) {
  // Set before the program is read and the graph built. The test without this setting expects
  // usedglob to stay null.
  mc_globals = 1;
  read(GetParam().program);
  bp_build_call_graph();
  const auto calls = calls_of_program();
  // usedglob is indexed by a global's slot, so the slots are mapped back to names for the
  // comparison.
  std::map<int, std::string> global_at;
  for (bp_ident_t g = bp_globals; g; g = g->next) global_at[g->index] = text(g->varname);
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    const std::string fn = text(f->funname);
    Set expected = GetParam().direct.at(fn);
    // A function that main does not reach is expected to keep just its direct uses, and its
    // num_globals is not compared.
    if (f->funnode->dfsnum) {
      for (const std::string& g : reached_from(calls, fn))
        for (const std::string& v : GetParam().direct.at(g)) expected.insert(v);
      EXPECT_EQ(f->num_globals, static_cast<int>(expected.size())) << fn;
    }
    Set used;
    for (int s = 0; s < bp_numglobals; s++)
      if (f->funnode->usedglob[s]) used.insert(global_at.at(s));
    EXPECT_EQ(used, expected) << fn;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, BpGlobalsTest, testing::ValuesIn(kGlobals),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST_F(BpAnalysisTest, WithoutModRefNoUsedSetIsMade) {
  read("decl g;\nvoid main() begin g := T; end\n");
  bp_build_call_graph();
  // mc_globals is left alone here, so no array is made, and num_globals equals the number of
  // globals declared, which is one.
  EXPECT_EQ(fun_named("main")->funnode->usedglob, nullptr);
  EXPECT_EQ(fun_named("main")->num_globals, 1);
}

// ---- call buffers -----------------------------------------------------------------

TEST_F(BpAnalysisTest, LocalsInTheSlotsOfALongCallGetCallBuffers) {
  // The "adding" messages are compared word for word below, so the test fixes the verbosity that
  // it expects them at.
  mc_verbose = 1;
  read(
      "decl g;\n"
      "void main() begin decl a, b, c, d, e, z; f(a, b, c, d, e); h(a, b, c, d); end\n"
      "void f(p1, p2, p3, p4, p5) begin skip; end\n"
      "void h(q1, q2, q3, q4) begin decl y; y := q1; end\n"
      "void k() begin decl m; h(m, m, m, m); end\n");
  // The capture starts after the program has been read, so the compared output is that of the call
  // graph step alone.
  testing::internal::CaptureStdout();
  bp_build_call_graph();
  const std::string out = testing::internal::GetCapturedStdout();
  std::set<int> flagged;
  // f has the longest parameter list, and the slots of its five parameters are the ones a caller's
  // locals can collide with.
  for (bp_ident_t p = fun_named("f")->parms; p; p = p->next) flagged.insert(p->index);
  std::string expected;
  std::set<int> buffer_slots;
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    // callbuf runs in step with locals, one entry for each local. An entry with varname 0 means
    // that the local needs no buffer.
    bp_ident_t cb = f->callbuf;
    for (bp_ident_t v = f->locals; v; v = v->next, cb = cb->next) {
      ASSERT_NE(cb, nullptr);
      // The slot number alone does not decide. The parameters of f sit in the flagged slots
      // themselves, and m in k may too, but k makes just the four-argument call. So buffers are
      // expected for main only.
      const bool needs = f == fun_named("main") && flagged.count(v->index);
      if (!needs) {
        EXPECT_EQ(cb->varname, 0) << text(v->varname);
        continue;
      }
      EXPECT_EQ(text(cb->varname), "*cb" + std::to_string(v->index));
      // A buffer gets a slot of its own, past the globals and below bp_maxrets, and no two buffers
      // share one.
      EXPECT_GE(cb->index, bp_numglobals);
      EXPECT_LT(cb->index, bp_maxrets);
      EXPECT_TRUE(buffer_slots.insert(cb->index).second);
      expected +=
          "adding *cb" + std::to_string(v->index) + " for " + text(v->varname) + " in main\n";
    }
  }
  // Five of main's six locals lie in the slots of p1 to p5. The sixth falls outside them and gets
  // no buffer.
  EXPECT_EQ(buffer_slots.size(), 5u);
  EXPECT_EQ(out, expected);
}

// ---- flow graph -------------------------------------------------------------------

const char* const kFlowProgram =
    "void main()\n"
    "begin\n"
    "  decl x;\n"
    "  A: x := T;\n"
    "  B: goto C, D;\n"
    "  C: while (x) do E: x := F; od\n"
    "  D: if x then G: skip; else R: return; fi\n"
    "  H: skip;\n"
    "  I: skip;\n"
    "end\n";

// The labels of the statements that lead to the node of `label`.
Set predecessors(const std::string& label) {
  Set from;
  bp_flow_t node = labelled("main", label)->fn1;
  // Edges are stored against the flow: a node lists the statements that step to it, and target is
  // the node of that earlier statement. The node of B thus has an edge whose stmt is A and whose
  // target is A's node.
  for (bp_edge_t e = node->edges; e; e = e->next) {
    EXPECT_EQ(e->target, e->stmt->fn1);
    from.insert(label_text(e->stmt->label));
  }
  return from;
}

TEST_F(BpAnalysisTest, FlowEdgesFollowGotosLoopsAndStopAtReturns) {
  mc_elimdead = 2;
  read(kFlowProgram);
  bp_build_call_graph();
  bp_build_flow_graph();
  // C is entered from the goto and again from the end of its body, E. D is entered from the goto
  // and when the loop ends. H has G alone, because the else branch returns.
  const std::map<std::string, Set> expected = {
      {"A", {}},    {"B", {"A"}}, {"C", {"B", "E"}}, {"E", {"C"}}, {"D", {"B", "C"}},
      {"G", {"D"}}, {"R", {"D"}}, {"H", {"G"}},      {"I", {"H"}},
  };
  for (const auto& [label, from] : expected) EXPECT_EQ(predecessors(label), from) << label;
  for (bp_stmt_t s : statements(fun_named("main"))) {
    ASSERT_NE(s->fn1, nullptr);
    EXPECT_EQ(s->fn1->label, s->label);
    EXPECT_EQ(s->fn1->fun, fun_named("main"));
    // bp_compute_distances has not run, so the nodes must still hold the initial value.
    EXPECT_EQ(s->fn1->distance, BP_NO_DISTANCE);
  }
  // live: the node after the statement; none for the structured ones.
  EXPECT_EQ(labelled("main", "A")->live, labelled("main", "B")->fn1->live);
  // These compare pointers, not contents: the statement shares the array of the node that follows
  // it. G ends its branch, so the node after it is that of H, beyond the if.
  EXPECT_EQ(labelled("main", "G")->live, labelled("main", "H")->fn1->live);
  EXPECT_EQ(labelled("main", "C")->live, nullptr);
  EXPECT_EQ(labelled("main", "D")->live, nullptr);
  EXPECT_EQ(labelled("main", "R")->live, nullptr);
}

TEST_F(BpAnalysisTest, AGotoToASecondLabelReachesTheSameStatement) {
  read("void main() begin A: goto C; B: skip; X: C: skip; goto X; end\n");
  bp_build_call_graph();
  bp_build_flow_graph();
  // The last goto has no label of its own, so its "#k" text is taken from the record. The node
  // counts as X, the first of the two labels, though A jumps to C.
  EXPECT_EQ(predecessors("X"), (Set{"A", "B", label_text(labelled("main", "X")->next->label)}));
}

TEST_F(BpAnalysisTest, WithoutLivenessTheNodesHaveNoLiveArrays) {
  mc_queue = 2;
  read(kFlowProgram);
  bp_build_call_graph();
  bp_build_flow_graph();
  for (bp_stmt_t s : statements(fun_named("main"))) {
    EXPECT_EQ(s->fn1->live, nullptr);
    EXPECT_EQ(s->live, nullptr);
  }
}

// ---- live variables ---------------------------------------------------------------

int position(bp_fun_t fun, bp_ident_t var) {
  // The result is the index used in the live arrays. A variable that is not among the function's
  // locals, such as a global, gives -1.
  int i = 0;
  for (bp_ident_t v = fun->locals; v; v = v->next, i++)
    if (v == var) return i;
  return -1;
}

// Locals referenced by `expr`, with `primed` -1 all, else only those of that kind.
void reads(bp_fun_t fun, bp_expr_t expr, int primed, std::set<int>& out) {
  // A null expression reads nothing, so operators with one operand and functions without an
  // enforce clause need no special case.
  if (!expr) return;
  if (expr->token == BP_IDENT) {
    bp_idref_t r = expr->idref;
    // Globals are left out because the live sets cover locals only.
    if (r->ident->fun != BP_SCOPE_GLOBAL && (primed < 0 || r->primed == primed))
      out.insert(position(fun, r->ident));
    return;
  }
  if (expr->token == BP_CONST || expr->token == BP_ND) return;
  reads(fun, expr->left, primed, out);
  reads(fun, expr->right, primed, out);
}

void list_reads(bp_fun_t fun, bp_idref_t list, std::set<int>& out) {
  for (; list; list = list->next) reads(fun, list->expr, -1, out);
}

// The live sets of every statement's node by a naive fixpoint over the flow
// edges: what a node reads, plus what is live after each step from it and
// not assigned by that step, plus the enforce expression's reads everywhere.
std::map<bp_flow_t, std::set<int>> reference_liveness(bp_fun_t fun) {
  std::map<bp_flow_t, std::set<int>> gen, live;
  std::set<int> enforce;
  // Collected once, since every node starts from this set.
  reads(fun, fun->enforce, -1, enforce);
  bp_stmt_t prev = nullptr;
  const auto all = statements(fun);
  for (bp_stmt_t s : all) {
    std::set<int>& g = gen[s->fn1];
    switch (s->type) {
      case BP_ASSIGN:
      case BP_RETURN:
        list_reads(fun, s->e.a.asgnlist, g);
        break;
      case BP_CALL:
        list_reads(fun, s->e.a.fmllist, g);
        break;
      case BP_PRINT:
        list_reads(fun, s->e.c.printlist, g);
        break;
      case BP_CONSTRAIN:
        // A paired constrain belongs to the assignment just before it. Its unprimed variables are
        // read before that assignment, so they count for the previous node, and its primed ones
        // are the new values, read at its own node. For x := y constrain(z & 'x), z goes to the
        // assignment and x to the constrain.
        if (s->paired) {
          reads(fun, s->e.c.expr, 0, gen[prev->fn1]);
          reads(fun, s->e.c.expr, 1, g);
          break;
        }
        [[fallthrough]];
      case BP_ASSERT:
      case BP_ASSUME:
      case BP_IF:
      case BP_WHILE:
        reads(fun, s->e.c.expr, -1, g);
        break;
      default:
        break;
    }
    prev = s;
  }
  // Forward steps: node -> (statement, node after it).
  std::map<bp_flow_t, std::vector<std::pair<bp_stmt_t, bp_flow_t>>> out;
  // Turns the stored edges round. The edge lists of s lead to s, so s->fn1 is the node after the
  // step and e->target the node before it.
  for (bp_stmt_t s : all)
    for (bp_edge_t e = s->fn1->edges; e; e = e->next) out[e->target].push_back({e->stmt, s->fn1});
  for (bp_stmt_t s : all) live[s->fn1] = enforce;
  // The sets only grow and are bounded by the number of locals, so the loop ends. The order of the
  // statements affects the number of rounds, not the result.
  for (bool changed = true; changed;) {
    changed = false;
    for (bp_stmt_t s : all) {
      std::set<int> now = live[s->fn1];
      now.insert(gen[s->fn1].begin(), gen[s->fn1].end());
      for (const auto& [step, after] : out[s->fn1]) {
        // Just assignments and calls overwrite locals. A global target adds -1 here, which matches
        // no live index and so removes nothing. In straight-line, b is live before C but is
        // removed when stepping back over B, which leaves a.
        std::set<int> killed;
        if (step->type == BP_ASSIGN || step->type == BP_CALL)
          for (bp_idref_t t = step->e.a.asgnlist; t; t = t->next)
            killed.insert(position(fun, t->ident));
        for (int i : live[after])
          if (!killed.count(i)) now.insert(i);
      }
      if (now != live[s->fn1]) {
        live[s->fn1] = now;
        changed = true;
      }
    }
  }
  return live;
}

std::set<int> live_set(bp_fun_t fun, const unsigned char* live) {
  std::set<int> out;
  // The array must exist and hold one entry for each local, so the flow graph has to be built with
  // liveness switched on.
  for (int i = 0; i < fun->num_locals; i++)
    if (live[i]) out.insert(i);
  return out;
}

// The BpLiveFactsTest tests pick cases by position (0, 2, 3 and 4), so new cases belong at the
// end.
const ProgramCase kLiveness[] = {
    {"straight-line",
     "decl g;\n"
     "void main() begin decl a, b, c; A: a := T; B: b := a; C: c := b & g; D: print(c); "
     "E: a := F; end\n"},
    {"loops-and-branches",
     "void main() begin decl a, b, c, d;\n"
     "  a := *; b := F;\n"
     "  while (a) do if b then c := a; else d := c; fi b := !b; od\n"
     "  L: if d then goto L; fi assert(c);\n"
     "end\n"},
    {"enforce", "void main() begin decl a, b; enforce a | b; A: b := T; B: a := b; C: skip; end\n"},
    {"return-and-call",
     "void main() begin decl a, b, c; a := T; c := f(a, b); assume(c); end\n"
     "bool f(p, q) begin decl r; r := T; if p then R: return q; fi return r; end\n"},
    {"constrained-assignment",
     "void main() begin decl x, y, z; z := *; y := *;\n"
     "  A: x := y constrain(z & 'x); B: skip; end\n"},
};

class BpLivenessTest : public BpAnalysisTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(BpLivenessTest, LiveSetsMatchANaiveFixpoint) {
  mc_elimdead = 2;
  read(GetParam().program);
  bp_build_call_graph();
  bp_build_flow_graph();
  // Comes last, as the sets compared below are those found after it has worked on the flow graph.
  bp_mod_ref();
  for (bp_fun_t f = bp_functions; f; f = f->next) {
    const auto expected = reference_liveness(f);
    for (bp_stmt_t s : statements(f))
      EXPECT_EQ(live_set(f, s->fn1->live), expected.at(s->fn1))
          << text(f->funname) << " before " << label_text(s->label);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, BpLivenessTest, testing::ValuesIn(kLiveness),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

class BpLiveFactsTest : public BpAnalysisTest {
 protected:
  void analyse(const char* program) {
    mc_elimdead = 2;
    read(program);
    bp_build_call_graph();
    bp_build_flow_graph();
    bp_mod_ref();
  }
  // Whether `var` of `fun` is live before (at the node of) `label`.
  static bool live_before(const char* fun, const char* label, const char* var) {
    return labelled(fun, label)->fn1->live[at(fun, var)];
  }
  static bool live_after(const char* fun, const char* label, const char* var) {
    // Reads the array of the following node, so it must not be asked about an if, a while or a
    // return, whose live pointer is null.
    return labelled(fun, label)->live[at(fun, var)];
  }
  static int at(const char* fun, const char* var) {
    bp_fun_t f = fun_named(fun);
    const Name name = name_create(var);
    for (bp_ident_t v = f->locals; v; v = v->next)
      if (v->varname == name) return position(f, v);
    // Zero is returned after the failure so that the caller still has a usable index and the test
    // can go on to report.
    ADD_FAILURE() << "no local " << var;
    return 0;
  }
};

TEST_F(BpLiveFactsTest, AnAssignedValueThatIsNeverReadIsDead) {
  // a is set at A, read at B and set again at E without a later read. So it is live between A and
  // B and nowhere else.
  analyse(kLiveness[0].program);
  EXPECT_FALSE(live_after("main", "E", "a"));
  EXPECT_TRUE(live_after("main", "A", "a"));
  EXPECT_FALSE(live_after("main", "B", "a"));
  EXPECT_FALSE(live_before("main", "A", "a"));
}

TEST_F(BpLiveFactsTest, WhatEnforceReadsIsLiveEverywhere) {
  analyse(kLiveness[2].program);
  // C is a skip that reads nothing, so there a and b can be live only through the enforce clause.
  for (const char* label : {"A", "B", "C"}) {
    EXPECT_TRUE(live_before("main", label, "a")) << label;
    EXPECT_TRUE(live_before("main", label, "b")) << label;
  }
}

TEST_F(BpLiveFactsTest, AReturnedValueIsLiveBeforeTheReturn) {
  analyse(kLiveness[3].program);
  EXPECT_TRUE(live_before("f", "R", "q"));
  // r is read by the final return, but R leaves the function first, so the value given to r is not
  // needed on this path.
  EXPECT_FALSE(live_before("f", "R", "r"));
}

TEST_F(BpLiveFactsTest, AConstrainReadsCurrentValuesBeforeItsAssignment) {
  analyse(kLiveness[4].program);
  bp_stmt_t assign = labelled("main", "A");
  bp_stmt_t constrain = assign->next;
  ASSERT_EQ(constrain->type, BP_CONSTRAIN);
  ASSERT_EQ(constrain->paired, 1);
  EXPECT_TRUE(live_before("main", "A", "z"));
  // z is needed until the assignment at A and not after it. x is the other way round: 'x means the
  // value that A assigns, so the old x is dead before A.
  EXPECT_FALSE(constrain->fn1->live[at("main", "z")]);
  EXPECT_TRUE(constrain->fn1->live[at("main", "x")]);
  EXPECT_FALSE(live_before("main", "A", "x"));
}

// ---- distances --------------------------------------------------------------------

class BpDistanceTest : public BpAnalysisTest {
 protected:
  void analyse(const char* program, const char* target) {
    // With this setting the call graph keeps repeated call sites too, so that distances can pass
    // from a callee back to each of its callers.
    mc_queue = 2;
    // The target is interned in the current name table, so any reset must come before this call.
    mc_reach_target_label = name_create(target);
    read(program);
    bp_build_call_graph();
    bp_build_flow_graph();
    bp_compute_distances();
  }
};

TEST_F(BpDistanceTest, ALabelBeforeACallIsReachedThroughTheCalleesReturns) {
  analyse(
      "void main() begin M1: f(); M2: skip; T: skip; U: skip; end\n"
      "void f() begin F1: skip; if T then F2: return; fi F3: skip; F4: return; end\n",
      "T");
  EXPECT_EQ(bp_flow_root, labelled("main", "T")->fn1);
  EXPECT_EQ(labelled("main", "T")->fn1->distance, 0);
  EXPECT_EQ(labelled("main", "M2")->fn1->distance, 1);
  // A return in f leads on to M2, which is 1 from T, so both returns are at 2. The if is at 3 by
  // way of F2, not 4 by way of F3.
  EXPECT_EQ(labelled("f", "F2")->fn1->distance, 2);
  EXPECT_EQ(labelled("f", "F4")->fn1->distance, 2);
  EXPECT_EQ(labelled("f", "F3")->fn1->distance, 3);
  EXPECT_EQ(labelled("f", "F1")->next->fn1->distance, 3);  // the if, before F2
  EXPECT_EQ(labelled("f", "F1")->fn1->distance, 4);
  // The call enters f at F1, which is at 4, so M1 is at 5. U comes after T and has no way back to
  // it.
  EXPECT_EQ(labelled("main", "M1")->fn1->distance, 5);
  EXPECT_EQ(labelled("main", "U")->fn1->distance, BP_NO_DISTANCE);
}

TEST_F(BpDistanceTest, TheRootIsInTheFirstFunctionWithTheLabel) {
  for (bool callee_first : {false, true}) {
    // Two programs are read in one test, so the functions and labels of the first must be gone
    // before the second is read.
    testutil::reset_bp_state();
    mc_stats = 0;
    const std::string m = "void main() begin g(); T: skip; end\n";
    const std::string g = "void g() begin T: skip; end\n";
    analyse((callee_first ? g + m : m + g).c_str(), "T");
    EXPECT_EQ(bp_flow_root, labelled(callee_first ? "g" : "main", "T")->fn1) << callee_first;
    EXPECT_EQ(bp_flow_root->distance, 0);
  }
}

TEST_F(BpDistanceTest, NoStatementWithTheTargetIsFatal) {
  // The statement runs in a child process, so the parent's records stay untouched and the second
  // check needs no reset. The anchored pattern demands that nothing else is written to stderr.
  EXPECT_EXIT(analyse("void main() begin A: skip; end\n", "Z"), testing::ExitedWithCode(1),
              "^error: target label not found!\n$");
  // Without a target (an LTL run) no label matches, not even an unnamed one.
  EXPECT_EXIT(analyse("void main() begin A: skip; end\n", "*"), testing::ExitedWithCode(1),
              "^error: target label not found!\n$");
}

// ---- the start of the translation -------------------------------------------------

TEST_F(BpAnalysisTest, SavedGlobalsGoAtTheEndOfTheLocalPart) {
  read("decl g, h, k;\nvoid main() begin decl a, b; a := b; end\n");
  // Taken before bp_save_globals, which raises bp_maxlocs by the number of globals. If it were 2
  // here, k, h and g would get 2, 3 and 4, and bp_maxlocs would end at 5.
  const int locals = bp_maxlocs;
  bp_save_globals();
  std::map<std::string, int> saved;
  for (bp_ident_t g = bp_globals; g; g = g->next)
    saved[text(g->varname)] = bp_savedglobals[g->index];
  // The last declared global comes first.
  EXPECT_EQ(saved,
            (std::map<std::string, int>{{"k", locals}, {"h", locals + 1}, {"g", locals + 2}}));
  EXPECT_EQ(bp_maxlocs, locals + 3);
}

// The translation runs the analyses first; each run is forked, since it lays
// out the variables and fills the model.
TEST_F(BpAnalysisTest, TheTranslationRunsAfterTheAnalyses) {
  read("void main() begin A: skip; end\n");
  mc_reach = 1;  // rules go in as they are, not as a product with a claim
  auto translate = [] {
    bp_create_pds();
    // Exit code 2 marks an empty model, which keeps it apart from code 1, used by the tool's own
    // fatal errors.
    exit(mc_pds.transitions ? 0 : 2);
  };
  EXPECT_EXIT(translate(), testing::ExitedWithCode(0), "");
  mc_queue = 2;
  // The program has just the label A, so the distance step must fail. The options are set in the
  // parent and stay in force for the later run.
  mc_reach_target_label = name_create("B");
  EXPECT_EXIT(bp_create_pds(), testing::ExitedWithCode(1), "^error: target label not found!\n$");
  // pre* takes no distances.
  mc_poststar = 0;
  // The missing label B and mc_queue 2 are still set, so a clean exit shows that the distance step
  // was not run.
  EXPECT_EXIT(translate(), testing::ExitedWithCode(0), "");
}

}  // namespace
