// test_drivers.cpp: the CTPL check of an executable entry by entry: which
// entries are tried and announced, in what order, and that each is checked on
// a model of its own, with nothing left behind from one entry to the next.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "abpds/abpds.h"
#include "abpds/abpdsread.h"
#include "abpds/afa.h"
#include "abpds/ctl.h"
#include "abpds/fixpoint.h"
#include "abpds/product.h"
#include "base/common.h"
#include "binary/asm.h"
#include "binary/drivers.h"
#include "binary/imports.h"
#include "binary/prefilter.h"
#include "binary/program.h"
#include "binary/walker.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "core/valuation.h"
#include "testutil.h"

namespace {

std::vector<int> checked;
std::vector<long> memory_at_entry;

void record_entry(int entry) {
  checked.push_back(entry);
  memory_at_entry.push_back(memory_current);
}

class DriversTest : public testing::Test {
 protected:
  void SetUp() override {
    reset();
    checked.clear();
    memory_at_entry.clear();
    drivers_entry_hook = record_entry;
  }
  void TearDown() override { reset(); }

  static void reset() {
    if (!common_strbuf) common_resource_init();
    drivers_reset();
    walker_reset();
    prefilter_reset();
    afa_reset();
    fixpoint_reset();
    product_reset();
    abpds_reset();
    abpdsread_reset();
    ctl_reset();
    asm_reset();
    imports_reset();
    program_reset();
    testutil::reset_run_state();
    name_global_empty();
  }

  /// Reads `formula` as the CTPL formula of the check, in -l3's settings.
  void formula(const std::string& text) {
    mc_check_binary = 1;
    mc_CTPL = 1;
    mc_depth = 1;
    testutil::write_file("f.ctpl", text);
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctpl");
    testing::internal::GetCapturedStdout();
  }

  static ASMEXP constant(int value) { return createExp(CONS, value, 0, 0, 0); }
  static ASMEXP reg(const char* name) { return createExp(REG_ADDR, name_create(name), 0, 0, 0); }

  /// Puts the instruction `mnemonic source, destination` at `addr`.
  static void put(int addr, const char* mnemonic, ASMEXP source = nullptr,
                  ASMEXP destination = nullptr) {
    ASSERT_TRUE(Program->insert(addr, createStatement(name_create(mnemonic), asm_operand_exp(source),
                                                      asm_operand_exp(destination))));
    location_num++;
  }
  static void entry(int addr) { asmfunclist = AsmFuncInsert(asmfunclist, addr); }

  /// The program's start: an empty import table and an empty Program.
  static void program() {
    imports_new_tables();
    program_new();
  }

  /// Runs the CTPL check; its standard output goes to `out`.
  static int check(std::string* out) {
    testing::internal::CaptureStdout();
    const int verdict = checking_binary();
    fflush(stdout);
    *out = testing::internal::GetCapturedStdout();
    return verdict;
  }

  /// The lines of `out` that announce entries, in order.
  static std::vector<std::string> announcements(const std::string& out) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < out.size()) {
      size_t end = out.find('\n', from);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(from, end - from);
      if (line.find("label: ") != std::string::npos) lines.push_back(line);
      from = end + 1;
    }
    return lines;
  }

  testutil::ScratchDir dir;
};

// An entry of the list that is no instruction is announced and passed over;
// without a start label no entry goes before the list.
TEST_F(DriversTest, ListedEntriesAreAnnouncedAlsoWhenPassedOver) {
  formula("EF call('f)\n");
  program();
  put(0x10, "pushl", constant(1));
  put(0x11, "popl", reg("eax"));
  put(0x12, "ret");
  entry(0x10);
  entry(0x20);
  std::string out;
  EXPECT_EQ(check(&out), 0);
  EXPECT_EQ(announcements(out),
            (std::vector<std::string>{" label: 00000010 ", " yes  label: 00000010 ",
                                      " label: 00000020 "}));
  EXPECT_EQ(checked, std::vector<int>{0x10});
}

// The start address goes first, unannounced; listed again, it is announced
// but not checked a second time.
TEST_F(DriversTest, StartAddressIsCheckedOnceAndFirst) {
  formula("EF call('f)\n");
  program();
  put(0x10, "ret");
  put(0x20, "ret");
  put(0x30, "ret");
  entry(0x10);
  entry(0x20);
  entry(0x30);
  startAddr = 0x20;
  std::string out;
  EXPECT_EQ(check(&out), 0);
  EXPECT_EQ(checked, (std::vector<int>{0x20, 0x10, 0x30}));
  EXPECT_EQ(announcements(out),
            (std::vector<std::string>{" yes  label: 00000020 ", " label: 00000010 ",
                                      " yes  label: 00000010 ", " label: 00000020 ",
                                      " label: 00000030 ", " yes  label: 00000030 "}));
}

// The first entry that satisfies the formula ends the check.
TEST_F(DriversTest, FirstSatisfyingEntryEndsTheCheck) {
  formula("EF pushl('7)\n");
  program();
  put(0x10, "ret");
  put(0x20, "pushl", constant(7));
  put(0x21, "popl", reg("eax"));
  put(0x22, "ret");
  put(0x30, "pushl", constant(7));
  put(0x31, "ret");
  entry(0x10);
  entry(0x20);
  entry(0x30);
  std::string out;
  EXPECT_EQ(check(&out), 1);
  EXPECT_EQ(checked, (std::vector<int>{0x10, 0x20}));
}

// An entry that fails the keyword filter is neither announced as passing nor
// translated.
TEST_F(DriversTest, EntryFailingTheKeywordsIsNotBuilt) {
  mc_strategy = 1;
  formula("[strategy keywords] pushl(7)\nEF pushl('7)\n");
  program();
  put(0x10, "ret");
  put(0x20, "pushl", constant(7));
  put(0x21, "ret");
  entry(0x10);
  entry(0x20);
  std::string out;
  EXPECT_EQ(check(&out), 1);
  EXPECT_EQ(checked, std::vector<int>{0x20});
  EXPECT_EQ(announcements(out),
            (std::vector<std::string>{" label: 00000010 ", " label: 00000020 ",
                                      " yes  label: 00000020 "}));
}

// Each entry is rebuilt from empty: the counted memory at the start of the
// third entry is that at the start of the second, with entries of one shape
// (the names and counters that grow by design aside, which an entry of the
// same shape interns again rather than anew).
TEST_F(DriversTest, NothingIsLeftBehindFromOneEntryToTheNext) {
  formula("EF (pushl('9) && EX ret)\n");
  program();
  for (int e = 0x100; e <= 0x400; e += 0x100) {
    put(e, "pushl", constant(1));
    put(e + 2, "popl", reg("eax"));
    put(e + 3, "ret");
    entry(e);
  }
  std::string out;
  EXPECT_EQ(check(&out), 0);
  ASSERT_EQ(checked.size(), 4u);
  const long first_step = memory_at_entry[2] - memory_at_entry[1];
  const long second_step = memory_at_entry[3] - memory_at_entry[2];
  // What grows at all is the name table by the new product names, the same
  // amount per entry; nothing of an entry's model stays.
  EXPECT_EQ(first_step, second_step);
  EXPECT_LE(second_step, 4096);
  // Every entry starts from an empty system and automaton.
  EXPECT_EQ(abpdsValNum, 0);
}

// After an entry whose values needed a wide valuation manager the next
// entry's manager is sized by its own values alone.
TEST_F(DriversTest, ValueDomainsArePerEntry) {
  formula("Eo x EF (pushl(x) && EX ret)\n");
  program();
  put(0x10, "pushl", constant(1));
  put(0x12, "pushl", constant(2));
  put(0x14, "pushl", constant(3));
  put(0x16, "popl", reg("eax"));
  put(0x17, "popl", reg("eax"));
  put(0x18, "popl", reg("eax"));
  put(0x19, "ret");
  put(0x20, "pushl", constant(4));
  put(0x22, "ret");
  entry(0x10);
  entry(0x20);
  std::string out;
  EXPECT_EQ(check(&out), 1);
  EXPECT_EQ(checked, (std::vector<int>{0x10, 0x20}));
  EXPECT_EQ(abpdsValNum, 1);
  EXPECT_EQ(step_length, 1);
}

// ---- the whole runs, compared --------------------------------------------------------
// Each program is given to the program as the disassemblers' stand-ins hand
// it over; each pair of runs must give the same verdict.

/// One fixture executable: its static analyser's listing and the import
/// listing's extern lines (beside the two imports every fixture declares).
struct Fixture {
  const char* name;
  const char* listing;
};

const char* const kImports =
    ".idata:00402000 ; Segment type: Externs\n"
    ".idata:00402000 ; void __stdcall ExitProcess(UINT uExitCode)\n"
    ".idata:00402000                 extrn ExitProcess:dword\n"
    ".idata:00402004                 extrn __imp_MessageBoxA:dword\n"
    ".idata:00402008 ; int __cdecl printf(const char *f)\n"
    ".idata:00402008                 extrn printf:dword\n";

const Fixture kFixtures[] = {
    // Two procedures: the first reaches ExitProcess through a thunk after a
    // call of the second, which returns.
    {"thunk",
     "0x00401000: pushl %ebp\n0x00401001: movl %esp, %ebp\n0x00401003: call 0x00401010\n"
     "0x00401008: pushl $0x0\n0x0040100a: call 0x00401020\n\n"
     "0x00401010: pushl $0x5\n0x00401012: popl %eax\n0x00401013: ret\n\n"
     "0x00401020: jmp *0x00402000\n"},
    // A return out of the program, after a call of a __cdecl import.
    {"returns",
     "0x00401000: pushl $0x7\n0x00401002: call *0x00402008\n0x00401008: popl %ecx\n"
     "0x00401009: ret\n"},
    // A loop that never ends, with a conditional way out into MessageBoxA.
    {"loop",
     "0x00401000: pushl $0x3\n0x00401002: popl %eax\n0x00401003: jne 0x00401000\n"
     "0x00401005: pushl $0x0\n0x00401007: call *0x00402004\n0x0040100d: jmp 0x00401000\n"},
    // ExitProcess called directly, its parameter pushed first.
    {"exit",
     "0x00401000: pushl %ebx\n0x00401001: pushl $0x2\n0x00401003: call *0x00402000\n"},
};

/// Formulas in both logics: the CTPL form "EF φ" and the LTPL form "F φ".
/// An LTPL verdict is existential (some run of the entry), so a universal
/// CTPL formula is paired with the LTPL form of its negation: `negated`.
struct Pair {
  const char* ctpl;
  const char* ltpl;
  bool negated = false;
};

const Pair kPairs[] = {
    {"EF call('ExitProcess)", "F call('ExitProcess)"},
    {"EF call('MessageBoxA)", "F call('MessageBoxA)"},
    {"EF call('printf)", "F call('printf)"},
    {"EF pushl('0)", "F pushl('0)"},
    {"EF pushl('5)", "F pushl('5)"},
    {"EF ret", "F ret"},
    {"EF (pushl('0) && EX call('ExitProcess))", "F (pushl('0) && X call('ExitProcess))"},
    {"EF (pushl('2) && EX call('ExitProcess))", "F (pushl('2) && X call('ExitProcess))"},
    {"Eo x EF (pushl(x) && EX call('ExitProcess))", "Eo x F (pushl(x) && X call('ExitProcess))"},
    {"E [!call('MessageBoxA) U ret]", "(!call('MessageBoxA) U ret)"},
    {"AG !call('MessageBoxA)", "F call('MessageBoxA)", true},
};

/// Cases in which the two translations of a program read it differently on
/// purpose (each is pinned by a test below); the tables leave them out.
struct Apart {
  const char* exe;
  const char* ltpl;
};
const Apart kApart[] = {
    // The linear model lets an exit import return, so "ret" holds at it.
    {"exit.exe", "F ret"},
    {"exit.exe", "(!call('MessageBoxA) U ret)"},
};

bool apart(const std::string& exe, const char* ltpl) {
  for (const Apart& a : kApart)
    if (exe == a.exe && std::string(ltpl) == a.ltpl) return true;
  return false;
}

class BinaryRunsTest : public testing::Test {
 protected:
  /// Writes the fixture `f` as "NAME.exe" with its stand-ins' files, and the
  /// stand-ins themselves.
  void SetUp() override {
    const std::string tools = source_path("tests/e2e/binary/tools");
    std::filesystem::create_directories("bin");
    std::filesystem::create_directories("Jakstab");
    std::filesystem::copy_file(tools + "/idal", "bin/idal");
    std::filesystem::copy_file(tools + "/jakstab", "bin/jakstab");
    std::filesystem::copy_file(tools + "/jakstab", "Jakstab/jakstab");
    for (const Fixture& f : kFixtures) write_program(std::string(f.name) + ".exe", f.listing);
  }

  /// Writes the executable `exe` with the disassemblers' files of `listing`
  /// and the shared imports.
  static void write_program(const std::string& exe, const char* listing) {
    testutil::write_file(exe, "MZ stand-in executable\n");
    std::filesystem::create_directories(exe + ".fx");
    testutil::write_file(exe + ".fx/jak.asm", listing);
    testutil::write_file(exe + ".fx/import_API.lst", kImports);
    testutil::write_file(exe + ".fx/import_code.lst",
                         ".text:00401000 ; Segment type: Pure code\n");
  }

  static std::string source_path(const std::string& rel) {
    return (std::filesystem::path(__FILE__).parent_path() / "../../.." / rel).lexically_normal();
  }

  /// Runs the program on `exe` with `options` and the formula `text` in the
  /// new directory `run`, with the stand-ins on the path; its standard output
  /// and error go to "run.out" and "run.err" there.
  void run_program(const std::string& run, const std::vector<std::string>& options,
                   const std::string& exe, const std::string& text) {
    std::filesystem::create_directories(run);
    for (const char* sub : {"bin", "Jakstab"})
      std::filesystem::copy(sub, run + "/" + sub, std::filesystem::copy_options::recursive);
    std::filesystem::copy(exe, run + "/" + exe);
    std::filesystem::copy(exe + ".fx", run + "/" + exe + ".fx",
                          std::filesystem::copy_options::recursive);
    if (std::filesystem::exists("stubs"))
      std::filesystem::copy("stubs", run + "/stubs", std::filesystem::copy_options::recursive);
    testutil::write_file(run + "/f.spec", text + "\n");
    const std::string path = std::filesystem::absolute(run + "/bin").string() + ":/usr/bin:/bin";
    std::vector<std::string> args{"-s0"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(exe);
    args.push_back("f.spec");
    testutil::exec_program(STACKSAT_PROGRAM, args, run, path);
  }

  /// The verdict of run_program in a directory of its own: 1 satisfies, 0
  /// does not, -1 neither (with the run's output in the failure message).
  int verdict(const std::vector<std::string>& options, const std::string& exe,
              const std::string& text) {
    const std::string run = "run" + std::to_string(runs++);
    run_program(run, options, exe, text);
    const std::string out = testutil::read_file(run + "/run.out");
    if (out.find("The Binary code " + exe + " satisfies the specification.") != std::string::npos)
      return 1;
    if (out.find("The Binary code " + exe + " does not satisfy") != std::string::npos) return 0;
    ADD_FAILURE() << "no verdict for " << exe << " \"" << text << "\":\n"
                  << out << testutil::read_file(run + "/run.err");
    return -1;
  }

  /// Whether -l5 runs decide: spin is installed and the LTPL check of
  /// executables is built (a refusal names the mode and ends the run).
  bool ltpl_available() {
    if (access("/usr/bin/spin", X_OK) != 0) return false;
    if (ltpl_known < 0) {
      run_program("probe", {"-l5"}, "exit.exe", "F call('ExitProcess)");
      ltpl_known =
          testutil::read_file("probe/run.err").find("is not available yet") == std::string::npos;
    }
    return ltpl_known == 1;
  }
  int ltpl_known = -1;

  int runs = 0;
  testutil::ScratchDir dir;
};

// The branching "EF φ" and the linear "F φ" agree on every fixture: each path
// of the alternating model that stops goes on in a loop of the linear one.
TEST_F(BinaryRunsTest, BranchingAndLinearAgree) {
  if (!ltpl_available()) GTEST_SKIP() << "no LTPL check of executables here";
  for (const Fixture& f : kFixtures) {
    const std::string exe = std::string(f.name) + ".exe";
    for (const Pair& p : kPairs) {
      if (apart(exe, p.ltpl)) continue;
      const int linear = verdict({"-l5"}, exe, p.ltpl);
      EXPECT_EQ(verdict({"-l3"}, exe, p.ctpl), p.negated && linear >= 0 ? 1 - linear : linear)
          << exe << ": " << p.ctpl << " / " << p.ltpl;
    }
  }
}

// The collapse deletes only what no formula here names ("movl", "popl" is
// kept), so it changes no verdict, in either logic.
TEST_F(BinaryRunsTest, CollapseKeepsTheVerdicts) {
  for (const Fixture& f : kFixtures) {
    const std::string exe = std::string(f.name) + ".exe";
    for (const Pair& p : kPairs) {
      EXPECT_EQ(verdict({"-l3"}, exe, p.ctpl), verdict({"-l3", "-A"}, exe, p.ctpl))
          << exe << ": " << p.ctpl;
      if (ltpl_available()) {
        EXPECT_EQ(verdict({"-l5"}, exe, p.ltpl), verdict({"-l5", "-A"}, exe, p.ltpl))
            << exe << ": " << p.ltpl;
      }
    }
  }
}

// What the collapse must keep: "leave", which pops the frame the "ret" then
// returns from, and a mnemonic that only a predicate without arguments names.
TEST_F(BinaryRunsTest, CollapseKeepsLeaveAndNamedMnemonics) {
  const Fixture kept[] = {
      {"frame",
       "0x00401000: pushl %ebp\n0x00401001: movl %esp, %ebp\n0x00401003: leave\n"
       "0x00401004: ret\n"},
      {"trap", "0x00401000: movl %esp, %ebp\n0x00401002: int3\n0x00401003: ret\n"},
  };
  const char* const formulas[] = {"AF ret", "EF int3", "AG !int3", "EF (movl(*, 'ebp) && EX int3)"};
  for (const Fixture& f : kept) {
    const std::string exe = std::string(f.name) + ".exe";
    testutil::write_file(exe, "MZ stand-in executable\n");
    std::filesystem::create_directories(exe + ".fx");
    testutil::write_file(exe + ".fx/jak.asm", f.listing);
    testutil::write_file(exe + ".fx/import_API.lst", kImports);
    testutil::write_file(exe + ".fx/import_code.lst",
                         ".text:00401000 ; Segment type: Pure code\n");
    for (const char* formula : formulas) {
      EXPECT_EQ(verdict({"-l3"}, exe, formula), verdict({"-l3", "-A"}, exe, formula))
          << exe << ": " << formula;
    }
  }
}

// With -n the existential quantifier is expanded too; the verdict stays.
TEST_F(BinaryRunsTest, ExpansionKeepsTheVerdicts) {
  if (!ltpl_available()) GTEST_SKIP() << "no LTPL check of executables here";
  for (const Fixture& f : kFixtures) {
    const std::string exe = std::string(f.name) + ".exe";
    for (const Pair& p : kPairs) {
      if (apart(exe, p.ltpl)) continue;
      EXPECT_EQ(verdict({"-l5"}, exe, p.ltpl), verdict({"-l5", "-n"}, exe, p.ltpl))
          << exe << ": " << p.ltpl;
    }
  }
}

// The branching model ends the walk at an exit import with no rule out of
// it; the linear one must go on for ever, so the import returns to its
// caller, which then loops, and the import counts as a stub return there.
TEST_F(BinaryRunsTest, AnExitImportReturnsOnlyInTheLinearModel) {
  EXPECT_EQ(verdict({"-l3"}, "exit.exe", "EF ret"), 0);
  EXPECT_EQ(verdict({"-l3"}, "exit.exe", "E [!call('MessageBoxA) U ret]"), 0);
  if (!ltpl_available()) return;
  EXPECT_EQ(verdict({"-l5"}, "exit.exe", "F ret"), 1);
  EXPECT_EQ(verdict({"-l5"}, "exit.exe", "(!call('MessageBoxA) U ret)"), 1);
}

// "pushl %ebx" with an unknown %ebx pushes any value, 0 among them, also when
// the formula is expanded (-n) and its constant has become a set.
TEST_F(BinaryRunsTest, ExpandedConstantMatchesUnknownOperand) {
  EXPECT_EQ(verdict({"-l5"}, "exit.exe", "F pushl('0)"), 1);
  EXPECT_EQ(verdict({"-l5", "-n"}, "exit.exe", "F pushl('0)"), 1);
}

// A header that lists what the formula's witness needs lets every entry
// through that could satisfy it: the verdict is that without the filter.
TEST_F(BinaryRunsTest, FilterThatListsTheWitnessKeepsTheVerdict) {
  struct Filtered {
    const char* header;
    const char* ctpl;
    const char* ltpl;
  };
  const Filtered cases[] = {
      {"[strategy keywords] call(ExitProcess)", "EF call('ExitProcess)", "F call('ExitProcess)"},
      {"[strategy keywords] call(MessageBoxA)", "EF call('MessageBoxA)", "F call('MessageBoxA)"},
      {"[strategy sequence] pushl(*); call(ExitProcess)",
       "EF (pushl('0) && EX call('ExitProcess))", "F (pushl('0) && X call('ExitProcess))"},
  };
  for (const Fixture& f : kFixtures) {
    const std::string exe = std::string(f.name) + ".exe";
    for (const Filtered& c : cases) {
      const std::string option = std::string(c.header).find("sequence") != std::string::npos
                                     ? "-I2"
                                     : "-I1";
      EXPECT_EQ(verdict({"-l3"}, exe, c.ctpl),
                verdict({"-l3", option}, exe, std::string(c.header) + "\n" + c.ctpl))
          << exe << ": " << c.ctpl;
      if (ltpl_available()) {
        EXPECT_EQ(verdict({"-l5"}, exe, c.ltpl),
                  verdict({"-l5", option}, exe, std::string(c.header) + "\n" + c.ltpl))
            << exe << ": " << c.ltpl;
      }
    }
  }
}

// An entry that the filter turns away is not checked, in either logic, even
// where the unfiltered check finds the witness.
TEST_F(BinaryRunsTest, FilteredOutEntriesFailInBothLogics) {
  std::string many_calls;
  char line[64];
  int at = 0x401000;
  for (int i = 0; i <= 50; i++, at += 6) {
    std::snprintf(line, sizeof line, "0x%08x: call *0x00402008\n", at);
    many_calls += line;
  }
  // The scan that would see the push starts at the jump's target, past the
  // bound.
  std::snprintf(line, sizeof line, "0x%08x: jmp 0x%08x\n", at, at + 5);
  many_calls += line;
  std::snprintf(line, sizeof line, "0x%08x: pushl $0x0\n", at + 5);
  many_calls += line;
  std::snprintf(line, sizeof line, "0x%08x: call *0x00402000\n", at + 7);
  many_calls += line;
  write_program("calls.exe", many_calls.c_str());
  write_program("push7.exe", "0x00401000: pushl $0x7\n0x00401002: call *0x00402000\n");
  struct Turned {
    const char* what;
    const char* exe;
    const char* header;
    const char* ctpl;
    const char* ltpl;
  };
  const Turned cases[] = {
      {"one of two keywords", "push7.exe", "[strategy keywords] pushl(7); call(MessageBoxA)",
       "EF pushl('7)", "F pushl('7)"},
      {"a sequence past the scan bound", "calls.exe",
       "[strategy sequence] pushl(*); call(ExitProcess)",
       "EF (pushl('0) && EX call('ExitProcess))", "F (pushl('0) && X call('ExitProcess))"},
  };
  for (const Turned& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string option =
        std::string(c.header).find("sequence") != std::string::npos ? "-I2" : "-I1";
    EXPECT_EQ(verdict({"-l3"}, c.exe, c.ctpl), 1);
    EXPECT_EQ(verdict({"-l3", option}, c.exe, std::string(c.header) + "\n" + c.ctpl), 0);
    if (!ltpl_available()) continue;
    EXPECT_EQ(verdict({"-l5"}, c.exe, c.ltpl), 1);
    EXPECT_EQ(verdict({"-l5", option}, c.exe, std::string(c.header) + "\n" + c.ltpl), 0);
  }
}

// On a program of one entry whose pushes are known constants, quantified
// formulas give the verdicts of their expansions into those constants.
TEST_F(BinaryRunsTest, QuantifiersAsTheirExpansions) {
  write_program("consts.exe",
                "0x00401000: pushl $0x1\n0x00401002: pushl $0x2\n0x00401004: call *0x00402000\n");
  struct Expansion {
    const char* quantified;
    const char* expanded;
  };
  const Expansion ctpl[] = {
      {"Eo x EF (pushl(x) && EX call('ExitProcess))",
       "EF (pushl('1) && EX call('ExitProcess)) || EF (pushl('2) && EX call('ExitProcess))"},
      {"Ao x EF pushl(x)", "EF pushl('1) && EF pushl('2)"},
      {"Ao x EF (pushl(x) && EX call('ExitProcess))",
       "EF (pushl('1) && EX call('ExitProcess)) && EF (pushl('2) && EX call('ExitProcess))"},
  };
  for (const Expansion& e : ctpl) {
    EXPECT_EQ(verdict({"-l3"}, "consts.exe", e.quantified),
              verdict({"-l3"}, "consts.exe", e.expanded))
        << e.quantified;
  }
  if (!ltpl_available()) return;
  const Expansion ltpl[] = {
      {"Eo x F (pushl(x) && X call('ExitProcess))",
       "F (pushl('1) && X call('ExitProcess)) || F (pushl('2) && X call('ExitProcess))"},
      {"Ao x F pushl(x)", "F pushl('1) && F pushl('2)"},
      {"pushl('1) && Ao x F call(x)", "pushl('1) && F call('ExitProcess)"},
      {"Ao x F call(x)", "F call('ExitProcess)"},
  };
  for (const Expansion& e : ltpl) {
    EXPECT_EQ(verdict({"-l5"}, "consts.exe", e.quantified),
              verdict({"-l5"}, "consts.exe", e.expanded))
        << e.quantified;
  }
}

}  // namespace

// The instruction and regular predicates on the sample program of the
// end-to-end cases (its listing, states, imports and API definitions).
TEST_F(BinaryRunsTest, PredicatesOnTheSampleProgram) {
  const std::string sample = source_path("tests/e2e/binary/ctpl");
  const auto all = std::filesystem::copy_options::recursive;
  std::filesystem::copy(sample + "/prog.exe", "prog.exe");
  std::filesystem::copy(sample + "/prog.exe.fx", "prog.exe.fx", all);
  std::filesystem::copy(sample + "/stubs", "stubs", all);
  struct Case {
    const char* formula;
    int satisfies;
  };
  const Case cases[] = {
      {"EF call('ExitProcess)", 1},
      {"EF call('MessageBoxA)", 0},
      {"EF (pushl('0) && EX call('ExitProcess))", 1},
      {"EF (pushl('5) && EX call('ExitProcess))", 0},
      {"Eo x EF (pushl(x) && EX call('ExitProcess))", 1},
      {"Ao x EF (pushl(x) && EX call('ExitProcess))", 0},
      {"EF ret", 1},
      {"AG !ret", 0},
      {"AG !call('MessageBoxA)", 1},
      {"AG !call('ExitProcess)", 1},
      {"EF pushl(*)", 1},
      {"Eo x EF popl(x)", 1},
      {"EF !pushl('5)", 1},
      {"EF movl('5, 'eax)", 0},
      {"Eo x movl(x, 'eax)", 0},
      {"Ao x movl(x, 'eax)", 1},
      // The return address 0x401008 is on top at the stub.
      {"EF #4198408.(|)*#", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(verdict({"-l3"}, "prog.exe", c.formula), c.satisfies) << c.formula;
}

// Regular predicates over the cells of a program that pushes only constants:
// entry 00401000 pushes 7, entry 00401010 pushes 5. A constant that no cell
// can hold never holds, and its negation always does.
TEST_F(BinaryRunsTest, RegularPredicatesOverConstantCells) {
  write_program("consts.exe",
                "0x00401000: pushl $0x7\n0x00401002: popl %eax\n0x00401003: ret\n\n"
                "0x00401010: pushl $0x5\n0x00401012: popl %eax\n0x00401013: ret\n");
  struct Case {
    const char* formula;
    int satisfies;
  };
  const Case cases[] = {
      {"EF #5.(|)*#", 1},     // at the second entry
      {"EF #77.(|)*#", 0},    // no cell holds 77
      {"AG !#77.(|)*#", 1},
      {"EF !#77.(|)*#", 1},
      {"AG !#5.(|)*#", 1},    // at the first entry
  };
  for (const Case& c : cases)
    EXPECT_EQ(verdict({"-l3"}, "consts.exe", c.formula), c.satisfies) << c.formula;
}
