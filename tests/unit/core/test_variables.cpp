// test_variables.cpp: constants given on the command line, and the reset of
// the model's variables.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/common.h"
#include "core/name.h"
#include "core/variables.h"

namespace {

class DefineValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    variables_reset();
    name_global_empty();
  }
  void TearDown() override { variables_reset(); }
  /// define_value on a writable copy of `text`; returns the copy afterwards.
  std::string define(const std::string& text) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    define_value(buf.data());
    return std::string(buf.data(), buf.size() - 1);
  }
  /// The value of the first constant named `name`, as the scanners see it.
  const const_t* lookup(const char* name) {
    Name n = name_create(name);
    for (const const_t* c = constlist; c; c = c->next)
      if (c->name == n) return c;
    return nullptr;
  }
};

TEST_F(DefineValueTest, NameAndNumberPrefix) {
  struct Case {
    const char* text;
    const char* name;
    int value;
  };
  const Case cases[] = {
      {"Dn=4", "n", 4},
      {"Dwidth=", "width", 0},  // nothing after '='
      {"Dk=12abc", "k", 12},    // number prefix
      {"Dm=abc", "m", 0},       // no digits
      {"Dneg=-7", "neg", -7},
      {"Da=3=4", "a", 3},  // the name ends at the first '='
      {"Dbig=99999999999", "big", INT_MAX},
      {"Dsmall=-99999999999", "small", INT_MIN},
      {"Dhuge=99999999999999999999999", "huge", INT_MAX},
      {"Dmax=2147483647", "max", INT_MAX},
      {"Dmin=-2147483648", "min", INT_MIN},
  };
  for (const Case& c : cases) {
    define(c.text);
    ASSERT_NE(constlist, nullptr);
    EXPECT_EQ(constlist->name, name_create(c.name)) << c.text;
    EXPECT_EQ(constlist->value, c.value) << c.text;
  }
}

TEST_F(DefineValueTest, EqualsSignIsOverwrittenInPlace) {
  std::string after = define("Dn=4");
  EXPECT_EQ(after, std::string("Dn\0"
                               "4",
                               4));
}

TEST_F(DefineValueTest, NewestFirstSoTheLastDefinitionWins) {
  define("Dn=4");
  define("Dx=1");
  define("Dn=5");
  EXPECT_EQ(lookup("n")->value, 5);
  EXPECT_EQ(lookup("x")->value, 1);
  // All three stay on the list, newest first.
  std::vector<int> values;
  for (const const_t* c = constlist; c; c = c->next) values.push_back(c->value);
  EXPECT_EQ(values, (std::vector<int>{5, 1, 4}));
}

TEST_F(DefineValueTest, MissingEqualsSignIsFatal) {
  EXPECT_EXIT(define("Dn"), testing::ExitedWithCode(1), "^error: '=' expected in define\n$");
  EXPECT_EXIT(define("Dn5"), testing::ExitedWithCode(1), "^error: '=' expected in define\n$");
  EXPECT_EXIT(define("D"), testing::ExitedWithCode(1), "^error: '=' expected in define\n$");
}

TEST_F(DefineValueTest, ResetReleasesTheConstantsAndForgetsTheBlocks) {
  define("Dn=4");  // interns the name once
  const Name n = name_create("n");
  variables_reset();
  const long before = memory_current;
  define("Dn=4");
  define("Dn=5");
  name_tree_insert(&mc_localtree, name_tree_mknode(n, 0, nullptr));
  // Records that the reset must not release: they are not its own.
  block_t blk{};
  const_t bound{n, 0, 0, 1, nullptr};
  mc_blocks = mc_maxblock = &blk;
  global_vars = 3;
  local_vars = 2;
  quantlist = &bound;
  variables_reset();
  EXPECT_EQ(memory_current, before);
  EXPECT_EQ(constlist, nullptr);
  EXPECT_EQ(mc_localtree, nullptr);
  EXPECT_EQ(mc_blocks, nullptr);
  EXPECT_EQ(mc_maxblock, nullptr);
  EXPECT_EQ(global_vars, 0);
  EXPECT_EQ(local_vars, 0);
  EXPECT_EQ(quantlist, nullptr);
}

}  // namespace
