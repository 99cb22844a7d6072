// binary/walker.cpp: the walk of one procedure entry with its abstract stack,
// shared by the alternating and the linear-time translation.
#include "binary/walker.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "abpds/formula.h"
#include "base/common.h"
#include "binary/asm.h"
#include "binary/imports.h"
#include "core/mcheck.h"
#include "core/valuation.h"

namespace {

// Follows the instructions of a procedure entry and emits a pushdown rule for each effect on
// control or stack, while an abstract stack mirrors what those rules do. An entry needs
// walker_entry_start, then walker_stack_init, then walker_walk, because the first clears the
// symbol values that the second has recorded and the third reads back at returns. Jumps and calls
// recurse into Walk::walk, and the edges in record_label, shared by the whole recursion, make it
// end. The object here keeps the start-up values of three globals for walker_reset.
const common_start_values<ExitProcess_called, stack_buttom, walker_derived_state> walker_start;

/// A slot text of the analyser's states that is a signed decimal number.
bool is_decimal(const char* text) {
  // A lone "-" is rejected by the next test, as is an empty text.
  if (*text == '-') text++;
  if (!*text) return false;
  for (; *text; text++)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// Clamps to the int range: where long has 64 bits, "4294967295" becomes 2147483647 instead of
// wrapping to -1.
int decimal_value(const char* text) {
  const long value = strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

/// Whether `value` is an address that the walk can enter.
bool is_address(AsmValue value) { return !asm_value_is_handle(value) && value >= 0; }

// The handle test must come before the cast: 2^32 + 5 would be cut to 5 and could match a real
// address.
bool in_program(AsmValue value) {
  return Program && is_address(value) && Program->contains(static_cast<int>(value));
}

// One object serves a whole recursive walk and holds just what stays constant in it. The state of
// a path is the `stk` argument, whose cells belong to the call that receives them, so a caller
// that still needs its stack passes a copy.
class Walk {
 public:
  explicit Walk(WalkBackEnd& back)
      : back_(back), linear_(back.logic() == WalkLogic::linear), top_(asm_top_value()) {}

  AsmStack walk(int label, AsmStack stk, int depth);

 private:
  /// A rule, its target registered first.
  void emit(Name from, int from_stack, Name to, int stack1, int stack2) {
    back_.state(to);
    back_.rule(from, from_stack, to, stack1, stack2);
  }
  static AsmStack pop(AsmStack stk) {
    AsmStack rest = stk->next;
    // Cutting the link first limits the release to the head cell. `stk` must not be null.
    stk->next = nullptr;
    asm_stack_destroy(stk);
    return rest;
  }
  static bool recorded(int site, Name target) {
    const auto [lo, hi] = record_label.equal_range(site);
    for (auto it = lo; it != hi; ++it)
      if (it->second == target) return true;
    return false;
  }
  static void record(int site, Name target) { record_label.emplace(site, target); }
  // The address goes into both sets, but walking an instruction there later removes it from the
  // second one only.
  static void atom(int label) {
    mc_asm_atom.insert(label);
    reuse_mc_asm_atom.insert(label);
  }

  /// Prints the underflow message of `code` at `address`. In the linear
  /// translation this ends the run, but for codes 111 to 333 after an exit
  /// call (333 then says nothing).
  void underflow(int code, int address);

  AsmStack import(int label, const ImportFunction& f, AsmStack stk);
  AsmStack stub(int label, AsmStack stk);
  AsmStack stdcall_pops(int label, int params, AsmStack stk);
  void operand_step(ASMStatement stmt);
  /// The values of the source operand; {TOP} without one.
  AsmValueSet values_of(ASMStatement stmt) const {
    return stmt->source.exp ? eval_expr(stmt->source.exp, stmt->asmstate, 1) : AsmValueSet{top_};
  }

  WalkBackEnd& back_;
  const bool linear_;
  const AsmValue top_;
};

void Walk::underflow(int code, int address) {
  char* hex = Dec2Hex(address);
  const char* word = linear_ ? "Stack" : "stack";
  // The branching translation never ends the process here, so its callers must stop their own path
  // after the message.
  const bool fatal = linear_ && (code == 444 || !ExitProcess_called);
  if (!(linear_ && !fatal && code == 333)) {
    if (fatal) common_log("   Yes  Stack underflow at: %s  ", hex);
    printf(
        "%d %s underflow at: %s, thus, the binary code is not a trustworthy executable!, "
        "number of instructions: %d\n",
        code, word, hex, location_num);
  }
  free(hex);
  if (!fatal) return;
  common_resource_patch(1, "overall", &mctime_total);
  fflush(stdout);
  exit(1);
}

AsmStack Walk::stdcall_pops(int label, int params, AsmStack stk) {
  // The return address is on top but control goes there only after the last parameter is popped,
  // so its values are read before the cell is released.
  const AsmValueSet returns = walker_symbol_values(stk->stack);
  // Fresh states for every call site, so that two sites never share a chain.
  const Name s0 = walker_derived_state;
  // Reserves `params` states. With params = 2 and s0 = S, the rules are label to S (return
  // address), S to S + 1 (first parameter) and S + 1 to the return address (second parameter), so
  // the counter moves to S + 2. The unsigned sum avoids signed overflow.
  walker_derived_state =
      static_cast<int>(static_cast<unsigned>(walker_derived_state) + static_cast<unsigned>(params));
  emit(label, stk->stack, s0, 0, 0);
  atom(label);
  stk = pop(stk);
  Name s = s0;
  for (int pops = 0; pops < params - 1; pops++, s++) {
    if (!stk) {
      underflow(111, label);
      return nullptr;
    }
    emit(s, stk->stack, s + 1, 0, 0);
    stk = pop(stk);
  }
  if (!stk) {
    underflow(222, label);
    return nullptr;
  }
  // The last parameter is popped by the same rule that returns, hence the loop above stops one
  // short. An unknown return address gives no rule, yet the cell is still popped below.
  for (AsmValue v : returns)
    if (v != top_) emit(s, stk->stack, walker_value_state(v), 0, 0);
  return pop(stk);
}

AsmStack Walk::import(int label, const ImportFunction& f, AsmStack stk) {
  const char* name = name_globals_array[f.name];
  if (strcmp(name, "ExitProcess") == 0 || strcmp(name, "exit") == 0) {
    ExitProcess_called = 1;
    if (linear_ && stk) {
      // The run stays at the return address for ever.
      const AsmValueSet& values = walker_symbol_values(stk->stack);
      for (AsmValue v : values) emit(label, stk->stack, walker_value_state(v), 0, 0);
      atom(label);
      if (stk->next) {
        // The set is ordered, so this is the largest value, a handle such as TOP if there is one.
        // The self-loop needs a symbol below the return address to rest on.
        const Name back = walker_value_state(*values.rbegin());
        emit(back, stk->next->stack, back, stk->next->stack, 0);
      }
    }
    asm_stack_destroy(stk);
    return nullptr;
  }
  // Any other import ends the silence after an exit call, so a later empty stack is reported
  // again.
  ExitProcess_called = 0;
  if (!stk) return nullptr;
  // A __stdcall callee removes its own parameters; for the others only the return address is
  // popped and the parameters stay for the caller's code to remove.
  if (f.type == IMPORT_STDCALL && f.paramNum > 0) return stdcall_pops(label, f.paramNum, stk);
  return stub(label, stk);
}

AsmStack Walk::stub(int label, AsmStack stk) {
  if (!stk) return nullptr;
  for (AsmValue v : walker_symbol_values(stk->stack))
    if (v != top_) emit(label, stk->stack, walker_value_state(v), 0, 0);
  atom(label);
  return pop(stk);
}

void Walk::operand_step(ASMStatement stmt) {
  if (!mc_oper_variable) return;
  // Each entry for the mnemonic selects an operand: 1 records the values of the source, 2 the
  // identity of the destination. A selected operand that is absent is skipped.
  const auto [lo, hi] = mc_ctl_insts.equal_range(stmt->inst);
  for (auto it = lo; it != hi; ++it) {
    AsmValueSet values;
    if (it->second == 1 && stmt->source.exp) {
      values = eval_expr(stmt->source.exp, stmt->asmstate, 1);
    } else if (it->second == 2 && stmt->destination.exp) {
      values = eval_expr(stmt->destination.exp, stmt->asmstate, 0);
    } else {
      continue;
    }
    abpdsValList = createOperVal(walker_value_set(values), abpdsValList);
  }
}

AsmStack Walk::walk(int label, AsmStack stk, int depth) {
  if (importTable) {
    // Imports are looked up before the depth test, so they keep their own treatment even at depth
    // 0.
    if (const ImportFunction* f = importTable->find(label)) return import(label, *f, stk);
  }
  if (depth == 0) return stub(label, stk);
  if (!Program || !Program->contains(label)) {
    // Nothing is known beyond: a linear-time run stays there.
    if (linear_ && stk) emit(label, stk->stack, label, stk->stack, 0);
    return stk;
  }
  const int end = AsmFuncNext(asmfunclist, label);
  // AsmFuncNext gives 0 after the last entry; the walk then runs to the end of Program.
  const bool bounded = end > label;
  back_.state(label);
  const std::map<int, int>& entries = Program->entries();
  const char* const* returns = linear_ ? asm_returns : asm_returns_branching;
  for (auto it = entries.find(label); it != entries.end() && (!bounded || it->first < end); ++it) {
    const int a = it->first;
    reuse_mc_asm_atom.erase(a);
    const auto after = std::next(it);
    // The last instruction has no successor and gets itself, so its fall-through rule is a
    // self-loop.
    const int post = after == entries.end() ? a : after->first;
    if (!stk) {
      if (!ExitProcess_called) underflow(333, a);
      return nullptr;
    }
    ASMStatement stmt = Program->statement(it->second);
    const char* inst = name_globals_array[stmt->inst];
    const int top = stk->stack;

    if (strcmp(inst, "pushl") == 0) {
      const int c = back_.symbol(values_of(stmt));
      emit(a, top, post, c, top);
      stk = asm_stack_push(c, stk);
      back_.stack_value(c);
    } else if (asm_mnemonic_in(inst, asm_pops)) {
      emit(a, top, post, 0, 0);
      stk = pop(stk);
    } else if (asm_mnemonic_in(inst, asm_conditional_jumps)) {
      // The fall-through branch comes first and leaves the stack as it is.
      emit(a, top, post, top, 0);
      const AsmValueSet targets = values_of(stmt);
      for (AsmValue t : targets) {
        // TOP sorts after every number, so the known targets have been handled by now.
        if (t == top_ && !linear_) break;
        const Name target = walker_value_state(t);
        if (recorded(a, target)) continue;
        emit(a, top, target, top, 0);
        // Recording before the recursion is what stops a backward jump from being followed again.
        // The branch gets a copy of the stack because the loop continues with `stk`, and the stack
        // it ends with is dropped.
        record(a, target);
        if (t == top_ || is_address(t)) asm_stack_destroy(walk(target, asm_stack_copy(stk), depth));
      }
    } else if (strcmp(inst, "jmp") == 0) {
      const AsmValueSet targets = values_of(stmt);
      int walked = 0;
      AsmStack last = nullptr;
      for (AsmValue t : targets) {
        const Name target = walker_value_state(t);
        if (t == top_) {
          if (!linear_ || recorded(a, target)) continue;
          emit(a, top, target, top, 0);
          record(a, target);
          // TOP is the last value, so `stk` itself can be handed over; the loop then continues at
          // the next instruction with the stack that comes back.
          stk = walk(target, stk, depth);
          break;
        }
        if (recorded(a, target)) continue;
        emit(a, top, target, top, 0);
        record(a, target);
        if (is_address(t)) {
          // With several targets each is walked on its own copy, but only the stack of the last
          // one is returned.
          asm_stack_destroy(last);
          last = walk(target, asm_stack_copy(stk), depth);
          walked++;
        }
      }
      if (walked) {
        asm_stack_destroy(stk);
        return last;
      }
      // All targets are known but none was walked, so the path ends. With TOP among them, the walk
      // goes on at the next instruction.
      if (*targets.rbegin() != top_) return stk;
    } else if (strcmp(inst, "call") == 0) {
      const int rc = back_.symbol(AsmValueSet{post});
      back_.stack_value(rc);
      // The new cell is linked to `stk` itself, not to a copy, so whoever takes `callee` takes the
      // caller's cells too.
      AsmStack callee = asm_stack_push(rc, stk);
      const AsmValueSet targets = values_of(stmt);
      bool entered = false;
      for (AsmValue t : targets) {
        const Name target = walker_value_state(t);
        if (recorded(a, target)) continue;
        emit(a, top, target, rc, top);
        record(a, target);
        // A target outside the program gets depth 0 and is answered by a stub return unless it is
        // an import. With depth 1, a callee inside the program is also answered that way, and only
        // the entry's own body is walked.
        const int d = (t != top_ && in_program(t)) ? depth - 1 : 0;
        stk = walk(target, callee, d);
        entered = true;
        // Only the first target not yet followed is entered, since the walk has taken the stack;
        // the code after the call continues with what the callee left.
        break;
      }
      if (!entered) {
        // Unlinks the caller's stack first, so that releasing the unused return cell leaves `stk`
        // intact.
        callee->next = nullptr;
        asm_stack_destroy(callee);
      }
    } else if (asm_mnemonic_in(inst, returns)) {
      bool any = false;
      for (AsmValue v : walker_symbol_values(top)) {
        // An unknown or negative return address gives no rule.
        if (v == top_ || v < 0) continue;
        const Name to = walker_value_state(v);
        emit(a, top, to, 0, 0);
        any = true;
        if (!linear_ || in_program(v)) continue;
        // A return out of the program: the run stays there.
        if (!stk->next) {
          underflow(444, a);
          continue;
        }
        // The return has popped one symbol, so the self-loop at the target must be on the cell
        // beneath it.
        emit(to, stk->next->stack, to, stk->next->stack, 0);
      }
      // Without a usable return address the linear run stays at the return instruction with its
      // stack unchanged.
      if (linear_ && !any) emit(a, top, a, top, 0);
      return pop(stk);
    } else {
      emit(a, top, post, top, 0);
    }
    // Reached only when the walk goes on to the next instruction; returns and followed jumps have
    // left above.
    operand_step(stmt);
  }
  return stk;
}

}  // namespace

void walker_entry_start() {
  record_label.clear();
  walker_symbols.clear();
  ExitProcess_called = 0;
  stack_buttom = 0;
}

void walker_reset() {
  record_label.clear();
  walker_symbols.clear();
  mc_asm_atom.clear();
  reuse_mc_asm_atom.clear();
  walker_start.restore();
}

void walker_symbol_made(int symbol, const AsmValueSet& values) {
  // The first record for a symbol stays; later calls with the same symbol change nothing.
  walker_symbols.try_emplace(symbol, values);
}

const AsmValueSet& walker_symbol_values(int symbol) {
  const auto found = walker_symbols.find(symbol);
  if (found != walker_symbols.end()) return found->second;
  // The unknown symbol is stored so that a lasting reference can be returned; map references
  // survive later insertions, until the map is cleared.
  return walker_symbols.try_emplace(symbol, AsmValueSet{asm_top_value()}).first->second;
}

int walker_value_set(const AsmValueSet& values) {
  const int handle = valuation_set_new();
  auto& set = valuation_set(handle);
  using Element = std::remove_reference_t<decltype(set)>::value_type;
  for (AsmValue v : values) set.insert(static_cast<Element>(v));
  return handle;
}

Name walker_value_state(AsmValue value) {
  // For example, 2^32 + 7 gives Name 7, while 4198400 stays 4198400.
  return asm_value_is_handle(value) ? asm_value_handle(value) : static_cast<Name>(value);
}

AsmStack walker_stack_init(WalkBackEnd& back, int label) {
  if (!sharp) sharp = name_create("sharp");
  const int bottom = back.symbol(AsmValueSet{asm_handle_value(sharp)});
  back.start_push(bottom);
  AsmStack stk = asm_stack_push(bottom, nullptr);
  stack_buttom = bottom;
  static const char* const kBranchingMarkers[] = {"sharp2", nullptr};
  static const char* const kLinearMarkers[] = {"sharp2", "sharp3", "sharp4", nullptr};
  for (const char* const* m = back.logic() == WalkLogic::linear ? kLinearMarkers
                                                                : kBranchingMarkers;
       *m; m++) {
    const Name marker = name_create(*m);
    const int c = back.symbol(AsmValueSet{asm_handle_value(marker)});
    back.start_push(c);
    stk = asm_stack_push(c, stk);
    back.stack_value(c);
    back.state(marker);
  }
  ASMStatement stmt = Program ? Program->find(label) : nullptr;
  if (!stmt) common_error("impossible in asm2pds");
  // Slot esp + 0 holds the return address, so it goes on top: collect them
  // all, then push from the deepest one up.
  std::vector<AsmValueSet> slots;
  for (long k = 0;; k += 4) {
    AsmValueSet slot;
    for (ASMState s = stmt->asmstate; s; s = s->next) {
      if (!s->Vars || !s->Stacks) continue;
      const int e = getesp(s->Vars);
      // A state without a usable esp offset contributes nothing to any slot.
      if (e == -1) continue;
      const long key = e + k;
      if (key > INT_MAX) continue;
      const auto found = s->Stacks->find(static_cast<int>(key));
      if (found == s->Stacks->end()) continue;
      const char* text = name_globals_array[found->second];
      // The values of all states merge into one set, so a slot holding "5" in one state and "8" in
      // another becomes {5, 8}.
      slot.insert(is_decimal(text) ? AsmValue{decimal_value(text)} : asm_top_value());
    }
    // The first offset that no state holds ends the search. With esp at +8 and stack entries at 8
    // and 12, k = 0 and k = 4 give slots and k = 8 stops.
    if (slot.empty()) break;
    slots.push_back(std::move(slot));
  }
  for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
    const int c = back.symbol(*it);
    back.start_push(c);
    stk = asm_stack_push(c, stk);
    back.stack_value(c);
  }
  return stk;
}

AsmStack walker_walk(WalkBackEnd& back, int label, AsmStack stk, int depth) {
  return Walk(back).walk(label, stk, depth);
}
