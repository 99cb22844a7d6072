// test_asm2abpds.cpp: one procedure entry translated into the alternating
// system of a CTPL check: the start configuration, the product rules with the
// formula, the registered states and symbols.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "abpds/abpds.h"
#include "abpds/abpds_fixture.h"
#include "abpds/ctl.h"
#include "abpds/product.h"
#include "binary/asm2abpds.h"
#include "binary/walker.h"
#include "core/mcheck.h"
#include "core/valuation.h"
#include "walker_fixture.h"

namespace {

using testutil::write_file;

// Translates small hand-built programs with asm2abpds_entry and searches the resulting global
// mc_abpds. A test calls start() first, because it reads the formula into ctlTree, from which
// has_product() builds its state names, and puts an empty system into mc_abpds. Instructions and
// stack slots are added next, and the entry is translated last. The helpers then walk the system's
// linked lists, comparing stack symbols by the values they stand for. Since the program, names and
// system are globals, reset() clears them between tests.
class Asm2AbpdsTest : public testutil::WalkTest {
 protected:
  void reset() override {
    program_reset();
    imports_reset();
    walker_reset();
    testutil::reset_abpds_state();
    name_reset();
    name_global_empty();
  }
  /// Reads `formula` as ctlTree and starts an empty binary-code system.
  void start(const char* formula) {
    mc_check_binary = 1;
    mc_CTPL = 1;
    mc_depth = 1;
    write_file("f.ctpl", formula);
    // Whatever the reader prints is captured and dropped, so it does not mix with the test output.
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctpl");
    testing::internal::GetCapturedStdout();
    mc_abpds = ABPDSInitial();
  }
  // The symbols are joined from the top of the stack down, so the first one is what the entry
  // instruction sees.
  std::string start_stack() const {
    std::string text;
    for (NameStack s = mc_abpds.startStack; s; s = s->next)
      text += (text.empty() ? "" : " ") + symbol_text(s->name);
    return text;
  }
  static bool registered(Name state) {
    for (ABPDSCtrlLocation c = mc_abpds.ctrlList; c; c = c->next)
      if (c->state == state) return true;
    return false;
  }
  /// The symbol of the stack-list cell holding `values`; 0 when none does.
  static int cell_of(const AsmValueSet& values) {
    for (ABPDSStackList c = mc_abpds.stackList; c; c = c->next)
      if (walker_symbol_values(c->id) == values) return c->id;
    return 0;
  }
  /// Whether the product of ⟨from, stack⟩ → ⟨to, w1 w2⟩ with ctlTree = EX φ
  /// is in the system.
  static bool has_product(Name from, int stack, Name to, int w1, int w2) {
    // EX φ is consumed by one step: the source state is paired with the whole formula and the
    // target with its left child φ.
    const Name a = create_product_name(from, ctlTree, 0);
    const Name b = create_product_name(to, ctlTree->left, 0);
    for (ABPDSTransition t = mc_abpds.trans; t; t = t->next) {
      if (t->fromState != a || t->fromStack != stack) continue;
      // A transition may have several right-hand sides, and one match is enough. A w of 0 means no
      // symbol, so a pop is asked for as 0, 0.
      for (ABPDSRightSideofTransition m = t->rightSide; m; m = m->next)
        if (m->state == b && m->stack1 == w1 && m->stack2 == w2) return true;
    }
    return false;
  }
};

TEST_F(Asm2AbpdsTest, StartStackLiesInTheSystemAndBelowTheTopInBackupStack) {
  start("EX ret");
  ASMStatement entry = add(0x401010, "ret", nullptr, true);
  // 4198408 is 0x401008, so the slot at -8 becomes the top symbol {401008} and the slot at -4 the
  // {5} beneath it.
  slots(entry, "+-8", {{-8, "4198408"}, {-4, "5"}});
  AsmStack stk = asm_stack_init(0x401010);
  EXPECT_EQ(start_stack(), "{401008} {5} {sharp2} {sharp}");
  EXPECT_EQ(stack_text(stk), start_stack());
  // Symbols under the top can be uncovered by a pop, so they must be in backup_stack before the
  // walk; the top itself lies under nothing and must be absent.
  std::set<int> below;
  for (NameStack s = mc_abpds.startStack->next; s; s = s->next) below.insert(s->name);
  for (int s : below) EXPECT_TRUE(backup_stack.count(s));
  EXPECT_FALSE(backup_stack.count(mc_abpds.startStack->name));
  EXPECT_EQ(symbol_text(stack_buttom), "{sharp}");
  EXPECT_TRUE(registered(n("sharp2")));
  asm_stack_destroy(stk);
}

TEST_F(Asm2AbpdsTest, EveryRuleIsAProductWithTheFormula) {
  start("EX ret");
  add(0x401000, "pushl", reg("ebx"), true);
  add(0x401001, "movl", reg("esp"), false, reg("ebp"));
  add(0x401002, "popl", reg("ebx"));
  add(0x401003, "ret");
  asm2abpds_entry(0x401000);
  const AsmValue top = asm_top_value();
  const int s2 = cell_of({asm_handle_value(n("sharp2"))});
  const int unknown = cell_of({top});
  // cell_of() gives 0 when nothing matches, and 0 also means "no symbol" in a rule, so a failed
  // lookup must stop the test here.
  ASSERT_NE(s2, 0);
  ASSERT_NE(unknown, 0);
  // The four rules follow one run: the push puts the unknown %ebx on sharp2, the move leaves the
  // stack alone, the pop uncovers sharp2, and the return consumes it and enters the state named
  // sharp2.
  EXPECT_TRUE(has_product(0x401000, s2, 0x401001, unknown, s2));
  EXPECT_TRUE(has_product(0x401001, unknown, 0x401002, unknown, 0));
  EXPECT_TRUE(has_product(0x401002, unknown, 0x401003, 0, 0));
  EXPECT_TRUE(has_product(0x401003, s2, n("sharp2"), 0, 0));
  for (Name s : {0x401000, 0x401001, 0x401002, 0x401003, n("sharp2")})
    EXPECT_TRUE(registered(s)) << s;
  // The push's lower symbol can surface again.
  EXPECT_TRUE(backup_stack.count(s2));
}

TEST_F(Asm2AbpdsTest, StackVariablesGetTheSymbolsOfStartPushesAndReturns) {
  start("EX ret");
  mc_stack_variable = 1;
  add(0x401000, "pushl", cons(5), true);
  add(0x401002, "call", cons(0x401010));
  add(0x401007, "ret");
  add(0x401010, "ret", nullptr, true);
  asm2abpds_entry(0x401000);
  std::set<std::string> domain;
  for (ValList v = abpdsStackValList; v; v = v->next) domain.insert(symbol_text(v->name));
  // {sharp2} comes from the start stack, {5} from the push and {401007} is the return address
  // pushed by the call.
  EXPECT_EQ(domain, (std::set<std::string>{"{sharp2}", "{5}", "{401007}"}));
  // The set above hides duplicates; the counter shows that three values were counted.
  EXPECT_EQ(abpdsStackValNum, 3);
}

TEST_F(Asm2AbpdsTest, EntriesOneAfterAnotherStartFromEmpty) {
  start("EX ret");
  // The jump to itself leaves a label in record_label. The second entry has no jump, so an empty
  // record_label afterwards shows that it was cleared.
  add(0x401000, "jne", cons(0x401000), true);
  add(0x401002, "ret");
  add(0x401010, "ret", nullptr, true);
  asm2abpds_entry(0x401000);
  EXPECT_EQ(record_label.count(0x401000), 1u);
  ABPDSDestory(&mc_abpds);
  mc_abpds.transList = ABPDS_head_table_empty();
  asm2abpds_entry(0x401010);
  EXPECT_TRUE(record_label.empty());
  EXPECT_EQ(start_stack(), "{sharp2} {sharp}");
  EXPECT_TRUE(has_product(0x401010, mc_abpds.startStack->name, n("sharp2"), 0, 0));
}

TEST_F(Asm2AbpdsTest, EntryOutsideTheProgramIsImpossible) {
  start("EX ret");
  add(0x401000, "ret", nullptr, true);
  // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
  // program.
  EXPECT_EXIT(asm2abpds_entry(0x400000), testing::ExitedWithCode(1),
              "error: impossible in asm2pds");
}

}  // namespace
