// binary/program.cpp: the program map, the procedure entries, abstract stacks
// and operand values.
#include "binary/program.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "base/common.h"

namespace {

/// The constinit globals of program.h, as they stand at start-up.
const common_start_values<Program, asmfunclist, location_num, startAddr> program_start;

// Every int lies below 2^32, so numbers and handles share one type without clashing: -1 stays -1,
// while the handle of Name 7 is 4294967303.
constexpr AsmValue kHandleBase = AsmValue{1} << 32;

/// `text` read as a signed decimal number, saturating at the int range.
int decimal_of(const char* text) {
  // Parsing stops at the first character that is no digit, and text without leading digits gives
  // 0, so callers look at the first character before they rely on the result.
  const long value = strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// ---- values -------------------------------------------------------------------------

AsmValue asm_handle_value(Name handle) { return kHandleBase + handle; }

bool asm_value_is_handle(AsmValue value) { return value >= kHandleBase; }

// Meaningful only when asm_value_is_handle holds; it undoes the offset that asm_handle_value
// added.
Name asm_value_handle(AsmValue value) { return static_cast<Name>(value - kHandleBase); }

// Being a handle, this value sorts above every number, so the smallest member of a set is a number
// whenever the set holds one.
AsmValue asm_top_value() { return asm_handle_value(name_create("TOP")); }

// With `flag` 0 a register yields its own handle; otherwise it yields the union of its numbers
// over the whole `state` chain. If two states hold "5" and "-3", the result is {-3, 5}. The set is
// never empty, so callers may dereference begin().
AsmValueSet eval_expr(ASMEXP exp, ASMState state, int flag) {
  AsmValueSet values;
  switch (exp->type) {
    case CONS:
      values.insert(exp->base);
      break;
    case REG_ADDR:
      if (!flag) {
        values.insert(asm_handle_value(exp->base));
        break;
      }
      for (ASMState s = state; s; s = s->next) {
        if (!s->Vars) continue;
        const auto found = s->Vars->find(exp->base);
        if (found == s->Vars->end()) continue;
        const char* text = name_globals_array[found->second];
        // Other texts, such as the "+8" form that getesp reads, add nothing here.
        if (isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-') {
          values.insert(decimal_of(text));
        }
      }
      break;
    case MEM_ADDR:
      break;
    default:
      common_error("It is impossible!!!");
  }
  // Reached with nothing collected for a memory operand, a null state, or a register without a
  // number in any state.
  if (values.empty()) values.insert(asm_top_value());
  return values;
}

// Only text with a leading '+' counts as an offset: "+8" gives 8, and anything else gives -1.
int getesp(const AsmStateMap* Vars) {
  if (!Vars) return -1;
  const auto found = Vars->find(name_create("esp"));
  if (found == Vars->end()) return -1;
  const char* text = name_globals_array[found->second];
  if (text[0] != '+') return -1;
  return decimal_of(text + 1);
}

// ---- the program ----------------------------------------------------------------------

AsmProgram::~AsmProgram() {
  for (ASMStatement statement : statements_) deleteStatement(statement, 1);
}

ASMStatement AsmProgram::find(int addr) const {
  const auto found = by_address_.find(addr);
  return found == by_address_.end() ? nullptr : statements_[static_cast<size_t>(found->second)];
}

// The program owns `stmt` only when this returns true; on a duplicate address the map is unchanged
// and the caller still holds the statement.
bool AsmProgram::insert(int addr, ASMStatement stmt) {
  const auto [slot, added] = by_address_.try_emplace(addr, static_cast<int>(statements_.size()));
  if (!added) return false;
  statements_.push_back(stmt);
  addresses_.push_back(addr);
  return true;
}

void AsmProgram::erase(int addr) {
  const auto found = by_address_.find(addr);
  if (found == by_address_.end()) return;
  ASMStatement& held = statements_[static_cast<size_t>(found->second)];
  deleteStatement(held, 1);
  // The slot stays, emptied, because ids are positions in statements_: removing it would shift the
  // ids of all later instructions. Inserting the address again gives it a new id.
  held = nullptr;
  by_address_.erase(found);
}

int AsmProgram::id_at(int addr) const {
  const auto found = by_address_.find(addr);
  return found == by_address_.end() ? -1 : found->second;
}

// The search is strictly above `addr`, which need not be an instruction address itself.
int AsmProgram::next_address(int addr) const {
  const auto next = by_address_.upper_bound(addr);
  return next == by_address_.end() ? -1 : next->first;
}

// ---- procedure entries ------------------------------------------------------------------

AsmFunc AsmFuncInsert(AsmFunc funclist, Name func) {
  // The list stays ascending and free of duplicates, which the other list functions rely on.
  // Callers must keep the returned head: adding 5 to 10, 30 returns a new head, adding 20 returns
  // the old one.
  if (func < 0) return funclist;
  AsmFunc previous = nullptr;
  AsmFunc node = funclist;
  while (node && node->name < func) {
    previous = node;
    node = node->next;
  }
  if (node && node->name == func) return funclist;
  AsmFunc fresh = static_cast<AsmFunc>(common_malloc(sizeof(AsmFuncStruct)));
  fresh->name = func;
  fresh->next = node;
  if (!previous) return fresh;
  previous->next = fresh;
  return funclist;
}

void AsmFuncDelete(AsmFunc* funclist, Name func) {
  // Walking the links instead of the nodes lets the head be removed like any other node, updating
  // the caller's pointer.
  for (AsmFunc* link = funclist; *link; link = &(*link)->next) {
    if ((*link)->name != func) continue;
    AsmFunc gone = *link;
    *link = gone->next;
    common_free(gone, sizeof(AsmFuncStruct));
    return;
  }
}

int AsmFuncNext(AsmFunc funclist, Name func) {
  for (AsmFunc node = funclist; node; node = node->next) {
    // Ascending order makes the first larger entry the nearest one; 0 means there is none.
    if (node->name > func) return node->name;
  }
  return 0;
}

int AsmFuncInclude(AsmFunc funclist, Name func) {
  AsmFunc node = funclist;
  while (node && node->name < func) node = node->next;
  return node && node->name == func ? 1 : 0;
}

void AsmFuncDestroy(AsmFunc funclist) {
  while (funclist) {
    AsmFunc next = funclist->next;
    common_free(funclist, sizeof(AsmFuncStruct));
    funclist = next;
  }
}

// ---- abstract stacks ----------------------------------------------------------------------

AsmStack asm_stack_push(int stack, AsmStack next) {
  // The new cell points at `next` itself, without copying it, so stacks pushed onto the same tail
  // share it.
  AsmStack cell = static_cast<AsmStack>(common_malloc(sizeof(AsmStackStruct)));
  cell->stack = stack;
  cell->next = next;
  return cell;
}

AsmStack asm_stack_copy(AsmStack stack) {
  AsmStack head = nullptr;
  // `tail` addresses the link to fill next, which keeps the order of the cells and makes the copy
  // of a null stack null.
  AsmStack* tail = &head;
  for (AsmStack cell = stack; cell; cell = cell->next) {
    *tail = asm_stack_push(cell->stack, nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// Frees the whole chain, including a tail that another stack may still share; asm_stack_copy gives
// a stack cells of its own.
void asm_stack_destroy(AsmStack stack) {
  while (stack) {
    AsmStack next = stack->next;
    common_free(stack, sizeof(AsmStackStruct));
    stack = next;
  }
}

// ---- run state ------------------------------------------------------------------------------

void program_new() {
  // Statements obtained from the old program dangle from here on; the entry list is left alone.
  delete Program;
  Program = new AsmProgram();
}

void program_reset() {
  delete Program;
  AsmFuncDestroy(asmfunclist);
  // Must come last: it overwrites both pointers, and the memory behind them could no longer be
  // freed.
  program_start.restore();
}
