// test_product.cpp: the LTPL check of a pushdown system (-l4) against the LTL
// engine. An LTPL verdict is existential ("YES." when some infinite run
// satisfies the formula), an LTL one universal, so "-l4 f" must answer "YES."
// exactly when the LTL check of the negation of f's twin answers "NO.". The
// twin writes each P('c) as the disjunction of the control states at which
// the model gives P(c), and R as V.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace {

struct Verdict {
  int answer = -1;  ///< 1 "YES.", 0 "NO.", -1 neither
  int status = -1;
  std::string out, err;
};

/// Runs the program on `args` in the working directory; the answer is the
/// last "YES."/"NO." line of its output.
Verdict run(const std::vector<std::string>& args) {
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("run.out", "w", stdout) || !freopen("run.err", "w", stderr)) _exit(99);
    std::vector<std::string> words{STACKSAT_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(98);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Verdict v;
  v.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  v.out = testutil::read_file("run.out");
  v.err = testutil::read_file("run.err");
  for (size_t from = 0; from < v.out.size();) {
    const size_t end = v.out.find('\n', from);
    const std::string line = v.out.substr(from, end == std::string::npos ? end : end - from);
    if (line == "YES.") v.answer = 1;
    if (line == "NO.") v.answer = 0;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return v;
}

bool spin_available() {
  for (const char* dir : {"/usr/bin/spin", "/usr/local/bin/spin", "/bin/spin"})
    if (access(dir, X_OK) == 0) return true;
  return false;
}

// Runs that stay, runs that alternate, a run that leaves for good, a call
// that returns and one that pushes for ever: P holds at p and r, Q at q.
const char kModel[] =
    "( p < a # > )\n"
    "atoms p P(c)\n"
    "atoms r P(c)\n"
    "atoms q Q(c)\n"
    "p < a > --> q < a >\n"
    "q < a > --> p < a >\n"
    "q < a > --> r < b a >\n"
    "r < b > --> r < b b >\n"
    "r < b > --> s < >\n"
    "s < b > --> s < >\n"
    "s < a > --> s < a >\n";

struct Case {
  const char* ltpl;
  const char* ltl;  ///< the twin, fully parenthesised
};

const Case kCases[] = {
    {"F Q('c)", "<>(q)"},
    {"G P('c)", "[]((p || r))"},
    {"G !Q('c)", "[](!(q))"},
    {"G F Q('c)", "[](<>(q))"},
    {"F G P('c)", "<>([]((p || r)))"},
    {"F G (!P('c) && !Q('c))", "<>([]((!((p || r)) && !(q))))"},
    {"(P('c) U Q('c))", "((p || r) U q)"},
    {"(Q('c) R P('c))", "(q V (p || r))"},
    {"(!Q('c) U (G !Q('c)))", "(!(q) U ([](!(q))))"},
    {"G (P('c) -> F Q('c))", "[](((p || r) -> <>(q)))"},
    {"(G F P('c)) && (F G !Q('c))", "(([](<>((p || r)))) && (<>([](!(q)))))"},
    {"(G P('c)) || (G F Q('c))", "(([]((p || r))) || ([](<>(q))))"},
    {"false", "false"},
};

TEST(ProductDifferentialTest, LtplAnswersYesExactlyWhenTheNegatedTwinFails) {
  if (!spin_available()) GTEST_SKIP() << "spin is not installed";
  testutil::ScratchDir dir;
  testutil::write_file("m.pds", kModel);
  int yes = 0, no = 0;
  for (const Case& c : kCases) {
    testutil::write_file("f.ltpl", std::string(c.ltpl) + "\n");
    const Verdict ltpl = run({"-s0", "-l4", "m.pds", "f.ltpl"});
    ASSERT_EQ(ltpl.status, 0) << c.ltpl << "\n" << ltpl.err;
    const Verdict ltl = run({"-s0", "m.pds", std::string("!(") + c.ltl + ")"});
    ASSERT_EQ(ltl.status, 0) << c.ltl << "\n" << ltl.err;
    ASSERT_NE(ltpl.answer, -1) << c.ltpl << "\n" << ltpl.out;
    ASSERT_NE(ltl.answer, -1) << c.ltl << "\n" << ltl.out;
    EXPECT_EQ(ltpl.answer, 1 - ltl.answer) << c.ltpl << " against !(" << c.ltl << ")";
    (ltpl.answer ? yes : no)++;
  }
  // The table must tell both answers apart, not only one of them.
  EXPECT_GT(yes, 0);
  EXPECT_GT(no, 0);
}

}  // namespace
