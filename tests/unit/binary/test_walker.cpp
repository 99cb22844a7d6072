// test_walker.cpp: the walk of a procedure entry with its abstract stack, on
// programs built in place, through a back end that only records what the walk
// asks of it; rules are compared as sets of texts.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "abpds/formula.h"
#include "binary/walker.h"
#include "core/mcheck.h"
#include "core/valuation.h"
#include "walker_fixture.h"

namespace {

using testutil::read_file;

class Recorder final : public WalkBackEnd {
 public:
  explicit Recorder(WalkLogic logic) : logic_(logic) {}
  WalkLogic logic() const override { return logic_; }
  int symbol(const AsmValueSet& values) override {
    for (size_t i = 0; i < sets_.size(); i++)
      if (sets_[i] == values) return static_cast<int>(i) + 1;
    sets_.push_back(values);
    const int id = static_cast<int>(sets_.size());
    walker_symbol_made(id, values);
    return id;
  }
  void state(Name state) override { states.insert(state); }
  void rule(Name from, int from_stack, Name to, int stack1, int stack2) override {
    rules.push_back(testutil::WalkTest::rule_text(from, from_stack, to, stack1, stack2));
  }
  void start_push(int symbol) override { start.insert(start.begin(), symbol); }
  void stack_value(int symbol) override { stack_values.push_back(symbol); }

  std::vector<std::string> rules;  ///< in the order made
  std::set<Name> states;
  std::vector<int> start;  ///< top first
  std::vector<int> stack_values;

 private:
  WalkLogic logic_;
  std::vector<AsmValueSet> sets_;
};

}  // namespace

namespace {

class WalkerTest : public testutil::WalkTest {
 protected:
  /// Walks the entry `entry` at depth `depth` in `logic`; the rules as a set,
  /// the abstract stack at the end in `end`.
  std::set<std::string> walk(int entry, WalkLogic logic = WalkLogic::branching, int depth = 1) {
    walker_entry_start();
    recorder_ = std::make_unique<Recorder>(logic);
    AsmStack stk = walker_stack_init(*recorder_, entry);
    AsmStack rest = walker_walk(*recorder_, entry, stk, depth);
    end_ = stack_text(rest);
    asm_stack_destroy(rest);
    return {recorder_->rules.begin(), recorder_->rules.end()};
  }
  size_t made(const std::string& rule) const {
    size_t count = 0;
    for (const std::string& r : recorder_->rules) count += r == rule;
    return count;
  }
  std::string start_text() const {
    std::string text;
    for (int s : recorder_->start) text += (text.empty() ? "" : " ") + symbol_text(s);
    return text;
  }

  std::unique_ptr<Recorder> recorder_;
  std::string end_;
};

using Rules = std::set<std::string>;

TEST_F(WalkerTest, PushMovePopReturnWithoutStates) {
  add(0x401000, "pushl", reg("ebx"), true);
  add(0x401001, "movl", reg("esp"), false, reg("ebp"));
  add(0x401002, "popl", reg("ebx"));
  add(0x401003, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 401001 {TOP} {sharp2}",
                                "401001 {TOP} -> 401002 {TOP}",
                                "401002 {TOP} -> 401003",
                                "401003 {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(start_text(), "{sharp2} {sharp}");
  EXPECT_EQ(end_, "{sharp}");
  EXPECT_EQ(symbol_text(stack_buttom), "{sharp}");
  EXPECT_TRUE(recorder_->states.count(n("sharp2")));
  for (int a : {0x401001, 0x401002, 0x401003}) EXPECT_TRUE(recorder_->states.count(a));
}

TEST_F(WalkerTest, LinearStartStackHoldsAllMarkers) {
  add(0x401000, "ret", nullptr, true);
  EXPECT_EQ(walk(0x401000, WalkLogic::linear), (Rules{
                                                   "401000 {sharp4} -> sharp4",
                                                   "sharp4 {sharp3} -> sharp4 {sharp3}",
                                               }));
  EXPECT_EQ(start_text(), "{sharp4} {sharp3} {sharp2} {sharp}");
  EXPECT_EQ(end_, "{sharp3} {sharp2} {sharp}");
  for (const char* m : {"sharp2", "sharp3", "sharp4"}) EXPECT_TRUE(recorder_->states.count(n(m)));
}

TEST_F(WalkerTest, SlotsOfTheStatesLieOnTopReturnAddressFirst) {
  ASMStatement entry = add(0x401010, "ret", nullptr, true);
  slots(entry, "+-8", {{-8, "4198408"}, {-4, "5"}});
  EXPECT_EQ(walk(0x401010), (Rules{"401010 {401008} -> 401008"}));
  EXPECT_EQ(start_text(), "{401008} {5} {sharp2} {sharp}");
  EXPECT_EQ(end_, "{5} {sharp2} {sharp}");
}

TEST_F(WalkerTest, SlotCollection) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::vector<std::pair<int, const char*>>>> states;
    std::string start;
  };
  const std::vector<Case> cases = {
      {"a text that is no number is unknown", {{"+-8", {{-8, "abc"}}}}, "{TOP} {sharp2} {sharp}"},
      {"states join per slot",
       {{"+-8", {{-8, "16"}, {-4, "1"}}}, {"+-8", {{-8, "32"}}}},
       "{10,20} {1} {sharp2} {sharp}"},
      {"a gap ends the slots", {{"+0", {{0, "7"}, {8, "9"}}}}, "{7} {sharp2} {sharp}"},
      {"esp that is no offset gives none", {{"12", {{12, "7"}}}}, "{sharp2} {sharp}"},
  };
  for (const Case& c : cases) {
    reset();
    ASMStatement entry = add(0x401000, "nop", nullptr, true);
    for (const auto& [esp, cells] : c.states) {
      auto* stacks = new AsmStateMap;
      for (const auto& [key, text] : cells) (*stacks)[key] = n(text);
      ASMState s = new_asmstate(new AsmStateMap{{n("esp"), n(esp)}}, stacks, nullptr);
      s->next = entry->asmstate;
      entry->asmstate = s;
    }
    Recorder rec(WalkLogic::branching);
    asm_stack_destroy(walker_stack_init(rec, 0x401000));
    std::string text;
    for (int s : rec.start) text += (text.empty() ? "" : " ") + symbol_text(s);
    EXPECT_EQ(text, c.start) << c.name;
  }
}

TEST_F(WalkerTest, CallAtDepthOneIsAStub) {
  add(0x401000, "call", cons(0x401010), true);
  add(0x401005, "ret");
  add(0x401010, "movl", cons(3), true, reg("eax"));
  add(0x401012, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 401010 {401005} {sharp2}",
                                "401010 {401005} -> 401005",
                                "401005 {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(mc_asm_atom, (std::set<int>{0x401010}));
  EXPECT_EQ(reuse_mc_asm_atom, (std::set<int>{0x401010}));

  // One level deeper the callee is walked, and is no atom any more.
  EXPECT_EQ(walk(0x401000, WalkLogic::branching, 2),
            (Rules{
                "401000 {sharp2} -> 401010 {401005} {sharp2}",
                "401010 {401005} -> 401012 {401005}",
                "401012 {401005} -> 401005",
                "401005 {sharp2} -> sharp2",
            }));
  EXPECT_EQ(reuse_mc_asm_atom, (std::set<int>{}));
}

TEST_F(WalkerTest, ExitProcessEndsTheWalkSilently) {
  import(0x402000, "ExitProcess", 1, 1);
  add(0x401000, "pushl", cons(0), true);
  add(0x401002, "call", cons(0x402000));
  add(0x401007, "ret");
  testing::internal::CaptureStdout();
  const Rules branching = walk(0x401000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(branching, (Rules{
                           "401000 {sharp2} -> 401002 {0} {sharp2}",
                           "401002 {0} -> 402000 {401007} {0}",
                       }));
  EXPECT_EQ(end_, "");
  EXPECT_EQ(ExitProcess_called, 1);

  testing::internal::CaptureStdout();
  const Rules linear = walk(0x401000, WalkLogic::linear);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(linear, (Rules{
                        "401000 {sharp4} -> 401002 {0} {sharp4}",
                        "401002 {0} -> 402000 {401007} {0}",
                        "402000 {401007} -> 401007",
                        "401007 {0} -> 401007 {0}",
                    }));
  EXPECT_TRUE(mc_asm_atom.count(0x402000));
}

TEST_F(WalkerTest, StdcallImportPopsItsParametersThroughFreshStates) {
  import(0x402004, "MessageBoxA", 3, 1);
  add(0x401000, "pushl", cons(1), true);
  add(0x401002, "pushl", cons(2));
  add(0x401004, "pushl", cons(3));
  add(0x401006, "call", cons(0x402004));
  add(0x40100b, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 401002 {1} {sharp2}",
                                "401002 {1} -> 401004 {2} {1}",
                                "401004 {2} -> 401006 {3} {2}",
                                "401006 {3} -> 402004 {40100B} {3}",
                                "402004 {40100B} -> 7F000000",
                                "7F000000 {3} -> 7F000001",
                                "7F000001 {2} -> 7F000002",
                                "7F000002 {1} -> 40100B",
                                "40100B {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(end_, "{sharp}");
  EXPECT_EQ(mc_asm_atom, (std::set<int>{0x402004}));
}

TEST_F(WalkerTest, EachCallSiteOfAnImportReturnsToItself) {
  import(0x402000, "CloseHandle", 1, 1);
  import(0x402004, "Sleep", 1, 1);
  add(0x401000, "pushl", cons(0), true);
  add(0x401002, "call", cons(0x402000));
  add(0x401007, "pushl", cons(0));
  add(0x401009, "call", cons(0x402004));
  add(0x40100e, "pushl", cons(0));
  add(0x401010, "call", cons(0x402000));
  add(0x401015, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 401002 {0} {sharp2}",
                                "401002 {0} -> 402000 {401007} {0}",
                                "402000 {401007} -> 7F000000",
                                "7F000000 {0} -> 401007",
                                "401007 {sharp2} -> 401009 {0} {sharp2}",
                                "401009 {0} -> 402004 {40100E} {0}",
                                "402004 {40100E} -> 7F000001",
                                "7F000001 {0} -> 40100E",
                                "40100E {sharp2} -> 401010 {0} {sharp2}",
                                "401010 {0} -> 402000 {401015} {0}",
                                "402000 {401015} -> 7F000002",
                                "7F000002 {0} -> 401015",
                                "401015 {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(walker_derived_state, kWalkerDerivedStateBase + 3);
}

TEST_F(WalkerTest, OtherImportsReturnAtOnce) {
  import(0x402000, "printf", 2, 2);
  add(0x401000, "call", cons(0x402000), true);
  add(0x401005, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 402000 {401005} {sharp2}",
                                "402000 {401005} -> 401005",
                                "401005 {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(ExitProcess_called, 0);
}

TEST_F(WalkerTest, BackwardJumpIsWalkedOnce) {
  add(0x401000, "incl", reg("eax"), true);
  add(0x401001, "jne", cons(0x401000));
  add(0x401003, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 401001 {sharp2}",
                                "401001 {sharp2} -> 401003 {sharp2}",
                                "401001 {sharp2} -> 401000 {sharp2}",
                                "401003 {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(made("401001 {sharp2} -> 401000 {sharp2}"), 1u);
  EXPECT_EQ(record_label.size(), 1u);
  EXPECT_EQ(record_label.count(0x401001), 1u);
}

TEST_F(WalkerTest, JumpToTheUnknown) {
  add(0x401000, "jmp", reg("eax"), true);
  add(0x401002, "ret");
  // No rule from the jump; the walk goes on.
  EXPECT_EQ(walk(0x401000), (Rules{"401002 {sharp2} -> sharp2"}));
  // Linear time: the unknown target is a place to stay.
  EXPECT_EQ(walk(0x401000, WalkLogic::linear), (Rules{
                                                   "401000 {sharp4} -> TOP {sharp4}",
                                                   "TOP {sharp4} -> TOP {sharp4}",
                                                   "401002 {sharp4} -> sharp4",
                                                   "sharp4 {sharp3} -> sharp4 {sharp3}",
                                               }));
}

TEST_F(WalkerTest, JumpsToKnownTargets) {
  // A jump outside the program ends the walk there; in linear time with a loop.
  add(0x401000, "jmp", cons(0x500000), true);
  add(0x401005, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{"401000 {sharp2} -> 500000 {sharp2}"}));
  EXPECT_EQ(end_, "{sharp2} {sharp}");
  EXPECT_EQ(walk(0x401000, WalkLogic::linear), (Rules{
                                                   "401000 {sharp4} -> 500000 {sharp4}",
                                                   "500000 {sharp4} -> 500000 {sharp4}",
                                               }));

  // A jump into the program: the walk's result is the target's.
  reset();
  add(0x401000, "jmp", cons(0x401006), true);
  add(0x401005, "nop");
  add(0x401006, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 401006 {sharp2}",
                                "401006 {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(end_, "{sharp}");
}

TEST_F(WalkerTest, ConditionalJumpToTheUnknown) {
  add(0x401000, "je", reg("eax"), true);
  add(0x401002, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> 401002 {sharp2}",
                                "401002 {sharp2} -> sharp2",
                            }));
  EXPECT_EQ(walk(0x401000, WalkLogic::linear), (Rules{
                                                   "401000 {sharp4} -> 401002 {sharp4}",
                                                   "401000 {sharp4} -> TOP {sharp4}",
                                                   "TOP {sharp4} -> TOP {sharp4}",
                                                   "401002 {sharp4} -> sharp4",
                                                   "sharp4 {sharp3} -> sharp4 {sharp3}",
                                               }));
}

TEST_F(WalkerTest, CallThroughAnUnknownRegister) {
  add(0x401000, "call", reg("eax"), true);
  add(0x401002, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{
                                "401000 {sharp2} -> TOP {401002} {sharp2}",
                                "TOP {401002} -> 401002",
                                "401002 {sharp2} -> sharp2",
                            }));
  EXPECT_TRUE(recorder_->states.count(n("TOP")));
}

TEST_F(WalkerTest, ReturnOnUnknownValues) {
  add(0x401000, "pushl", reg("eax"), true);
  add(0x401001, "ret");
  EXPECT_EQ(walk(0x401000), (Rules{"401000 {sharp2} -> 401001 {TOP} {sharp2}"}));
  EXPECT_EQ(end_, "{sharp2} {sharp}");
  EXPECT_EQ(walk(0x401000, WalkLogic::linear), (Rules{
                                                   "401000 {sharp4} -> 401001 {TOP} {sharp4}",
                                                   "401001 {TOP} -> 401001 {TOP}",
                                               }));
}

TEST_F(WalkerTest, PushedConstantEqualToAHandleIsANumber) {
  const Name top = n("TOP");
  add(0x401000, "pushl", cons(top), true);
  add(0x401002, "ret");
  // The return is made: the pushed number is no unknown value.
  char expected[64];
  snprintf(expected, sizeof expected, "401002 {%X} -> TOP", static_cast<unsigned>(top));
  EXPECT_TRUE(walk(0x401000).count(expected));
}

TEST_F(WalkerTest, StackUnderflowAtAnInstructionGoesOnInBranchingTime) {
  add(0x401000, "popl", reg("eax"), true);
  add(0x401001, "popl", reg("eax"));
  add(0x401002, "popl", reg("eax"));
  add(0x401003, "ret");
  testing::internal::CaptureStdout();
  walk(0x401000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "333 stack underflow at: 00401002, thus, the binary code is not a trustworthy "
            "executable!, number of instructions: 4\n");
  EXPECT_EQ(end_, "");
}

TEST_F(WalkerTest, StackUnderflowWhilePoppingParameters) {
  struct Case {
    int params;
    std::string out;
  };
  for (const Case& c : {Case{3, "222"}, Case{4, "111"}}) {
    reset();
    import(0x402000, "WriteFile", c.params, 1);
    add(0x401000, "call", cons(0x402000), true);
    add(0x401005, "ret");
    testing::internal::CaptureStdout();
    walk(0x401000);
    // The walk of the caller then ends at its next instruction.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              c.out +
                  " stack underflow at: 00402000, thus, the binary code is not a trustworthy "
                  "executable!, number of instructions: 2\n"
                  "333 stack underflow at: 00401005, thus, the binary code is not a trustworthy "
                  "executable!, number of instructions: 2\n");
  }
}

/// Runs `walk` in a child whose standard output goes to "out.txt"; expects
/// status 1.
#define EXPECT_RUN_ENDS(statement)                     \
  EXPECT_EXIT(                                         \
      {                                                \
        if (!freopen("out.txt", "w", stdout)) abort(); \
        statement;                                     \
      },                                               \
      testing::ExitedWithCode(1), "")

TEST_F(WalkerTest, StackUnderflowEndsALinearTimeRun) {
  for (int i = 0; i < 5; i++) add(0x401000 + i, "popl", reg("eax"), i == 0);
  add(0x401005, "ret");
  mc_stats = 0;
  EXPECT_RUN_ENDS(walk(0x401000, WalkLogic::linear));
  EXPECT_EQ(read_file("out.txt"),
            "333 Stack underflow at: 00401004, thus, the binary code is not a trustworthy "
            "executable!, number of instructions: 6\n");
  EXPECT_EQ(read_file("result.c"), "   Yes  Stack underflow at: 00401004  ");
}

TEST_F(WalkerTest, ReturnOutOfTheProgramWithNothingBelow) {
  for (int i = 0; i < 3; i++) add(0x401000 + i, "popl", reg("eax"), i == 0);
  add(0x401003, "ret");
  mc_stats = 0;
  EXPECT_RUN_ENDS(walk(0x401000, WalkLogic::linear));
  EXPECT_EQ(read_file("out.txt"),
            "444 Stack underflow at: 00401003, thus, the binary code is not a trustworthy "
            "executable!, number of instructions: 4\n");
  EXPECT_EQ(read_file("result.c"), "   Yes  Stack underflow at: 00401003  ");
}

TEST_F(WalkerTest, AfterAnExitCallAnEmptyStackEndsSilently) {
  import(0x402000, "exit", 1, 2);
  add(0x401000, "popl", reg("eax"), true);
  add(0x401001, "popl", reg("eax"));
  add(0x401002, "popl", reg("eax"));
  add(0x401003, "call", cons(0x402000));
  add(0x401008, "popl", reg("eax"));
  add(0x401009, "ret");
  testing::internal::CaptureStdout();
  const Rules rules = walk(0x401000, WalkLogic::linear);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(rules.count("402000 {401008} -> 401008"));
  EXPECT_TRUE(rules.count("401008 {sharp} -> 401008 {sharp}"));
  EXPECT_FALSE(rules.count("401008 {sharp} -> 401009"));
  EXPECT_EQ(end_, "");

  // With the return address alone on the stack there is no symbol to stay on.
  walker_entry_start();
  Recorder rec(WalkLogic::linear);
  AsmStack alone = asm_stack_push(rec.symbol(AsmValueSet{0x401008}), nullptr);
  EXPECT_EQ(walker_walk(rec, 0x402000, alone, 1), nullptr);
  EXPECT_EQ(rec.rules, (std::vector<std::string>{"402000 {401008} -> 401008"}));
}

TEST_F(WalkerTest, EveryWayOutOfAWalkReleasesItsStacks) {
  // Calls, jumps both ways, an import that pops, a stub, an exit call and an
  // underflow, in both logics.
  import(0x402000, "WriteFile", 2, 1);
  import(0x402004, "ExitProcess", 1, 1);
  add(0x401000, "pushl", cons(1), true);
  add(0x401002, "pushl", cons(2));
  add(0x401004, "call", cons(0x402000));
  add(0x401009, "je", cons(0x401020));
  add(0x40100b, "jmp", reg("eax"));
  add(0x40100d, "call", cons(0x401030));
  add(0x401012, "jmp", cons(0x401000));
  add(0x401020, "popl", reg("eax"), true);
  add(0x401021, "popl", reg("eax"));
  add(0x401022, "ret");
  add(0x401030, "call", cons(0x402004), true);
  add(0x401035, "ret");
  // A first walk interns the names of the markers (which stay).
  testing::internal::CaptureStdout();
  walk(0x401000, WalkLogic::linear, 1);
  testing::internal::GetCapturedStdout();
  for (WalkLogic logic : {WalkLogic::branching, WalkLogic::linear}) {
    for (int depth : {1, 2, 3}) {
      const long before = memory_current;
      testing::internal::CaptureStdout();
      walk(0x401000, logic, depth);
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(memory_current, before) << depth;
    }
  }
}

TEST_F(WalkerTest, EntryOutsideTheProgramIsImpossible) {
  add(0x401000, "ret", nullptr, true);
  Recorder rec(WalkLogic::branching);
  EXPECT_EXIT(walker_stack_init(rec, 0x401001), testing::ExitedWithCode(1),
              "error: impossible in asm2pds");
}

TEST_F(WalkerTest, OperandValuesAtQuantifiedPositions) {
  mc_oper_variable = 1;
  mc_ctl_insts.emplace(n("pushl"), 1);
  mc_ctl_insts.emplace(n("movl"), 2);
  add(0x401000, "pushl", cons(5), true);
  add(0x401002, "pushl", cons(5));
  add(0x401004, "pushl", cons(7));
  add(0x401006, "movl", cons(1), false, reg("eax"));
  add(0x40100b, "popl", reg("ebx"));
  walk(0x401000);
  std::multiset<std::string> values;
  for (ValList v = abpdsValList; v; v = v->next) {
    std::string text;
    for (auto x : valuation_set(v->name)) text += value_text(static_cast<AsmValue>(x)) + " ";
    values.insert(text);
  }
  // The register's identity is its handle (2^32 + Name); a 32-bit set keeps
  // only the Name.
  const size_t count = values.size();
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(abpdsValNum, 3);
  EXPECT_EQ(values.count("5 "), 1u);
  EXPECT_EQ(values.count("7 "), 1u);
  mc_oper_variable = 0;
}

}  // namespace
