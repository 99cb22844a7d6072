// walker_fixture.h: programs built in place for the translation tests, and
// the texts in which those tests compare rules and stacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/common.h"
#include "binary/asm.h"
#include "binary/imports.h"
#include "binary/program.h"
#include "binary/walker.h"
#include "core/model_fixture.h"
#include "core/name.h"
#include "testutil.h"

namespace testutil {

class WalkTest : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  virtual void reset() {
    if (!common_strbuf) common_resource_init();
    program_reset();
    imports_reset();
    walker_reset();
    reset_run_state();
    name_reset();
    name_global_empty();
  }

  static Name n(const std::string& text) { return name_create(text.c_str()); }

  static ASMEXP cons(int value) { return createExp(CONS, value, 0, 0, 0); }
  static ASMEXP reg(const char* name) { return createExp(REG_ADDR, n(name), 0, 0, 0); }

  /// Stores `inst` with `source` (null for none) at `addr`; `entry` makes the
  /// address a procedure entry.
  static ASMStatement add(int addr, const char* inst, ASMEXP source = nullptr, bool entry = false,
                          ASMEXP destination = nullptr) {
    if (!Program) program_new();
    ASMStatement stmt =
        createStatement(n(inst), asm_operand_exp(source), asm_operand_exp(destination));
    EXPECT_TRUE(Program->insert(addr, stmt));
    location_num = Program->size();
    if (entry) asmfunclist = AsmFuncInsert(asmfunclist, addr);
    return stmt;
  }

  /// Gives `stmt` one more state: esp holding `esp` ("+-8"), the stack cells
  /// `cells` (offset to value text).
  static void slots(ASMStatement stmt, const char* esp,
                    std::initializer_list<std::pair<int, const char*>> cells) {
    auto* stacks = new AsmStateMap;
    for (const auto& [key, text] : cells) (*stacks)[key] = n(text);
    ASMState s = new_asmstate(new AsmStateMap{{n("esp"), n(esp)}}, stacks, nullptr);
    s->next = stmt->asmstate;
    stmt->asmstate = s;
  }

  static void import(int addr, const char* name, int params, int type) {
    if (!importTable) imports_new_tables();
    importTable->store(addr, ImportFunction{n(name), params, type});
  }

  // The texts are public: back ends made by the tests use them too.
 public:
  /// A state as the tests write it: a marker's or TOP's name, else hex.
  static std::string state_text(Name state) {
    for (const char* known : {"sharp", "sharp2", "sharp3", "sharp4", "TOP"})
      if (state == n(known)) return known;
    char buf[16];
    snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(state));
    return buf;
  }

  static std::string value_text(AsmValue v) {
    if (asm_value_is_handle(v)) return name_globals_array[asm_value_handle(v)];
    char buf[16];
    snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(v));
    return buf;
  }

  /// "{a,b}" of the values the walk knows for `symbol`.
  static std::string symbol_text(int symbol) {
    std::string text = "{";
    for (AsmValue v : walker_symbol_values(symbol)) {
      if (text.size() > 1) text += ",";
      text += value_text(v);
    }
    return text + "}";
  }

  /// "from {top} -> to" and then the pushed symbols.
  static std::string rule_text(Name from, int from_stack, Name to, int stack1, int stack2) {
    std::string text = state_text(from) + " " + symbol_text(from_stack) + " -> " + state_text(to);
    if (stack1) text += " " + symbol_text(stack1);
    if (stack2) text += " " + symbol_text(stack2);
    return text;
  }

  /// The abstract stack, top first; "" for none.
  static std::string stack_text(AsmStack stk) {
    std::string text;
    for (AsmStack s = stk; s; s = s->next)
      text += (text.empty() ? "" : " ") + symbol_text(s->stack);
    return text;
  }

 protected:
  ScratchDir dir_;
};

}  // namespace testutil
