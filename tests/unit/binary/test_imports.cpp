// test_imports.cpp: the import table, its lookups and listings, and the
// rewriting of calls through thunks and annotated indirect calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "binary/asm.h"
#include "binary/imports.h"
#include "binary/program.h"
#include "import_fixture.h"
#include "testutil.h"

namespace {

using Row = std::tuple<int, std::string, int, int>;

class ImportsTest : public testutil::ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    program_reset();
  }
  void TearDown() override {
    program_reset();
    ImportTest::TearDown();
  }

  /// An operand written "0x..." (a constant), "%reg" (a register) or "(mem)"
  /// (a memory operand); null for the empty text.
  static ASMEXP operand(const std::string& text) {
    if (text.empty()) return nullptr;
    if (text[0] == '%') return createExp(REG_ADDR, n(text.substr(1)), 0, 0, 0);
    if (text == "(mem)") return createExp(MEM_ADDR, n("ebp"), 0, 1, 8);
    return createExp(CONS, static_cast<int>(std::stoul(text, nullptr, 16)), 0, 0, 0);
  }
  static std::string operand_text(ASMEXP exp) {
    if (!exp) return "";
    char buf[16];
    switch (exp->type) {
      case CONS:
        snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(exp->base));
        return buf;
      case REG_ADDR:
        return "%" + text(exp->base);
      default:
        return "(mem)";
    }
  }

  /// A new Program of instructions "ADDR MNEMONIC [SOURCE [DESTINATION]]"
  /// (hexadecimal addresses) with the procedure entries `entries`.
  static void program(const std::vector<std::string>& lines, const std::vector<int>& entries) {
    program_new();
    for (const std::string& line : lines) {
      std::istringstream in(line);
      std::string addr, inst, source, destination;
      in >> addr >> inst >> source >> destination;
      ASSERT_TRUE(Program->insert(static_cast<int>(std::stoul(addr, nullptr, 16)),
                                  createStatement(n(inst), asm_operand_exp(operand(source)),
                                                  asm_operand_exp(operand(destination)))));
    }
    for (int entry : entries) asmfunclist = AsmFuncInsert(asmfunclist, entry);
    location_num = Program->size();
  }
  /// Program in the form `program` takes.
  static std::vector<std::string> listing() {
    std::vector<std::string> lines;
    for (const auto& [addr, id] : Program->entries()) {
      const ASMStatement stmt = Program->statement(id);
      char head[16];
      snprintf(head, sizeof head, "%x", static_cast<unsigned>(addr));
      std::string line = head + (" " + text(stmt->inst));
      for (ASMEXP exp : {stmt->source.exp, stmt->destination.exp}) {
        if (exp) line += " " + operand_text(exp);
      }
      lines.push_back(line);
    }
    return lines;
  }
  /// New tables importing ExitProcess at 0x402000 and MessageBoxA at 0x402004.
  static void two_imports() {
    imports_new_tables();
    importTable->store(0x402000, ImportFunction{n("ExitProcess"), 1, 1});
    importTable->store(0x402004, ImportFunction{n("MessageBoxA"), 4, 1});
  }
  static std::vector<int> entries() {
    std::vector<int> list;
    for (AsmFunc f = asmfunclist; f; f = f->next) list.push_back(f->name);
    return list;
  }
};

TEST_F(ImportsTest, LookupsWithoutATable) {
  EXPECT_EQ(importTable, nullptr);
  EXPECT_EQ(findfuncName(0x402000), 0);
  EXPECT_EQ(findfuncAddr(n("ExitProcess")), 0);
  testing::internal::CaptureStdout();
  print_func_table(importTable);
  print_IndirectCalls(IndirectCalls);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ImportsTest, LookupsByAddressAndByName) {
  imports_new_tables();
  const Name exit_process = n("ExitProcess"), message_box = n("MessageBoxA");
  importTable->store(0x402008, ImportFunction{exit_process, 1, 1});
  importTable->store(0x402000, ImportFunction{exit_process, 1, 1});
  importTable->store(0x402004, ImportFunction{message_box, 4, 1});
  // A name imported twice answers with the lower address.
  EXPECT_EQ(findfuncAddr(exit_process), 0x402000);
  EXPECT_EQ(findfuncAddr(message_box), 0x402004);
  EXPECT_EQ(findfuncAddr(n("Sleep")), 0);
  EXPECT_EQ(findfuncName(0x402008), exit_process);
  EXPECT_EQ(findfuncName(0x402010), 0);

  // An extern line never replaces; a prototype replaces, and the name index
  // follows it.
  EXPECT_FALSE(importTable->insert(0x402000, ImportFunction{n("Other"), 0, 0}));
  EXPECT_EQ(findfuncName(0x402000), exit_process);
  importTable->store(0x402000, ImportFunction{n("Sleep"), 1, 1});
  EXPECT_EQ(findfuncAddr(exit_process), 0x402008);
  EXPECT_EQ(findfuncAddr(n("Sleep")), 0x402000);
  importTable->store(0x402008, ImportFunction{message_box, 4, 1});
  EXPECT_EQ(findfuncAddr(exit_process), 0);
  EXPECT_EQ(importTable->addresses_of(exit_process), nullptr);
  EXPECT_EQ(findfuncAddr(message_box), 0x402004);
  EXPECT_EQ(table_rows(), (std::vector<Row>{{0x402000, "Sleep", 1, 1},
                                            {0x402004, "MessageBoxA", 4, 1},
                                            {0x402008, "MessageBoxA", 4, 1}}));
}

TEST_F(ImportsTest, DiagnosticListingsInAddressOrder) {
  imports_new_tables();
  importTable->store(4202500, ImportFunction{n("MessageBoxA"), 4, 1});
  importTable->store(4202496, ImportFunction{n("ExitProcess"), 1, 11});
  (*IndirectCalls)[4198448] = n("MessageBoxA");
  (*IndirectCalls)[4198416] = n("Procedure");
  testing::internal::CaptureStdout();
  print_func_table(importTable);
  print_IndirectCalls(IndirectCalls);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "4202496 11 ExitProcess(1)\n"
            "4202500 1 MessageBoxA(4)\n"
            "4198416 call Procedure \n"
            "4198448 call MessageBoxA \n");
}

TEST_F(ImportsTest, ThunksAreBypassedAndRemoved) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::vector<int> entries_before;
    std::vector<std::string> after;
    std::vector<int> entries_after;
  };
  const Case cases[] = {
      {"a call through a thunk to an import slot",
       {"401000 pushl %ebp", "401001 movl %esp %ebp", "401003 call 0x401010", "401008 pushl 0x0",
        "40100a call 0x401020", "401010 pushl 0x5", "401012 popl %eax", "401013 ret",
        "401020 jmp 0x402000"},
       {0x401000, 0x401010, 0x401020},
       {"401000 pushl %ebp", "401001 movl %esp %ebp", "401003 call 0x401010", "401008 pushl 0x0",
        "40100a call 0x402000", "401010 pushl 0x5", "401012 popl %eax", "401013 ret"},
       {0x401000, 0x401010}},
      {"one thunk called from two sites",
       {"401000 call 0x401020", "401005 call 0x401020", "40100a ret", "401020 jmp 0x402004"},
       {0x401000, 0x401020},
       {"401000 call 0x402004", "401005 call 0x402004", "40100a ret"},
       {0x401000}},
      {"a thunk to a procedure, which becomes an entry",
       {"401000 call 0x401020", "401005 ret", "401020 jmp 0x401030", "401030 ret"},
       {0x401000, 0x401020},
       {"401000 call 0x401030", "401005 ret", "401030 ret"},
       {0x401000, 0x401030}},
      {"a jmp to a thunk goes to the import too",
       {"401000 call 0x401020", "401005 jmp 0x401020", "401020 jmp 0x402000"},
       {0x401000, 0x401020},
       {"401000 call 0x402000", "401005 jmp 0x402000"},
       {0x401000}},
      {"a tail jump alone makes a thunk go",
       {"401000 jmp 0x401020", "401020 jmp 0x402000"},
       {0x401000, 0x401020},
       {"401000 jmp 0x402000"},
       {0x401000}},
      {"a thunk to a thunk: the site goes to the end of the chain",
       {"401000 call 0x401020", "401020 jmp 0x401030", "401030 jmp 0x402000"},
       {0x401000, 0x401020, 0x401030},
       {"401000 call 0x402000"},
       {0x401000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_imports();
    program(c.before, c.entries_before);
    const int count = location_num;
    RemoveIndirectCalls();
    EXPECT_EQ(listing(), c.after);
    EXPECT_EQ(entries(), c.entries_after);
    EXPECT_EQ(location_num, count);
    program_reset();
  }
}

TEST_F(ImportsTest, JumpsThatAreNoThunksStay) {
  const std::vector<std::vector<std::string>> programs = {
      // The jmp goes to an address that is neither imported nor an instruction.
      {"401000 call 0x401020", "401020 jmp 0x405000"},
      // Targets that are no constants, and a thunk that jumps through a register.
      {"401000 call %eax", "401002 call (mem)", "401005 call 0x401020", "401020 jmp %eax"},
      // The call goes to no instruction, or to one that is no jmp.
      {"401000 call 0x402000", "401005 call 0x401020", "401020 pushl %ebp"},
      // A chain that runs in a circle is a loop.
      {"401000 call 0x401020", "401020 jmp 0x401030", "401030 jmp 0x401020"},
  };
  for (const std::vector<std::string>& lines : programs) {
    SCOPED_TRACE(lines.front());
    two_imports();
    program(lines, {0x401000, 0x401020});
    RemoveIndirectCalls();
    EXPECT_EQ(listing(), lines);
    EXPECT_EQ(entries(), (std::vector<int>{0x401000, 0x401020}));
    program_reset();
  }
}

TEST_F(ImportsTest, AnnotatedCallsTargetTheirImport) {
  imports_new_tables();
  importTable->store(0x402008, ImportFunction{n("ExitProcess"), 1, 1});
  importTable->store(0x402000, ImportFunction{n("ExitProcess"), 1, 1});
  (*IndirectCalls)[0x401000] = n("ExitProcess");
  (*IndirectCalls)[0x401004] = n("Procedure");    // not imported
  (*IndirectCalls)[0x401100] = n("ExitProcess");  // no instruction there
  program({"401000 call %eax %ebx", "401004 call (mem)", "401008 ret"}, {0x401000});
  RemoveIndirectCalls();
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"401000 call 0x402000", "401004 call (mem)", "401008 ret"}));
  EXPECT_EQ(IndirectCalls, nullptr);
  // Nothing is left to destroy the second time.
  RemoveIndirectCalls();
  EXPECT_EQ(IndirectCalls, nullptr);
}

TEST_F(ImportsTest, ListingCommentsRewriteTheirCalls) {
  testutil::write_file(
      "import_code.lst",
      ".text:00401000 ; Segment type: Pure code\n"
      ".text:00401030                 call    eax ; Indirect Call Near MessageBoxA\n"
      ".text:00401040                 call    ebx ; Indirect Call Near Procedure\n");
  testutil::write_file("import_API.lst",
                       ".idata:00402000 ; Segment type: Externs\n"
                       ".idata:00402000                 extrn ExitProcess:dword\n"
                       ".idata:00402004                 extrn __imp_MessageBoxA:dword\n");
  read_listings();
  program({"401030 call %eax", "401040 call %ebx", "401045 ret"}, {0x401030});
  RemoveIndirectCalls();
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"401030 call 0x402004", "401040 call %ebx", "401045 ret"}));
}

TEST_F(ImportsTest, WithoutProgramOnlyTheAnnotationsGo) {
  imports_new_tables();
  (*IndirectCalls)[0x401000] = n("ExitProcess");
  RemoveIndirectCalls();
  EXPECT_EQ(IndirectCalls, nullptr);
  EXPECT_EQ(Program, nullptr);
}

}  // namespace
