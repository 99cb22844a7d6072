// test_collapse.cpp: the collapse abstraction and the program listing, on
// programs built in place with formulas read by the CTL reader.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "binary/collapse.h"
#include "core/ftree.h"
#include "listing_fixture.h"

namespace {

// Builds programs from assembler text, runs the collapse on them and checks which instructions
// survive. A test sets up the program, reads a formula where one matters, and then calls
// collapse_program or perform_abstraction, which shrink the global Program in place. Survivors are
// checked through addresses() or through the printed listing. An instruction stays when control
// flow can enter at it, when it works on the stack, or when the formula or strategy header names
// its mnemonic. Further tests check the label and mnemonic collectors on their own, and the
// listing's operand forms.
class CollapseTest : public testutil::ListingTest {
 protected:
  // printProgram writes to standard output, so its text can only be compared by capturing it.
  static std::string listing(const AsmProgram* program) {
    testing::internal::CaptureStdout();
    printProgram(program);
    return testing::internal::GetCapturedStdout();
  }
};

// Of the eight instructions only the move at 0x401001 goes: it is no procedure start or jump
// target, does not count as a stack instruction, and "movl" is not in the formula.
TEST_F(CollapseTest, TheSampleProgramLosesItsMove) {
  program({{0x401000, "pushl %ebp"},
           {0x401001, "movl %esp, %ebp"},
           {0x401003, "call 0x401010"},
           {0x401008, "pushl $0"},
           {0x40100a, "call 0x402000"},
           {0x401010, "pushl $5"},
           {0x401012, "popl %eax"},
           {0x401013, "ret"}},
          {0x401000, 0x401010});
  read_formula("EF call('ExitProcess)");
  // collapse_program prints the collapsed listing itself. Addresses come out in hexadecimal but
  // operands in decimal, so the call of 0x401010 shows 4198416.
  testing::internal::CaptureStdout();
  const int left = collapse_program(ctlTree);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n"
            "0x00401000: pushl  %ebp   \n"
            "0x00401003: call  4198416   \n"
            "0x00401008: pushl  0   \n"
            "0x0040100A: call  4202496   \n"
            "0x00401010: pushl  5   \n"
            "0x00401012: popl  %eax   \n"
            "0x00401013: ret   \n");
  // The return value and location_num_abstraction must both give the number of instructions left,
  // 8 - 1 = 7.
  EXPECT_EQ(left, 7);
  EXPECT_EQ(location_num_abstraction, 7);
  EXPECT_EQ(Program->next_address(0x401000), 0x401003) << "the push falls through to the call";
}

// One program with the addresses expected to survive, in ascending order. The last two members
// have defaults, so a row names them only when it needs a strategy or more than one procedure.
struct KeepRow {
  const char* what;
  const char* formula;
  std::vector<testutil::AsmLine> lines;
  std::vector<int> kept;
  int strategy = 0;
  std::vector<int> entries = {0x401000};
};

TEST_F(CollapseTest, WhatIsKept) {
  // Names no mnemonic but "call", so moves, adds and nops survive under it only because of their
  // position.
  const char* kPlain = "EF call('ExitProcess)";
  // The instruction at 0x401000 starts a procedure in every row and so always stays, even a nop;
  // the point of a row lies in its later lines. In "a jump target", the move at 0x401008 stays
  // because the jne leads there, while the equal move at 0x401002 goes.
  const std::vector<KeepRow> rows = {
      {"a straight run of moves and adds",
       kPlain,
       {{0x401000, "pushl %ebp"},
        {0x401001, "movl $1, %eax"},
        {0x401006, "addl $2, %eax"},
        {0x40100b, "ret"}},
       {0x401000, 0x40100b}},
      {"a jump target",
       kPlain,
       {{0x401000, "jne 0x401008"},
        {0x401002, "movl $1, %eax"},
        {0x401008, "movl $2, %eax"},
        {0x40100d, "ret"}},
       {0x401000, 0x401008, 0x40100d}},
      {"a call target",
       kPlain,
       {{0x401000, "call 0x401006"}, {0x401005, "nop"}, {0x401006, "movl $2, %eax"}},
       {0x401000, 0x401006}},
      {"the first instruction of each procedure",
       kPlain,
       {{0x401000, "ret"}, {0x401010, "movl $1, %eax"}, {0x401015, "movl $2, %eax"}},
       {0x401000, 0x401010},
       0,
       {0x401000, 0x401010}},
      {"a mnemonic of a predicate with arguments",
       "EF movl('5, *)",
       {{0x401000, "ret"}, {0x401001, "movl $5, %eax"}, {0x401006, "addl $1, %eax"}},
       {0x401000, 0x401001}},
      {"a mnemonic of a predicate without arguments",
       "EF int3",
       {{0x401000, "ret"}, {0x401001, "int3"}, {0x401002, "nop"}},
       {0x401000, 0x401001}},
      {"a mnemonic of the strategy header only",
       "[strategy keywords] cld\nEF call('ExitProcess)",
       {{0x401000, "ret"}, {0x401001, "cld"}, {0x401002, "std"}},
       {0x401000, 0x401001},
       1},
      {"a regular predicate names no mnemonic",
       "EF #nop#",
       {{0x401000, "ret"}, {0x401001, "nop"}},
       {0x401000}},
      {"the stack's instructions, leave among them",
       kPlain,
       {{0x401000, "nop"},
        {0x401001, "pushl %ebp"},
        {0x401002, "movl %esp, %ebp"},
        {0x401004, "leave"},
        {0x401005, "popl %ebx"},
        {0x401006, "retn"},
        {0x401007, "cld"}},
       {0x401000, 0x401001, 0x401004, 0x401005, 0x401006}},
      {"a jump into the unknown marks nothing",
       kPlain,
       {{0x401000, "jmp %eax"}, {0x401002, "movl $1, %eax"}, {0x401007, "ret"}},
       {0x401000, 0x401007}},
      {"a jump out of the program marks nothing",
       kPlain,
       {{0x401000, "jmp 0x500000"}, {0x401005, "movl $1, %eax"}, {0x40100a, "ret"}},
       {0x401000, 0x40100a}},
  };
  for (const KeepRow& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share the global program and formula, so each must start from a cleared state.
    reset();
    program(row.lines, row.entries);
    read_formula(row.formula, row.strategy);
    perform_abstraction(ctlTree);
    // The whole list is compared, so an instruction wrongly kept fails a row just as one wrongly
    // deleted does.
    EXPECT_EQ(addresses(), row.kept);
  }
}

TEST_F(CollapseTest, EveryKnownTargetOfAJumpIsKept) {
  program({{0x401000, "jmp %eax"},
           {0x401002, "movl $1, %eax"},
           {0x401007, "movl $2, %eax"},
           {0x40100c, "movl $3, %eax"},
           {0x401011, "ret"}},
          {0x401000});
  // The jump goes through %eax, so its targets are the values recorded for %eax at its address:
  // 4198407 is 0x401007 and 4198412 is 0x40100c. The third value, TOP, names no address and adds
  // no label.
  state(0x401000, "eax", "4198407");
  state(0x401000, "eax", "4198412");
  state(0x401000, "eax", "TOP");
  std::set<int> labels;
  collect_income_labels(labels);
  EXPECT_EQ(labels, (std::set<int>{0x401007, 0x40100c}));
  // The start address counts as a label too, although no jump leads to it.
  startAddr = 0x401002;
  // Emptied first, so that the second result does not rest on labels left from the first call.
  labels.clear();
  collect_income_labels(labels);
  EXPECT_EQ(labels, (std::set<int>{0x401002, 0x401007, 0x40100c}));
  // With no formula, the three moves can survive only as labels; without them just the jump and
  // the return would be left.
  perform_abstraction(nullptr);
  EXPECT_EQ(addresses(), (std::vector<int>{0x401000, 0x401002, 0x401007, 0x40100c, 0x401011}));
}

TEST_F(CollapseTest, MnemonicsOfLinearTimeFormulas) {
  // G (X hlt && (true U cld)) && #nop#, as the linear-time reader builds it.
  FormulaTree regular = ftree_create(F_REG, n("nop"), nullptr, nullptr);
  regular->marker = 1;
  FormulaTree until = ftree_create(F_U, 0, ftree_create(F_TRUEEXP, 0, nullptr, nullptr),
                                   ftree_create(F_IDENT, n("cld"), nullptr, nullptr));
  FormulaTree next =
      ftree_create(F_X, 0, ftree_create(F_IDENT, n("hlt"), nullptr, nullptr), nullptr);
  // G has no node of its own here: G φ is built as false R φ, so the search must also go through
  // the right side of F_R.
  FormulaTree formula =
      ftree_create(F_AND, 0,
                   ftree_create(F_R, 0, ftree_create(F_FALSEEXP, 0, nullptr, nullptr),
                                ftree_create(F_AND, 0, next, until)),
                   regular);
  // "hlt" is found below X and "cld" on the right of U. "nop" is missing because it stands in an
  // F_REG node, whose names are stack contents and not instructions.
  EXPECT_EQ(collapse_named_mnemonics(formula), (std::set<Name>{n("cld"), n("hlt")}));
  // A null formula is allowed and names nothing.
  EXPECT_TRUE(collapse_named_mnemonics(nullptr).empty());
  regular->marker = 0;
  ftree_delete(formula);
}

TEST_F(CollapseTest, OperandsAreListedInTheirOwnForms) {
  struct Row {
    const char* text;
    const char* line;
  };
  // The spaces are part of the expected text. An address without displacement is listed without
  // parentheses, so "pushl (%eax)" reads like a push of the register itself. A scale of 0 is left
  // blank, while a scale of 2 or 4 is printed.
  const Row rows[] = {
      {"movl -4(%ebp), %eax", "0x00401000: movl  -4 (%ebp  ), %eax   \n"},
      {"movl 4(%ebp,,2), %eax", "0x00401000: movl  4 (%ebp  ,  ,2), %eax   \n"},
      {"pushl 8(%ebp)", "0x00401000: pushl  8 (%ebp  ) \n"},
      {"pushl (%eax)", "0x00401000: pushl  %eax   \n"},
      {"leal (%eax,%ecx,4), %edx", "0x00401000: leal  %eax  ,%ecx  ,4, %edx   \n"},
      {"movl 16(,%esi,0), %eax", "0x00401000: movl  16 (,%esi  ,  ), %eax   \n"},
      {"movl (,,0), %eax", "0x00401000: movl  ,  ,  , %eax   \n"},
      {"pushl $-16", "0x00401000: pushl  -16   \n"},
      {"call 0x402000", "0x00401000: call  4202496   \n"},
      {"ret", "0x00401000: ret   \n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    reset();
    add(0x401000, row.text);
    // The listing begins with an empty line, even for a single instruction.
    EXPECT_EQ(listing(Program), std::string("\n") + row.line);
  }
}

TEST_F(CollapseTest, TheStartInstructionIsListedByName) {
  program({{0x400fff, "nop"}, {0x401000, "pushl %ebp"}}, {0x401000});
  // 0x400fff is not among the procedure entries, so only startAddr can give it the name "start"
  // and keep its nop through the abstraction below.
  startAddr = 0x400fff;
  EXPECT_EQ(listing(Program), "\nstart: nop   \n0x00401000: pushl  %ebp   \n");
  // A null program is accepted and prints just the leading newline.
  EXPECT_EQ(listing(nullptr), "\n");
  perform_abstraction(nullptr);
  EXPECT_EQ(addresses(), (std::vector<int>{0x400fff, 0x401000}));
}

}  // namespace
