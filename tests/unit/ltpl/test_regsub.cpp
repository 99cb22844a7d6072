// test_regsub.cpp: the substitution of values into regular expressions: the
// fully grouped texts, stack variables and their values, the binary-code
// constants as unions of cells, and the reader's failures.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/common.h"
#include "core/mcheck.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/ltpl_fixture.h"
#include "ltpl/nfa.h"
#include "ltpl/regsub.h"

namespace {

class RegsubTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    nfa_reset();
    testutil::reset_ltpl_state();
  }

  static Name stack_variable(const char* x) {
    const Name v = name_create(x);
    ctlQuantVarList = createParam(v, 0, ctlQuantVarList);
    stack_vars.insert(v);
    return v;
  }

  static std::string sub(const char* text, const std::map<int, int>& valuation) {
    return name_globals_array[regsubstitution(text, valuation)];
  }
};

TEST_F(RegsubTest, TextsAreGroupedAndVariablesReplaced) {
  const Name x = stack_variable("x");
  const std::map<int, int> valuation{{x, name_create("s")}};
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"x.a*", "(s.(a)*)"},
      {"x+|", "(s+|)"},
      {"a.b", "(a.b)"},
      {"(a+b)", "((a+b))"},
      {"x", "s"},
      {"a+b.c", "(a+(b.c))"},
      {"a.b.c", "((a.b).c)"},
      {"(x.x)*.(|)", "((((s.s)))*.(|))"},
      {" a . b ", "(a.b)"},
      // A symbol named like a variable that is not one stays.
      {"y.x", "(y.s)"},
  };
  for (const auto& c : cases) EXPECT_EQ(sub(c.text, valuation), c.result) << c.text;
  // The map is the caller's.
  EXPECT_EQ(valuation.size(), 1u);
}

TEST_F(RegsubTest, EachTextIsScannedAfresh) {
  // The two readers share the scanner: one's text never leaks into the
  // other's.
  mc_LTPL = 1;
  PDSInsert2StackList(&abpdsStackValList, name_create("a"));
  parse_regexp("a.b");
  deleteNFA(mc_nfa, 0);
  mc_nfa = nullptr;
  EXPECT_EQ(sub("c", {}), "c");
  EXPECT_EQ(sub("d+e", {}), "(d+e)");
  parse_regexp("(a)");
  ASSERT_NE(mc_nfa, nullptr);
  EXPECT_EQ(mc_nfa->trans->input, name_create("a"));
  deleteNFA(mc_nfa, 0);
  mc_nfa = nullptr;
}

TEST_F(RegsubTest, BinaryConstantsBecomeTheirCells) {
  mc_check_binary = 1;
  mc_LTPL = 1;
  const Name x = stack_variable("x");
  // Three cells: {5}, {5, 6}, {7}; the list is newest first.
  auto cell = [](std::initializer_list<int64_t> values) {
    const int set = valuation_set_new();
    for (int64_t v : values) valuation_set(set).insert(v);
    abpdsStackValList = valuation_cell_new(set, abpdsStackValList);
    return abpdsStackValList->cell;
  };
  const int c7 = cell({7});
  const int c56 = cell({5, 6});
  const int c5 = cell({5});
  (void)c7;
  const std::map<int, int> valuation{{x, c56}};
  EXPECT_EQ(sub("5", valuation), "(" + std::to_string(c5) + "+" + std::to_string(c56) + ")");
  EXPECT_EQ(sub("9", valuation), "false");
  EXPECT_EQ(sub("x.9", valuation), "(" + std::to_string(c56) + ".false)");
  // "TOP" may hold any value.
  cell({valuation_handle_value(name_create("TOP"))});
  const int top = abpdsStackValList->cell;
  EXPECT_EQ(sub("9", valuation), "(" + std::to_string(top) + ")");
  deleteVal(abpdsStackValList);
  abpdsStackValList = nullptr;
}

TEST_F(RegsubTest, Failures) {
  stack_variable("x");
  EXPECT_EXIT(sub("a..b", {}), testing::ExitedWithCode(1),
              "error: syntax error in regular expression in regsubparse: syntax error\\.\n");
  EXPECT_EXIT(sub("x.a", {}), testing::ExitedWithCode(1),
              "error: No value found for the variable x!\n");
  std::string deep(10001, '(');
  deep += "a";
  deep += std::string(10001, ')');
  EXPECT_EXIT(sub(deep.c_str(), {}), testing::ExitedWithCode(1),
              "error: syntax error in regular expression in regsubparse: memory exhausted\\.\n");
}

}  // namespace
