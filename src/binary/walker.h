// binary/walker.h: the walk that turns one procedure entry of the program into
// pushdown rules, carrying an abstract stack of value-set symbols. The walk is
// shared by the two translations; each gives it a back end that makes the
// symbols, registers the states and stores the rules (binary/asm2abpds.h for
// the alternating system of CTPL, binary/asm2pds.h for the pushdown system of
// LTPL).
#pragma once

#include <map>
#include <set>

#include "binary/program.h"
#include "core/name.h"

// ---- run state -------------------------------------------------------------------
// The atom sets and the derived-state counter live for the run; the rest of
// the walk's state is per entry (walker_entry_start, called by the entry
// points of both translations).

/// (site, target) edges of jumps and calls already followed for the current
/// entry; each edge is translated and walked at most once, which also ends
/// the walk of loops.
inline std::multimap<int, int> record_label;
/// Addresses a walk answered with a stub return (an import, or a callee below
/// the depth): the predicate "ret" holds there.
inline std::set<int> mc_asm_atom;
/// Those of mc_asm_atom at which no instruction has been walked since.
inline std::set<int> reuse_mc_asm_atom;
/// 1 once a walk reached the import "ExitProcess" or "exit", 0 once it reached
/// another import; while 1, an empty abstract stack ends a walk silently.
inline constinit int ExitProcess_called = 0;
/// The symbol (cell id) of {sharp}, the bottom of the current entry's stack.
inline constinit int stack_buttom = 0;
/// The next state for the parameter pops of a __stdcall import: every call
/// site gets fresh states, counted up from above the addresses of a 32-bit
/// image for the whole run.
inline constexpr int kWalkerDerivedStateBase = 0x7F000000;
inline constinit int walker_derived_state = kWalkerDerivedStateBase;
/// The values of every symbol the back ends made since the last
/// walker_entry_start, by symbol.
inline std::map<int, AsmValueSet> walker_symbols;

/// Starts the walk of a new entry: empties record_label and walker_symbols and
/// puts ExitProcess_called and stack_buttom back to 0. The atom sets and the
/// derived-state counter are left alone.
void walker_entry_start();
/// Empties every container of this header and puts every global back to
/// start-up, the derived-state counter included.
void walker_reset();

// ---- back ends ---------------------------------------------------------------------

/// Which translation a walk feeds; the linear-time one makes every run that
/// would stop go on in a self-loop, and ends the process on a stack underflow.
enum class WalkLogic { branching, linear };

/// What a walk needs of the model it fills.
class WalkBackEnd {
 public:
  virtual ~WalkBackEnd() = default;
  virtual WalkLogic logic() const = 0;
  /// The symbol (dense cell id) of the value set `values`, which is never
  /// empty; an equal set gives the same symbol.
  virtual int symbol(const AsmValueSet& values) = 0;
  /// Registers the control state `state`.
  virtual void state(Name state) = 0;
  /// The rule ⟨from, from_stack⟩ → ⟨to, stack1 stack2⟩: stack1 = stack2 = 0
  /// pops, stack1 alone replaces the top, both push stack1 over stack2.
  virtual void rule(Name from, int from_stack, Name to, int stack1, int stack2) = 0;
  /// Puts `symbol` on top of the model's start stack (bottom first).
  virtual void start_push(int symbol) = 0;
  /// A symbol made for the start stack, a "pushl" or a return address (the
  /// domain of stack variables in the alternating translation).
  virtual void stack_value(int symbol) = 0;
};

// ---- the walk -------------------------------------------------------------------------

/// Records that `symbol` holds `values` unless it is known already (a back
/// end calls it for every symbol it hands out).
void walker_symbol_made(int symbol, const AsmValueSet& values);
/// The values of `symbol` as recorded since the last walker_entry_start;
/// {TOP} for an unknown symbol.
const AsmValueSet& walker_symbol_values(int symbol);
/// A new value set of the valuation layer (valuation_set) holding `values`;
/// returns its handle, which the caller hands on.
int walker_value_set(const AsmValueSet& values);

/// The control state that the value `value` stands for: the Name of a handle
/// value ("TOP", the markers), else the number itself.
Name walker_value_state(AsmValue value);

/// The start stack of the entry at `label` and its abstract stack (top
/// first): {sharp} at the bottom (stack_buttom), then the markers {sharp2}
/// (and in the linear translation {sharp3}, {sharp4}), each marker's Name
/// registered as a state, then the slots esp + k of the entry statement's
/// states, pushed from the largest k down so that k = 0 (the return address)
/// is on top; a slot text that is no decimal number gives "TOP". Sets `sharp`
/// when unset. Fatal "impossible in asm2pds" when `label` is not in Program.
AsmStack walker_stack_init(WalkBackEnd& back, int label);

/// Translates the walk from `label` with the abstract stack `stk` and the
/// call depth `depth`; returns the abstract stack at the walk's end, or null
/// when the walk ended with an empty stack. Takes the cells of `stk`.
/// A stack underflow prints "%d stack underflow at: %s, thus, the binary
/// code is not a trustworthy executable!, number of instructions: %d\n"
/// (111, 222 or 333) and ends the walk; in the linear translation the text
/// begins "Stack" and, unless an exit call was seen (and always for 444),
/// the run log gets "   Yes  Stack underflow at: %s  ", mark 1 is closed as
/// "overall" and the process ends with status 1.
AsmStack walker_walk(WalkBackEnd& back, int label, AsmStack stk, int depth);
