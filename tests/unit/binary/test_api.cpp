// test_api.cpp: completing the import table from the API definitions, and the
// definitions the project ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "binary/api.h"
#include "binary/imports.h"
#include "import_fixture.h"
#include "testutil.h"

namespace {

using testutil::read_file;
using testutil::write_file;
using Row = std::tuple<int, std::string, int, int>;

// Each test fills the import table with table(), feeds definition text through definitions(), and
// compares the rows afterwards. In a row, type 0 means the calling convention is still unknown;
// those are the rows that the definitions may complete.
class ApiTest : public testutil::ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    // The parser reads "stubs/API.def" relative to the current directory, which is the test's
    // scratch directory, so the folder must exist before definitions() writes there.
    std::filesystem::create_directories("stubs");
  }
  /// A fresh table holding `rows` (address, name, parameters, type).
  void table(const std::vector<Row>& rows) {
    imports_new_tables();
    for (const auto& [addr, name, params, type] : rows) {
      importTable->store(addr, ImportFunction{n(name), params, type});
    }
  }
  void definitions(const std::string& text) {
    // The file is rewritten on each call, so no definitions carry over from one case to the next.
    write_file("stubs/API.def", text);
    parseAPIFunctions();
  }
};

TEST_F(ApiTest, DefinitionsCompleteImportsOfUnknownConvention) {
  struct Case {
    const char* definitions;
    std::vector<Row> before;
    std::vector<Row> after;
  };
  // The number after "@" is the parameter count and the convention word selects the type:
  // "CloseHandle@1" with WINAPI turns (0, 0) into (1, 1). A "void" result with __stdcall gives 11.
  const Case cases[] = {
      {"BOOL WINAPI CloseHandle@1\n",
       {{0x402000, "CloseHandle", 0, 0}},
       {{0x402000, "CloseHandle", 1, 1}}},
      {"void __stdcall ExitProcess@1\n",
       {{0x402000, "ExitProcess", 0, 0}},
       {{0x402000, "ExitProcess", 1, 11}}},
      {"int __cdecl printf@2 int __declspec D@3 int __fastcall F@4\n",
       {{0x402000, "printf", 0, 0}, {0x402004, "D", 0, 0}, {0x402008, "F", 0, 0}},
       {{0x402000, "printf", 2, 2}, {0x402004, "D", 3, 3}, {0x402008, "F", 4, 4}}},
      // Both addresses of a name imported twice.
      {"int WINAPI MessageBoxA@4\n",
       {{0x402000, "MessageBoxA", 0, 0}, {0x402010, "MessageBoxA", 0, 0}},
       {{0x402000, "MessageBoxA", 4, 1}, {0x402010, "MessageBoxA", 4, 1}}},
      // A convention from a prototype stays, whatever the definitions say.
      {"int WINAPI Foo@5\n", {{0x402000, "Foo", 2, 2}}, {{0x402000, "Foo", 2, 2}}},
      // Names the table does not hold, and imports no entry names.
      {"BOOL WINAPI CloseHandle@1\n", {{0x402000, "Sleep", 0, 0}}, {{0x402000, "Sleep", 0, 0}}},
      // Any other character only separates words; "VOID" is no "void".
      {"VOID WINAPI Sleep@1;\n--BOOL.WINAPI.CloseHandle@1",
       {{0x402000, "Sleep", 0, 0}, {0x402004, "CloseHandle", 0, 0}},
       {{0x402000, "Sleep", 1, 1}, {0x402004, "CloseHandle", 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definitions);
    // The table has to be filled first, because parsing completes rows that are already there and
    // adds none for other names.
    table(c.before);
    definitions(c.definitions);
    EXPECT_EQ(table_rows(), c.after);
  }
}

TEST_F(ApiTest, MissingFileChangesNothing) {
  table({{0x402000, "CloseHandle", 0, 0}});
  // This removes a directory only when it is empty, which holds here because the test has not
  // called definitions().
  std::filesystem::remove("stubs");
  parseAPIFunctions();
  EXPECT_EQ(table_rows(), (std::vector<Row>{{0x402000, "CloseHandle", 0, 0}}));
}

TEST_F(ApiTest, SyntaxErrorsAreFatal) {
  struct Case {
    const char* definitions;
    const char* message;
  };
  const Case cases[] = {
      {"BOOL WINAPI CloseHandle@x4\n", "syntax error, line 1, token x4"},
      {"BOOL WINAPI CloseHandle@1\nBOOL WINAPI ReadFile 5\n", "syntax error, line 2, token 5"},
      // __thiscall is no convention of the definitions.
      {"int __thiscall Foo@2\n", "syntax error, line 1, token __thiscall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definitions);
    table({{0x402000, "CloseHandle", 0, 0}});
    // Eq compares the whole of standard error, so any additional output would fail the case as
    // well.
    EXPECT_EXIT(definitions(c.definitions), testing::ExitedWithCode(1),
                testing::Eq(std::string("error: syntax error in parsing API functions: ") +
                            c.message + "\n"));
  }
}

TEST_F(ApiTest, ShippedDefinitionsAreParameterCounts) {
  const std::string shipped = read_file(testutil::source_path("data/stubs/API.def"));
  // With an empty text the loops below would have nothing to go through and would pass without
  // checking anything.
  ASSERT_FALSE(shipped.empty());
  // Import every name the file defines, at addresses of their own.
  std::vector<Row> rows;
  std::set<std::string> names;
  std::istringstream lines(shipped);
  // Each definition is taken as three blank-separated words, such as "BOOL", "WINAPI" and
  // "CloseHandle@1". A definition in the shipped file with more or fewer words would shift the
  // grouping of all that follow.
  for (std::string result, conv, entry; lines >> result >> conv >> entry;) {
    const std::string name = entry.substr(0, entry.find('@'));
    EXPECT_TRUE(names.insert(name).second) << name << " is defined twice";
    // Rows are keyed by address, so each gets its own: 0x402000, 0x402004, 0x402008 and so on.
    rows.emplace_back(0x402000 + 4 * static_cast<int>(rows.size()), name, 0, 0);
  }
  table(rows);
  definitions(shipped);
  for (const auto& [addr, name, params, type] : table_rows()) {
    // Every row went in with type 0, so a row that still has it was not completed by the parser.
    EXPECT_NE(type, 0) << name << " was not read";
  }
  // The address column is only a filler here, since the real address depends on the position of
  // the name in the shipped file.
  const std::vector<Row> expected = {
      {0, "CloseHandle", 1, 1},     {0, "ExitProcess", 1, 1},   {0, "MessageBoxA", 4, 1},
      {0, "GetProcAddress", 2, 1},  {0, "LoadLibraryA", 1, 1},  {0, "CreateFileA", 7, 1},
      {0, "ReadFile", 5, 1},        {0, "WriteFile", 5, 1},     {0, "GetModuleFileNameA", 3, 1},
      {0, "CopyFileA", 3, 1},       {0, "RegOpenKeyExA", 5, 1}, {0, "RegSetValueExA", 6, 1},
      {0, "CreateProcessA", 10, 1}, {0, "VirtualAlloc", 4, 1},  {0, "Sleep", 1, 1},
      {0, "printf", 2, 2},
  };
  for (const auto& [unused, name, params, type] : expected) {
    SCOPED_TRACE(name);
    // The lookup goes from name to address and then from address to entry, so it does not depend
    // on the order of the definitions.
    const ImportFunction* entry = importTable->find(findfuncAddr(n(name)));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->paramNum, params);
    EXPECT_EQ(entry->type, type);
  }
}

}  // namespace
