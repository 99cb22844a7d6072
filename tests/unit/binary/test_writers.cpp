// test_writers.cpp: the translated model of an executable as text: the rule
// listing, the import table and the push map, on programs built in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary/asm.h"
#include "binary/imports.h"
#include "binary/program.h"
#include "binary/writers.h"
#include "core/name.h"
#include "testutil.h"

namespace {

class WritersTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    program_reset();
    imports_reset();
    writers_reset();
    name_reset();
    name_global_empty();
  }

  static Name n(const std::string& text) { return name_create(text.c_str()); }

  static ASMEXP cons(int value) { return createExp(CONS, value, 0, 0, 0); }
  static ASMEXP reg(const char* name) { return createExp(REG_ADDR, n(name), 0, 0, 0); }
  static ASMEXP mem() { return createExp(MEM_ADDR, n("ebp"), 0, 1, -4); }

  /// Stores the instruction `inst` with the operand `source` (null for none)
  /// at `addr`.
  static ASMStatement add(int addr, const char* inst, ASMEXP source = nullptr) {
    if (!Program) program_new();
    ASMStatement stmt = createStatement(n(inst), asm_operand_exp(source), asm_operand_exp(nullptr));
    EXPECT_TRUE(Program->insert(addr, stmt));
    return stmt;
  }

  /// Gives `stmt` one more state in which register `name` holds the text `value`.
  static void state(ASMStatement stmt, const char* name, const char* value) {
    ASMState s = new_asmstate(new AsmStateMap{{n(name), n(value)}}, nullptr, nullptr);
    s->next = stmt->asmstate;
    stmt->asmstate = s;
  }

  static void import(int addr, const char* name, int params, int type) {
    if (!importTable) imports_new_tables();
    importTable->store(addr, ImportFunction{n(name), params, type});
  }

  /// The rule listing of Program, without its start line.
  static std::string rules() {
    pdsfile = "out.pds";
    generatePDS(Program);
    const std::string text = testutil::read_file("out.pds");
    const std::string head = " ( 00000000 < # > ) \n\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    return text.substr(head.size());
  }

  testutil::ScratchDir dir_;
};

TEST_F(WritersTest, StartLineNamesTheStartAddressOrZero) {
  const std::vector<std::pair<int, std::string>> rows = {
      {-1, " ( 00000000 < # > ) \n\n"},
      {0x400fff, " ( 00400FFF < # > ) \n\n"},
      {0, " ( 00000000 < # > ) \n\n"},
  };
  for (const auto& [start, expected] : rows) {
    startAddr = start;
    pdsfile = "start.pds";
    generatePDS(nullptr);
    EXPECT_EQ(testutil::read_file("start.pds"), expected) << start;
  }
}

// One instruction at 0x401000 followed by a "nop" at 0x401005, the lines of
// the first instruction alone.
struct InstructionRow {
  const char* what;
  const char* inst;
  ASMEXP (*source)();
  std::string expected;
};

TEST_F(WritersTest, EachMnemonicWritesItsLines) {
  const std::vector<InstructionRow> rows = {
      {"constant push", "pushl", [] { return cons(7); }, "00401000  --> 00401005 <7>\n"},
      {"negative push", "pushl", [] { return cons(-16); }, "00401000  --> 00401005 <-16>\n"},
      {"unknown register push", "pushl", [] { return reg("ebx"); },
       "00401000  --> 00401005 <TOP>\n"},
      {"memory push", "pushl", [] { return mem(); }, "00401000  --> 00401005 <TOP>\n"},
      {"pop", "popl", [] { return reg("eax"); }, "00401000 <r> --> 00401005 \n"},
      {"leave", "leave", [] { return ASMEXP(nullptr); }, "00401000 <r> --> 00401005 \n"},
      {"conditional jump", "jle", [] { return cons(0x400000); },
       "00401000  --> 00401005 \n00401000  --> 00400000 \n"},
      {"conditional jump into the unknown", "jne", [] { return reg("eax"); },
       "00401000  --> 00401005 \n"},
      {"unlisted jump falls through", "jns", [] { return cons(0x400000); },
       "00401000  --> 00401005 \n"},
      {"jump", "jmp", [] { return cons(0x400000); }, "00401000  --> 00400000 \n"},
      {"jump through a register without values", "jmp", [] { return reg("eax"); },
       "00401000  --> 00401005 \n"},
      {"call into the program", "call", [] { return cons(0x401005); },
       "00401000  --> 00401005 <00401005 >\n"},
      {"call through a register", "call", [] { return reg("eax"); },
       "00401000  --> TOP <00401005 >\n"},
      {"call of an address outside", "call", [] { return cons(0x500000); },
       "00401000  --> 00500000 <00401005 >\n00500000 < 00401005 > --> 00401005 \n"},
      {"ret", "ret", [] { return ASMEXP(nullptr); }, "00401000 < r > --> r \n"},
      {"retn", "retn", [] { return ASMEXP(nullptr); }, "00401000 < r > --> r \n"},
      {"iret", "iret", [] { return ASMEXP(nullptr); }, "00401000 < r > --> r \n"},
      {"other", "movl", [] { return reg("esp"); }, "00401000  --> 00401005 \n"},
  };
  for (const InstructionRow& row : rows) {
    reset();
    add(0x401000, row.inst, row.source());
    add(0x401005, "nop");
    EXPECT_EQ(rules(), row.expected + "00401005  --> 00401005 \n") << row.what;
  }
}

TEST_F(WritersTest, RegisterValuesOfEveryStateArePushedInAscendingOrder) {
  ASMStatement push = add(0x401000, "pushl", reg("ecx"));
  state(push, "ecx", "12");
  state(push, "ecx", "TOP");
  state(push, "ecx", "-3");
  state(push, "eax", "99");
  EXPECT_EQ(rules(),
            "00401000  --> 00401000 <-3>\n"
            "00401000  --> 00401000 <12>\n");
}

TEST_F(WritersTest, JumpTargetsAreWrittenInAscendingOrder) {
  ASMStatement jump = add(0x401000, "jmp", reg("eax"));
  state(jump, "eax", "4198416");
  state(jump, "eax", "4198408");
  add(0x401008, "ret");
  add(0x401010, "ret");
  EXPECT_EQ(rules(),
            "00401000  --> 00401008 \n"
            "00401000  --> 00401010 \n"
            "00401008 < r > --> r \n"
            "00401010 < r > --> r \n");
}

TEST_F(WritersTest, StdcallImportPopsItsParametersThroughNumberedStates) {
  import(0x402000, "Pair", 2, IMPORT_STDCALL);
  add(0x401000, "call", cons(0x402000));
  add(0x401005, "ret");
  EXPECT_EQ(rules(),
            "00401000  --> 00402000 <00401005 >\n"
            "00402000 < r > --> 00402000_1 \n"
            "00402000_1 < r > --> 00402000_2 \n"
            "00402000_2 < r > --> 00401005 \n"
            "00401005 < r > --> r \n");
}

TEST_F(WritersTest, OtherImportsPopOnlyTheReturnAddress) {
  // __cdecl leaves its parameters to the caller; a __stdcall import without
  // parameters and one of unknown convention return the same way.
  const std::vector<std::pair<int, int>> rows = {
      {IMPORT_CDECL, 1}, {IMPORT_STDCALL, 0}, {IMPORT_UNKNOWN, 3}};
  for (const auto& [type, params] : rows) {
    reset();
    import(0x402004, "Single", params, type);
    add(0x401000, "call", cons(0x402004));
    add(0x401005, "ret");
    EXPECT_EQ(rules(),
              "00401000  --> 00402004 <00401005 >\n"
              "00402004 < 00401005 > --> 00401005 \n"
              "00401005 < r > --> r \n")
        << type << " " << params;
  }
}

TEST_F(WritersTest, EveryCallSiteGetsItsOwnStub) {
  import(0x402000, "One", 1, IMPORT_STDCALL);
  add(0x401000, "call", cons(0x402000));
  add(0x401005, "call", cons(0x402000));
  EXPECT_EQ(rules(),
            "00401000  --> 00402000 <00401005 >\n"
            "00402000 < r > --> 00402000_1 \n"
            "00402000_1 < r > --> 00401005 \n"
            "00401005  --> 00402000 <00401005 >\n"
            "00402000 < r > --> 00402000_1 \n"
            "00402000_1 < r > --> 00401005 \n");
}

TEST_F(WritersTest, ImportTableOneLinePerEntryInAddressOrder) {
  pdsfile = "none.API";
  generateAPI(nullptr);
  EXPECT_EQ(testutil::read_file("none.API"), "");
  imports_new_tables();
  pdsfile = "empty.API";
  generateAPI(importTable);
  EXPECT_EQ(testutil::read_file("empty.API"), "");
  import(0x402004, "MessageBoxA", 4, IMPORT_STDCALL);
  import(0x402000, "ExitProcess", 1, IMPORT_STDCALL + IMPORT_VOID);
  import(0x402008, "printf", 0, IMPORT_CDECL);
  pdsfile = "full.API";
  generateAPI(importTable);
  EXPECT_EQ(testutil::read_file("full.API"),
            "00402000,\"ExitProcess\":1\n"
            "00402004,\"MessageBoxA\":4\n"
            "00402008,\"printf\":0\n");
}

TEST_F(WritersTest, PushMapListsRegisterPushesThatMayBeUnknown) {
  add(0x401000, "pushl", reg("ebp"));
  ASMStatement known = add(0x401001, "pushl", reg("ecx"));
  state(known, "ecx", "5");
  ASMStatement offset = add(0x401002, "pushl", reg("esi"));
  state(offset, "esi", "+-8");
  add(0x401003, "pushl", cons(7));
  add(0x401008, "pushl", mem());
  add(0x40100b, "popl", reg("ebx"));
  pdsfile = "out.TOPmap";
  generatePushMap(Program);
  EXPECT_EQ(testutil::read_file("out.TOPmap"),
            "00401000 : ebp  \n"
            "00401002 : esi  \n");
}

TEST_F(WritersTest, AnExistingFileIsReplaced) {
  testutil::write_file("out.API", "stale text that is longer than the table\n");
  import(0x402000, "A", 1, IMPORT_STDCALL);
  pdsfile = "out.API";
  generateAPI(importTable);
  EXPECT_EQ(testutil::read_file("out.API"), "00402000,\"A\":1\n");
}

TEST_F(WritersTest, FileThatDoesNotOpenIsFatal) {
  std::filesystem::create_directory("taken.pds");
  pdsfile = "taken.pds";
  EXPECT_EXIT(generatePDS(nullptr), testing::ExitedWithCode(1),
              "^error: cannot open file taken.pds\n$");
  pdsfile = "missing/dir.API";
  EXPECT_EXIT(generateAPI(nullptr), testing::ExitedWithCode(1),
              "^error: cannot open file missing/dir.API\n$");
}

}  // namespace
