// test_abpdsread.cpp: the reader of alternating systems written as text: the
// records of every construct (the start configuration, the accepting list,
// conjunctions and their inner states, the true keyword), comments, echoed
// characters, the refusals and their lines; and the reader of pushdown-rule
// lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/abpdsread.h"
#include "base/common.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/valuation.h"
#include "testutil.h"

namespace {

std::string text(Name n) { return name_globals_array[n]; }

/// `s` as a regular expression matching itself.
std::string literal(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (std::string(".[]()*+?{}|^$\\").find(ch) != std::string::npos) out += '\\';
    out += ch;
  }
  return out;
}

/// "q<a b>", "q<a>" or "q<>".
std::string conf(Name state, Name stack1, Name stack2) {
  std::string s = text(state) + "<";
  if (stack1) s += text(stack1);
  if (stack2) s += " " + text(stack2);
  return s + ">";
}

/// "p<a> -> q<a b> & r<>".
std::string rule_text(ABPDSTransition t) {
  std::string s = conf(t->fromState, t->fromStack, 0) + " ->";
  for (ABPDSRightSideofTransition m = t->rightSide; m; m = m->next) {
    s += (m == t->rightSide ? " " : " & ") + conf(m->state, m->stack1, m->stack2);
  }
  return s;
}

/// Every transition of the system, newest first.
std::vector<std::string> rules() {
  std::vector<std::string> out;
  for (ABPDSTransition t = mc_abpds.trans; t; t = t->next) out.push_back(rule_text(t));
  return out;
}

/// "p<a b sharp>", or "" without a start configuration.
std::string start() {
  if (!mc_abpds.startState) return "";
  std::string s = text(mc_abpds.startState) + "<";
  for (NameStack e = mc_abpds.startStack; e; e = e->next) {
    s += text(e->name) + (e->next ? " " : "");
  }
  return s + ">";
}

std::vector<std::string> stack_list() {
  std::vector<std::string> out;
  for (ABPDSStackList s = mc_abpds.stackList; s; s = s->next) out.push_back(text(s->stack));
  return out;
}

std::vector<std::string> states(ABPDSCtrlLocation list) {
  std::vector<std::string> out;
  for (ABPDSCtrlLocation c = list; c; c = c->next) out.push_back(text(c->state));
  return out;
}

void in_order(ABPDSAcceptingStateList tree, std::vector<std::string>& out) {
  if (!tree) return;
  in_order(tree->left, out);
  out.push_back(text(tree->state));
  in_order(tree->right, out);
}

/// The accepting states, in the tree's order (by Name).
std::vector<std::string> accepting() {
  std::vector<std::string> out;
  in_order(mc_abpds.acceptingStateList, out);
  return out;
}

/// Whether `t` is filed under the head of each of its members.
bool filed_backward(ABPDSTransition t) {
  for (ABPDSRightSideofTransition m = t->rightSide; m; m = m->next) {
    ABPDSHead h = ABPDS_head_find(mc_abpds.transList, m->state, m->stack1);
    bool found = false;
    for (ABPDSRule r = h ? h->rules : nullptr; r; r = r->next) found |= r->rule == t;
    if (!found) return false;
  }
  return true;
}

class AbpdsReadTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    abpds_reset();
    abpdsread_reset();
    testutil::reset_run_state();
    name_global_empty();
  }
  void TearDown() override {
    abpds_reset();
    abpdsread_reset();
    testutil::reset_run_state();
  }

  /// Reads `system` as a model file; returns what the reader printed.
  static std::string read(const std::string& system) {
    testutil::write_file("m.abpds", system);
    testing::internal::CaptureStdout();
    parse_abpds("m.abpds");
    return testing::internal::GetCapturedStdout();
  }

  /// Reads `list` with parse_stacks; returns what it printed.
  static std::string read_stacks(const std::string& list) {
    testutil::write_file("m.pds", list);
    testing::internal::CaptureStdout();
    parse_stacks("m.pds");
    return testing::internal::GetCapturedStdout();
  }

  testutil::ScratchDir dir;
};

TEST_F(AbpdsReadTest, BuildsTheRecordsOfEachConstruct) {
  struct Case {
    const char* system;
    std::string start;
    std::vector<std::string> accepting;
    std::vector<std::string> rules;   ///< newest first
    std::vector<std::string> stacks;  ///< the stack list in its order
  };
  const Case cases[] = {
      {"", "", {}, {}, {"sharp"}},
      // The first symbol written is the top; the last is registered first.
      {"( p < a b c > )", "p<a b c sharp>", {}, {}, {"a", "b", "c", "sharp"}},
      // Either order of the two sections, each optional.
      {"( p < a > )\naccepting q, r", "p<a sharp>", {"q", "r"}, {}, {"a", "sharp"}},
      {"ACCEPTING q, r ( p < a > )", "p<a sharp>", {"q", "r"}, {}, {"a", "sharp"}},
      {"Accepting q\np < a > --> q < a >", "", {"q"}, {"p<a> -> q<a>"}, {"a", "sharp"}},
      // A single configuration keeps its symbols; the left symbol comes last.
      {"p < x > --> q < y z >", "", {}, {"p<x> -> q<y z>"}, {"x", "z", "y", "sharp"}},
      {"p < x > --> q < >", "", {}, {"p<x> -> q<>"}, {"x", "sharp"}},
      // Members of one symbol stay as written.
      {"p<x>-->q<y>&r<z>", "", {}, {"p<x> -> q<y> & r<z>"}, {"x", "z", "y", "sharp"}},
      // Others are reached through inner states, numbered from the second
      // member on, the first member last.
      {"p < x > --> q < y z > & r < >",
       "",
       {},
       {"p<x> -> q.1<y> & r.2<epsilon.1>", "r.2<epsilon.1> -> r<>", "q.1<y> -> q<y z>"},
       {"x", "z", "y", "sharp"}},
      {"p < x > --> a < > & b < y z > & c < >",
       "",
       {},
       {"p<x> -> a.3<epsilon.2> & b.1<y> & c.2<epsilon.1>", "a.3<epsilon.2> -> a<>",
        "c.2<epsilon.1> -> c<>", "b.1<y> -> b<y z>"},
       {"x", "z", "y", "sharp"}},
      // Rules in file order, the newest in front; the left state is no state
      // of the list.
      {"( s < a > )\ns < a > --> t < b >\nt < b > --> s < a > & t < b >",
       "s<a sharp>",
       {},
       {"t<b> -> s<a> & t<b>", "s<a> -> t<b>"},
       {"b", "a", "sharp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    abpds_reset();
    EXPECT_EQ(read(c.system), "");
    EXPECT_EQ(start(), c.start);
    EXPECT_EQ(accepting(), c.accepting);
    EXPECT_EQ(rules(), c.rules);
    EXPECT_EQ(stack_list(), c.stacks);
    // Only the start state is a state of the list.
    const std::vector<std::string> ctrl =
        c.start.empty() ? std::vector<std::string>{}
                        : std::vector<std::string>{c.start.substr(0, c.start.find('<'))};
    EXPECT_EQ(states(mc_abpds.ctrlList), ctrl);
    for (ABPDSTransition t = mc_abpds.trans; t; t = t->next) {
      EXPECT_EQ(t->rel, EQUAL);
      EXPECT_TRUE(filed_backward(t)) << rule_text(t);
    }
  }
}

// Inner names go on counting over the conjunctions of a file.
TEST_F(AbpdsReadTest, InnerNamesCountOnOverTheFile) {
  read("p < x > --> q < y z > & r < y >\np < x > --> q < > & r < y z >");
  EXPECT_EQ(rules(), (std::vector<std::string>{
                         "p<x> -> q.2<epsilon.1> & r.3<y>",
                         "r.3<y> -> r<y z>",
                         "q.2<epsilon.1> -> q<>",
                         "p<x> -> q.1<y> & r<y>",
                         "q.1<y> -> q<y z>",
                     }));
  EXPECT_EQ(innerStateCount, 3);
  EXPECT_EQ(innerStackCount, 1);
}

TEST_F(AbpdsReadTest, EverySpellingOfTrueIsOneAcceptingStateLoopingOnEverySymbol) {
  struct Case {
    const char* system;
    const char* state;  ///< the spelling met first
  };
  const Case cases[] = {
      {"( p < a > )\np < a > --> true\nq < b > --> TRUE\nr < c > --> True", "true"},
      {"( p < a > )\np < a > --> True\nq < b > --> true\nr < c > --> TRUE", "True"},
      {"( p < a > )\np < a > --> TRUE\nq < b > --> True\nr < c > --> true", "TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    abpds_reset();
    abpdsread_reset();
    read(c.system);
    ASSERT_NE(trueState, 0);
    EXPECT_EQ(text(trueState), c.state);
    const std::string t = c.state;
    // The loops follow the stack list, which the left symbols of true rules
    // do not join.
    EXPECT_EQ(stack_list(), (std::vector<std::string>{"a", "sharp"}));
    EXPECT_EQ(rules(), (std::vector<std::string>{
                           t + "<sharp> -> " + t + "<sharp>",
                           t + "<a> -> " + t + "<a>",
                           "r<c> -> " + t + "<>",
                           "q<b> -> " + t + "<>",
                           "p<a> -> " + t + "<>",
                       }));
    EXPECT_EQ(accepting(), std::vector<std::string>{t});
    for (ABPDSTransition tr = mc_abpds.trans; tr; tr = tr->next) EXPECT_TRUE(filed_backward(tr));
  }
}

TEST_F(AbpdsReadTest, WithoutTrueNoStateIsAdded) {
  read("( p < a > )\naccepting p\np < a > --> truex < a >");
  EXPECT_EQ(trueState, 0);
  EXPECT_EQ(rules(), std::vector<std::string>{"p<a> -> truex<a>"});
  EXPECT_EQ(accepting(), std::vector<std::string>{"p"});
}

// Comment lines count one line each; unknown characters are echoed and
// dropped, so a digit reads as no symbol at all.
TEST_F(AbpdsReadTest, SkipsCommentLinesAndEchoesUnknownCharacters) {
  const int before = abpdslineno;
  EXPECT_EQ(read("# one\n% two\n{ three\n} four\n( p < a > )\np < a > --> q < a >\n"), "");
  EXPECT_EQ(abpdslineno - before, 6);
  EXPECT_EQ(rules(), std::vector<std::string>{"p<a> -> q<a>"});

  // "#" opens a comment only at the start of a line.
  abpds_reset();
  EXPECT_EQ(read("( p < a > ) #\np < a > --> q < 1 >\n"), "#1");
  EXPECT_EQ(rules(), std::vector<std::string>{"p<a> -> q<>"});
}

TEST_F(AbpdsReadTest, RefusesWithTheLineOfTheFault) {
  struct Case {
    const char* system;
    int line;  ///< counted from the file's first line
    const char* what;
  };
  const Case cases[] = {
      {"p < a > --> q < a >\naccepting q", 2, "syntax error"},
      {"( p < a > ) ;", 1, "syntax error"},
      {"( p < a > )\n[", 2, "syntax error"},
      {"p < a > --> q < a > & r < a ]", 1, "syntax error"},
      {"p < a > --> q < a b c >", 1, "syntax error"},
      {"p < a > q < a >", 1, "syntax error"},
      {"p < a > --> true < a >", 1, "syntax error"},
      {"# one\n% two\np < a > q", 3, "syntax error"},
      // The automaton's final state is no name for a state of the system.
      {"( AFAFinalState < a > )", 1, "reserved name"},
      {"accepting q,\nAFAFinalState", 2, "reserved name"},
      {"p < a > --> q < a >\nAFAFinalState < a > --> q < a >", 2, "reserved name"},
      {"p < a > --> q < a > &\nAFAFinalState < >", 2, "reserved name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    const int line = abpdslineno + c.line - 1;
    EXPECT_EXIT(read(c.system), testing::ExitedWithCode(1),
                "^error: syntax error in Alternating Buchi pushdown system: " +
                    std::string(c.what) + ", line " + std::to_string(line) + "\n$");
  }
  // As a stack symbol the name is free.
  read("p < AFAFinalState > --> q < a >");
  EXPECT_EQ(rules(), std::vector<std::string>{"p<AFAFinalState> -> q<a>"});
}

TEST_F(AbpdsReadTest, RefusesMissingAndIrregularFiles) {
  EXPECT_EXIT(parse_abpds("nofile.abpds"), testing::ExitedWithCode(1),
              "^error: modelfile nofile.abpds not found\n$");
  EXPECT_EXIT(parse_abpds("."), testing::ExitedWithCode(1), "^error: cannot read file \\.\n$");
  EXPECT_EXIT(parse_stacks("nofile.pds"), testing::ExitedWithCode(1),
              "^error: modelfile nofile.pds not found\n$");
}

TEST_F(AbpdsReadTest, ParseStacksRecordsSymbolsAndBothStatesOfEveryRule) {
  const int before = stacklineno;
  const std::string out = read_stacks(
      "( init < a b > )\n"
      "ATOMS x < ( @\n"
      "// a note\n"
      "{ braces\n"
      "s0 < a > -> s1 < b c >\n"
      "s1 < b > --> s2 < > //\n"
      "s2 < c > -> 0x.1 < d >  @\n");
  EXPECT_EQ(out, "Preparing ...\n//@");
  std::vector<std::string> values;
  for (ValList v = abpdsStackValList; v; v = v->next) values.push_back(text(v->name));
  EXPECT_EQ(values, (std::vector<std::string>{"d", "c", "a", "b"}));
  // The initial state is not recorded.
  EXPECT_EQ(states(abpdsStatesList), (std::vector<std::string>{"0x.1", "s2", "s1", "s0"}));
  // The skipped line's newline is not counted.
  EXPECT_EQ(stacklineno - before, 6);
  EXPECT_EQ(mc_abpds.trans, nullptr);
}

TEST_F(AbpdsReadTest, ParseStacksNamesTheTokenOfASyntaxError) {
  struct Case {
    const char* list;
    int line;
    const char* token;
  };
  const Case cases[] = {
      {"s0 < a > -> s1 < b c d >", 1, "d"},
      {"( s < a > )\ns0 < a > -> -> s1 < b >", 2, "->"},
      {"ATOMS skipped\ns0 < a > s1 < b >", 1, "s1"},
      {"s0 < a > -> s1 < b >\n( s < a > )", 2, "("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const int line = stacklineno + c.line - 1;
    EXPECT_EXIT(read_stacks(c.list), testing::ExitedWithCode(1),
                "^error: syntax error in pushdown system: syntax error, line " +
                    std::to_string(line) + ", token " + literal(c.token) + "\n$");
  }
}

}  // namespace
