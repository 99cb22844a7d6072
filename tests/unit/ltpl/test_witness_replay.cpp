// test_witness_replay.cpp: the witness that "-t" prints after an LTPL "YES."
// is a run of the product in "tmp2.pds": it starts at the file's start
// configuration, every step is one of the file's rules applied to the top of
// the stack, the loop comes back to the head and valuation where it began
// (keeping the stack below), and it passes an accepting product state of
// "ltl.tmp".
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ltpl_runner.h"
#include "testutil.h"

namespace {

/// Runs the program on `args` in the working directory; returns its status and
/// leaves its standard output in `out`.
int run(const std::vector<std::string>& args, std::string& out) {
  const ltpltest::Verdict v = ltpltest::run(args);
  out = v.out;
  return v.status;
}

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Config {
  std::string state;
  std::string valuation;           ///< the printed globals, empty when none
  std::vector<std::string> stack;  ///< top first
  bool operator==(const Config& o) const {
    return std::tie(state, valuation, stack) == std::tie(o.state, o.valuation, o.stack);
  }
};

std::string show(const Config& c) {
  std::string s = c.state + c.valuation + " <";
  for (size_t i = 0; i < c.stack.size(); ++i) s += (i ? " " : "") + c.stack[i];
  return s + ">";
}

struct Rule {
  std::string from, top, to;
  std::vector<std::string> push;
};

struct Product {
  Config start;
  std::vector<Rule> rules;
};

Product read_product(const std::string& text) {
  Product p;
  const std::regex start(R"(^\( (\S+) <([^>]*)> \)$)");
  const std::regex rule(R"(^(\S+) < (\S+) > --> (\S+) <([^>]*)>)");
  std::smatch m;
  for (const std::string& line : lines_of(text)) {
    if (std::regex_search(line, m, rule)) {
      p.rules.push_back({m[1], m[2], m[3], words_of(m[4])});
    } else if (std::regex_search(line, m, start)) {
      p.start.state = m[1];
      p.start.stack = words_of(m[2]);
    }
  }
  return p;
}

/// The configurations of the witness: those after "--- START ---" and those
/// after "--- LOOP ---". A configuration is its state, the globals printed
/// right after it (their line ends there) and the stack in angle brackets.
void read_witness(const std::string& out, std::vector<Config>& prefix,
                  std::vector<Config>& loop) {
  std::vector<Config>* part = nullptr;
  const std::vector<std::string> lines = lines_of(out);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "--- START ---") {
      part = &prefix;
      continue;
    }
    if (line == "--- LOOP ---") {
      part = &loop;
      continue;
    }
    if (!part || line.empty() || line[0] == ' ') continue;
    Config c;
    std::string rest = line;
    const size_t open = rest.find('<');
    std::string head = open == std::string::npos ? rest : rest.substr(0, open);
    if (open == std::string::npos && i + 1 < lines.size() && lines[i + 1].rfind(" <", 0) == 0)
      rest = lines[++i];
    const size_t paren = head.find('(');
    c.state = words_of(head.substr(0, paren)).at(0);
    if (paren != std::string::npos) c.valuation = head.substr(paren);
    while (!c.valuation.empty() && c.valuation.back() == ' ') c.valuation.pop_back();
    const size_t lt = rest.find('<'), gt = rest.rfind('>');
    if (lt == std::string::npos || gt == std::string::npos) continue;
    c.stack = words_of(rest.substr(lt + 1, gt - lt - 1));
    part->push_back(c);
  }
}

/// Whether `to` follows from `from` by one rule of the product.
bool one_step(const Product& p, const Config& from, const Config& to) {
  if (from.stack.empty()) return false;
  for (const Rule& r : p.rules) {
    if (r.from != from.state || r.top != from.stack[0] || r.to != to.state) continue;
    std::vector<std::string> next = r.push;
    next.insert(next.end(), from.stack.begin() + 1, from.stack.end());
    if (next == to.stack) return true;
  }
  return false;
}

struct Case {
  const char* name;
  const char* model;
  const char* formula;
};

// Moves without variables, pushes and pops that the loop passes through (a
// call inside the loop becomes a summary of the saturation, which the printer
// expands), a start stack of two symbols with the pop split below it, a
// regular predicate, and quantified variables as globals of the product.
const Case kCases[] = {
    {"alternate",
     "( p < a > )\natoms p P(x)\np < a > --> q < a >\nq < a > --> p < a >\n", "G F P('x)"},
    {"regular",
     "( p < a > )\np < a > --> p < b a >\np < b > --> p < >\n", "G F #b.a#"},
    {"call-in-loop",
     "( p < a > )\natoms p P(c)\n"
     "p < a > --> q < b a >\nq < b > --> q < d b >\nq < d > --> r < >\n"
     "r < b > --> s < >\ns < a > --> p < a >\n",
     "G F P('c)"},
    {"start-stack",
     "( p < m # > )\natoms q Q(a)\np < m > --> q < >\nq < sharp > --> q < sharp >\n",
     "F Q('a)"},
    {"variables",
     "( s < a > )\natoms s P(c), Q(d)\natoms t Q(c)\n"
     "s < a > --> t < b a >\nt < b > --> t < b >\n",
     "E x E y (P(x) && F Q(y))"},
    {"until-after-call",
     "( p < a > )\natoms p P(c)\natoms r Q(c)\n"
     "p < a > --> p < b a >\np < b > --> r < >\nr < a > --> r < a >\n",
     "P('c) U G Q('c)"},
};

// The inner check's options change the search, not what a witness must be;
// "-pB" has no effect in the LTPL modes.
const char* const kOptions[] = {"", "-pB", "-cE", "-cO", "-q1", "-q2"};

class WitnessReplayTest : public testing::TestWithParam<std::tuple<Case, const char*>> {};

/// Checks the witness in `out` against "tmp2.pds" and "ltl.tmp" of the
/// working directory.
void check_witness(const std::string& out) {

  const Product product = read_product(testutil::read_file("tmp2.pds"));
  ASSERT_FALSE(product.rules.empty());
  std::set<std::string> accepting;
  {
    std::string names = testutil::read_file("ltl.tmp");
    for (size_t from = 0; from <= names.size();) {
      const size_t bar = names.find("||", from);
      accepting.insert(names.substr(from, bar == std::string::npos ? bar : bar - from));
      if (bar == std::string::npos) break;
      from = bar + 2;
    }
  }

  std::vector<Config> prefix, loop;
  read_witness(out, prefix, loop);
  ASSERT_FALSE(prefix.empty()) << out;
  ASSERT_FALSE(loop.empty()) << out;
  EXPECT_EQ(prefix.front().state, product.start.state);
  EXPECT_EQ(prefix.front().stack, product.start.stack);

  std::vector<Config> run_ = prefix;
  run_.insert(run_.end(), loop.begin(), loop.end());
  for (size_t i = 0; i + 1 < run_.size(); ++i)
    EXPECT_TRUE(one_step(product, run_[i], run_[i + 1]))
        << "no rule of tmp2.pds leads from " << show(run_[i]) << " to " << show(run_[i + 1]);
  // The loop comes back to the head where it began, with the same valuation,
  // and keeps the stack below that head's symbol.
  const Config& from = prefix.back();
  const Config& to = loop.back();
  const bool closes = to.state == from.state && to.valuation == from.valuation &&
                      !to.stack.empty() && !from.stack.empty() && to.stack[0] == from.stack[0] &&
                      to.stack.size() >= from.stack.size() &&
                      std::equal(from.stack.begin() + 1, from.stack.end(),
                                 to.stack.end() - static_cast<long>(from.stack.size() - 1));
  EXPECT_TRUE(closes) << "the loop from " << show(from) << " ends at " << show(to);
  bool passes = false;
  for (const Config& k : loop) passes = passes || accepting.count(k.state);
  EXPECT_TRUE(passes) << "the loop passes no accepting state";
}

TEST_P(WitnessReplayTest, RunsThroughTheProductFileAndClosesItsLoop) {
  const Case& c = std::get<0>(GetParam());
  const std::string option = std::get<1>(GetParam());
  testutil::ScratchDir dir;
  testutil::write_file("m.pds", c.model);
  testutil::write_file("f.ltpl", std::string(c.formula) + "\n");
  std::string out;
  std::vector<std::string> args{"-s0", "-t"};
  if (!option.empty()) args.push_back(option);
  args.insert(args.end(), {"-l4", "m.pds", "f.ltpl"});
  ASSERT_EQ(run(args, out), 0) << out;
  ASSERT_NE(out.find("\nYES.\n"), std::string::npos) << out;
  check_witness(out);
}

// Seeded random systems of three states and three symbols with pushes, pops
// and rewrites: every "YES." comes with a witness that replays.
TEST(WitnessReplayRandomTest, EveryYesHasAWitnessThatReplays) {
  const char* const states[] = {"p", "q", "r"};
  const char* const symbols[] = {"a", "b", "c"};
  const char* const formulas[] = {"G F P('c)", "F G P('c)", "F (P('c) && X Q('d))",
                                  "E x G F Q(x)", "G F #b.(|)*#", "P('c) U G !P('c)"};
  int yes = 0;
  for (uint64_t seed = 1; seed <= 120; ++seed) {
    testutil::RandomGen rng{seed};
    std::string model = "( p < a > )\natoms p P(c)\natoms q Q(d), P(c)\natoms r Q(e)\n";
    for (int i = 0; i < 12; ++i) {
      const char* from = states[rng.below(3)];
      const char* to = states[rng.below(3)];
      const char* top = symbols[rng.below(3)];
      std::string push;
      switch (rng.below(3)) {
        case 0: break;
        case 1: push = std::string(symbols[rng.below(3)]) + " "; break;
        default: push = std::string(symbols[rng.below(3)]) + " " + symbols[rng.below(3)] + " ";
      }
      model += std::string(from) + " < " + top + " > --> " + to + " < " + push + ">\n";
    }
    const char* formula = formulas[seed % 6];
    testutil::ScratchDir dir;
    testutil::write_file("m.pds", model);
    testutil::write_file("f.ltpl", std::string(formula) + "\n");
    std::string out;
    ASSERT_EQ(run({"-s0", "-t", "-l4", "m.pds", "f.ltpl"}, out), 0) << model << formula << out;
    if (out.find("\nYES.\n") == std::string::npos) continue;
    ++yes;
    SCOPED_TRACE(model + formula);
    check_witness(out);
  }
  EXPECT_GE(yes, 20) << "too few witnesses to check";
}

INSTANTIATE_TEST_SUITE_P(Witnesses, WitnessReplayTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kOptions)),
                         [](const testing::TestParamInfo<std::tuple<Case, const char*>>& info) {
                           std::string n = std::get<0>(info.param).name;
                           const std::string o = std::get<1>(info.param);
                           if (!o.empty()) n += "_" + o.substr(1);
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
