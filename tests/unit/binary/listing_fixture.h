// listing_fixture.h: programs written as short assembly lines and stored in
// Program, with their procedure entries, imports, register states and the
// formula or strategy header read by the CTL reader, all reset around each
// test in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "abpds/ctl.h"
#include "base/common.h"
#include "binary/asm.h"
#include "binary/imports.h"
#include "binary/modelling.h"
#include "binary/program.h"
#include "core/mcheck.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "testutil.h"

namespace testutil {

/// One instruction: its address and its text, "mnemonic op, op". Operands:
/// "$5", "$-16" or "$0x10" (a constant), "0x401010" (a branch target, a
/// constant), "%eax" (a register), "-4(%ebp,%ecx,2)" (memory: displacement,
/// base, index, scale, each optional; the scale is 1 when not written).
struct AsmLine {
  int addr;
  const char* text;
};

class ListingTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!common_strbuf) common_resource_init();
    reset();
  }
  void TearDown() override { reset(); }

  static void reset() {
    program_reset();
    imports_reset();
    asm_reset();
    modelling_reset();
    ctl_reset();
    testutil::reset_run_state();
    name_reset();
    name_global_empty();
  }

  static Name n(const std::string& text) { return name_create(text.c_str()); }

  /// The operand written as `text` (see AsmLine), null for "".
  static ASMEXP operand(std::string text) {
    if (text.empty()) return nullptr;
    if (text[0] == '%') return createExp(REG_ADDR, n(text.substr(1)), 0, 0, 0);
    if (text[0] == '$') text = text.substr(1);
    const size_t open = text.find('(');
    if (open == std::string::npos) {
      return createExp(CONS, static_cast<Name>(std::strtol(text.c_str(), nullptr, 0)), 0, 0, 0);
    }
    const int disp = open == 0 ? 0 : static_cast<int>(std::strtol(text.c_str(), nullptr, 0));
    std::vector<std::string> parts(1);
    for (size_t i = open + 1; i < text.size() && text[i] != ')'; i++) {
      if (text[i] == ',') {
        parts.emplace_back();
      } else {
        parts.back() += text[i];
      }
    }
    parts.resize(3);
    auto reg = [](const std::string& part) { return part.empty() ? 0 : n(part.substr(1)); };
    const int scale = parts[2].empty() ? 1 : std::atoi(parts[2].c_str());
    return createExp(MEM_ADDR, reg(parts[0]), reg(parts[1]), scale, disp);
  }

  /// Stores the instruction `text` at `addr` and returns it.
  static ASMStatement add(int addr, const std::string& text) {
    if (!Program) program_new();
    const size_t blank = text.find(' ');
    const std::string inst = text.substr(0, blank);
    std::string source;
    std::string destination;
    if (blank != std::string::npos) {
      const std::string operands = text.substr(blank + 1);
      // The comma between the operands is the one outside parentheses.
      int depth = 0;
      size_t split = std::string::npos;
      for (size_t i = 0; i < operands.size(); i++) {
        if (operands[i] == '(') depth++;
        if (operands[i] == ')') depth--;
        if (operands[i] == ',' && depth == 0) split = i;
      }
      source = operands.substr(0, split);
      if (split != std::string::npos) destination = operands.substr(split + 2);
    }
    ASMStatement stmt = createStatement(n(inst), asm_operand_exp(operand(source)),
                                        asm_operand_exp(operand(destination)));
    EXPECT_TRUE(Program->insert(addr, stmt)) << addr;
    return stmt;
  }

  /// Stores every line; a line's address is a procedure entry when it is in
  /// `entries`.
  static void program(const std::vector<AsmLine>& lines, const std::vector<int>& entries = {}) {
    if (!Program) program_new();
    for (const AsmLine& line : lines) add(line.addr, line.text);
    for (int entry : entries) asmfunclist = AsmFuncInsert(asmfunclist, entry);
  }

  /// Gives the instruction at `addr` one more state in which register `reg`
  /// holds the text `value`.
  static void state(int addr, const char* reg, const char* value) {
    ASMStatement stmt = Program->find(addr);
    ASSERT_NE(stmt, nullptr) << addr;
    ASMState s = new_asmstate(new AsmStateMap{{n(reg), n(value)}}, nullptr, nullptr);
    s->next = stmt->asmstate;
    stmt->asmstate = s;
  }

  static void import(int addr, const char* name, int params = 1, int type = IMPORT_STDCALL) {
    if (!importTable) imports_new_tables();
    importTable->store(addr, ImportFunction{n(name), params, type});
  }

  /// Reads `formula` as a CTL formula file under the strategy `strategy`, the
  /// way a -l3 run does (its printed line dropped).
  static void read_formula(const std::string& formula, int strategy = 0) {
    mc_strategy = strategy;
    write_file("f.ctpl", formula);
    testing::internal::CaptureStdout();
    build_ctl_formula("f.ctpl");
    testing::internal::GetCapturedStdout();
  }

  /// The addresses of Program, ascending.
  static std::vector<int> addresses() {
    std::vector<int> result;
    if (Program)
      for (const auto& entry : Program->entries()) result.push_back(entry.first);
    return result;
  }

  ScratchDir dir_;
};

}  // namespace testutil
