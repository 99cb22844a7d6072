// binary/asm2abpds.cpp: the alternating back end of the walk: product rules
// with ctlTree in mc_abpds.
#include "binary/asm2abpds.h"

#include "abpds/abpds.h"
#include "abpds/ctl.h"
#include "abpds/product.h"
#include "binary/walker.h"
#include "core/mcheck.h"
#include "core/valuation.h"

namespace {

// Receives what the shared walk produces and stores it in mc_abpds, combining each rule with
// ctlTree. The object holds no data of its own: everything lands in globals, so the start stack
// and the walk can each use a fresh instance and still build one model.
class AbpdsBackEnd final : public WalkBackEnd {
 public:
  WalkLogic logic() const override { return WalkLogic::branching; }
  int symbol(const AsmValueSet& values) override {
    ABPDSStackList cell = ABPDSInsert2StackList(&mc_abpds.stackList, walker_value_set(values));
    walker_symbol_made(cell->id, values);
    return cell->id;
  }
  void state(Name state) override { ABPDSInsert2StateList(&mc_abpds.ctrlList, state); }
  void rule(Name from, int from_stack, Name to, int stack1, int stack2) override {
    ABPDSInsertTransition(&mc_abpds, from, ctlTree, from_stack, to, stack1, stack2);
  }
  void start_push(int symbol) override { name_stack_push(&mc_abpds.startStack, symbol, DD_NONE); }
  void stack_value(int symbol) override {
    if (mc_stack_variable) abpdsStackValList = createVal(symbol, abpdsStackValList);
  }
};

}  // namespace

AsmStack asm_stack_init(int label) {
  AbpdsBackEnd back;
  AsmStack stk = walker_stack_init(back, label);
  // Every start symbol below the top can surface after a pop.
  if (mc_abpds.startStack) {
    // For a start stack a, b, c with a on top, b and c are inserted; a is left out.
    for (NameStack s = mc_abpds.startStack->next; s; s = s->next) backup_stack.insert(s->name);
  }
  return stk;
}

AsmStack asm_create_pds(int label, AsmStack stk, int depth) {
  AbpdsBackEnd back;
  return walker_walk(back, label, stk, depth);
}

// The abstract stack made for the entry is handed to the walk, and what the walk returns is
// destroyed here; `stk` is not used again after that call.
void asm2abpds_entry(int entry) {
  walker_entry_start();
  AsmStack stk = asm_stack_init(entry);
  asm_stack_destroy(asm_create_pds(entry, stk, mc_depth));
}
