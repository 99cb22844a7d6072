// test_asm2pds.cpp: one procedure entry translated into the pushdown system of
// an LTPL check: the start stack, the rules with their guard, the states and
// the stack symbols.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "abpds/abpds.h"
#include "binary/asm2pds.h"
#include "binary/walker.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/pds.h"
#include "core/valuation.h"
#include "walker_fixture.h"

namespace {

// Translates one entry with asm2pds_entry and compares the rules left in the global mc_pds,
// written as texts, with the expected set. SetUp() selects the LTPL mode and lays out the BDD bits
// first, because rule guards are compared with the fullset of the current manager. Control states
// are looked up in the global abpdsStatesList, and stack symbols in abpdsStackValList. Runs that
// would stop are expected to end in a rule that repeats its own state and stack, which keeps them
// infinite.
class Asm2PdsTest : public testutil::WalkTest {
 protected:
  void reset() override {
    WalkTest::reset();
    ABPDSDestoryStateList(abpdsStatesList);
    // The list is a global that registered() walks and the next reset frees again, so it must not
    // keep pointing at freed cells.
    abpdsStatesList = nullptr;
  }
  void SetUp() override {
    WalkTest::SetUp();
    mc_check_binary = 1;
    mc_LTPL = 1;
    mc_depth = 1;
    testutil::lay_out_bits(0, 0);
  }

  static std::string start_stack() {
    std::string text;
    for (NameStack s = mc_pds.start_stack; s; s = s->next)
      text += (text.empty() ? "" : " ") + symbol_text(s->name);
    return text;
  }
  /// The rules of mc_pds as texts; every guard must be fullset.
  static std::set<std::string> rules() {
    // A set ignores the order of the rules and merges equal ones, so a rule generated twice goes
    // unnoticed here.
    std::set<std::string> texts;
    for (PDSTransition t = mc_pds.transitions; t; t = t->next) {
      EXPECT_EQ(t->vars, fullset);
      texts.insert(
          rule_text(t->from_state, t->from_stack, t->to_state, t->to_stack1, t->to_stack2));
    }
    return texts;
  }
  static bool registered(Name state) {
    for (ABPDSCtrlLocation c = abpdsStatesList; c; c = c->next)
      if (c->state == state) return true;
    return false;
  }
};

using Rules = std::set<std::string>;

TEST_F(Asm2PdsTest, StartStackGoesStraightIntoTheSystem) {
  // The nop keeps {401008} on top, and the return pops it and goes to state 401008. No instruction
  // lies there, so that state loops on the {5} now uncovered.
  ASMStatement entry = add(0x401010, "nop", nullptr, true);
  slots(entry, "+-8", {{-8, "4198408"}, {-4, "5"}});
  add(0x401011, "ret");
  asm2pds_entry(0x401010);
  EXPECT_EQ(start_stack(), "{401008} {5} {sharp4} {sharp3} {sharp2} {sharp}");
  for (NameStack s = mc_pds.start_stack; s; s = s->next) EXPECT_EQ(s->bdd, fullset);
  // No push rules build the start stack at the entry.
  EXPECT_EQ(rules(), (Rules{
                         "401010 {401008} -> 401011 {401008}",
                         "401011 {401008} -> 401008",
                         "401008 {5} -> 401008 {5}",
                     }));
  // The marker states are registered even though no rule of this program reaches them.
  for (const char* m : {"sharp2", "sharp3", "sharp4"}) EXPECT_TRUE(registered(n(m))) << m;
  EXPECT_TRUE(registered(0x401008));
  // The symbols are the cells of the stack-value list.
  std::set<std::string> cells;
  for (ValList v = abpdsStackValList; v; v = v->next) cells.insert(symbol_text(v->cell));
  EXPECT_EQ(cells, (std::set<std::string>{"{sharp}", "{sharp2}", "{sharp3}", "{sharp4}", "{5}",
                                          "{401008}"}));
  EXPECT_EQ(symbol_text(stack_buttom), "{sharp}");
}

TEST_F(Asm2PdsTest, RunsThatWouldStopLoop) {
  // Lambdas without captures convert to plain function pointers, so a row can build its program
  // only through static fixture functions.
  struct Case {
    const char* name;
    void (*program)();
    Rules expected;
  };
  const std::vector<Case> cases = {
      {"the entry returns",
       [] { add(0x401000, "ret", nullptr, true); },
       {"401000 {sharp4} -> sharp4", "sharp4 {sharp3} -> sharp4 {sharp3}"}},
      {"a call of exit",
       [] {
         import(0x402000, "exit", 1, 2);
         // The call pushes the return address 401005 and the import pops it again. State 401005
         // then loops, so the "ret" placed there gives no rule of its own.
         add(0x401000, "call", cons(0x402000), true);
         add(0x401005, "ret");
       },
       {"401000 {sharp4} -> 402000 {401005} {sharp4}", "402000 {401005} -> 401005",
        "401005 {sharp4} -> 401005 {sharp4}"}},
      {"a jump out of the program",
       [] { add(0x401000, "jmp", cons(0x500000), true); },
       {"401000 {sharp4} -> 500000 {sharp4}", "500000 {sharp4} -> 500000 {sharp4}"}},
      {"a conditional jump to the unknown",
       [] {
         // An unknown target gives two successors: the next instruction and the state TOP, which
         // loops.
         add(0x401000, "jne", reg("eax"), true);
         add(0x401002, "jmp", cons(0x401002));
       },
       {"401000 {sharp4} -> 401002 {sharp4}", "401000 {sharp4} -> TOP {sharp4}",
        "TOP {sharp4} -> TOP {sharp4}", "401002 {sharp4} -> 401002 {sharp4}"}},
      {"a return on unknown values",
       [] {
         // The push of an unknown register puts {TOP} on the stack; the return cannot pick a
         // target from it and loops without popping.
         add(0x401000, "pushl", reg("eax"), true);
         add(0x401001, "ret");
       },
       {"401000 {sharp4} -> 401001 {TOP} {sharp4}", "401001 {TOP} -> 401001 {TOP}"}},
  };
  for (const Case& c : cases) {
    // SetUp() runs once per test, not per row, so each row clears the globals and repeats its
    // settings. The bits must be laid out again before the translation takes its guards.
    pds_reset();
    reset();
    mc_check_binary = 1;
    mc_LTPL = 1;
    mc_depth = 1;
    testutil::lay_out_bits(0, 0);
    c.program();
    testing::internal::CaptureStdout();
    asm2pds_entry(0x401000);
    // The translation itself must print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(rules(), c.expected) << c.name;
  }
}

TEST_F(Asm2PdsTest, GuardsComeFromTheLiveManagerOfEachEntry) {
  add(0x401000, "ret", nullptr, true);
  add(0x401010, "ret", nullptr, true);
  asm2pds_entry(0x401000);
  // Called only for the guard check inside it; the returned texts are not needed.
  rules();
  // The check of a failed entry empties the system and quits the manager.
  pds_reset();
  // The rules hold guards of this manager, so the system is emptied before the manager goes. A
  // guard kept from the first entry would then fail the comparison with the new fullset.
  testutil::quit_layout();
  testutil::lay_out_bits(0, 0);
  asm2pds_entry(0x401010);
  EXPECT_EQ(rules(), (Rules{"401010 {sharp4} -> sharp4", "sharp4 {sharp3} -> sharp4 {sharp3}"}));
}

TEST_F(Asm2PdsTest, EntryOutsideTheProgramIsImpossible) {
  add(0x401000, "ret", nullptr, true);
  // 0x401001 lies directly behind the only instruction, so being close to the program is not
  // enough: an entry must be the address of an instruction.
  EXPECT_EXIT(asm2pds_entry(0x401001), testing::ExitedWithCode(1), "error: impossible in asm2pds");
}

}  // namespace
