// test_strategy.cpp: the strategy headers of formula files, read through the
// CTL reader into the pattern lists of the virus detector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abpds/ctl.h"
#include "base/common.h"
#include "binary/asm.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "testutil.h"

namespace {

class StrategyTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    testutil::reset_run_state();
    ctl_reset();
    asm_reset();
    name_global_empty();
  }
  void TearDown() override {
    asm_reset();
    ctl_reset();
    testutil::reset_run_state();
  }

  void read(const std::string& formula) {
    testutil::write_file("f.ctl", formula);
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctl");
    testing::internal::GetCapturedStdout();
  }

  /// "mnemonic(source,destination)" per pattern, front to back; "-" for none.
  static std::vector<std::string> rows_of(AsmSequence list) {
    auto text = [](Name n) { return n ? std::string(name_globals_array[n]) : std::string("-"); };
    std::vector<std::string> rows;
    for (AsmSequence node = list; node; node = node->next) {
      const ASMStatement st = node->statement;
      EXPECT_EQ(node->flag, 0);
      EXPECT_EQ(st->asmstate, nullptr);
      rows.push_back(text(st->inst) + "(" + text(st->source.name) + "," +
                     text(st->destination.name) + ")");
    }
    return rows;
  }

  testutil::ScratchDir dir;
};

TEST_F(StrategyTest, KeywordsAndSequencesKeepFileOrder) {
  struct Case {
    int strategy;
    const char* header;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1, "[strategy keywords] movl(eax, *); call(ExitProcess)",
       {"movl(eax,TOP)", "call(ExitProcess,-)"}},
      {2, "[strategy sequence] pushl(*); ret; call(GetProcAddress)",
       {"pushl(TOP,-)", "ret(-,-)", "call(GetProcAddress,-)"}},
      {1, "[strategy keywords] ret", {"ret(-,-)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    asm_reset();
    ctl_reset();
    mc_strategy = c.strategy;
    read(std::string(c.header) + "\n[formula] EF p");
    AsmSequence stored = c.strategy == 1 ? mc_keywords : mc_sequence;
    EXPECT_EQ(rows_of(stored), c.rows);
    EXPECT_EQ(c.strategy == 1 ? mc_sequence : mc_keywords, nullptr);
    EXPECT_EQ(mc_keywords_num, static_cast<int>(c.rows.size()));
    ASSERT_NE(ctlTree, nullptr);
    EXPECT_EQ(ctlTree->token, F_EU) << "the formula after the header is read as usual";
  }
}

TEST_F(StrategyTest, HeaderMustMatchTheStrategyOfTheRun) {
  const char* kError =
      "The strategy specified in commands is inconsistnet to the specification!";
  struct Case {
    int strategy;
    const char* formula;
  };
  const Case cases[] = {
      {0, "[strategy keywords] ret EF p"},
      {2, "[strategy keywords] ret EF p"},
      {0, "[strategy sequence] ret EF p"},
      {1, "[strategy sequence] ret EF p"},
      // The header is checked when it is read, before the formula's error.
      {0, "[strategy keywords] ret EF ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    mc_strategy = c.strategy;
    EXPECT_EXIT(read(c.formula), testing::ExitedWithCode(1), kError);
  }
  // Without a header nothing is checked.
  mc_strategy = 2;
  read("EF p");
  EXPECT_EQ(mc_sequence, nullptr);
  EXPECT_EQ(mc_keywords_num, 0);
}

}  // namespace
