// test_ctl_twin.cpp: CTL checks of boolean programs against their control
// flow written as a pushdown system.
//
// The twin is made from the reader's records alone: one control state q, one
// stack symbol per program point (named after its label, so the atoms
// match), a step from every statement to each point it may go to, whatever
// the conditions say, a push per call, a pop per return and function exit.
// Only the functions that main reaches take part. A goto to a label that its
// function does not carry ends at a symbol without rules. Both files are
// then checked by the whole program against a table of formulas, and the
// verdicts must agree. The symbols are named after the labels, so the
// programs keep their labels apart across functions; an alias in a formula
// becomes the label it stands beside.
//
// Reachability gives a second view: on programs whose conditions are all
// "*", a label is reachable exactly when "EF label" holds in the CTL mode;
// with conditions, every reachable label still satisfies "EF label".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

const char* text(Name n) { return name_globals_array[n]; }

// ---- the twin ----------------------------------------------------------------------

/// The control flow of the program just read, as pushdown-system text, and
/// the atom each label of the program stands for in it.
struct Twin {
  std::string pds;
  std::map<std::string, std::string> atom;  ///< label or alias -> its twin symbol
  std::set<std::string> labels;             ///< user labels of the translated functions
  int untranslated = 0;                     ///< functions main never reaches
  int dead_ends = 0;                        ///< gotos to labels their function lacks
  bool recursive = false;                   ///< a translated function reaches itself
};

class TwinWriter {
 public:
  Twin write() {
    for (bp_fun_t f = bp_functions; f; f = f->next) funs_[text(f->funname)] = f;
    const bp_fun_t main_fun = funs_.at("main");
    std::vector<bp_fun_t> todo{main_fun};
    std::set<bp_fun_t> seen{main_fun};
    CallGraph calls;
    while (!todo.empty()) {
      const bp_fun_t f = todo.back();
      todo.pop_back();
      std::vector<bp_fun_t> callees;
      collect_calls(f->stmt, callees);
      for (bp_fun_t c : callees)
        if (seen.insert(c).second) todo.push_back(c);
      calls[f] = callees;
    }
    for (const auto& [f, callees] : calls) twin_.recursive |= reaches(calls, callees, f);
    // Source order, so that symbol names do not depend on the search.
    for (bp_fun_t f = bp_functions; f; f = f->next)
      if (seen.count(f)) name_points(f, f->stmt);
    out_ = "( q < " + entry(main_fun) + " # > )\n";
    for (bp_fun_t f = bp_functions; f; f = f->next) {
      if (!seen.count(f)) {
        twin_.untranslated++;
        continue;
      }
      block(f, f->stmt, exit(f));
      rule(exit(f), "");
    }
    twin_.pds = out_;
    return twin_;
  }

 private:
  bp_fun_t callee(bp_stmt_t s) const { return funs_.at(text(s->e.a.label)); }

  using CallGraph = std::map<bp_fun_t, std::vector<bp_fun_t>>;

  static bool reaches(const CallGraph& calls, std::vector<bp_fun_t> todo, bp_fun_t goal) {
    std::set<bp_fun_t> seen;
    while (!todo.empty()) {
      const bp_fun_t f = todo.back();
      todo.pop_back();
      if (f == goal) return true;
      if (!seen.insert(f).second) continue;
      auto it = calls.find(f);
      if (it != calls.end()) todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return false;
  }

  void collect_calls(bp_stmt_t block, std::vector<bp_fun_t>& out) const {
    for (bp_stmt_t s = block; s; s = s->next) {
      if (s->type == BP_CALL) out.push_back(callee(s));
      if (s->type == BP_IF || s->type == BP_WHILE) {
        collect_calls(s->e.c.thenstmt, out);
        if (s->type == BP_IF) collect_calls(s->e.c.elsestmt, out);
      }
    }
  }

  void name_points(bp_fun_t f, bp_stmt_t block) {
    const std::string fun = text(f->funname);
    for (bp_stmt_t s = block; s; s = s->next) {
      if (s->paired) continue;
      std::string name;
      if (s->label > 0) {
        name = text(s->label);
        twin_.labels.insert(name);
        twin_.atom[name] = name;
        labels_[{f, name}] = name;
      } else {
        name = "n_" + fun + "_" + std::to_string(++count_);
      }
      for (bp_namelist_t a = s->aliases; a; a = a->next) {
        twin_.labels.insert(text(a->name));
        twin_.atom[text(a->name)] = name;
        labels_[{f, text(a->name)}] = name;
      }
      point_[s] = name;
      if (s->type == BP_IF || s->type == BP_WHILE) {
        name_points(f, s->e.c.thenstmt);
        if (s->type == BP_IF) name_points(f, s->e.c.elsestmt);
      }
    }
  }

  std::string entry(bp_fun_t f) const { return f->stmt ? point_.at(f->stmt) : exit(f); }
  std::string exit(bp_fun_t f) const { return "x_" + std::string(text(f->funname)); }

  std::string target(bp_fun_t f, Name label) {
    auto it = labels_.find({f, text(label)});
    if (it != labels_.end()) return it->second;
    twin_.dead_ends++;
    return "d_" + std::string(text(f->funname)) + "_" + text(label);
  }

  void rule(const std::string& from, const std::string& to) {
    out_ += "q < " + from + " > --> q < " + to + " >\n";
  }

  void block(bp_fun_t f, bp_stmt_t first, const std::string& cont) {
    for (bp_stmt_t s = first; s;) {
      bp_stmt_t after = s->next;
      // An assignment and the constrain written with it are one step.
      if (after && after->paired) after = after->next;
      const std::string next = after ? point_.at(after) : cont;
      const std::string& here = point_.at(s);
      switch (s->type) {
        case BP_IF:
          rule(here, point_.at(s->e.c.thenstmt));
          block(f, s->e.c.thenstmt, next);
          if (s->e.c.elsestmt) {
            rule(here, point_.at(s->e.c.elsestmt));
            block(f, s->e.c.elsestmt, next);
          } else {
            rule(here, next);
          }
          break;
        case BP_WHILE:
          rule(here, point_.at(s->e.c.thenstmt));
          block(f, s->e.c.thenstmt, here);
          rule(here, next);
          break;
        case BP_GOTO:
          rule(here, target(f, s->e.a.label));
          if (s->e.a.flag == BP_GOTO_TWO) rule(here, target(f, s->e.a.label2));
          break;
        case BP_CALL:
          rule(here, entry(callee(s)) + " " + next);
          break;
        case BP_RETURN:
          rule(here, "");
          break;
        default:
          rule(here, next);
      }
      s = after;
    }
  }

  std::map<std::string, bp_fun_t> funs_;
  std::map<bp_stmt_t, std::string> point_;
  std::map<std::pair<bp_fun_t, std::string>, std::string> labels_;
  int count_ = 0;
  std::string out_;
  Twin twin_;
};

Twin twin_of(const std::string& program) {
  testutil::reset_bp_state();
  Twin t;
  {
    testutil::ScratchDir dir;
    testutil::read_bp(dir, program);
    t = TwinWriter().write();
  }
  testutil::reset_bp_state();
  return t;
}

// ---- the program generator ---------------------------------------------------------

/// Programs of up to four functions whose labels differ across functions.
/// With `stars`, every condition is "*" and nothing blocks a path (no assume,
/// assert, constrain or enforce), so the reachable labels are those of the
/// control flow alone.
class Generator {
 public:
  Generator(uint64_t seed, bool stars) : g_{seed}, stars_(stars) {}

  std::string program() {
    nfuns_ = 1 + static_cast<int>(below(4));
    results_.assign(static_cast<size_t>(nfuns_), 0);
    parms_.assign(static_cast<size_t>(nfuns_), 0);
    for (int i = 1; i < nfuns_; i++) {
      results_[static_cast<size_t>(i)] = static_cast<int>(below(2));
      parms_[static_cast<size_t>(i)] = static_cast<int>(below(2));
    }
    std::string s = chance(3) ? "" : "decl g0, g1;\n";
    globals_ = !s.empty();
    // main is not always the first function in source order.
    std::vector<int> order;
    for (int i = 0; i < nfuns_; i++) order.push_back(i);
    std::swap(order[0], order[below(static_cast<unsigned>(nfuns_))]);
    for (int i : order) s += function(i);
    return s;
  }

 private:
  unsigned below(unsigned n) { return g_.below(n); }
  bool chance(unsigned n) { return g_.below(n) == 0; }

  std::string name(int i) const { return i == 0 ? "main" : "f" + std::to_string(i); }

  std::string function(int i) {
    cur_ = i;
    placed_.clear();
    std::string s = results_[static_cast<size_t>(i)] ? "bool " : "void ";
    s += name(i) + (parms_[static_cast<size_t>(i)] ? "(a)" : "()") + " begin\n";
    if (!stars_ && globals_ && chance(4)) s += "  enforce g0 | g1;\n";
    s += block(3, 2 + below(4));
    return s + "end\n";
  }

  /// Labels of function i are L<i><k>; a goto may name one that is never
  /// placed, or M<i>, which no statement carries.
  std::string label_name() { return "L" + std::to_string(cur_) + std::to_string(below(5)); }

  std::string labels() {
    std::string s;
    const int n = chance(2) ? (chance(5) ? 2 : 1) : 0;
    for (int k = 0; k < n; k++) {
      const std::string l = label_name();
      if (placed_.insert(l).second) s += l + ": ";
    }
    return s;
  }

  std::string cond() {
    if (stars_ || chance(3)) return "*";
    static const char* const c[] = {"T", "F", "g0", "!g1", "(g0 & g1)"};
    return globals_ ? c[below(5)] : c[below(2)];
  }

  std::string call() {
    const int c = static_cast<int>(below(static_cast<unsigned>(nfuns_)));
    std::string s = name(c) + (parms_[static_cast<size_t>(c)] ? "(*)" : "()") + ";";
    if (globals_ && results_[static_cast<size_t>(c)] && below(2)) s = "g1 := " + s;
    return s;
  }

  std::string stmt(int depth) {
    switch (below(depth > 0 ? 14 : 10)) {
      case 0:
        if (!globals_) return "skip;";
        if (!stars_ && chance(2)) return "g0 := !g0 constrain('g0 != g1);";
        return "g0, g1 := g1, *;";
      case 1:
        if (stars_) return "skip;";
        return chance(2) ? "assume(" + cond() + ");" : "assert(" + cond() + ");";
      case 2:
      case 3:
        return call();
      case 4: {
        std::string s = "goto " + (chance(5) ? "M" + std::to_string(cur_) : label_name());
        if (chance(3)) s += ", " + label_name();
        return s + ";";
      }
      case 5:
        if (!chance(3)) return "skip;";
        return results_[static_cast<size_t>(cur_)] ? "return *;" : "return;";
      case 6:
        return globals_ && !stars_ && chance(2) ? "constrain('g0 = g1);" : "skip;";
      case 7:
        return globals_ ? "print(g0);" : "skip;";
      case 8:
      case 9:
        return "skip;";
      case 10:
      case 11:
      case 12: {
        std::string s = "if " + cond() + " then\n" + block(depth - 1, 1 + below(2));
        if (chance(3)) s += "elsif (" + cond() + ") then\n" + block(depth - 1, 1 + below(2));
        if (chance(2)) s += "else\n" + block(depth - 1, 1 + below(2));
        return s + "fi";
      }
      default:
        return "while (" + cond() + ") do\n" + block(depth - 1, 1 + below(2)) + "od";
    }
  }

  std::string block(int depth, unsigned n) {
    std::string s;
    for (unsigned k = 0; k < n; k++) s += labels() + stmt(depth) + "\n";
    return s;
  }

  RandomGen g_;
  bool stars_;
  bool globals_ = false;
  int nfuns_ = 1, cur_ = 0;
  std::vector<int> results_, parms_;
  std::set<std::string> placed_;
};

// ---- the verdicts of the whole program ---------------------------------------------

/// 1 satisfied, 0 not, -1 no CTL verdict (either reader's texts).
int ctl_verdict(const RunResult& r) {
  if (r.status != 0) return -1;
  if (r.out.find(" Y(^o^)Y The ") != std::string::npos) return 1;
  if (r.out.find(" (?) The ") != std::string::npos) return 0;
  return -1;
}

/// 1 for "YES.", 0 for "NO.", -1 for anything else.
int reach_verdict(const RunResult& r) {
  if (r.status == 0 && r.out == "YES.\n") return 1;
  if (r.status == 0 && r.out == "NO.\n") return 0;
  return -1;
}

// ---- formulas ------------------------------------------------------------------------

/// Formulas over two atoms, p and r: every operator, alone and nested.
const char* const kFormulas[] = {
    "EX p",
    "AX p",
    "EX AX !p",
    "AX EX true",
    "EF p",
    "AF p",
    "EG !p",
    "AG !p",
    "EG p",
    "AG EX true",
    "AG (p -> AF r)",
    "AG EF r",
    "EF AG !p",
    "AF AG !r",
    "EG EF p",
    "E [ p U r ]",
    "A [ !p U r ]",
    "E [ !p W r ]",
    "A [ p W r ]",
    "A [ EF p W (r && AX p) ]",
    "EF (p && EX r)",
    "AG (p -> EX r)",
    "!EF (p && AF r)",
    "E [ true U (p && AX !r) ]",
    "(EF p) <-> (AF r)",
    "AG (p || r -> EF (r && EX !p))",
};

/// `f` with its atoms p and r replaced.
std::string instantiate(const std::string& f, const std::string& p, const std::string& r) {
  std::string s;
  for (size_t k = 0; k < f.size(); k++) {
    const bool alone = (k == 0 || !isalpha(static_cast<unsigned char>(f[k - 1]))) &&
                       (k + 1 == f.size() || !isalpha(static_cast<unsigned char>(f[k + 1])));
    if (alone && f[k] == 'p')
      s += p;
    else if (alone && f[k] == 'r')
      s += r;
    else
      s += f[k];
  }
  return s;
}

class CtlTwinTest : public testing::Test {
 protected:
  void SetUp() override { testutil::reset_bp_state(); }
  void TearDown() override { testutil::reset_bp_state(); }

  /// The atoms a program's formulas speak of: its labels, and a name that
  /// labels nothing.
  static std::vector<std::string> atom_pool(const Twin& t) {
    std::vector<std::string> pool(t.labels.begin(), t.labels.end());
    pool.push_back("M0");
    return pool;
  }

  /// Checks `program` and its twin on `formulas` (p, r instantiated), and
  /// stops the test after a few disagreements.
  void compare(const std::string& name, const std::string& program,
               const std::vector<std::string>& formulas,
               const std::vector<std::string>& options = {}) {
    const Twin t = twin_of(program);
    std::vector<RunJob> jobs;
    for (const std::string& f : formulas) {
      std::string twin_f = f;
      for (const auto& [label, symbol] : t.atom) twin_f = replace_atom(twin_f, label, symbol);
      std::vector<std::string> args{"-b", "-s0"};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"-l1", "prog.bp", "f.ctl"});
      jobs.push_back({args, {{"prog.bp", program}, {"f.ctl", f + "\n"}}});
      jobs.push_back(
          {{"-s0", "-l1", "twin.pds", "f.ctl"}, {{"twin.pds", t.pds}, {"f.ctl", twin_f + "\n"}}});
    }
    const std::vector<RunResult> runs = run_all(jobs);
    for (size_t k = 0; k < formulas.size(); k++) {
      const int bp = ctl_verdict(runs[2 * k]);
      const int twin = ctl_verdict(runs[2 * k + 1]);
      if (bp >= 0) verdicts[bp]++;
      if (bp < 0 || bp != twin) {
        std::string o;
        for (const std::string& w : options) o += w + " ";
        ADD_FAILURE() << name << ": " << o << "\"" << formulas[k] << "\" gives "
                      << (bp < 0 ? "no verdict"
                          : bp   ? "satisfied"
                                 : "not satisfied")
                      << ", the twin "
                      << (twin < 0 ? "no verdict"
                          : twin   ? "satisfied"
                                   : "not satisfied")
                      << "\n"
                      << runs[2 * k].out << runs[2 * k].err << runs[2 * k + 1].err << program
                      << "---- twin:\n"
                      << t.pds;
        if (++faults >= 6) FAIL() << "stopping after 6 disagreements";
      }
    }
  }

  /// `f` with the whole word `from` replaced by `to`.
  static std::string replace_atom(const std::string& f, const std::string& from,
                                  const std::string& to) {
    std::string s;
    for (size_t k = 0; k < f.size();) {
      const bool starts =
          (k == 0 || !isalnum(static_cast<unsigned char>(f[k - 1]))) &&
          f.compare(k, from.size(), from) == 0 &&
          (k + from.size() == f.size() || !isalnum(static_cast<unsigned char>(f[k + from.size()])));
      if (starts) {
        s += to;
        k += from.size();
      } else {
        s += f[k++];
      }
    }
    return s;
  }

  testutil::ScratchDir dir;
  int faults = 0;
  int verdicts[2] = {};
};

// ---- hand-written programs -------------------------------------------------------------

struct HandCase {
  const char* name;
  const char* program;
  const char* p;
  const char* r;
  /// Verdicts known by hand: formula (p, r instantiated) -> 1 satisfied, 0 not.
  std::vector<std::pair<const char*, int>> known;
};

const HandCase kHand[] = {
    {"parity-recursion",
     "decl p;\nvoid main() begin p := F; flip(); if (p) then ODD: skip; else EVEN: skip; fi end\n"
     "void flip() begin p := !p; if (*) then flip(); flip(); fi end\n",
     "ODD",
     "EVEN",
     // Data is dropped: both branches are open.
     {{"(EF ODD) && (EF EVEN)", 1}, {"AF (ODD || EVEN)", 0}, {"AG !ODD", 0}}},
    {"return-symbol-on-top",
     "void f() begin skip; end\nvoid main() begin f(); AFTER: skip; end\n",
     "AFTER",
     "M0",
     {{"EF EX AFTER", 1}, {"AX AX AX AFTER", 1}, {"AX AX AFTER", 0}}},
    {"paired-constrain-is-one-step",
     "decl g;\nvoid main() begin g := T constrain('g); AFTER: skip; end\n",
     "AFTER",
     "M0",
     {{"EX AFTER", 1}, {"AX AFTER", 1}}},
    {"end-of-main-repeats",
     "void main() begin X: skip; end\n",
     "X",
     "M0",
     {{"AF AG !X", 1}, {"AX AG !X", 1}, {"AG EX true", 1}, {"EF AX false", 0}}},
    {"dead-end-goto-repeats",
     "void main() begin goto GONE; X: skip; end\n",
     "X",
     "GONE",
     {{"AG !X", 1}, {"AX EX true", 1}, {"EF GONE", 0}, {"EX EX true", 1}}},
    {"alias-atoms",
     "void main() begin L1: L2: skip; goto L1; end\n",
     "L2",
     "L1",
     {{"AG AF L2", 1}, {"AG (L1 <-> L2)", 1}}},
    {"unreached-function-holds-no-atom",
     "void h() begin UN: skip; end\nvoid main() begin WN: skip; end\n",
     "UN",
     "WN",
     {{"EF UN", 0}, {"EF WN", 1}}},
    {"assume-false-still-steps",
     "void main() begin assume(F); ERR: skip; end\n",
     "ERR",
     "M0",
     {{"EF ERR", 1}, {"AX ERR", 1}}},
    {"mutual-recursion-and-while",
     "void main() begin while (*) do ping(); od FIN: skip; end\n"
     "void ping() begin PING: if (*) then pong(); fi end\n"
     "void pong() begin PONG: ping(); return; GONE2: skip; end\n",
     "PING",
     "PONG",
     {{"EG !FIN", 1}, {"AG (PONG -> AX PING)", 1}, {"EF GONE2", 0}, {"AF FIN", 0}}},
    {"elsif-and-two-targets",
     "void main() begin if * then A1: skip; elsif (*) then B1: goto C1, MISSING; else skip; fi\n"
     "C1: skip; end\n",
     "B1",
     "C1",
     {{"AG (B1 -> AX C1)", 0}, {"AG (B1 -> EX C1)", 1}, {"EX A1", 1}}},
};

// ---- the tests ---------------------------------------------------------------------------

std::vector<std::string> every_formula(const std::string& p, const std::string& r) {
  std::vector<std::string> out;
  for (const char* f : kFormulas) out.push_back(instantiate(f, p, r));
  return out;
}

TEST_F(CtlTwinTest, HandWrittenProgramsAgreeWithTheirTwins) {
  for (const HandCase& c : kHand) {
    std::vector<std::string> formulas = every_formula(c.p, c.r);
    for (const auto& [f, v] : c.known) formulas.push_back(f);
    compare(c.name, c.program, formulas);
  }
}

TEST_F(CtlTwinTest, HandWrittenProgramsGiveTheVerdictsKnownByHand) {
  std::vector<RunJob> jobs;
  std::vector<std::pair<const HandCase*, size_t>> index;
  for (const HandCase& c : kHand)
    for (size_t k = 0; k < c.known.size(); k++) {
      jobs.push_back({{"-b", "-s0", "-l1", "prog.bp", "f.ctl"},
                      {{"prog.bp", c.program}, {"f.ctl", std::string(c.known[k].first) + "\n"}}});
      index.push_back({&c, k});
    }
  const std::vector<RunResult> runs = run_all(jobs);
  for (size_t j = 0; j < jobs.size(); j++) {
    const auto& [c, k] = index[j];
    EXPECT_EQ(ctl_verdict(runs[j]), c->known[k].second)
        << c->name << ": " << c->known[k].first << "\n"
        << runs[j].out << runs[j].err;
  }
}

/// The options that change only the output of the other checks; the CTL
/// mode keeps no data, so none of them may change a verdict either.
const std::vector<std::string> kOptionSets[] = {
    {},      {"-o"}, {"-e1"}, {"-v0"}, {"-v3"}, {"-o", "-e1"},
    {"-m1"}, {"-a"}, {"-pB"}, {"-pE"}, {"-q2"}, {"-o1"},
};

// Each program also runs under one of the options, in turn.
TEST_F(CtlTwinTest, RandomProgramsAgreeWithTheirTwins) {
  Generator gen(20270101, false);
  RandomGen pick{77};
  int unreached = 0, dead_ends = 0, recursive = 0;
  for (int i = 0; i < 80 && !HasFatalFailure(); i++) {
    const std::string program = gen.program();
    const Twin t = twin_of(program);
    unreached += t.untranslated > 0;
    dead_ends += t.dead_ends > 0;
    recursive += t.recursive;
    const std::vector<std::string> pool = atom_pool(t);
    std::vector<std::string> formulas;
    for (int k = 0; k < 8; k++) {
      const char* f = kFormulas[pick.below(std::size(kFormulas))];
      formulas.push_back(instantiate(f, pool[pick.below(static_cast<unsigned>(pool.size()))],
                                     pool[pick.below(static_cast<unsigned>(pool.size()))]));
    }
    compare("random" + std::to_string(i), program, formulas,
            kOptionSets[static_cast<size_t>(i) % std::size(kOptionSets)]);
  }
  // A table where every formula holds, or none does, would test little, and
  // so would programs without the shapes the twin has to follow.
  EXPECT_GT(verdicts[0], 60);
  EXPECT_GT(verdicts[1], 60);
  EXPECT_GT(unreached, 8);
  EXPECT_GT(dead_ends, 8);
  EXPECT_GT(recursive, 8);
}

/// The reachability of every label of `program` and "EF label" in the CTL
/// mode, side by side: {-r, EF} per label, -1 where a run gave no verdict.
std::vector<std::pair<std::string, std::pair<int, int>>> reach_and_ef(const std::string& program) {
  const Twin t = twin_of(program);
  std::vector<RunJob> jobs;
  const std::vector<std::string> labels(t.labels.begin(), t.labels.end());
  for (const std::string& l : labels) {
    jobs.push_back({{"-b", "-s0", "-r", "prog.bp", l}, {{"prog.bp", program}}});
    jobs.push_back({{"-b", "-s0", "-l1", "prog.bp", "f.ctl"},
                    {{"prog.bp", program}, {"f.ctl", "EF " + l + "\n"}}});
  }
  const std::vector<RunResult> runs = run_all(jobs);
  std::vector<std::pair<std::string, std::pair<int, int>>> out;
  for (size_t k = 0; k < labels.size(); k++)
    out.push_back({labels[k], {reach_verdict(runs[2 * k]), ctl_verdict(runs[2 * k + 1])}});
  return out;
}

/// Without conditions that block, a label is reachable exactly when the
/// CTL mode finds "EF label".
TEST_F(CtlTwinTest, ReachabilityIsEfOnProgramsWithoutConditions) {
  Generator gen(4242, true);
  int answers[2] = {};
  for (int i = 0; i < 60 && faults < 6; i++) {
    const std::string program = gen.program();
    for (const auto& [label, v] : reach_and_ef(program)) {
      const auto [reach, ef] = v;
      if (reach >= 0) answers[reach]++;
      if (reach < 0 || reach != ef) {
        ADD_FAILURE() << "-r " << label << ": " << reach << ", EF " << label << ": " << ef << "\n"
                      << program;
        faults++;
      }
    }
  }
  EXPECT_GT(answers[0], 20);
  EXPECT_GT(answers[1], 20);
}

/// With conditions, the CTL mode keeps every path the program has and more:
/// a reachable label satisfies "EF label".
TEST_F(CtlTwinTest, ReachableLabelsSatisfyEf) {
  Generator gen(777, false);
  int reached = 0, only_ctl = 0;
  for (int i = 0; i < 60 && faults < 6; i++) {
    const std::string program = gen.program();
    for (const auto& [label, v] : reach_and_ef(program)) {
      const auto [reach, ef] = v;
      reached += reach == 1;
      only_ctl += reach == 0 && ef == 1;
      if (reach < 0 || ef < 0 || (reach == 1 && ef != 1)) {
        ADD_FAILURE() << "-r " << label << ": " << reach << ", EF " << label << ": " << ef << "\n"
                      << program;
        faults++;
      }
    }
  }
  EXPECT_GT(reached, 20);
  // Dropping the data must show somewhere, or the programs block nothing.
  EXPECT_GT(only_ctl, 5);
}

}  // namespace
