// test_trace_random.cpp: witness runs of small random models (seeded, so the
// table is the same on every run) with globals and locals, after post* and
// pre*, for LTL and reachability, replayed against the rules: each printed step
// is a rule whose guard holds for the printed valuations, the frames below
// are kept, and the loop closes on the repeating head and valuation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "core/cycle.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/reorder.h"
#include "program_run.h"
#include "testutil.h"

namespace {

// ---- running the program ---------------------------------------------------------

using RandomRun = testutil::ProgramRun;

RandomRun random_run(const std::vector<std::string>& args) { return testutil::run_program(args); }

// ---- the models ------------------------------------------------------------------

using testutil::RandomGen;

// The values one step sees: the globals before and after, the top frame's
// local before, the new top's and the second pushed frame's local after.
struct StepValues {
  bool g[2], g2[2];
  bool l, l2, l3;
};

struct RandomAtom {
  std::string text;
  std::function<bool(const StepValues&)> holds;
};

constexpr int kStates = 3, kSymbols = 3;

// s0 and s1 have the local l; s2 has none.
bool random_has_local(int sym) { return sym < 2; }

struct RandomRule {
  int from, sym, to;
  std::vector<int> push;  // new top symbols, top first
  std::string label;
  std::vector<RandomAtom> guard;  // a conjunction; one element may be a disjunction
};

struct RandomModel {
  std::vector<int> start;  // start stack, top first
  std::vector<RandomRule> rules;
  std::string text;
};

std::string random_sym(int s) { return "s" + std::to_string(s); }
std::string random_state(int s) { return "p" + std::to_string(s); }

RandomAtom random_atom(RandomGen& gen, const RandomRule& r) {
  std::vector<RandomAtom> atoms;
  for (int i = 0; i < 2; i++) {
    const std::string g = "g" + std::to_string(i);
    atoms.push_back({g, [i](const StepValues& v) { return v.g[i]; }});
    atoms.push_back({"!" + g, [i](const StepValues& v) { return !v.g[i]; }});
    atoms.push_back({g + "'", [i](const StepValues& v) { return v.g2[i]; }});
    atoms.push_back(
        {"(" + g + "' == " + g + ")", [i](const StepValues& v) { return v.g2[i] == v.g[i]; }});
    atoms.push_back(
        {"(" + g + "' == !" + g + ")", [i](const StepValues& v) { return v.g2[i] != v.g[i]; }});
  }
  atoms.push_back({"(g0' == g1)", [](const StepValues& v) { return v.g2[0] == v.g[1]; }});
  if (random_has_local(r.sym)) {
    atoms.push_back({"l", [](const StepValues& v) { return v.l; }});
    atoms.push_back({"!l", [](const StepValues& v) { return !v.l; }});
  }
  const bool top_local = !r.push.empty() && random_has_local(r.push[0]);
  if (top_local) {
    atoms.push_back({"!l'", [](const StepValues& v) { return !v.l2; }});
    if (random_has_local(r.sym)) {
      atoms.push_back({"(l' == l)", [](const StepValues& v) { return v.l2 == v.l; }});
    }
  }
  if (r.push.size() == 2 && random_has_local(r.push[1])) {
    atoms.push_back({"l''", [](const StepValues& v) { return v.l3; }});
    if (random_has_local(r.sym)) {
      atoms.push_back({"(l'' == !l)", [](const StepValues& v) { return v.l3 != v.l; }});
    }
  }
  return atoms[gen.below(static_cast<unsigned>(atoms.size()))];
}

RandomModel random_model(uint64_t seed) {
  RandomGen gen{seed * 0x9E3779B97F4A7C15ull + 1};
  RandomModel m;
  m.start = {0};
  if (gen.below(3) == 0) m.start.push_back(static_cast<int>(gen.below(kSymbols)));
  const unsigned n = 5 + gen.below(4);
  // Heads the rules so far lead to: most rules leave one of them, so that
  // runs go on and repeat.
  std::vector<std::pair<int, int>> reached{{0, m.start[0]}};
  for (unsigned i = 0; i < n; i++) {
    RandomRule r;
    if (gen.below(4) != 0) {
      const auto [from, sym] = reached[gen.below(static_cast<unsigned>(reached.size()))];
      r.from = from;
      r.sym = sym;
    } else {
      r.from = static_cast<int>(gen.below(kStates));
      r.sym = static_cast<int>(gen.below(kSymbols));
    }
    r.to = static_cast<int>(gen.below(kStates));
    const unsigned shape = gen.below(6);  // pops 2/6, rewrites 2/6, pushes 2/6
    const unsigned len = shape < 2 ? 0 : shape < 4 ? 1 : 2;
    for (unsigned k = 0; k < len; k++) r.push.push_back(static_cast<int>(gen.below(kSymbols)));
    for (int k = 0; k < kSymbols; k++) {
      if (!r.push.empty() && k != r.push[0]) continue;
      reached.emplace_back(r.to, k);
    }
    r.label = "r" + std::to_string(i);
    const unsigned atoms = gen.below(3);
    for (unsigned k = 0; k < atoms; k++) r.guard.push_back(random_atom(gen, r));
    if (gen.below(4) == 0) {
      // A disjunction, as the fuzzer's models have.
      RandomAtom a = random_atom(gen, r), b = random_atom(gen, r);
      r.guard.push_back({"(" + a.text + " | " + b.text + ")",
                         [a, b](const StepValues& v) { return a.holds(v) || b.holds(v); }});
    }
    m.rules.push_back(r);
  }
  std::ostringstream text;
  text << "global bool g0, g1;\nlocal (s0, s1) bool l;\n( p0 <";
  for (int s : m.start) text << " " << random_sym(s);
  text << " > )\n";
  for (const RandomRule& r : m.rules) {
    text << random_state(r.from) << " < " << random_sym(r.sym) << " > --> " << random_state(r.to)
         << " <";
    for (int s : r.push) text << " " << random_sym(s);
    text << " > \"" << r.label << "\"";
    if (!r.guard.empty()) {
      text << " (";
      for (size_t k = 0; k < r.guard.size(); k++) text << (k ? " && " : "") << r.guard[k].text;
      text << ")";
    }
    text << "\n";
  }
  m.text = text.str();
  return m;
}

// ---- the printed run -------------------------------------------------------------

struct RandomFrame {
  std::string sym;
  std::optional<bool> l;  // none: not shown
};

struct RandomConf {
  std::string state;
  std::optional<bool> g[2];
  std::vector<RandomFrame> stack;
  std::string label;  // the label line before it, "-" for none
};

struct RandomTrace {
  std::vector<RandomConf> start, loop;
  bool has_start = false, has_loop = false;
  std::string trailing = "-";
  std::vector<std::string> faults;
};

// Reads "(x & !y)" into the named values; anything else is a fault.
void random_values(const std::string& text, std::optional<bool>* g, std::optional<bool>* l,
                   std::vector<std::string>* faults) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
    faults->push_back("valuation \"" + text + "\"");
    return;
  }
  std::istringstream in(text.substr(1, text.size() - 2));
  std::string word;
  while (in >> word) {
    if (word == "&") continue;
    const bool neg = word[0] == '!';
    const std::string name = neg ? word.substr(1) : word;
    if (g && (name == "g0" || name == "g1")) {
      g[name[1] - '0'] = !neg;
    } else if (l && name == "l") {
      *l = !neg;
    } else {
      faults->push_back("value \"" + word + "\" in \"" + text + "\"");
    }
  }
}

// A configuration is printed as the state with its globals on one line, then
// " <" and the frames, each frame's locals ending its line, up to ">".
RandomTrace random_parse(const std::string& out) {
  RandomTrace run;
  std::istringstream in(out);
  std::string line, label = "-";
  std::vector<RandomConf>* part = nullptr;
  while (std::getline(in, line)) {
    if (line == "--- START ---") {
      part = &run.start;
      run.has_start = true;
      continue;
    }
    if (line == "--- LOOP ---") {
      part = &run.loop;
      run.has_loop = true;
      continue;
    }
    if (!part || line.empty()) continue;
    if (line.rfind("  [ ", 0) == 0) {
      label = line.substr(4, line.size() - 6);
      continue;
    }
    RandomConf c;
    const size_t paren = line.find('(');
    c.state = line.substr(0, paren);
    if (paren == std::string::npos) {
      run.faults.push_back("state without globals \"" + line + "\"");
    } else {
      random_values(line.substr(paren), c.g, nullptr, &run.faults);
    }
    std::string stack;
    while (std::getline(in, line)) {
      stack += line + "\n";
      if (!line.empty() && line.back() == '>') break;
    }
    if (stack.rfind(" <", 0) != 0) {
      run.faults.push_back("stack \"" + stack + "\"");
      return run;
    }
    // Frames: a symbol, then its locals "(..)" up to the end of the line.
    size_t i = 2;
    while (i < stack.size() && stack[i] != '>') {
      if (stack[i] == ' ' || stack[i] == '\n') {
        i++;
        continue;
      }
      RandomFrame f;
      size_t j = i;
      while (j < stack.size() && stack[j] != ' ' && stack[j] != '(' && stack[j] != '>' &&
             stack[j] != '\n') {
        j++;
      }
      f.sym = stack.substr(i, j - i);
      if (j < stack.size() && stack[j] == '(') {
        const size_t end = stack.find('\n', j);
        random_values(stack.substr(j, end - j), nullptr, &f.l, &run.faults);
        j = end;
      } else if (stack.compare(j, 6, " false") == 0) {
        run.faults.push_back("empty valuation at " + f.sym);
        j += 6;
      }
      c.stack.push_back(f);
      i = j;
    }
    c.label = label;
    label = "-";
    part->push_back(c);
  }
  run.trailing = label;
  return run;
}

std::string random_show(const RandomConf& c) {
  auto v = [](const std::optional<bool>& b) { return !b ? "?" : *b ? "1" : "0"; };
  std::string s = c.state + "(" + v(c.g[0]) + v(c.g[1]) + ") <";
  for (const RandomFrame& f : c.stack) s += " " + f.sym + (f.l ? (*f.l ? "(l)" : "(!l)") : "");
  return s + " >";
}

// Whether the guard of r holds for some completion of the values not shown.
bool random_guard_holds(const RandomRule& r, const RandomConf& a, const RandomConf& b,
                        bool target_only) {
  for (int bits = 0; bits < 128; bits++) {
    StepValues v;
    auto pick = [&](const std::optional<bool>& shown, int bit) {
      const bool free = (bits >> bit) & 1;
      return shown ? *shown : free;
    };
    bool consistent = true;
    auto need = [&](const std::optional<bool>& shown, int bit) {
      // A shown value takes one completion only.
      if (shown && ((bits >> bit) & 1)) consistent = false;
      return pick(shown, bit);
    };
    v.g[0] = need(a.g[0], 0);
    v.g[1] = need(a.g[1], 1);
    v.l = need(a.stack.empty() ? std::nullopt : a.stack[0].l, 2);
    const std::optional<bool> none;
    v.g2[0] = need(target_only ? none : b.g[0], 3);
    v.g2[1] = need(target_only ? none : b.g[1], 4);
    v.l2 = need(!target_only && !r.push.empty() && !b.stack.empty() ? b.stack[0].l : none, 5);
    v.l3 = need(!target_only && r.push.size() == 2 && b.stack.size() > 1 ? b.stack[1].l : none, 6);
    if (!consistent) continue;
    bool all = true;
    for (const RandomAtom& at : r.guard) all = all && at.holds(v);
    if (all) return true;
  }
  return false;
}

bool random_same_frame(const RandomFrame& x, const RandomFrame& y) {
  return x.sym == y.sym && (!x.l || !y.l || *x.l == *y.l);
}

// Whether b follows from a by the rule that the label names.
bool random_is_step(const RandomModel& m, const RandomConf& a, const RandomConf& b);

// After post* a configuration leaves out the start frames below the one the
// run has uncovered last (the bottom of the start stack shows only once it is
// reached), so each side may hide a suffix of the start stack.
RandomConf random_pad(const RandomModel& m, RandomConf c, size_t hidden) {
  for (size_t k = m.start.size() - hidden; k < m.start.size(); k++) {
    c.stack.push_back(RandomFrame{random_sym(m.start[k]), std::nullopt});
  }
  return c;
}

bool random_is_step_post(const RandomModel& m, const RandomConf& a, const RandomConf& b) {
  for (size_t ha = 0; ha < m.start.size(); ha++) {
    for (size_t hb = 0; hb < m.start.size(); hb++) {
      if (random_is_step(m, random_pad(m, a, ha), random_pad(m, b, hb))) return true;
    }
  }
  return false;
}

bool random_is_step(const RandomModel& m, const RandomConf& a, const RandomConf& b) {
  if (a.stack.empty()) return false;
  for (const RandomRule& r : m.rules) {
    if (r.label != b.label) continue;
    if (a.state != random_state(r.from) || a.stack[0].sym != random_sym(r.sym)) return false;
    if (b.state != random_state(r.to)) return false;
    if (b.stack.size() != r.push.size() + a.stack.size() - 1) return false;
    for (size_t k = 0; k < r.push.size(); k++) {
      if (b.stack[k].sym != random_sym(r.push[k])) return false;
    }
    for (size_t k = 1; k < a.stack.size(); k++) {
      if (!random_same_frame(a.stack[k], b.stack[k - 1 + r.push.size()])) return false;
    }
    return random_guard_holds(r, a, b, false);
  }
  return false;
}

// Whether some rule leads from c onto the target head.
bool random_reaches(const RandomModel& m, const RandomConf& c, const std::string& state,
                    const std::string& sym) {
  for (const RandomRule& r : m.rules) {
    if (c.stack.empty() || c.state != random_state(r.from) || c.stack[0].sym != random_sym(r.sym) ||
        state != random_state(r.to)) {
      continue;
    }
    const std::string top = !r.push.empty()      ? random_sym(r.push[0])
                            : c.stack.size() > 1 ? c.stack[1].sym
                                                 : "";
    if (top == sym && random_guard_holds(r, c, c, true)) return true;
  }
  return false;
}

// Checks one printed run; returns the faults found.
std::vector<std::string> random_replay(const RandomModel& m, const std::string& out, bool pre,
                                       bool reach, const std::string& target) {
  RandomTrace run = random_parse(out);
  std::vector<std::string> faults = run.faults;
  if (!run.has_start) return {"no run"};
  if (run.start.empty()) {
    if (!reach) faults.push_back("empty start");
    return faults;
  }
  const RandomConf& first = run.start[0];
  bool starts = first.state == "p0" && first.label == "-" &&
                (pre ? first.stack.size() == m.start.size()
                     : first.stack.size() >= 1 && first.stack.size() <= m.start.size());
  for (size_t k = 0; starts && k < first.stack.size(); k++) {
    starts = first.stack[k].sym == random_sym(m.start[k]);
  }
  if (!starts) faults.push_back("start " + random_show(first));
  auto steps = [&](const std::vector<RandomConf>& confs, RandomConf prev) {
    for (const RandomConf& c : confs) {
      if (!(pre ? random_is_step(m, prev, c) : random_is_step_post(m, prev, c))) {
        faults.push_back("step " + random_show(prev) + " -[" + c.label + "]-> " + random_show(c));
      }
      prev = c;
    }
  };
  steps(std::vector<RandomConf>(run.start.begin() + 1, run.start.end()), first);
  if (run.has_loop == reach) faults.push_back(reach ? "a loop" : "no loop");
  if (reach) {
    const size_t colon = target.find(':');
    const std::string state = target.substr(0, colon), sym = target.substr(colon + 1);
    const RandomConf& last = run.start.back();
    if (!pre) {
      // After post* the run ends on the target, named by the step after it.
      if (last.state != state || last.stack.empty() || last.stack[0].sym != sym ||
          run.trailing != "target reached") {
        faults.push_back("the run ends at " + random_show(last) + " [" + run.trailing + "]");
      }
      return faults;
    }
    // After pre* the target itself is not shown.
    if (!random_reaches(m, last, state, sym)) {
      faults.push_back("the target is not one step on from " + random_show(run.start.back()));
    }
    return faults;
  }
  if (run.loop.empty()) {
    faults.push_back("empty loop");
    return faults;
  }
  const RandomConf& rep = run.start.back();
  steps(run.loop, rep);
  const RandomConf& last = run.loop.back();
  bool closes = last.state == rep.state && last.g[0] == rep.g[0] && last.g[1] == rep.g[1] &&
                last.stack.size() >= rep.stack.size() && !rep.stack.empty() &&
                last.stack[0].sym == rep.stack[0].sym && last.stack[0].l == rep.stack[0].l;
  for (size_t k = 1; closes && k < rep.stack.size(); k++) {
    closes = random_same_frame(rep.stack[k], last.stack[last.stack.size() - rep.stack.size() + k]);
  }
  if (!closes) faults.push_back("loop ends at " + random_show(last));
  return faults;
}

// ---- the table -------------------------------------------------------------------

// Accepts every run, and a run that has s1 on top infinitely often.
const char* kRandomAll = "never {\naccept_init:\n\tif\n\t:: (1) -> goto accept_init\n\tfi;\n}\n";
const char* kRandomOften =
    "never {\nT0_init:\n\tif\n\t:: (1) -> goto T0_init\n\t:: (s1) -> goto accept_S1\n\tfi;\n"
    "accept_S1:\n\tif\n\t:: (1) -> goto T0_init\n\tfi;\n}\n";

bool random_have_spin() { return std::system("command -v spin > /dev/null 2>&1") == 0; }

TEST(TraceRandomTest, EveryPrintedRunReplays) {
  testutil::ScratchDir dir;
  testutil::write_file("all.ba", kRandomAll);
  testutil::write_file("often.ba", kRandomOften);
  struct Check {
    std::vector<std::string> args;  // the model file and formula follow
    bool reach;
  };
  std::vector<Check> checks = {
      {{"-f"}, false}, {{"-f", "-cS"}, false}, {{"-f"}, false}, {{"-r"}, true}, {{"-r"}, true}};
  const char* const claims[] = {"all.ba", "all.ba", "often.ba"};
  const char* const formulas[] = {
      "[] <> \"g0\"", "<> [] (\"g0\" && !\"g1\")", "[] (\"g1\" -> <> p2)",  "\"g0\"",
      "[] \"g1\"",    "[] (\"g0\" -> <> \"g1\")",  "[] <> (s1 && \"!g1\")", "[] (\"l\" || p1)"};
  const bool spin = random_have_spin();
  int runs = 0, witnesses = 0;
  // Seeds 1 to 30, and later ones whose runs were once lost: a push onto a
  // head that pushes again (seed 317), a pop that uncovers the frame it
  // leaves (369), two pushes onto one head (95).
  std::vector<uint64_t> seeds{95, 317, 369};
  for (uint64_t seed = 1; seed <= 30; seed++) seeds.push_back(seed);
  for (uint64_t seed : seeds) {
    const RandomModel m = random_model(seed);
    testutil::write_file("m.pds", m.text);
    for (const char* dir_opt : {"-pF", "-pB"}) {
      std::vector<std::vector<std::string>> cases;
      std::vector<bool> reach;
      std::vector<std::string> targets;
      for (size_t c = 0; c < checks.size(); c++) {
        std::vector<std::string> args{"-s0", dir_opt, "-t"};
        args.insert(args.end(), checks[c].args.begin(), checks[c].args.end());
        args.push_back("m.pds");
        std::string target;
        if (checks[c].reach) {
          const RandomRule& r = m.rules[(seed + c) % m.rules.size()];
          target = random_state(r.to) + ":" +
                   random_sym(r.push.empty() ? (seed + c) % kSymbols : r.push[0]);
          args.push_back(target);
        } else {
          args.push_back(claims[c]);
        }
        cases.push_back(args);
        reach.push_back(checks[c].reach);
        targets.push_back(target);
      }
      if (spin) {
        cases.push_back(
            {"-s0", dir_opt, "-t", "m.pds", formulas[seed % (sizeof formulas / sizeof *formulas)]});
        reach.push_back(false);
        targets.push_back("");
      }
      for (size_t c = 0; c < cases.size(); c++) {
        std::string line;
        for (const std::string& w : cases[c]) line += " " + w;
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + line + "\n" + m.text);
        const RandomRun run = random_run(cases[c]);
        runs++;
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        const bool witness = run.out.find("--- START ---") != std::string::npos;
        if (!witness) continue;
        witnesses++;
        const std::vector<std::string> faults =
            random_replay(m, run.out, dir_opt[2] == 'B', reach[c], targets[c]);
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        EXPECT_TRUE(faults.empty()) << all << run.out;
      }
    }
  }
  // The table is only worth its time if most checks print a run.
  EXPECT_GT(witnesses, runs / 4) << witnesses << " of " << runs;
}

}  // namespace
