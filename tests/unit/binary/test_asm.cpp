// test_asm.cpp: instruction statements, pattern lists and the formula readers'
// hooks that store the patterns of a strategy header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abpds/seam_binary.h"
#include "base/common.h"
#include "binary/asm.h"
#include "core/name.h"

namespace {

class AsmTest : public testing::Test {
 protected:
  void SetUp() override {
    asm_reset();
    name_global_empty();
    top = n("TOP");
    // Every name the tests use is interned before the baseline is taken.
    for (const char* text : {"mov", "push", "call", "eax", "0x10", "GetProcAddress"}) n(text);
    baseline = memory_current;
  }
  void TearDown() override { asm_reset(); }

  static Name n(const std::string& text) { return name_create(text.c_str()); }

  /// A list of patterns {mnemonic, source, destination} in the given order,
  /// built back to front as a reader does.
  static AsmSequence patterns(const std::vector<std::vector<Name>>& rows) {
    AsmSequenceStruct* list = nullptr;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      list = strategy_pattern_prepend(strategy_pattern_new((*it)[0], (*it)[1], (*it)[2]), list);
    }
    return list;
  }
  /// The mnemonics and operand Names of `list`, front to back.
  static std::vector<std::vector<Name>> rows_of(AsmSequence list) {
    std::vector<std::vector<Name>> rows;
    for (AsmSequence node = list; node; node = node->next) {
      const ASMStatement st = node->statement;
      rows.push_back({st->inst, st->source.name, st->destination.name});
    }
    return rows;
  }

  Name top = 0;
  long baseline = 0;
};

TEST_F(AsmTest, PatternStatementHoldsNamesAndIsFreedWithoutThem) {
  const Name mov = n("mov"), eax = n("eax");
  const long names_used = name_globals_used;

  ASMStatement st = createStatement(mov, asm_operand_name(eax), asm_operand_name(top));
  EXPECT_EQ(st->inst, mov);
  EXPECT_EQ(st->source.name, eax);
  EXPECT_EQ(st->destination.name, top);
  EXPECT_EQ(st->asmstate, nullptr);
  EXPECT_EQ(memory_current - baseline, static_cast<long>(sizeof(ASMStatementStruct)));

  deleteStatement(st, 0);
  EXPECT_EQ(memory_current, baseline);
  // The Names a pattern held are the table's, not the statement's.
  EXPECT_EQ(name_globals_used, names_used);
  EXPECT_STREQ(name_globals_array[eax], "eax");
  EXPECT_EQ(n("eax"), eax);

  deleteStatement(nullptr, 0);
  deleteStatement(nullptr, 1);
  EXPECT_EQ(memory_current, baseline);
}

TEST_F(AsmTest, OperandFieldsKeepARecordPointer) {
  // Operand records are opaque so far; any address stands in for one.
  int stand_in = 0;
  ASMEXP record = reinterpret_cast<ASMEXP>(&stand_in);
  ASMStatement st = createStatement(n("push"), asm_operand_exp(record), asm_operand_exp(nullptr));
  EXPECT_EQ(st->source.exp, record);
  EXPECT_EQ(st->destination.exp, nullptr);
  deleteStatement(st, 0);
  EXPECT_EQ(memory_current, baseline);
}

TEST_F(AsmTest, ListKeepsOrderAndFlagsReset) {
  const std::vector<std::vector<Name>> rows = {
      {n("push"), top, 0}, {n("call"), n("GetProcAddress"), 0}, {n("mov"), n("eax"), n("0x10")}};
  AsmSequence list = patterns(rows);
  EXPECT_EQ(rows_of(list), rows);
  EXPECT_EQ(
      memory_current - baseline,
      static_cast<long>(rows.size() * (sizeof(AsmSequenceStruct) + sizeof(ASMStatementStruct))));

  int count = 0;
  for (AsmSequence node = list; node; node = node->next) {
    EXPECT_EQ(node->flag, 0);
    node->flag = ++count;
  }
  reset_wordsSequence_flag(list);
  for (AsmSequence node = list; node; node = node->next) EXPECT_EQ(node->flag, 0);
  reset_wordsSequence_flag(nullptr);

  strategy_patterns_free(list);
  EXPECT_EQ(memory_current, baseline);
}

struct StoreCase {
  int strategy;
  AsmSequence* stored;
  AsmSequence* other;
};

TEST_F(AsmTest, StoreHandsTheListToItsStrategy) {
  for (const StoreCase& c :
       {StoreCase{1, &mc_keywords, &mc_sequence}, StoreCase{2, &mc_sequence, &mc_keywords}}) {
    SCOPED_TRACE("strategy " + std::to_string(c.strategy));
    const std::vector<std::vector<Name>> first = {{n("mov"), n("eax"), top}, {n("push"), top, 0}};
    const std::vector<std::vector<Name>> second = {{n("call"), n("GetProcAddress"), 0}};

    AsmSequence list = patterns(first);
    strategy_patterns_store(c.strategy, list, 2);
    EXPECT_EQ(*c.stored, list);
    EXPECT_EQ(rows_of(*c.stored), first);
    EXPECT_EQ(*c.other, nullptr);
    EXPECT_EQ(mc_keywords_num, 2);

    // A second header replaces the first one's patterns and releases them.
    const long before_second = memory_current;
    AsmSequence replacement = patterns(second);
    const long second_size = memory_current - before_second;
    strategy_patterns_store(c.strategy, replacement, 1);
    EXPECT_EQ(rows_of(*c.stored), second);
    EXPECT_EQ(mc_keywords_num, 1);
    EXPECT_EQ(memory_current - baseline, second_size);

    // Storing the stored list again keeps it.
    strategy_patterns_store(c.strategy, replacement, 1);
    EXPECT_EQ(rows_of(*c.stored), second);

    asm_reset();
    EXPECT_EQ(mc_keywords, nullptr);
    EXPECT_EQ(mc_sequence, nullptr);
    EXPECT_EQ(mc_keywords_num, 0);
    EXPECT_EQ(memory_current, baseline);
  }
}

TEST_F(AsmTest, ResetReleasesBothStrategies) {
  strategy_patterns_store(1, patterns({{n("mov"), top, top}}), 1);
  strategy_patterns_store(2, patterns({{n("push"), top, 0}, {n("call"), top, 0}}), 2);
  EXPECT_NE(mc_keywords, nullptr);
  EXPECT_EQ(rows_of(mc_sequence).size(), 2u);
  asm_reset();
  EXPECT_EQ(mc_keywords, nullptr);
  EXPECT_EQ(mc_sequence, nullptr);
  EXPECT_EQ(mc_keywords_num, 0);
  EXPECT_EQ(memory_current, baseline);
}

}  // namespace
