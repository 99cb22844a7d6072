// test_program.cpp: operand and state records, the program map, the list of
// procedure entries, abstract stacks and the values of operands.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/common.h"
#include "binary/asm.h"
#include "binary/program.h"
#include "core/name.h"

namespace {

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    program_reset();
    asm_reset();
    name_reset();
    name_global_empty();
    // Every name the tests use is interned before the baseline is taken.
    for (const char* text : {"TOP", "esp", "eax", "ebx", "movl", "12", "-4", "+8", "+-8", "8",
                             "sharp", "5", "ret", "pushl", "popl"}) {
      n(text);
    }
    baseline = memory_current;
  }
  void TearDown() override {
    program_reset();
    asm_reset();
  }

  static Name n(const std::string& text) { return name_create(text.c_str()); }

  /// A state whose Vars map each register to the Name of its text.
  static ASMState vars_state(const std::vector<std::pair<std::string, std::string>>& vars) {
    AsmStateMap* map = new AsmStateMap();
    for (const auto& [reg, value] : vars) map->emplace(n(reg), n(value));
    return new_asmstate(map, nullptr, nullptr);
  }
  /// A chain of `states`, in order.
  static ASMState chain(std::vector<ASMState> states) {
    for (size_t i = 0; i + 1 < states.size(); ++i) states[i]->next = states[i + 1];
    return states.empty() ? nullptr : states.front();
  }
  static std::vector<int> entries(AsmFunc list) {
    std::vector<int> out;
    for (AsmFunc node = list; node; node = node->next) out.push_back(node->name);
    return out;
  }
  static AsmFunc list_of(const std::vector<int>& addrs) {
    AsmFunc list = nullptr;
    for (int addr : addrs) list = AsmFuncInsert(list, addr);
    return list;
  }

  long baseline = 0;
};

TEST_F(ProgramTest, HandleValuesSortAfterEveryNumber) {
  const Name top = n("TOP");
  const AsmValue top_value = asm_top_value();
  EXPECT_EQ(top_value, asm_handle_value(top));
  EXPECT_TRUE(asm_value_is_handle(top_value));
  EXPECT_EQ(asm_value_handle(top_value), top);
  // A pushed constant equal to TOP's handle stays a number.
  const AsmValueSet set = {AsmValue{top}, top_value, -16, 0x7fffffff};
  EXPECT_FALSE(asm_value_is_handle(AsmValue{top}));
  EXPECT_FALSE(asm_value_is_handle(-16));
  EXPECT_EQ(*set.rbegin(), top_value);
  EXPECT_EQ(*set.begin(), -16);
}

TEST_F(ProgramTest, EvalExpr) {
  const AsmValue top = asm_top_value();
  const Name eax = n("eax");
  struct Case {
    const char* what;
    ASMEXP exp;
    std::vector<std::vector<std::pair<std::string, std::string>>> states;
    int flag;
    AsmValueSet expected;
  };
  const std::vector<Case> cases = {
      {"constant", createExp(CONS, 5, 0, 0, 0), {}, 1, {5}},
      {"constant as identity", createExp(CONS, -16, 0, 0, 0), {}, 0, {-16}},
      {"register over three states",
       createExp(REG_ADDR, eax, 0, 0, 0),
       {{{"eax", "12"}}, {{"eax", "-4"}, {"esp", "+8"}}, {{"eax", "TOP"}}},
       1,
       {-4, 12}},
      {"register with unknown and offset values",
       createExp(REG_ADDR, eax, 0, 0, 0),
       {{{"eax", "TOP"}}, {{"eax", "+8"}}},
       1,
       {top}},
      {"register missing from the states",
       createExp(REG_ADDR, eax, 0, 0, 0),
       {{{"esp", "+8"}}},
       1,
       {top}},
      {"register without states", createExp(REG_ADDR, eax, 0, 0, 0), {}, 1, {top}},
      {"register as identity",
       createExp(REG_ADDR, eax, 0, 0, 0),
       {{{"eax", "12"}}},
       0,
       {asm_handle_value(eax)}},
      {"memory", createExp(MEM_ADDR, n("ebx"), 0, 1, -4), {{{"ebx", "12"}}}, 1, {top}},
      {"memory as identity", createExp(MEM_ADDR, n("ebx"), 0, 1, -4), {}, 0, {top}},
  };
  for (const Case& c : cases) {
    std::vector<ASMState> states;
    for (const auto& vars : c.states) states.push_back(vars_state(vars));
    ASMState state = chain(states);
    EXPECT_EQ(eval_expr(c.exp, state, c.flag), c.expected) << c.what;
    delete_asmstate(state);
    deleteExp(c.exp);
  }
  EXPECT_EQ(memory_current, baseline);
}

TEST_F(ProgramTest, EvalExprOfAnUnknownKindIsFatal) {
  ASMEXP exp = createExp(static_cast<OperatorType>(7), 0, 0, 0, 0);
  EXPECT_EXIT(eval_expr(exp, nullptr, 1), testing::ExitedWithCode(1),
              "^error: It is impossible!!!\n$");
  deleteExp(exp);
}

TEST_F(ProgramTest, GetEsp) {
  const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, int>> cases = {
      {{{"esp", "+8"}}, 8},   {{{"esp", "+-8"}}, -8}, {{{"esp", "8"}}, -1},
      {{{"esp", "TOP"}}, -1}, {{{"eax", "+8"}}, -1},
  };
  for (const auto& [vars, expected] : cases) {
    ASMState state = vars_state(vars);
    EXPECT_EQ(getesp(state->Vars), expected) << vars.front().first << " = " << vars.front().second;
    delete_asmstate(state);
  }
  EXPECT_EQ(getesp(nullptr), -1);
}

TEST_F(ProgramTest, EntryListInsert) {
  struct Case {
    std::vector<int> before;
    int insert;
    std::vector<int> after;
  };
  const std::vector<Case> cases = {
      {{10, 30}, 20, {10, 20, 30}},
      {{10, 20, 30}, 20, {10, 20, 30}},
      {{10, 30}, -5, {10, 30}},
      {{}, 7, {7}},
      {{10, 30}, 5, {5, 10, 30}},
      {{10, 30}, 40, {10, 30, 40}},
      {{}, 0, {0}},
  };
  for (const Case& c : cases) {
    AsmFunc list = list_of(c.before);
    list = AsmFuncInsert(list, c.insert);
    EXPECT_EQ(entries(list), c.after) << "insert " << c.insert;
    AsmFuncDestroy(list);
  }
  EXPECT_EQ(memory_current, baseline);
}

TEST_F(ProgramTest, EntryListDeleteNextInclude) {
  struct Case {
    int remove;
    std::vector<int> after;
  };
  for (const Case& c :
       std::vector<Case>{{10, {20, 30}}, {20, {10, 30}}, {30, {10, 20}}, {25, {10, 20, 30}}}) {
    AsmFunc list = list_of({30, 10, 20});
    AsmFuncDelete(&list, c.remove);
    EXPECT_EQ(entries(list), c.after) << "delete " << c.remove;
    AsmFuncDestroy(list);
  }
  AsmFunc empty = nullptr;
  AsmFuncDelete(&empty, 3);
  EXPECT_EQ(empty, nullptr);

  AsmFunc list = list_of({10, 20, 30});
  EXPECT_EQ(AsmFuncNext(list, 10), 20);
  EXPECT_EQ(AsmFuncNext(list, 15), 20);
  EXPECT_EQ(AsmFuncNext(list, 30), 0);
  EXPECT_EQ(AsmFuncNext(nullptr, 30), 0);
  EXPECT_EQ(AsmFuncInclude(list, 20), 1);
  EXPECT_EQ(AsmFuncInclude(list, 25), 0);
  EXPECT_EQ(AsmFuncInclude(list, 40), 0);
  EXPECT_EQ(AsmFuncInclude(nullptr, 10), 0);
  AsmFuncDestroy(list);
  EXPECT_EQ(memory_current, baseline);
}

TEST_F(ProgramTest, DeleteStatementFlags) {
  const long statement = sizeof(ASMStatementStruct), exp = sizeof(ASMEXPStruct),
             state = sizeof(ASMStateStruct);
  ASMEXP source = createExp(MEM_ADDR, n("ebx"), 0, 1, -4);
  ASMEXP destination = createExp(REG_ADDR, n("eax"), 0, 0, 0);
  ASMStatement st =
      createStatement(n("movl"), asm_operand_exp(source), asm_operand_exp(destination));
  st->asmstate = chain({vars_state({{"eax", "5"}}), vars_state({{"eax", "TOP"}})});
  EXPECT_EQ(memory_current - baseline, statement + 2 * exp + 2 * state);

  // Flag 0 releases the statement and its states and leaves the operands.
  deleteStatement(st, 0);
  EXPECT_EQ(memory_current - baseline, 2 * exp);
  EXPECT_EQ(source->disp, -4);

  st = createStatement(n("movl"), asm_operand_exp(source), asm_operand_exp(destination));
  deleteStatement(st, 1);
  EXPECT_EQ(memory_current, baseline);

  st = createStatement(n("ret"), asm_operand_exp(nullptr), asm_operand_exp(nullptr));
  deleteStatement(st, 1);
  EXPECT_EQ(memory_current, baseline);
}

TEST_F(ProgramTest, ProgramMapOwnsItsStatementsByDenseIds) {
  program_new();
  auto stmt = [](const char* inst) {
    return createStatement(name_create(inst), asm_operand_exp(createExp(CONS, 1, 0, 0, 0)),
                           asm_operand_exp(nullptr));
  };
  ASMStatement high = stmt("ret"), low = stmt("pushl"), again = stmt("popl");
  EXPECT_TRUE(Program->insert(0x401013, high));
  EXPECT_TRUE(Program->insert(0x401000, low));
  EXPECT_FALSE(Program->insert(0x401000, again));
  deleteStatement(again, 1);

  EXPECT_EQ(Program->size(), 2);
  EXPECT_EQ(Program->find(0x401000), low);
  EXPECT_EQ(Program->find(0x401001), nullptr);
  EXPECT_EQ(Program->id_at(0x401013), 0);
  EXPECT_EQ(Program->id_at(0x401000), 1);
  EXPECT_EQ(Program->id_at(0x401001), -1);
  EXPECT_EQ(Program->statement(1), low);
  EXPECT_EQ(Program->address_of(0), 0x401013);
  EXPECT_EQ(Program->next_address(0x401000), 0x401013);
  EXPECT_EQ(Program->next_address(0x401013), -1);
  std::vector<std::pair<int, int>> order(Program->entries().begin(), Program->entries().end());
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0x401000, 1}, {0x401013, 0}}));

  Program->erase(0x401000);
  Program->erase(0x401000);
  EXPECT_EQ(Program->size(), 1);
  EXPECT_EQ(Program->statement(1), nullptr);
  // Ids are never reused.
  EXPECT_TRUE(Program->insert(0x401000, stmt("pushl")));
  EXPECT_EQ(Program->id_at(0x401000), 2);
  EXPECT_EQ(Program->id_bound(), 3);

  asmfunclist = list_of({0x401000});
  startAddr = 0x400fff;
  location_num = 2;
  program_reset();
  EXPECT_EQ(Program, nullptr);
  EXPECT_EQ(asmfunclist, nullptr);
  EXPECT_EQ(startAddr, -1);
  EXPECT_EQ(location_num, 0);
  EXPECT_EQ(memory_current, baseline);
}

TEST_F(ProgramTest, StackCopyNamesTheSameSymbolsInOrder) {
  AsmStack stack = asm_stack_push(3, asm_stack_push(1, asm_stack_push(2, nullptr)));
  AsmStack copy = asm_stack_copy(stack);
  std::vector<int> symbols;
  for (AsmStack cell = copy; cell; cell = cell->next) symbols.push_back(cell->stack);
  EXPECT_EQ(symbols, (std::vector<int>{3, 1, 2}));
  EXPECT_NE(copy, stack);
  asm_stack_destroy(stack);
  asm_stack_destroy(copy);
  EXPECT_EQ(asm_stack_copy(nullptr), nullptr);
  EXPECT_EQ(memory_current, baseline);
}

}  // namespace
