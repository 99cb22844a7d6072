// binary/asm2pds.cpp: the linear-time back end of the walk: plain rules with
// the guard fullset in mc_pds.
#include "binary/asm2pds.h"

#include "abpds/abpds.h"
#include "binary/walker.h"
#include "core/bddvars.h"
#include "core/mcheck.h"
#include "core/pds.h"
#include "core/valuation.h"

namespace {

class PdsBackEnd final : public WalkBackEnd {
 public:
  WalkLogic logic() const override { return WalkLogic::linear; }
  int symbol(const AsmValueSet& values) override {
    ValList cell = PDSInsert2StackList(&abpdsStackValList, walker_value_set(values));
    walker_symbol_made(cell->cell, values);
    return cell->cell;
  }
  void state(Name state) override { ABPDSInsert2StateList(&abpdsStatesList, state); }
  void rule(Name from, int from_stack, Name to, int stack1, int stack2) override {
    pds_insert_trans(&mc_pds, from, from_stack, to, stack1, stack2, fullset, nullptr, 0);
  }
  void start_push(int symbol) override { name_stack_push(&mc_pds.start_stack, symbol, fullset); }
  // The stack list is itself the domain of stack values here.
  void stack_value(int) override {}
};

}  // namespace

AsmStack asm_stack_init_LTPL(int label) {
  PdsBackEnd back;
  return walker_stack_init(back, label);
}

AsmStack asm_create_pds_LTPL(int label, AsmStack stk, int depth) {
  PdsBackEnd back;
  return walker_walk(back, label, stk, depth);
}

void asm2pds_entry(int entry) {
  walker_entry_start();
  AsmStack stk = asm_stack_init_LTPL(entry);
  asm_stack_destroy(asm_create_pds_LTPL(entry, stk, mc_depth));
}
