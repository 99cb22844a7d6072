// test_ba.cpp: the never-claim reader in both claim forms, the clean-up
// passes, and the claim of an LTL formula from a fake and from the real SPIN.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "base/common.h"
#include "core/ba.h"
#include "core/ltl.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/netconv.h"
#include "model_fixture.h"
#include "testutil.h"

namespace {

// Indexes the global name table directly, so the Name must have been interned since the last
// name_global_empty().
std::string text_of(Name n) { return name_globals_array[n]; }

// Brackets both binary operators and leaves negation bare, so the text shows how the parser
// grouped a guard: a || b && !c gives (a || (b && !c)). Nothing is simplified, and an unexpected
// token prints as "?" with its number, which makes the comparison fail visibly.
std::string guard_text(FormulaTree t) {
  switch (t->token) {
    case F_TRUE:
      return "1";
    case F_FALSE:
      return "0";
    case F_IDENT:
      return text_of(t->ident);
    case F_NOT:
      return "!" + guard_text(t->left);
    case F_AND:
      return "(" + guard_text(t->left) + " && " + guard_text(t->right) + ")";
    case F_OR:
      return "(" + guard_text(t->left) + " || " + guard_text(t->right) + ")";
    default:
      return "?" + std::to_string(t->token);
  }
}

/// The start state, then one line per transition in list order. States that
/// count as accepting (canonical label "accept...") carry a '*'.
std::string render(const BuechiAutomaton& ba) {
  // compare() clamps to the length of s, so a label shorter than six characters is simply unequal.
  auto state = [](Name n) {
    std::string s = text_of(n);
    return s.compare(0, 6, "accept") == 0 ? s + "*" : s;
  };
  // Name 0 stands for no state, so an automaton without a start renders as "start none".
  std::string out =
      "start " + (ba.start_state ? state(ba.start_state) : std::string("none")) + "\n";
  for (BATransition t = ba.transitions; t; t = t->next)
    out += state(t->from_state) + " -> " + state(t->to_state) + " : " + guard_text(t->condition) +
           "\n";
  return out;
}

/// The texts of the automaton's state set, alphabetically.
std::string state_set(const BuechiAutomaton& ba) {
  // Sorting makes the result independent of the order of the NameSet, which depends on when the
  // names were interned.
  std::set<std::string> names;
  for (NameSet e = ba.states; e; e = e->next) names.insert(text_of(e->name));
  std::string out;
  for (const std::string& s : names) out += (out.empty() ? "" : " ") + s;
  return out;
}

class BaTest : public ::testing::Test {
 protected:
  // The shared buffers are set up once per process, as later tests find common_strbuf set. The
  // reset leaves the name table alone, hence the separate emptying. mc_use_ba is set last because
  // the reset puts the settings back; 1 makes build_ba() take its argument as a claim file.
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    name_global_empty();
    mc_use_ba = 1;
  }
  void TearDown() override { testutil::reset_run_state(); }

  /// Reads `claim` as a -f claim file and returns the automaton's rendering.
  std::string read_claim(const std::string& claim) {
    // The old automaton is dropped here and not after rendering, so a test can read several claims
    // in a row and still inspect mc_ba after each.
    ba_delete(&mc_ba);
    testutil::write_file("claim.ba", claim);
    build_ba("claim.ba");
    return render(mc_ba);
  }

  /// A fake spin in the directory "fake" named by SPINDIR: it writes its
  /// arguments, one a line, to "args.txt" and then runs `body`.
  void fake_spin(const std::string& body) { testutil::fake_spin(dir_, body, "args.txt"); }
  /// A fake spin that prints `claim` and exits with `status`.
  void fake_spin_printing(const std::string& claim, int status = 0) {
    // The claim is written relative to the working directory but read back by absolute path, so
    // this relies on dir_ being the working directory. Going through a file spares the claim from
    // shell quoting.
    testutil::write_file("canned.ba", claim);
    fake_spin("cat '" + dir_.path() + "/canned.ba'\nexit " + std::to_string(status) + "\n");
  }

  /// Builds the automaton of `formula` through SPIN; returns the text printed.
  std::string formula_claim(const char* formula) {
    // With mc_use_ba at 0, build_ba() takes its argument as an LTL formula. The setting stays 0
    // afterwards, and the automaton stays in mc_ba for the caller to render.
    ba_delete(&mc_ba);
    mc_use_ba = 0;
    testing::internal::CaptureStdout();
    build_ba(formula);
    return testing::internal::GetCapturedStdout();
  }

  // Members are destroyed in reverse order, so the two environment guards go before the scratch
  // directory that the variables may point into.
  testutil::ScratchDir dir_;
  testutil::EnvGuard spindir_{"SPINDIR"};
  testutil::EnvGuard path_{"PATH"};
};

// ---- the notation ------------------------------------------------------------

// Real SPIN 6.5.2 output for the negations of (p U q) and []<>p, with the
// generated names that the formula reader gives p and q.
const char* const kSpinUntil =
    "never  {    /* !((propa U propb)) */\n"
    "accept_init:\n"
    "T0_init:\n"
    "\tdo\n"
    "\t:: (! ((propb))) -> goto T0_init\n"
    "\t:: atomic { (! ((propa)) && ! ((propb))) -> assert(!(! ((propa)) && ! ((propb)))) }\n"
    "\tod;\n"
    "accept_all:\n"
    "\tskip\n"
    "}\n";
// Plain goto options without an assertion, so unlike the claim above it needs no accept_all state.
// The memory tests below reuse it.
const char* const kSpinInfinitelyOften =
    "never  {    /* !([](<>(propa))) */\n"
    "T0_init:\n"
    "\tdo\n"
    "\t:: (! ((propa))) -> goto accept_S4\n"
    "\t:: (1) -> goto T0_init\n"
    "\tod;\n"
    "accept_S4:\n"
    "\tdo\n"
    "\t:: (! ((propa))) -> goto accept_S4\n"
    "\tod;\n"
    "}\n";

// Both forms must end up as the same kind of automaton: skip becomes a loop on the state guarded
// by 1, and an option ending in assert(...) becomes a transition to accept_all. The atoms keep
// their generated names here, since a claim read from a file has no formula to map them back to.
TEST_F(BaTest, ReadsBothClaimForms) {
  struct Case {
    const char* what;
    std::string claim;
    const char* automaton;
  };
  // The same automaton is written with if/fi here and with do/od in the second row, and both rows
  // expect the same text.
  const std::string old_form =
      "never {\nT0_init:\n  if\n  :: (a) -> goto accept_S1\n  fi;\naccept_S1:\n  skip\n}\n";
  // In the !(p U q) row the state carries the labels accept_init and T0_init, so goto T0_init
  // renders as a loop on accept_init. The constants row shows that guards stay as written: !true
  // comes out as !1, and an option guarded by false keeps its transition.
  const Case cases[] = {
      {"if/fi and skip", old_form,
       "start T0_init\nT0_init -> accept_S1* : a\naccept_S1* -> accept_S1* : 1\n"},
      {"do/od",
       "never {\nT0_init:\n  do\n  :: (a) -> goto accept_S1\n  od;\naccept_S1:\n  skip\n}\n",
       "start T0_init\nT0_init -> accept_S1* : a\naccept_S1* -> accept_S1* : 1\n"},
      {"SPIN: !(p U q)", kSpinUntil,
       "start accept_init*\n"
       "accept_init* -> accept_init* : !propb\n"
       "accept_init* -> accept_all* : (!propa && !propb)\n"
       "accept_all* -> accept_all* : 1\n"},
      {"SPIN: ![]<>p", kSpinInfinitelyOften,
       "start T0_init\n"
       "T0_init -> accept_S4* : !propa\n"
       "T0_init -> T0_init : 1\n"
       "accept_S4* -> accept_S4* : !propa\n"},
      {"SPIN: constants",
       "never {\nT0_init:\n\tdo\n"
       "\t:: atomic { (! ((true))) -> assert(!(! ((true)))) }\n"
       "\t:: atomic { (false) -> assert(!(false)) }\n"
       "\t:: (1) -> goto T0_init\n\tod;\naccept_all:\n\tskip\n}\n",
       "start T0_init\nT0_init -> accept_all* : !1\nT0_init -> accept_all* : 0\n"
       "T0_init -> T0_init : 1\naccept_all* -> accept_all* : 1\n"},
      {"both forms in one claim", "never { a: if :: x -> goto b fi; b: do :: y -> goto a od; }",
       "start a\na -> b : x\nb -> a : y\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_claim(c.claim), c.automaton) << c.what;
}

// Checks guard parsing on a single state s, whose options lead back to s, so the guard is what
// differs between transitions.
TEST_F(BaTest, GuardsAndOptions) {
  struct Case {
    const char* options;
    const char* transitions;
  };
  // The rows fix that && binds tighter than || and that both group to the left. Equal options are
  // not merged. In the second row three options give two transitions, because a bare ":: false"
  // without goto adds none. 10, 01 and x+1 are read as whole identifiers, not as the constant 1,
  // and __colon__ turns back into ':'. The empty last row is a state without options, which still
  // becomes the start.
  const Case cases[] = {
      {":: (1) -> goto s :: 1 -> goto s :: true -> goto s", "s -> s : 1\ns -> s : 1\ns -> s : 1\n"},
      {":: (0) -> goto s :: false :: (false) -> goto s", "s -> s : 0\ns -> s : 0\n"},
      {":: a || b && !c -> goto s", "s -> s : (a || (b && !c))\n"},
      {":: a && b || c -> goto s", "s -> s : ((a && b) || c)\n"},
      {":: a || b || c -> goto s", "s -> s : ((a || b) || c)\n"},
      {":: a && b && c -> goto s", "s -> s : ((a && b) && c)\n"},
      {":: !(a || b) && !!c -> goto s", "s -> s : (!(a || b) && !!c)\n"},
      {":: 10 -> goto s :: 01 -> goto s :: x+1 -> goto s",
       "s -> s : 10\ns -> s : 01\ns -> s : x+1\n"},
      {":: x__colon__y__colon__ -> goto s", "s -> s : x:y:\n"},
      // Characters outside the notation separate tokens.
      {":: (a) -> goto s, :: [b] -> goto s.", "s -> s : a\ns -> s : b\n"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_claim(std::string("never { s: if ") + c.options + " fi; }"),
              std::string("start s\n") + c.transitions)
        << c.options;
}

// One state may carry several labels; transitions name it by one canonical label, whichever label
// the goto used.
TEST_F(BaTest, LabelsAndCanonicalStates) {
  struct Case {
    const char* claim;
    const char* automaton;
  };
  const Case cases[] = {
      // A state labelled T0 and accept is one accepting state; either label reaches it.
      {"never { T0_init: accept_x: if :: a -> goto T0_init :: b -> goto accept_x fi; }",
       "start accept_x*\naccept_x* -> accept_x* : a\naccept_x* -> accept_x* : b\n"},
      // Without an accept label: the first in set order, the latest interned.
      {"never { s1: s2: s3: if :: a -> goto s1 fi; }", "start s3\ns3 -> s3 : a\n"},
      // Several accept labels: the last accept label in set order, the earliest interned.
      {"never { accept_b: T0: accept_a: x: if :: a -> goto x fi; }",
       "start accept_b*\naccept_b* -> accept_b* : a\n"},
      {"never { a__colon__b: skip }", "start a:b\na:b -> a:b : 1\n"},
      // Comments within one line are skipped, a second "*/" included.
      {"never {\n/* a */ b */\ns: /**/\nskip /* : */\n}", "start s\ns -> s : 1\n"},
      // The longest stretch of the line is one comment, whatever lies between.
      {"never { /* x */ s: skip /* y */ }", "start none\n"},
      // No state at all.
      {"never { }", "start none\n"},
      {"never{}", "start none\n"},
  };
  for (const Case& c : cases) {
    // The choice of label depends on interning order, so names left over from an earlier row could
    // change the result. With a fresh table, s1, s2, s3 are interned in that order and s3, the
    // latest, is chosen.
    name_global_empty();
    EXPECT_EQ(read_claim(c.claim), c.automaton) << c.claim;
  }
}

// What counts is being reachable from the start, not having a way to it: lost leads to T0_init,
// but no reachable state leads to lost, so its transitions go.
TEST_F(BaTest, PruningKeepsClaimOrderAndDeadEnds) {
  const char* claim =
      "never {\n"
      "T0_init: if :: a -> goto T1 :: b -> goto end :: c -> goto accept_S2 fi;\n"
      "lost: if :: d -> goto T0_init :: e -> goto lost fi;\n"
      "T1: if :: f -> goto T0_init :: g -> goto T1 fi;\n"
      "accept_S2: skip\n"
      "orphan: skip\n"
      "end: if fi;\n"
      "}\n";
  // The state end has no transitions of its own, yet the one leading into it stays. orphan loses
  // even its skip loop, as nothing reaches it.
  EXPECT_EQ(read_claim(claim),
            "start T0_init\n"
            "T0_init -> T1 : a\n"
            "T0_init -> end : b\n"
            "T0_init -> accept_S2* : c\n"
            "T1 -> T0_init : f\n"
            "T1 -> T1 : g\n"
            "accept_S2* -> accept_S2* : 1\n");
  // The state set is filled before pruning and keeps what was pruned.
  EXPECT_EQ(state_set(mc_ba), "T0_init T1 accept_S2 end lost orphan");
}

// An undefined goto target ends the program with status 1. build_ba() runs in a child process
// under EXPECT_EXIT, so mc_ba in the test itself stays untouched and needs no clean-up between
// rows.
TEST_F(BaTest, GotoToALabelOfNoState) {
  struct Case {
    const char* claim;
    const char* label;
  };
  // In the second row t is unreachable and has two undefined targets, x and y. The message must
  // name x, which shows that labels are checked even for states that pruning would drop. In the
  // last row T0 must not match T0_x: labels compare whole.
  const Case cases[] = {
      {"never { s: if :: a -> goto nowhere fi; }", "nowhere"},
      // Also from a state that pruning would drop, and the first one written.
      {"never { s: skip t: if :: a -> goto x :: b -> goto y fi; }", "x"},
      // The sink of SPIN 6's assertion form must be there too.
      {"never { s: do :: atomic { a -> assert(!a) } od; }", "accept_all"},
      // A label is a state's only where it stands before the state.
      {"never { s: if :: a -> goto T0 fi; T0_x: skip }", "T0"},
  };
  for (const Case& c : cases) {
    testutil::write_file("goto.ba", c.claim);
    EXPECT_EXIT(build_ba("goto.ba"), testing::ExitedWithCode(1),
                std::string("^error: label ") + c.label + " not defined in Buechi automaton\n$")
        << c.claim;
  }
}

// These claims share one message without a position, so a failing row is identified by the claim
// text streamed after the check.
TEST_F(BaTest, SyntaxErrors) {
  const char* claims[] = {
      "never { s: if :: a -> goto s fi }",   // fi needs ';'
      "never { s: do :: a -> goto s od }",   // so does od
      "never { s: do :: a -> goto s fi; }",  // do closed by fi
      "never { s: skip; }",                  // skip takes none
      "never { s: if :: a -> goto s fi; ",   // no closing brace
      "x never { }",                         // nothing before the claim
      "never { } x",                         // nor after it
      "never { } never { }",
      "never { if :: a -> goto s fi; }",            // a state needs a label
      "never { s: }",                               // and a body
      "never { s: if :: (a -> b) -> goto s fi; }",  // no implication in guards
      "never { s: if :: a goto s fi; }",
      "never { s: if :: a -> s fi; }",
      "never { s: if :: -> goto s fi; }",
      "never { s: if : a -> goto s fi; }",  // "::" is two ':' tokens
      "never { s: if :: atomic { a -> goto s } fi; }",
      "never { s: if :: atomic { a } fi; }",
      "never { /* a comment\n over two lines */ s: skip }",
      "",
  };
  for (const char* claim : claims) {
    testutil::write_file("bad.ba", claim);
    EXPECT_EXIT(build_ba("bad.ba"), testing::ExitedWithCode(1),
                "^error: syntax error in Buechi automaton: syntax error\n$")
        << claim;
  }
  // The parser's stack holds 10,000 entries.
  auto nested = [](int depth) {
    // Depth 2 gives "((a))" as the guard; an open bracket occupies the parser's stack until its
    // partner is read.
    return "never { s: if :: " + std::string(depth, '(') + "a" + std::string(depth, ')') +
           " -> goto s fi; }";
  };
  // 5000 open brackets fit into the 10,000 entries. At 10000 the brackets alone use up the limit,
  // and the tokens before them need entries too.
  EXPECT_EQ(read_claim(nested(5000)), "start s\ns -> s : a\n");
  testutil::write_file("deep.ba", nested(10000));
  EXPECT_EXIT(build_ba("deep.ba"), testing::ExitedWithCode(1),
              "^error: syntax error in Buechi automaton: memory exhausted\n$");
  // A long claim is no nesting.
  std::string options;
  // 12000 options exceed the stack limit as a number, so this passes only if the parser folds
  // options into the list as it goes instead of stacking them.
  for (int i = 0; i < 12000; i++) options += ":: a -> goto s ";
  // The skip state t is unreachable, so its loop is pruned and the count below is exactly 12000,
  // not 12001.
  read_claim("never { s: if " + options + "fi; t: skip }");
  int count = 0;
  for (BATransition tr = mc_ba.transitions; tr; tr = tr->next) count++;
  EXPECT_EQ(count, 12000);
}

// Covers labels shared between two states and a claim file that does not exist.
TEST_F(BaTest, OtherFailures) {
  testutil::write_file("twice.ba", "never { a: skip a: skip }");
  EXPECT_EXIT(build_ba("twice.ba"), testing::ExitedWithCode(1), "^error: name a used twice\n$");
  // The repeated label is now the second of two on the later state, so the check must look at the
  // whole label set of a state, not just at its first label.
  testutil::write_file("twice.ba", "never { a: skip b: a: skip }");
  EXPECT_EXIT(build_ba("twice.ba"), testing::ExitedWithCode(1), "^error: name a used twice\n$");
  // Within one state the labels are a set: a repeated label is the same one.
  EXPECT_EQ(read_claim("never { a: b: a: skip }"), "start b\nb -> b : 1\n");
  EXPECT_EXIT(build_ba("no such.ba"), testing::ExitedWithCode(1),
              "^error: cannot open file no such.ba\n$");
}

// Neither ba_delete() nor a new build_ba() puts the counter back, so the test compares with the
// value it found. The first claim has four line ends, the second none, hence +4 both times.
TEST_F(BaTest, LineCounterRunsOnAcrossClaims) {
  const int before = balineno;
  read_claim("never {\nT0_init:\n  skip\n}\n");
  EXPECT_EQ(balineno, before + 4);
  read_claim("never { s: skip }");
  EXPECT_EQ(balineno, before + 4);
}

// Interned names stay in counted memory after the automaton is gone. Reading the claim once
// beforehand gets them into the baseline, so the second reading must give back exactly what it
// takes.
TEST_F(BaTest, DeleteReleasesEverythingAndTheNextClaimStartsAfresh) {
  read_claim(kSpinInfinitelyOften);  // interns every name once
  ba_delete(&mc_ba);
  const long before = memory_current;
  EXPECT_EQ(read_claim(kSpinInfinitelyOften),
            "start T0_init\nT0_init -> accept_S4* : !propa\nT0_init -> T0_init : 1\n"
            "accept_S4* -> accept_S4* : !propa\n");
  // Shows that the automaton is counted at all; without this the equality after the deletion would
  // prove nothing.
  EXPECT_NE(memory_current, before);
  ba_delete(&mc_ba);
  EXPECT_EQ(mc_ba.transitions, nullptr);
  EXPECT_EQ(mc_ba.states, nullptr);
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(ba_nametree, nullptr);
  EXPECT_EQ(actstates, nullptr);
}

// ba_reset() must also clear what a reading interrupted halfway would leave, which a finished one
// does not show.
TEST_F(BaTest, ResetReleasesTheAutomatonAndTheReadingState) {
  read_claim(kSpinInfinitelyOften);  // interns every name once
  // Interned before the baseline is taken, so that the name's own memory does not count as a leak
  // later.
  const Name x = name_create("x");
  ba_reset();
  const long before = memory_current;
  read_claim(kSpinInfinitelyOften);
  // Fills the label tree, the set of current labels and the current state by hand, as if a claim
  // were still being read.
  name_tree_insert(&ba_nametree, name_tree_mknode(x, x, nullptr));
  name_set_insert(&actstates, x);
  ba_cstate = x;
  EXPECT_NE(memory_current, before);
  ba_reset();
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(mc_ba.start_state, 0);
  EXPECT_EQ(mc_ba.transitions, nullptr);
  EXPECT_EQ(mc_ba.states, nullptr);
  EXPECT_EQ(ba_nametree, nullptr);
  EXPECT_EQ(actstates, nullptr);
  EXPECT_EQ(ba_cstate, 0);
}

// ---- the claim of an LTL formula -----------------------------------------------

TEST_F(BaTest, FakeSpinGetsTheNegatedFormulaAndItsAtomsComeBack) {
  // The claim uses propa and propb, the generated names the formula reader hands to SPIN, so the
  // test can see them mapped back.
  fake_spin_printing(
      "never {\nT0_init:\n  if\n  :: (propa && !propb) -> goto accept_S1\n"
      "  :: (1) -> goto T0_init\n  fi;\naccept_S1:\n  skip\n}\n");
  // An old claim under the name SPIN's output goes to; if it were read instead, the state stale
  // would show up in the rendering.
  testutil::write_file("tmp.ba", "never { stale: skip }");
  // The printed text is the formula itself, while SPIN gets its negation as the argument after -f.
  // G takes the whole until as its operand, hence the brackets inside [].
  EXPECT_EQ(formula_claim("G p U \"x<3\""), "\n********** []((propa U propb))\n");
  EXPECT_EQ(testutil::read_file("args.txt"), "-f\n!([]((propa U propb)))\n");
  // propa comes back as p and propb as "x<3", with the quotes the formula had around it.
  EXPECT_EQ(render(mc_ba),
            "start T0_init\n"
            "T0_init -> accept_S1* : (p && !\"x<3\")\n"
            "T0_init -> T0_init : 1\n"
            "accept_S1* -> accept_S1* : 1\n");
  EXPECT_EQ(ltl_nametree, nullptr);  // deleted once the claim is read
}

TEST_F(BaTest, SpinMissingWithAStaleClaim) {
  // Both places to search point at the scratch directory, which holds no spin, so one installed on
  // the machine is not picked up through them.
  setenv("SPINDIR", dir_.path().c_str(), 1);
  setenv("PATH", dir_.path().c_str(), 1);
  testutil::write_file("tmp.ba", "never { stale: skip }");
  mc_use_ba = 0;
  // Two messages are expected: the failed search does not end the program by itself, the attempt
  // to open the missing claim does.
  EXPECT_EXIT(build_ba("p U q"), testing::ExitedWithCode(1),
              "^error: did not find spin executable\nerror: cannot open file tmp.ba\n$");
  EXPECT_EQ(access("tmp.ba", F_OK), -1);  // removed before the search
}

TEST_F(BaTest, SpinFailures) {
  struct Case {
    const char* what;
    std::string spin;
    const char* detail;
  };
  // The detail is the first line of output that is not blank, if there is one, even when that line
  // is a complete claim but the status is not 0. Without output it is the exit status, and with
  // status 0 as well it is "no never claim". Death by signal 9 shows as 128 + 9 = 137. The details
  // are used as regular expressions, hence the escaped braces.
  const Case cases[] = {
      {"rejects X",
       "echo \"tl_spin: expected predicate, saw 'X'\"\necho 'tl_spin: !(X(propa))'\nexit 1\n",
       "tl_spin: expected predicate, saw 'X'"},
      {"fails after a claim", "echo 'never { s: skip }'\nexit 2\n", "never \\{ s: skip \\}"},
      {"fails silently", "exit 3\n", "exit status 3"},
      {"prints no claim", "echo\necho '  warning: nothing to do'\n", "  warning: nothing to do"},
      {"prints nothing", "exit 0\n", "no never claim"},
      {"dies", "kill -9 $$\n", "exit status 137"},
  };
  for (const Case& c : cases) {
    fake_spin(c.spin);
    // Written again for each row, so that falling back on an old claim would let build_ba()
    // succeed and the row fail.
    testutil::write_file("tmp.ba", "never { stale: skip }");
    mc_use_ba = 0;
    EXPECT_EXIT(build_ba("X p"), testing::ExitedWithCode(1),
                std::string("^error: spin could not translate the formula: ") + c.detail + "\n$")
        << c.what;
  }

  // The SPIN text is printed before SPIN runs, so it shows also when SPIN fails.
  fake_spin("exit 1\n");
  // The redirection happens inside the child process, so the test's own stdout is unaffected; the
  // file is complete once the child has exited.
  EXPECT_EXIT(
      {
        freopen("out.txt", "w", stdout);
        build_ba("X p");
      },
      testing::ExitedWithCode(1), "exit status 1");
  EXPECT_EQ(testutil::read_file("out.txt"), "\n********** X(propa)\n");

  // An executable that the system cannot start.
  testutil::write_executable("fake/spin",
                             "\x7f"
                             "ELF not really");
  // The file starts with the ELF magic bytes but has no valid header after them, so starting it
  // fails. The literal is split because the E would otherwise be read as part of the hex escape.
  EXPECT_EXIT(build_ba("p"), testing::ExitedWithCode(1),
              "^error: spin could not translate the formula: Exec format error\n$");
}

TEST_F(BaTest, ClaimFileThatCannotBeWritten) {
  fake_spin_printing("never { s: skip }");
  mc_use_ba = 0;
  // A directory under the name of the claim file makes opening it for writing fail even for root,
  // unlike the permission test that follows.
  mkdir("tmp.ba", 0755);
  EXPECT_EXIT(build_ba("p"), testing::ExitedWithCode(1), "cannot open file tmp.ba\n$");
  EXPECT_EQ(access("args.txt", F_OK), -1);  // SPIN did not run
  rmdir("tmp.ba");
}

TEST_F(BaTest, WorkingDirectoryThatCannotHoldTheClaim) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  fake_spin_printing("never { s: skip }");
  mc_use_ba = 0;
  // Mode 0555 lets the test enter and list the directory but create nothing in it.
  mkdir("locked", 0555);
  // Asserted, not just expected: if the change failed, the rest would run in the scratch
  // directory, where the claim can be written.
  ASSERT_EQ(chdir("locked"), 0);
  EXPECT_EXIT(build_ba("p"), testing::ExitedWithCode(1), "cannot open file tmp.ba\n$");
  ASSERT_EQ(chdir(".."), 0);
  chmod("locked", 0755);
}

TEST_F(BaTest, SpinThatRunsOutOfTheTimeLimit) {
  fake_spin("while :; do :; done\n");
  mc_use_ba = 0;
  // The limit of 300 ms is set in the child process, and it has to take effect while build_ba() is
  // waiting for a SPIN that does not end. The empty pattern accepts any stderr text, because the
  // evidence is in the two files checked afterwards.
  EXPECT_EXIT(
      {
        if (!freopen("out.txt", "w", stdout)) abort();
        timeout_msecs(300);
        build_ba("p U q");
      },
      testing::ExitedWithCode(1), "");
  // The formula comes first because it is printed before SPIN starts; the time-out notice is then
  // added to the same stream.
  EXPECT_EQ(testutil::read_file("out.txt"), "\n********** (propa U propb)\ntime out ");
  EXPECT_EQ(testutil::read_file("result.c"), "   time out \n");
}

TEST_F(BaTest, ClaimAtomsMustBeGeneratedNames) {
  struct Case {
    const char* guard;
    const char* atom;
  };
  // The formula has two atoms, so the known names are propa and propb. p is rejected although the
  // user wrote it, as the claim must use generated names, and propc is rejected because there is
  // no third atom.
  const Case cases[] = {{"zz", "zz"}, {"p", "p"}, {"propc", "propc"}};
  for (const Case& c : cases) {
    fake_spin_printing(std::string("never { s: if :: ") + c.guard + " -> goto s fi; }");
    mc_use_ba = 0;
    EXPECT_EXIT(build_ba("p U q"), testing::ExitedWithCode(1),
                std::string("^error: unknown atom ") + c.atom + " in Buechi automaton\n$")
        << c.guard;
  }
}

// In inverse mode the guard comes from ltl.tmp, not from the formula: p appears neither on stdout
// nor in the automaton. The names in the file, joined by ||, guard the way into accept_S9, which
// leads straight back to T0_init, so an accepting run must meet one of them again and again.
TEST_F(BaTest, InverseModeClaimReadsBackAsStateNames) {
  mc_use_ba = 0;
  mc_inverse = 1;
  testutil::write_file("ltl.tmp", "s@1_0||t@2_0");
  testing::internal::CaptureStdout();
  build_ba("p");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(render(mc_ba),
            "start T0_init\n"
            "T0_init -> accept_S9* : (s@1_0 || t@2_0)\n"
            "T0_init -> T0_init : 1\n"
            "accept_S9* -> T0_init : 1\n");

  // An empty list of names gives the guard 0, so the accepting state is kept but cannot be
  // entered.
  testutil::write_file("ltl.tmp", "");
  ba_delete(&mc_ba);
  build_ba("p");
  EXPECT_EQ(render(mc_ba),
            "start T0_init\nT0_init -> accept_S9* : 0\nT0_init -> T0_init : 1\n"
            "accept_S9* -> T0_init : 1\n");
}

// ---- the real SPIN -------------------------------------------------------------

class RealSpinTest : public BaTest {
 protected:
  // The base set-up runs first, then a spin is looked for so that the tests are skipped where none
  // is installed. The directory found goes into SPINDIR, which makes build_ba() use the same one.
  void SetUp() override {
    BaTest::SetUp();
    std::string dir;
    if (const char* path = getenv("PATH")) {
      std::string p = path;
      // Walks the pieces between colons. For "/a:/b" they start at 0 and 3; the last piece ends at
      // the string's size, 5, so the next start is 6 and the loop stops. Empty pieces are skipped.
      for (size_t start = 0; start <= p.size();) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string d = p.substr(start, end - start);
        if (!d.empty() && access((d + "/spin").c_str(), X_OK) == 0) {
          dir = d;
          break;
        }
        start = end + 1;
      }
    }
    if (dir.empty() && access("/usr/bin/spin", X_OK) == 0) dir = "/usr/bin";
    if (dir.empty()) GTEST_SKIP() << "no spin on PATH or in /usr/bin";
    setenv("SPINDIR", dir.c_str(), 1);
  }
};

TEST_F(RealSpinTest, AutomataOfFormulas) {
  struct Case {
    const char* formula;
    const char* automaton;
  };
  // The expected texts follow SPIN's own translation of the negated formula, down to state names
  // like accept_S4, so a SPIN that translates differently fails here even if its automaton is
  // equivalent.
  const Case cases[] = {
      {"p U q",
       "start accept_init*\n"
       "accept_init* -> accept_init* : !q\n"
       "accept_init* -> accept_all* : (!p && !q)\n"
       "accept_all* -> accept_all* : 1\n"},
      {"[]<>p",
       "start T0_init\n"
       "T0_init -> accept_S4* : !p\n"
       "T0_init -> T0_init : 1\n"
       "accept_S4* -> accept_S4* : !p\n"},
      {"G (req -> F ack)",
       "start T0_init\n"
       "T0_init -> accept_S4* : (!ack && req)\n"
       "T0_init -> T0_init : 1\n"
       "accept_S4* -> accept_S4* : !ack\n"},
      {"G true",
       "start T0_init\n"
       "T0_init -> accept_all* : !1\n"
       "T0_init -> T0_init : 1\n"
       "accept_all* -> accept_all* : 1\n"},
      {"F \"x<3\"", "start accept_init*\naccept_init* -> accept_init* : !\"x<3\"\n"},
  };
  for (const Case& c : cases) {
    formula_claim(c.formula);
    EXPECT_EQ(render(mc_ba), c.automaton) << c.formula;
  }
}

// Checks just that SPIN's claim parses, has a start state and mentions no generated name, so it
// does not depend on the shape of the automaton.
TEST_F(RealSpinTest, EveryClaimReads) {
  // Shapes that exercise SPIN's output forms; each must read and map back.
  const char* formulas[] = {
      "p",
      "!p",
      "true",
      "false",
      "p && !p",
      "p <-> q",
      "p V q",
      "(p U q) V r",
      "<>[]p",
      "[](p -> <>q) && []<>r",
      "p U (q U r)",
      "!(p U q) || [](r && <>s)",
      "[]<>p -> []<>q",
      "G(a -> (b U c))",
  };
  for (const char* f : formulas) {
    formula_claim(f);
    EXPECT_NE(mc_ba.start_state, 0) << f;
    // No formula in the list contains "prop", so finding it in a guard means an atom was not
    // mapped back.
    for (BATransition t = mc_ba.transitions; t; t = t->next)
      EXPECT_EQ(guard_text(t->condition).find("prop"), std::string::npos) << f;
  }
}

// The same failure as the fake "rejects X" case, here with the message SPIN itself prints, which
// confirms that the canned text matches it.
TEST_F(RealSpinTest, NextTimeIsRejectedWithSpinsMessage) {
  mc_use_ba = 0;
  EXPECT_EXIT(
      build_ba("X p"), testing::ExitedWithCode(1),
      "^error: spin could not translate the formula: tl_spin: expected predicate, saw 'X'\n$");
}

}  // namespace
