// test_jakstab.cpp: the static analyser's assembly listing and its dump of
// abstract states, read into the program map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/common.h"
#include "binary/asm.h"
#include "binary/imports.h"
#include "binary/jakstab.h"
#include "binary/jakstates.h"
#include "binary/program.h"
#include "core/name.h"
#include "testutil.h"

namespace {

void reset_reader_state() {
  jakstates_reset();
  jakstab_reset();
  program_reset();
  imports_reset();
  asm_reset();
  name_reset();
  name_global_empty();
}

class JakstabTest : public testing::Test {
 protected:
  void SetUp() override { reset_reader_state(); }
  void TearDown() override { reset_reader_state(); }

  static Name n(const std::string& text) { return name_create(text.c_str()); }
  static std::string text(Name name) { return name_globals_array[name]; }

  /// Reads `listing` as the analyser's listing of "prog.exe" into Program
  /// (made when missing); returns what the reader printed.
  static std::string read(const std::string& listing) {
    testutil::write_file("prog_jak.asm", listing);
    if (!Program) program_new();
    testing::internal::CaptureStdout();
    jak_read_listing(jak_listing_name("prog.exe"));
    return testing::internal::GetCapturedStdout();
  }
  static void read_states(const std::string& states) {
    testutil::write_file("a.states", states);
    jak_read_states("a.states");
  }

  static std::string operand(AsmOperand field) {
    const ASMEXP exp = field.exp;
    if (!exp) return "-";
    auto reg = [](Name r) { return r ? text(r) : std::string("0"); };
    switch (exp->type) {
      case CONS:
        return "$" + std::to_string(exp->base);
      case REG_ADDR:
        return "%" + text(exp->base);
      case MEM_ADDR:
        return "[" + reg(exp->base) + "," + reg(exp->index) + "," + std::to_string(exp->scale) +
               "," + std::to_string(exp->disp) + "]";
    }
    return "?";
  }
  /// "inst source destination" of the statement at `addr`, or "none".
  static std::string at(int addr) {
    const ASMStatement st = Program->find(addr);
    if (!st) return "none";
    return text(st->inst) + " " + operand(st->source) + " " + operand(st->destination);
  }
  static std::vector<int> entries() {
    std::vector<int> out;
    for (AsmFunc node = asmfunclist; node; node = node->next) out.push_back(node->name);
    return out;
  }
  static std::vector<int> addresses() {
    std::vector<int> out;
    for (const auto& entry : Program->entries()) out.push_back(entry.first);
    return out;
  }
  /// The Vars of each state of the chain at `addr`, as sorted "reg=value"
  /// texts.
  static std::vector<std::vector<std::string>> chain_vars(int addr) {
    std::vector<std::vector<std::string>> out;
    for (ASMState s = Program->find(addr)->asmstate; s; s = s->next) {
      std::vector<std::string> vars;
      if (s->Vars) {
        for (const auto& [reg, value] : *s->Vars) vars.push_back(text(reg) + "=" + text(value));
      }
      std::sort(vars.begin(), vars.end());
      out.push_back(vars);
    }
    return out;
  }
  static std::vector<std::pair<int, std::string>> stack_cells(int addr) {
    std::vector<std::pair<int, std::string>> out;
    const ASMState s = Program->find(addr)->asmstate;
    if (s && s->Stacks) {
      for (const auto& [key, value] : *s->Stacks) out.emplace_back(key, text(value));
    }
    return out;
  }

  testutil::ScratchDir dir;
};

// ---- the listing ---------------------------------------------------------------------

TEST_F(JakstabTest, ListingNameCutsTheSuffixOfTheLastComponentOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dir.v2/prog", "dir.v2/prog_jak.asm"}, {"dir/prog.exe", "dir/prog_jak.asm"},
      {"prog.tar.gz", "prog.tar_jak.asm"},    {"../prog", "../prog_jak.asm"},
      {"dir/.hidden", "dir/.hidden_jak.asm"}, {"prog", "prog_jak.asm"},
  };
  for (const auto& [path, listing] : cases) EXPECT_EQ(jak_listing_name(path.c_str()), listing);
}

TEST_F(JakstabTest, EntriesAtTheFirstAddressAndAfterEmptyLines) {
  read(
      "\n\n\n"
      "0x00401000: pushl %ebp\n"
      "0x00401001: movl %esp, %ebp\n"
      "\n"
      "0x00401003: ret\n"
      "0x00401004: ret\n"
      "\n\n"
      "0x00401005: ret\n");
  EXPECT_EQ(entries(), (std::vector<int>{0x401000, 0x401003, 0x401005}));
  EXPECT_EQ(location_num, 5);
  EXPECT_EQ(startAddr, -1);

  program_reset();
  read("0x00401000: ret\n0x00401001: ret\n");
  EXPECT_EQ(entries(), (std::vector<int>{0x401000}));
}

TEST_F(JakstabTest, DuplicateAddressKeepsTheFirstStatement) {
  read("0x00401000: pushl %ebp\n0x00401000: popl %ebp\n");
  EXPECT_EQ(at(0x401000), "pushl %ebp -");
  EXPECT_EQ(location_num, 1);
}

TEST_F(JakstabTest, StartLineGoesBelowTheNextAddress) {
  read("start: pushl %ebp\n0x00401000: pushl %ebp\n0x00401001: ret\n");
  EXPECT_EQ(at(0x400fff), "pushl %ebp -");
  EXPECT_EQ(startAddr, 0x400fff);
  EXPECT_EQ(entries(), (std::vector<int>{0x400fff}));
  EXPECT_EQ(location_num, 3);
}

TEST_F(JakstabTest, StartLineKeepsARealInstructionBelow) {
  for (const char* name : {"ret", "pushl", "ebp"}) n(name);
  const long before = memory_current;
  read("0x00400fff: ret\nstart: pushl %ebp\n0x00401000: pushl %ebp\n");
  EXPECT_EQ(at(0x400fff), "ret - -");
  EXPECT_EQ(startAddr, 0x401000);
  EXPECT_EQ(entries(), (std::vector<int>{0x400fff, 0x401000}));
  // The labelled statement that found no place is released.
  program_reset();
  EXPECT_EQ(memory_current, before);
}

TEST_F(JakstabTest, NamedHeads) {
  // A word head waits for the next address like "start"; only the first
  // labelled line sets startAddr.
  read("main: nop\n0x00401000: ret\nfoo: nop\n\n0x00401010: ret\n\n@5: leave\n");
  EXPECT_EQ(at(0x400fff), "nop - -");
  EXPECT_EQ(at(0x40100f), "nop - -");
  EXPECT_EQ(startAddr, 0x400fff);
  EXPECT_EQ(at(n("5")), "leave - -");
  EXPECT_EQ(entries(), (std::vector<int>{n("5"), 0x400fff, 0x40100f, 0x401010}));
}

TEST_F(JakstabTest, EveryOperandShape) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"movl -4(%ebp), %eax", "movl [ebp,0,1,-4] %eax"},
      {"movl 4(%ebp,,2), %eax", "movl [ebp,0,2,4] %eax"},
      {"movl (,%ecx), %eax", "movl [0,ecx,0,0] %eax"},
      {"movl 0x10(,%ecx), %eax", "movl [0,ecx,1,16] %eax"},
      {"movl -0x10(,%ecx), %eax", "movl [0,ecx,1,-16] %eax"},
      {"movl (%eax), %ecx", "movl [eax,0,1,0] %ecx"},
      {"movl (%eax,%ebx), %ecx", "movl [eax,ebx,1,0] %ecx"},
      {"movl 8(%eax,%ebx,4), %ecx", "movl [eax,ebx,4,8] %ecx"},
      {"movl -0x8(,%ebx,0x4), %ecx", "movl [0,ebx,4,-8] %ecx"},
      {"movl -8(%eax,,2), %ecx", "movl [eax,0,2,-8] %ecx"},
      {"movl %edx(%eax,%ebx), %ecx", "movl [eax,ebx,1," + std::to_string(n("edx")) + "] %ecx"},
      {"pushl $0xfffffff0", "pushl $-16 -"},
      {"pushl $0x10", "pushl $16 -"},
      {"call 0x00401010", "call $4198416 -"},
      {"call *0x00402000", "call $4202496 -"},
      {"pushl -0x5", "pushl $-5 -"},
      {"pushl -12", "pushl $-12 -"},
      {"call ?f@@YAXH@Z", "call $" + std::to_string(n("?f@@YAXH")) + " -"},
      {"call ?abc", "call $" + std::to_string(n("?abc")) + " -"},
      {"movl %fs:0x30, %eax", "movl [0,0,1,48] %eax"},
      {"movl %fs:12, %eax", "movl [0,0,1,12] %eax"},
      {"movl %fs:-12, %eax", "movl [0,0,1,-12] %eax"},
      {"movl %es:(%edi), %eax", "movl [edi,0,1,0] %eax"},
      {"movl %ds:-0x4(%esi), %eax", "movl [esi,0,1,-4] %eax"},
      {"movl %ds:-4(%esi), %eax", "movl [esi,0,1,-4] %eax"},
      {"movl %ds:4(%esi,%ebx), %eax", "movl [esi,ebx,1,4] %eax"},
      {"movl %ds:(%esi,%ebx), %eax", "movl [esi,ebx,1,0] %eax"},
      {"movl %ds:4(%esi,%ebx,2), %eax", "movl [esi,ebx,2,4] %eax"},
      {"movl %ds:0x4(%esi,,2), %eax", "movl [esi,0,2,4] %eax"},
      {"movl %ds:0x4(%esi,w,2), %eax", "movl [esi,w,2,4] %eax"},
      {"pushl @foo", "pushl $" + std::to_string(n("foo")) + " -"},
      {"pushl @foo$bar", "pushl $" + std::to_string(n("foo")) + " -"},
      {"movl foo@4, %eax", "movl $" + std::to_string(n("foo")) + " %eax"},
      {"lock xchgl %eax, 4(%ebx)", "xchgl %eax [ebx,0,1,4]"},
      {"rep stosl %eax, %es:(%edi)", "stosl %eax [edi,0,1,0]"},
      {"imull $0x4, %eax, %ebx", "imull $4 %eax"},
      {"repz cmpsb %es:(%edi), %ds:(%esi)", "cmpsb [edi,0,1,0] [esi,0,1,0]"},
      {"repnz scasb", "scasb - -"},
      {"repz ret", "ret - -"},
      {"repz cltd", "cltd - -"},
      {"nop", "nop - -"},
      {"leave", "leave - -"},
      {"cld", "cld - -"},
      {"std", "std - -"},
      {"popfl", "popfl - -"},
      {"pushfl", "pushfl - -"},
      {"popa", "popa - -"},
      {"pusha", "pusha - -"},
      {"int3", "int3 - -"},
      {"cltd", "cltd - -"},
      {"iret", "ret - -"},
      {"retn", "ret - -"},
      {"movl foo(x)@4", "none"},
      {"movl @a$b@c", "none"},
  };
  std::string listing;
  for (size_t i = 0; i < cases.size(); ++i) {
    char addr[32];
    snprintf(addr, sizeof addr, "0x%08zx", 0x1000 + 16 * i);
    listing += std::string(addr) + ": " + cases[i].first + "\n";
  }
  EXPECT_EQ(read(listing), "");
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(at(static_cast<int>(0x1000 + 16 * i)), cases[i].second) << cases[i].first;
  }
}

TEST_F(JakstabTest, ReturnOffsetIsDroppedAndItsBlankEchoed) {
  EXPECT_EQ(read("0x00401000: ret $0x8\n0x00401001: ret\n"), " ");
  EXPECT_EQ(at(0x401000), "ret - -");
}

TEST_F(JakstabTest, SymbolCallsReachTheImport) {
  imports_new_tables();
  importTable->store(0x402000, {n("Foo"), 1, IMPORT_STDCALL});
  read(
      "0x00401000: call Foo(x)@4\n"
      "0x00401010: call _Foo@4\n"
      "0x00401020: jmp Foo@8@1\n"
      "0x00401030: call Foo@4, %eax\n"
      "0x00401040: pushl Foo(x)@4\n");
  EXPECT_EQ(at(0x401000), "call $4202496 -");
  EXPECT_EQ(at(0x401010), "call $4202496 -");
  EXPECT_EQ(at(0x401020), "jmp $4202496 -");
  // Only a lone symbol operand of a call or jump is a call of the import.
  EXPECT_EQ(at(0x401030), "call $" + std::to_string(n("Foo")) + " %eax");
  EXPECT_EQ(at(0x401040), "none");
}

TEST_F(JakstabTest, SymbolCallOfAFunctionNotImported) {
  imports_new_tables();
  importTable->store(0x402000, {n("Foo"), 1, IMPORT_STDCALL});
  EXPECT_EXIT(read("0x00401000: call Bar@4\n"), testing::ExitedWithCode(1),
              "^error:   Bar function is not imported. \n !\n$");
  EXPECT_EXIT(read("0x00401000: call _Bar@4\n"), testing::ExitedWithCode(1),
              "^error: _Bar function is not imported.\n !\n$");
}

TEST_F(JakstabTest, SyntaxErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0x00401000: pushl $5\n", "at line: 1   token 5 at label: 00401000"},
      {"0x00401000: ret\n0x00401001: call 401022\n", "at line: 3   token \n at label: 00401001"},
      {"0x00401000: ret\n\nfoo bar\n", "at line: 3   token bar at label: 00401000"},
      {"0x00401000: ret", "at line: 1   token  at label: 00401000"},
      {"pushl %eax\n", "at line: 1   token % at label: "},
  };
  for (const auto& [listing, where] : cases) {
    EXPECT_EXIT(
        read(listing), testing::ExitedWithCode(1),
        "^error: syntax error in Assembly program from Jakstab: syntax error, " + where + "\n$")
        << listing;
  }
}

TEST_F(JakstabTest, SecondReadAddsOnlyNewAddressesAndCountsLinesOn) {
  read("0x00401000: pushl %ebp\n0x00401001: ret\n");
  read("0x00401000: popl %ebp\n0x00401001: ret\n\n0x00401002: leave\n");
  EXPECT_EQ(at(0x401000), "pushl %ebp -");
  EXPECT_EQ(at(0x401002), "leave - -");
  EXPECT_EQ(entries(), (std::vector<int>{0x401000, 0x401002}));
  EXPECT_EQ(location_num, 3);
  // Three lines of the first read and four of the second.
  EXPECT_EXIT(read("0x00401000: ret\n0x00401003: movl $7, %eax\n"), testing::ExitedWithCode(1),
              "^error: syntax error in Assembly program from Jakstab: syntax error, at line: 8   "
              "token 7 at label: 00401003\n$");
}

TEST_F(JakstabTest, MissingListingIsSkipped) {
  program_new();
  jak_read_listing("absent_jak.asm");
  EXPECT_TRUE(Program->empty());
  EXPECT_EQ(location_num, 0);
}

// ---- the states ----------------------------------------------------------------------

TEST_F(JakstabTest, EntriesOfOneLabelChainInFileOrder) {
  read("0x00401000: pushl %eax\n0x00401001: ret\n");
  read_states(
      "(0x00401000_0, BAT: Var = {eax = $1, esp = Stack+-4}, )\n"
      "(0x00401000_0, BAT: Var = {eax = $2}, )\n"
      "junk outside (0x00401000_0, BAT: Var = {eax = $3}, ) more junk\n");
  EXPECT_EQ(chain_vars(0x401000),
            (std::vector<std::vector<std::string>>{{"eax=1", "esp=+-4"}, {"eax=2"}, {"eax=3"}}));
  EXPECT_EQ(Program->find(0x401001)->asmstate, nullptr);
}

TEST_F(JakstabTest, ValuesAndStackCells) {
  read("0x00401010: pushl %eax\n");
  read_states(
      "(0x00401010_0, BAT: Var = {esp = Stack+-8, eax = $-3, ebx = $true, ecx = $FALSE,"
      " edx = Stack+8, esi = a+b, edi = $a<b>, ebp = Stack+4<x>, %eax = $9},"
      " Stack: [-4 = $5, 8 = $6, -12 = $-7, -16 = Stack+4, -20 = $a<b>, ]"
      " Global: [g = $5, h = x<y>, k = $-2, ]"
      " Regs: [a = Stack+4, ] SData = foo)\n");
  // The first value given for a register stays.
  EXPECT_EQ(chain_vars(0x401010),
            (std::vector<std::vector<std::string>>{{"eax=-3", "ebp=TOP", "ebx=1", "ecx=0",
                                                    "edi=TOP", "edx=+8", "esi=TOP", "esp=+-8"}}));
  EXPECT_EQ(stack_cells(0x401010),
            (std::vector<std::pair<int, std::string>>{{-12, "-7"}, {-4, "5"}}));
  const ASMState s = Program->find(0x401010)->asmstate;
  ASSERT_NE(s->Globals, nullptr);
  std::vector<std::string> globals;
  for (const auto& [g, value] : *s->Globals) globals.push_back(text(g) + "=" + text(value));
  EXPECT_EQ(globals, (std::vector<std::string>{"g=5", "k=-2"}));
  EXPECT_EQ(getesp(s->Vars), -8);
}

TEST_F(JakstabTest, OnlyTheFirstOfTwoStackCellsWithADash) {
  read("0x00401010: pushl %eax\n");
  read_states("(0x00401010_0, BAT: Var = {esp = Stack+-8}, Stack: [-4 = $5, 8 = $6, ])");
  EXPECT_EQ(stack_cells(0x401010), (std::vector<std::pair<int, std::string>>{{-4, "5"}}));
}

TEST_F(JakstabTest, SectionsInAnyOrder) {
  read("0x00401010: pushl %eax\n0x00401011: ret\n");
  read_states(
      "(0x00401010_0, BAT: Var = {esp = Stack+-8}, Global: [g = $1, ] Stack: [-4 = $5, ])"
      "(0x00401011_0, BAT: Var = {esp = Stack+-4}, Regs: [ ] Stack: [-4 = $6, ] SData = x)");
  EXPECT_EQ(stack_cells(0x401010), (std::vector<std::pair<int, std::string>>{{-4, "5"}}));
  EXPECT_EQ(stack_cells(0x401011), (std::vector<std::pair<int, std::string>>{{-4, "6"}}));
}

TEST_F(JakstabTest, LabelsOutsideTheProgramLoseTheirStates) {
  read("start: nop\n0x00401000: pushl %ebp\n0x00401001: ret\n");
  ASSERT_EQ(startAddr, 0x400fff);
  for (const char* name :
       {"0x00402000_0", "0x00401000_0", "0x00401001_0", "eax", "1", "2", "3", "4"}) {
    n(name);
  }
  const long before = memory_current;
  read_states(
      "(0x00402000_0, BAT: Var = {eax = $1}, )"
      "(0x00401000_0, BAT: Var = {eax = $2}, )"
      "(0x00401001_0, BAT: Var = {eax = $3}, )"
      "(0x00401000_0, BAT: Var = {eax = $4}, )");
  // A later chain of a label replaces the earlier one; the address after the
  // start statement is in the program itself, so the start statement gets
  // nothing. Only the two attached states are left.
  EXPECT_EQ(chain_vars(0x401000), (std::vector<std::vector<std::string>>{{"eax=4"}}));
  EXPECT_EQ(chain_vars(0x401001), (std::vector<std::vector<std::string>>{{"eax=3"}}));
  EXPECT_EQ(Program->find(0x400fff)->asmstate, nullptr);
  EXPECT_EQ(memory_current - before, static_cast<long>(2 * sizeof(ASMStateStruct)));

  // The start statement here stays at the labelled address itself; the
  // address after it gives its states to it.
  program_reset();
  read("0x00400fff: ret\nstart: nop\n0x00401000: ret\n");
  ASSERT_EQ(startAddr, 0x401000);
  read_states("(0x00401001_0, BAT: Var = {eax = $7}, )");
  EXPECT_EQ(chain_vars(0x401000), (std::vector<std::vector<std::string>>{{"eax=7"}}));
}

TEST_F(JakstabTest, StatesSyntaxErrors) {
  read("0x00401010: pushl %eax\n");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(0x00401010_0, BAT: Var = {esp = Stack+-8}, Stack: [ ] Stack: [ ])", "line 1, token Stack"},
      {"(0x00401010_0, BAT: Var = {esp = Stack+-8}, SData = x SData = y)", "line 1, token SData"},
      {"(0x00401010_0, BAT: Var = {esp = Stack+-8}, SData = x Regs: [ ])", "line 1, token :"},
      {"\n(Stack: [ ])", "line 2, token Stack"},
      {"(0x00401010_0, BAT: Var = { }, )", "line 1, token }"},
      {"(0x00401010_0, BAT: Var = {esp = Stack+-8}, Stack: [-4 = $true, ])", "line 1, token true"},
  };
  for (const auto& [states, where] : cases) {
    EXPECT_EXIT(
        read_states(states), testing::ExitedWithCode(1),
        "^error: syntax error in building states from Jakstab: syntax error, " + where + "\n$")
        << states;
  }
}

TEST_F(JakstabTest, StatesWithoutAnAssembly) {
  program_new();
  EXPECT_EXIT(read_states(""), testing::ExitedWithCode(1),
              "^error: syntax error in building states from Jakstab: Jakstab did not output the "
              "assembly!, line 1, token \n$");
  program_reset();
  EXPECT_EXIT(read_states("(0x00401010_0, BAT: Var = {eax = $1}, )"), testing::ExitedWithCode(1),
              "^error: syntax error in building states from Jakstab: Jakstab did not output the "
              "assembly!, line 1, token \n$");
  // No states file at all is no error.
  jak_read_states("absent.states");
}

// ---- the two runs of the analyser -----------------------------------------------------

class JakstabRunTest : public JakstabTest {
 protected:
  void SetUp() override {
    JakstabTest::SetUp();
    // The lookup finds "jakstab" on PATH; the run is the one below the
    // working directory.
    testutil::write_script("bin/jakstab", "exit 0\n");
    setenv("PATH", (dir.path() + "/bin:" + (path_guard_old ? *path_guard_old : "")).c_str(), 1);
    testutil::write_recording_script("Jakstab/jakstab", "\"args.$1\"",
                                     "if [ \"$1\" = -s ]; then cat \"$9.fx/a.states\"; "
                                     "else cp \"${10}.fx/jak.asm\" \"sub dir/prog_jak.asm\"; fi\n");
  }

  testutil::EnvGuard path_guard{"PATH"};
  std::optional<std::string> path_guard_old =
      getenv("PATH") ? std::optional<std::string>(getenv("PATH")) : std::nullopt;
};

TEST_F(JakstabRunTest, ListingRunThenStatesRun) {
  testutil::write_executable("sub dir/prog.exe", "");
  testutil::write_executable("sub dir/prog.exe.fx/jak.asm",
                             "0x00401000: pushl %ebp\n0x00401001: ret\n");
  testutil::write_executable("sub dir/prog.exe.fx/a.states",
                             "(0x00401001_0, BAT: Var = {esp = Stack+-4}, )\n");
  testing::internal::CaptureStdout();
  build_asm("sub dir/prog.exe");
  build_states("sub dir/prog.exe");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "executing ./Jakstab/jakstab -h -v 0 --no-graphs --procedures 2 --cpa c -m sub "
            "dir/prog.exe\n"
            "I am working.. \n"
            "executing ./Jakstab/jakstab -s -h -v 0 --no-graphs --procedures 2 -m sub dir/prog.exe "
            "> a.states\n"
            "I am working... \n"
            "I am working.... \n"
            "\n I am working..... \n");
  EXPECT_EQ(testutil::read_file("args.-h"),
            "-h\n-v\n0\n--no-graphs\n--procedures\n2\n--cpa\nc\n-m\nsub dir/prog.exe\n");
  EXPECT_EQ(testutil::read_file("args.-s"),
            "-s\n-h\n-v\n0\n--no-graphs\n--procedures\n2\n-m\nsub dir/prog.exe\n");
  EXPECT_EQ(location_num, 2);
  EXPECT_EQ(entries(), (std::vector<int>{0x401000}));
  EXPECT_EQ(chain_vars(0x401001), (std::vector<std::vector<std::string>>{{"esp=+-4"}}));
}

TEST_F(JakstabRunTest, AnalyserNotOnPath) {
  setenv("PATH", path_guard_old ? path_guard_old->c_str() : "", 1);
  EXPECT_EXIT(build_asm("prog.exe"), testing::ExitedWithCode(1),
              "^error: did not find jakstab executable\n\n$");
}

}  // namespace
