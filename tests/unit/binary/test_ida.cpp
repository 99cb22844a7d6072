// test_ida.cpp: reading the batch disassembler's listings into the import
// table and the annotated indirect calls, and running the disassembler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "base/process.h"
#include "binary/ida.h"
#include "binary/imports.h"
#include "import_fixture.h"
#include "testutil.h"

namespace {

using testutil::read_file;
using testutil::write_file;
using Row = std::tuple<int, std::string, int, int>;

class IdaTest : public testutil::ImportTest {};

const char kExterns[] = ".idata:00402000 ; Segment type: Externs\n";
const char kCode[] = ".text:00401000 ; Segment type: Pure code\n";

TEST_F(IdaTest, PrototypeFormsGiveNameParametersAndConvention) {
  struct Case {
    const char* comment;
    const char* name;
    int params;
    int type;
  };
  const Case cases[] = {
      {"void __stdcall ExitProcess(UINT uExitCode)", "ExitProcess", 1, 1},
      {"int __thiscall Widget::resize(int width, int height)", "resize", 3, 1},
      {"int __cdecl printf(...)", "printf", 1, 2},
      {"int __cdecl sprintf(char *buffer, const char *format, ...)", "sprintf", 3, 2},
      {"__declspec(dllimport) BOOL __stdcall CloseHandle(HANDLE hObject)", "CloseHandle", 1, 1},
      {"int __declspec Plain(int a, int b)", "Plain", 2, 3},
      {"int __fastcall Fast(int a, int b)", "Fast", 2, 4},
      {"void __cdecl std::terminate()", "terminate", 0, 2},
      {"int __cdecl std::chrono::now(void)", "now", 1, 2},
      {"BOOL __stdcall EnumWindows(BOOL (__stdcall *lpEnumFunc)(HWND, LPARAM), LPARAM lParam)",
       "EnumWindows", 2, 1},
      {"DWORD __stdcall GetTickCount(void)", "GetTickCount", 1, 1},
      {"DWORD __stdcall GetVersion()", "GetVersion", 0, 1},
      {"void __stdcall __noreturn ExitThread(DWORD dwExitCode)", "ExitThread", 1, 1},
      {"const char *__thiscall exception::what(void) const", "what", 2, 1},
      {"int __cdecl main(int argc, const char **argv, const char **envp)", "main", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    testutil::reset_import_state();
    write_file("import_API.lst", std::string(kExterns) + ".idata:00402000 ; " + c.comment +
                                     "\n.idata:00402000                 extrn " + c.name +
                                     ":dword\n");
    read_listings();
    EXPECT_EQ(table_rows(), (std::vector<Row>{{0x402000, c.name, c.params, c.type}}));
  }
}

TEST_F(IdaTest, ExternLinesWithAndWithoutImportPrefix) {
  write_file("import_API.lst",
             std::string(kExterns) +
                 ".idata:00402000                 extrn ExitProcess:dword\n"
                 ".idata:00402004                 extrn __imp_GetProcAddress:dword\n"
                 // A comment without a convention is no prototype.
                 ".idata:00402008                 extrn __imp_Sleep:dword ; DATA XREF: start+4\n"
                 // An address that has an entry keeps it.
                 ".idata:00402008                 extrn Other:dword\n");
  read_listings();
  EXPECT_EQ(table_rows(), (std::vector<Row>{{0x402000, "ExitProcess", 0, 0},
                                            {0x402004, "GetProcAddress", 0, 0},
                                            {0x402008, "Sleep", 0, 0}}));
  EXPECT_TRUE(call_rows().empty());
}

TEST_F(IdaTest, PrototypeReplacesTheExternOfItsAddressWhicheverComesFirst) {
  const std::string proto = ".idata:00402000 ; void __stdcall ExitProcess(UINT uExitCode)\n";
  const std::string ext = ".idata:00402000                 extrn __imp_ExitProcess:dword\n";
  for (const std::string& body : {proto + ext, ext + proto}) {
    SCOPED_TRACE(body);
    testutil::reset_import_state();
    write_file("import_API.lst", kExterns + body);
    read_listings();
    EXPECT_EQ(table_rows(), (std::vector<Row>{{0x402000, "ExitProcess", 1, 1}}));
    // The name index follows the replacement.
    EXPECT_EQ(findfuncAddr(n("ExitProcess")), 0x402000);
  }
}

TEST_F(IdaTest, ExternAndPrototypeOnOneLineKeepTheLineAddress) {
  write_file("import_API.lst",
             std::string(kExterns) + ".idata:00402008 extrn Foo:dword ; int __stdcall Foo(int)\n");
  read_listings();
  EXPECT_EQ(table_rows(), (std::vector<Row>{{0x402008, "Foo", 1, 1}}));
}

TEST_F(IdaTest, CarriageReturnsBeforeNewlinesAreSkipped) {
  write_file("import_code.lst",
             ".text:00401000 ; Segment type: Pure code\r\n"
             ".text:00401030                 call    eax ; MessageBoxA\r\n"
             ".idata:00402000 ; Segment type: Externs\r\n"
             ".idata:00402000 ; void __stdcall ExitProcess(UINT uExitCode)\r\n"
             ".idata:00402004                 extrn __imp_MessageBoxA:dword\r\n");
  read_listings();
  EXPECT_EQ(table_rows(),
            (std::vector<Row>{{0x402000, "ExitProcess", 1, 1}, {0x402004, "MessageBoxA", 0, 0}}));
  EXPECT_EQ(call_rows(), (std::vector<std::pair<int, std::string>>{{0x401030, "MessageBoxA"}}));
}

TEST_F(IdaTest, CallCommentsNameTheFunctionCalled) {
  write_file("import_code.lst",
             std::string(kCode) +
                 ".text:00401030                 call    eax ; Indirect Call Near MessageBoxA\n"
                 // Opcode bytes after the address leave the line's address alone.
                 ".text:00401040 FF 15 00 20 40 00  call    ds:dword_402000 ; Indirect Call Near "
                 "Procedure\n"
                 ".text:00401050                 call    sub_401010\n"
                 ".text:00401055                 push    ebp ; not_a_call\n");
  read_listings();
  EXPECT_EQ(call_rows(), (std::vector<std::pair<int, std::string>>{{0x401030, "MessageBoxA"},
                                                                   {0x401040, "Procedure"}}));
  EXPECT_TRUE(table_rows().empty());
}

TEST_F(IdaTest, SegmentSwitchesAndTheStateCarriedIntoTheSecondListing) {
  write_file("import_code.lst",
             // Nothing counts before the first switch line.
             ".idata:00402100                 extrn Early:dword\n"
             ".idata:00402000 ; Segment type: Externs\n"
             ".idata:00402000                 extrn A:dword\n"
             ".text:00401000 ; Segment type: Pure code\n"
             ".text:00401000                 extrn B:dword\n"
             ".text:00401010                 call    eax ; C\n"
             ".idata:00402010 ; Segment type: Externs\n"
             ".idata:00402010                 extrn D:dword\n");
  // No switch line: read on in the externs segment the first listing ended in.
  write_file("import_API.lst", ".idata:00402014                 extrn E:dword\n");
  read_listings();
  EXPECT_EQ(
      table_rows(),
      (std::vector<Row>{{0x402000, "A", 0, 0}, {0x402010, "D", 0, 0}, {0x402014, "E", 0, 0}}));
  EXPECT_EQ(call_rows(), (std::vector<std::pair<int, std::string>>{{0x401010, "C"}}));
}

TEST_F(IdaTest, ListingWithoutSwitchLineOrMissingGivesEmptyTables) {
  write_file("import_API.lst", ".idata:00402000                 extrn ExitProcess:dword\n");
  testing::internal::CaptureStdout();
  ida_read_listings();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "I am working. \n");
  ASSERT_NE(importTable, nullptr);
  ASSERT_NE(IndirectCalls, nullptr);
  EXPECT_TRUE(importTable->empty());
  EXPECT_TRUE(IndirectCalls->empty());
}

TEST_F(IdaTest, SyntaxErrorsNameLineTokenAndLabel) {
  struct Case {
    std::string code;  // empty: no import_code.lst
    std::string api;   // empty: no import_API.lst
    std::string message;
  };
  const std::string bad = ".idata:00402000 ; void __stdcall (int x)\n";
  const Case cases[] = {
      {kExterns + bad, "", "syntax error, line 2, token  (, label: 00402000"},
      // The second listing counts its lines from 0.
      {"", kExterns + bad, "syntax error, line 1, token  (, label: 00402000"},
      {kExterns, ".idata:00402004 ; int __stdcall F(int a))\n",
       "syntax error, line 0, token  ), label: 00402004"},
      // A function-pointer type has at most nine parameters.
      {kExterns, "\n.idata:00402004 ; int __stdcall F(void (*f)(a, b, c, d, e, f, g, h, i, j))\n",
       "syntax error, line 1, token  ), label: 00402004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::remove("import_code.lst");
    std::remove("import_API.lst");
    if (!c.code.empty()) write_file("import_code.lst", c.code);
    if (!c.api.empty()) write_file("import_API.lst", c.api);
    EXPECT_EXIT(
        read_listings(), testing::ExitedWithCode(1),
        testing::Eq("error: syntax error in Assembly program from IDA Pro: " + c.message + "\n\n"));
  }
}

TEST_F(IdaTest, RunsTheDisassemblerAndReadsWhatItLeaves) {
  testutil::EnvGuard path_guard("PATH");
  const std::string tools = testutil::source_path("tests/e2e/binary/tools");
  setenv("PATH", (tools + ":" + getenv("PATH")).c_str(), 1);
  std::filesystem::create_directories("my prog.exe.fx");
  write_file("my prog.exe.fx/import_code.lst",
             std::string(kCode) + ".text:00401030                 call    eax ; MessageBoxA\n");
  write_file("my prog.exe.fx/import_API.lst",
             ".idata:00402000 ; Segment type: Externs\n"
             ".idata:00402000 ; void __stdcall ExitProcess(UINT uExitCode)\n"
             ".idata:00402000                 extrn ExitProcess:dword\n"
             ".idata:00402004                 extrn __imp_MessageBoxA:dword\n");
  std::filesystem::create_directories("stubs");
  write_file("stubs/API.def", "int WINAPI MessageBoxA@4\n");
  // Listings left from before would not parse; they are removed first.
  write_file("import_code.lst", kExterns + std::string(".idata:00402000 ; int __stdcall (\n"));

  testing::internal::CaptureStdout();
  build_ImportTable("my prog.exe");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "executing idal -B -oa my prog.exe\nI am working. \n");
  EXPECT_EQ(read_file("tool-calls.log"), "idal [-B] [-oa] [my prog.exe]\n");
  EXPECT_FALSE(std::filesystem::exists("a.idb"));
  EXPECT_EQ(table_rows(),
            (std::vector<Row>{{0x402000, "ExitProcess", 1, 1}, {0x402004, "MessageBoxA", 4, 1}}));
  EXPECT_EQ(call_rows(), (std::vector<std::pair<int, std::string>>{{0x401030, "MessageBoxA"}}));
}

TEST_F(IdaTest, MissingDisassemblerIsFatal) {
  testutil::EnvGuard path_guard("PATH");
  setenv("PATH", dir.path().c_str(), 1);
  EXPECT_EXIT(build_ImportTable("prog.exe"), testing::ExitedWithCode(1),
              testing::Eq("error: did not find idal executable\n\n"));
}

TEST_F(IdaTest, JakstabStandInWritesListingBesideTheExecutableAndStatesToOutput) {
  const std::string jakstab = testutil::source_path("tests/e2e/binary/tools/jakstab");
  std::filesystem::create_directories("dir.v2/prog.exe.fx");
  write_file("dir.v2/prog.exe.fx/jak.asm", "0x00401000: ret\n");
  write_file("dir.v2/prog.exe.fx/a.states", "(0x00401000_0, BAT: Var = {esp = Stack+-8})\n");
  const char* listing_run[] = {jakstab.c_str(),   "-h",   "--cpa", "c", "-m",
                               "dir.v2/prog.exe", nullptr};
  const char* state_run[] = {jakstab.c_str(), "-s", "-h", "-m", "dir.v2/prog.exe", nullptr};
  process_run(listing_run, nullptr);
  process_run(state_run, "a.states");
  EXPECT_EQ(read_file("dir.v2/prog_jak.asm"), "0x00401000: ret\n");
  EXPECT_EQ(read_file("a.states"), "(0x00401000_0, BAT: Var = {esp = Stack+-8})\n");
  EXPECT_EQ(read_file("tool-calls.log"),
            "jakstab [-h] [--cpa] [c] [-m] [dir.v2/prog.exe]\n"
            "jakstab [-s] [-h] [-m] [dir.v2/prog.exe]\n");

  // Missing fixtures produce nothing.
  const char* other_listing[] = {jakstab.c_str(), "-m", "other.exe", nullptr};
  const char* other_states[] = {jakstab.c_str(), "-s", "-m", "other.exe", nullptr};
  process_run(other_listing, nullptr);
  process_run(other_states, "a.states");
  EXPECT_EQ(read_file("a.states"), "");
  EXPECT_FALSE(std::filesystem::exists("other_jak.asm"));
}

}  // namespace
