// test_prefilter.cpp: the keyword and sequence scans of a procedure entry on
// programs built in place, with the patterns read from strategy headers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binary/prefilter.h"
#include "listing_fixture.h"

namespace {

class PrefilterTest : public testutil::ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    prefilter_reset();
  }
  void TearDown() override {
    prefilter_reset();
    ListingTest::TearDown();
  }

  /// Reads the keyword header "[strategy keywords] <patterns>".
  static void keywords(const std::string& patterns) {
    read_formula("[strategy keywords] " + patterns + "\nEF p", 1);
  }
  /// Reads the sequence header "[strategy sequence] <patterns>".
  static void sequence(const std::string& patterns) {
    read_formula("[strategy sequence] " + patterns + "\nEF p", 2);
  }

  /// The keyword count of the scan from `entry` at `depth`.
  int count(int entry, int depth = 1) {
    return checking_keywords(entry, mc_keywords, depth, followed_);
  }
  /// How many patterns of the sequence the scan from `entry` leaves.
  int left(int entry, int depth = 1) {
    int patterns = 0;
    for (AsmSequence rest = checking_sequence(entry, mc_sequence, depth, followed_); rest;
         rest = rest->next)
      patterns++;
    return patterns;
  }

  FollowedEdges followed_;
};

// A procedure at 0x401000 (the entry) and one at 0x401100; ExitProcess is
// imported at 0x402000 and MessageBoxA at 0x402004.
struct RegisterState {
  int addr;
  const char* reg;
  const char* value;
};
struct MatchRow {
  const char* what;
  const char* header;
  std::vector<testutil::AsmLine> lines;
  int found;
  int depth = 1;
  std::vector<RegisterState> states = {};
};

TEST_F(PrefilterTest, KeywordsFoundInTheCodeTheEntryReaches) {
  const std::vector<MatchRow> rows = {
      {"any operand", "pushl(*)", {{0x401000, "pushl %ebp"}}, 1},
      {"a constant", "pushl(7)", {{0x401000, "pushl $7"}}, 1},
      {"another constant", "pushl(7)", {{0x401000, "pushl $8"}}, 0},
      {"no operand is not any operand", "pushl", {{0x401000, "pushl $7"}}, 0},
      {"a mnemonic without operands", "leave", {{0x401000, "leave"}}, 1},
      {"a name is no constant", "pushl(foo)", {{0x401000, "pushl $0"}}, 0},
      {"a register source is no constant, whatever its values",
       "movl(4, *)",
       {{0x401000, "movl %ecx, %eax"}},
       0,
       1,
       {{0x401000, "ecx", "4"}}},
      {"a constant source", "movl(4, *)", {{0x401000, "movl $4, %eax"}}, 1},
      {"a register destination by name", "movl(*, eax)", {{0x401000, "movl $5, %eax"}}, 1},
      {"another register", "movl(*, ebx)", {{0x401000, "movl $5, %eax"}}, 0},
      {"a missing destination", "movl(*, *)", {{0x401000, "movl $5"}}, 0},
      {"a call by the import's name", "call(ExitProcess)", {{0x401000, "call 0x402000"}}, 1},
      {"a call of another import", "call(ExitProcess)", {{0x401000, "call 0x402004"}}, 0},
      {"ret at a call of an import", "ret", {{0x401000, "call 0x402004"}}, 1},
      {"ret at a call into the program",
       "ret",
       {{0x401000, "call 0x401100"}, {0x401100, "nop"}},
       1},
      {"no ret at a call through a register", "ret", {{0x401000, "call %eax"}}, 0},
      {"ret itself", "ret", {{0x401000, "nop"}, {0x401001, "ret"}}, 1},
      {"the range ends at the next entry",
       "pushl(*)",
       {{0x401000, "nop"}, {0x401100, "pushl $1"}},
       0},
      {"a callee beyond the depth is not walked",
       "pushl(*)",
       {{0x401000, "call 0x401100"}, {0x401100, "pushl $1"}},
       0},
      {"a callee within the depth is walked",
       "pushl(*)",
       {{0x401000, "call 0x401100"}, {0x401100, "pushl $1"}},
       1,
       2},
      {"a call of the import in a callee within the depth",
       "call(ExitProcess)",
       {{0x401000, "call 0x401100"}, {0x401100, "call 0x402000"}},
       1,
       2},
      {"a call of the import in a callee beyond the depth",
       "call(ExitProcess)",
       {{0x401000, "call 0x401100"}, {0x401100, "call 0x402000"}},
       0},
      {"a jump leaves the range at the same depth",
       "pushl(*)",
       {{0x401000, "jmp 0x401100"}, {0x401100, "pushl $1"}},
       1},
      {"what a jump skips is not scanned",
       "pushl(*)",
       {{0x401000, "jmp 0x401010"}, {0x401005, "pushl $1"}, {0x401010, "ret"}},
       0},
      {"a conditional jump goes on after its target",
       "pushl(*)",
       {{0x401000, "jne 0x401010"}, {0x401005, "pushl $1"}, {0x401010, "ret"}},
       1},
      {"a jump into the unknown is passed over",
       "pushl(*)",
       {{0x401000, "jmp %eax"}, {0x401005, "pushl $1"}},
       1},
      {"a jump out of the program is passed over",
       "pushl(*)",
       {{0x401000, "jmp 0x500000"}, {0x401005, "pushl $1"}},
       1},
  };
  for (const MatchRow& row : rows) {
    SCOPED_TRACE(row.what);
    reset();
    followed_.clear();
    program(row.lines, {0x401000, 0x401100});
    for (const RegisterState& s : row.states) state(s.addr, s.reg, s.value);
    import(0x402000, "ExitProcess");
    import(0x402004, "MessageBoxA", 4);
    keywords(row.header);
    EXPECT_EQ(count(0x401000, row.depth), row.found);
  }
}

TEST_F(PrefilterTest, AnEntryNeedsEveryKeyword) {
  program({{0x401000, "pushl %ebp"},
           {0x401001, "call 0x402004"},
           {0x401006, "ret"},
           {0x401010, "pushl $5"},
           {0x401012, "ret"}},
          {0x401000, 0x401010});
  import(0x402004, "MessageBoxA", 4);
  keywords("pushl(*); call(MessageBoxA)");
  ASSERT_EQ(mc_keywords_num, 2);

  EXPECT_EQ(count(0x401010), 1) << "only the push";
  reset_wordsSequence_flag(mc_keywords);
  EXPECT_EQ(count(0x401000), 2);

  reset_wordsSequence_flag(mc_keywords);
  mc_depth = 1;
  EXPECT_TRUE(prefilter_entry(0x401000, followed_));
  EXPECT_FALSE(prefilter_entry(0x401010, followed_));
  for (AsmKeywords node = mc_keywords; node; node = node->next) EXPECT_EQ(node->flag, 0);
}

TEST_F(PrefilterTest, KeywordsFoundOnceAreNotCountedAgain) {
  // Both pushes and both calls of the import: one keyword each.
  program({{0x401000, "pushl $1"},
           {0x401002, "pushl $2"},
           {0x401004, "call 0x402000"},
           {0x401009, "call 0x402000"}},
          {0x401000});
  import(0x402000, "ExitProcess");
  keywords("pushl(*); call(ExitProcess); leave");
  EXPECT_EQ(count(0x401000), 2);
}

TEST_F(PrefilterTest, JumpsAreFollowedOncePerEntry) {
  // A loop whose jump is followed once: the scan of the target reaches the
  // jump again and goes on after it.
  program({{0x401000, "pushl $1"}, {0x401002, "jne 0x401000"}, {0x401004, "ret"}}, {0x401000});
  keywords("leave");
  EXPECT_EQ(count(0x401000), 0);
  EXPECT_EQ(followed_, (FollowedEdges{{0x401002, 0x401000}}));
}

TEST_F(PrefilterTest, SequencesMatchInTheirOrder) {
  struct Row {
    const char* what;
    const char* header;
    std::vector<testutil::AsmLine> lines;
    int left;
  };
  const std::vector<Row> rows = {
      {"push, then a call anywhere",
       "pushl(*); ret",
       {{0x401000, "pushl %ebp"}, {0x401001, "call 0x401100"}, {0x401100, "ret"}},
       0},
      {"ret through an import",
       "pushl(*); ret",
       {{0x401000, "pushl %ebp"}, {0x401001, "call 0x402000"}},
       0},
      {"the call before the push",
       "pushl(*); ret",
       {{0x401000, "call 0x402000"}, {0x401005, "pushl $1"}},
       1},
      {"the order of the patterns",
       "ret; pushl(*)",
       {{0x401000, "pushl $1"}, {0x401002, "ret"}},
       1},
      {"nothing found", "movl(*, eax); ret", {{0x401000, "pushl $1"}}, 2},
      {"a call of the import named",
       "pushl(0); call(ExitProcess)",
       {{0x401000, "pushl $0"}, {0x401002, "call 0x402000"}},
       0},
      {"a callee beyond the depth is not walked",
       "pushl(1); pushl(2)",
       {{0x401000, "pushl $1"}, {0x401002, "call 0x401100"}, {0x401100, "pushl $2"}},
       1},
      {"a jump to the rest",
       "pushl(1); pushl(2)",
       {{0x401000, "pushl $1"}, {0x401002, "jmp 0x401100"}, {0x401100, "pushl $2"}},
       0},
      {"a jump into the unknown",
       "pushl(1); pushl(2)",
       {{0x401000, "pushl $1"}, {0x401002, "jmp %eax"}, {0x401004, "pushl $2"}},
       0},
      {"a loop walked once",
       "pushl(*); pushl(*); pushl(*)",
       {{0x401000, "pushl $1"}, {0x401002, "jne 0x401000"}, {0x401004, "ret"}},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reset();
    prefilter_reset();
    followed_.clear();
    program(row.lines, {0x401000, 0x401100});
    import(0x402000, "ExitProcess");
    sequence(row.header);
    EXPECT_EQ(left(0x401000), row.left);
  }
}

TEST_F(PrefilterTest, TheSequenceLeftIsASuffixOfTheList) {
  program({{0x401000, "pushl $1"}}, {0x401000});
  sequence("pushl(1); ret");
  EXPECT_EQ(checking_sequence(0x401000, mc_sequence, 1, followed_), mc_sequence->next);
  sequence("ret; pushl(1)");
  EXPECT_EQ(checking_sequence(0x401000, mc_sequence, 1, followed_), mc_sequence);
  EXPECT_EQ(checking_sequence(0x401000, nullptr, 1, followed_), nullptr);
}

TEST_F(PrefilterTest, ScansPastTheBoundFindNothing) {
  // Every call of an import counts one scan; the scan of the jump's target
  // is the one that meets the bound.
  for (int calls : {47, 48}) {
    SCOPED_TRACE(calls);
    reset();
    prefilter_reset();
    followed_.clear();
    program({}, {0x401000});
    int addr = 0x401000;
    for (int i = 0; i < calls; i++, addr += 5) add(addr, "call 0x402000");
    add(addr, "jmp 0x401100");
    add(0x401100, "pushl $1");
    import(0x402000, "ExitProcess");
    sequence("pushl(*)");
    EXPECT_EQ(left(0x401000), calls == 47 ? 0 : 1);
    EXPECT_EQ(mc_bound, calls + 2);
  }
}

TEST_F(PrefilterTest, TheEntryFilterPutsItsStateBack) {
  program({{0x401000, "pushl $1"}, {0x401002, "jne 0x401000"}, {0x401004, "call 0x402000"}},
          {0x401000});
  import(0x402000, "ExitProcess");
  mc_depth = 1;

  sequence("pushl(*); ret");
  EXPECT_TRUE(prefilter_entry(0x401000, followed_));
  EXPECT_EQ(mc_bound, 0);
  EXPECT_TRUE(followed_.empty());

  sequence("ret; pushl(*)");
  EXPECT_FALSE(prefilter_entry(0x401000, followed_));
  EXPECT_EQ(mc_bound, 0);
  EXPECT_TRUE(followed_.empty());

  // Without a header every entry passes, under either strategy and none.
  asm_reset();
  for (int strategy : {0, 1, 2}) {
    mc_strategy = strategy;
    EXPECT_TRUE(prefilter_entry(0x401000, followed_)) << strategy;
  }
}

TEST_F(PrefilterTest, AFollowedSiteIsKnownByItsAddressAlone) {
  const FollowedEdges edges{{0x401002, 0x401000}};
  const FollowedEdges empty;
  EXPECT_EQ(is_proceeded_label(nullptr, 0x401002, 0x401000), 0);
  EXPECT_EQ(is_proceeded_label(&empty, 0x401002, 0x401000), 0);
  EXPECT_EQ(is_proceeded_label(&edges, 0x401002, 0x401000), 1);
  EXPECT_EQ(is_proceeded_label(&edges, 0x401002, 0x409999), 1);
  EXPECT_EQ(is_proceeded_label(&edges, 0x401000, 0x401002), 0);
}

}  // namespace
