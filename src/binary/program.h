// binary/program.h: the program read from an executable's disassembly: its
// instructions by address, its procedure entries, the abstract stacks the
// translations carry along, and the value sets of operands.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "binary/asm.h"
#include "core/name.h"

// ---- values -------------------------------------------------------------------------

/// One possible value of an operand or a stack slot. Numbers (constants,
/// addresses) keep their 32-bit signed values; "TOP", the bottom markers
/// ("sharp" ... "sharp4") and register identities are 2^32 + their Name, so
/// they sort after every number and never equal a pushed constant.
typedef int64_t AsmValue;
/// An ordered set of possible values; the sets that eval_expr and the
/// translations hand on are never empty.
typedef std::set<AsmValue> AsmValueSet;

/// The value standing for the Name `handle` (2^32 + handle).
AsmValue asm_handle_value(Name handle);
/// Whether `value` stands for a Name rather than a number.
bool asm_value_is_handle(AsmValue value);
/// The Name a handle value stands for; `value` must be one.
Name asm_value_handle(AsmValue value);
/// The value of the Name of "TOP", any value (interned on first use).
AsmValue asm_top_value();

/// The possible values of the operand `exp`. With `flag` != 0 (values wanted):
/// a constant gives itself; a register gives every decimal value (text
/// beginning with a digit or '-') that a state of the chain `state` holds for
/// it; a memory operand gives nothing. With `flag` 0 (identity wanted): a
/// constant gives itself, a register its handle value, memory nothing. An
/// empty result becomes {asm_top_value()}. An operand of another kind is
/// fatal "It is impossible!!!".
AsmValueSet eval_expr(ASMEXP exp, ASMState state, int flag);

/// The stack offset that register "esp" holds in `Vars`: the signed decimal
/// after the '+' when its value text begins with '+' ("+8" is 8, "+-8" is -8);
/// -1 otherwise, also for a null map or a missing "esp".
int getesp(const AsmStateMap* Vars);

// ---- the program ----------------------------------------------------------------------

/// The instructions of the executable by address. Iteration is in ascending
/// address order, which is also the order of fall-through. The map holds
/// dense statement ids (from 0, in order of insertion, never reused); the
/// statements are owned here, with their operand records and state chains.
class AsmProgram {
 public:
  AsmProgram() = default;
  AsmProgram(const AsmProgram&) = delete;
  AsmProgram& operator=(const AsmProgram&) = delete;
  /// Releases every statement (deleteStatement(statement, 1)).
  ~AsmProgram();

  /// The statement at `addr`, or null.
  ASMStatement find(int addr) const;
  bool contains(int addr) const { return by_address_.count(addr) != 0; }

  /// Stores `stmt` under `addr` and takes it, unless `addr` already holds a
  /// statement: then nothing changes, the caller keeps `stmt`, and the result
  /// is false.
  bool insert(int addr, ASMStatement stmt);
  /// Removes the statement at `addr` and releases it; nothing when absent.
  void erase(int addr);

  /// The id of the statement at `addr`, -1 when none.
  int id_at(int addr) const;
  /// The statement of id `id`; null once erased.
  ASMStatement statement(int id) const { return statements_[static_cast<size_t>(id)]; }
  /// The address of the statement of id `id` (erased ones keep theirs).
  int address_of(int id) const { return addresses_[static_cast<size_t>(id)]; }
  /// One past the largest id handed out.
  int id_bound() const { return static_cast<int>(statements_.size()); }

  /// The fall-through successor: the least address above `addr`, -1 when none.
  int next_address(int addr) const;

  /// Address to statement id, ascending.
  const std::map<int, int>& entries() const { return by_address_; }
  int size() const { return static_cast<int>(by_address_.size()); }
  bool empty() const { return by_address_.empty(); }

 private:
  std::map<int, int> by_address_;
  std::vector<ASMStatement> statements_;
  std::vector<int> addresses_;
};

// ---- procedure entries ------------------------------------------------------------------

/// A node of the list of procedure entries: ascending, without duplicates
/// and without negative addresses. Counted memory
/// (common_malloc(sizeof(AsmFuncStruct))).
struct AsmFuncStruct {
  Name name;  ///< the entry's address (a plain int, not a Name)
  AsmFuncStruct* next;
};
typedef AsmFuncStruct* AsmFunc;

/// Inserts the address `func` at its place and returns the head, which is
/// new when `func` goes first. A negative address or one already present
/// leaves the list as it is.
AsmFunc AsmFuncInsert(AsmFunc funclist, Name func);
/// Removes and releases the node of `func`, moving the head through
/// `funclist` when it is the first; nothing when absent.
void AsmFuncDelete(AsmFunc* funclist, Name func);
/// The first entry above `func`; 0 when none.
int AsmFuncNext(AsmFunc funclist, Name func);
/// 1 when `func` is an entry of `funclist`, else 0.
int AsmFuncInclude(AsmFunc funclist, Name func);
/// Releases every node of `funclist`.
void AsmFuncDestroy(AsmFunc funclist);

// ---- abstract stacks ----------------------------------------------------------------------

/// A cell of an abstract stack; the head is the top. `stack` is the id of the
/// stack symbol: a cell of ABPDSStackList in the alternating translation, the
/// cell id of an element of abpdsStackValList in the LTPL one. Counted memory
/// (common_malloc(sizeof(AsmStackStruct))); the symbols are not owned.
struct AsmStackStruct {
  int stack;
  AsmStackStruct* next;
};
typedef AsmStackStruct* AsmStack;

/// A new cell {stack, next} in front of `next`.
AsmStack asm_stack_push(int stack, AsmStack next);
/// New cells in the same order naming the same symbols.
AsmStack asm_stack_copy(AsmStack stack);
/// Releases every cell; the symbols stay.
void asm_stack_destroy(AsmStack stack);

// ---- run state ------------------------------------------------------------------------------
// Filled by the Jakstab readers (binary/jakstab.h, binary/jakstates.h) once per
// run, rewritten by the import step's thunk removal (binary/imports.h), read by
// the translations and checks.

/// Instruction address to statement; null until the assembly reader creates it.
inline constinit AsmProgram* Program = nullptr;
/// The procedure entries; a procedure is the stretch of Program from its entry
/// up to, not including, the next entry.
inline constinit AsmFunc asmfunclist = nullptr;
/// The number of instructions in Program after the last read.
inline constinit int location_num = 0;
/// The address of the program's start instruction; -1 when none is marked.
inline constinit int startAddr = -1;

/// Makes Program a new empty map, releasing one that exists.
void program_new();
/// Releases Program and asmfunclist and puts every global of this header back
/// to start-up.
void program_reset();
