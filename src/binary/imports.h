// binary/imports.h: the import table of an executable, the indirect calls that
// the disassembler's listing annotates, and the rewriting that makes every
// resolved call target its import's slot directly.
#pragma once

#include <map>
#include <set>

#include "core/name.h"

/// Calling conventions, the values of ImportFunction::type. Only
/// IMPORT_STDCALL exactly counts as a callee that removes its parameters from
/// the stack; IMPORT_VOID is added to the convention of a function that the
/// API definitions declare "void" (so a void __stdcall function is 11).
enum : int {
  IMPORT_UNKNOWN = 0,
  IMPORT_STDCALL = 1,  ///< also __thiscall, whose object parameter is counted
  IMPORT_CDECL = 2,
  IMPORT_DECLSPEC = 3,
  IMPORT_FASTCALL = 4,
  IMPORT_VOID = 10,
};

/// One imported function.
struct ImportFunction {
  Name name;     ///< the function's name as the listing gives it
  int paramNum;  ///< number of parameters
  int type;      ///< calling convention (IMPORT_*)
};
typedef ImportFunction* importfunc;

/// The imports of an executable by the address of their slot, in ascending
/// order, with an index by name, so that a lookup by either never walks the
/// table.
class ImportTable {
 public:
  /// The entry at `addr`, or null. The record stays where it is for the life
  /// of the table (a replacement rewrites it in place); its `type` and
  /// `paramNum` may be changed through the pointer, its `name` only by store.
  importfunc find(int addr);
  const ImportFunction* find(int addr) const;

  /// Stores `entry` under `addr`, replacing what the address held.
  void store(int addr, const ImportFunction& entry);
  /// Stores `entry` under `addr` unless the address already has an entry;
  /// true when it was stored.
  bool insert(int addr, const ImportFunction& entry);

  /// The lowest address whose import is named `name`; 0 when none is.
  int first_address(Name name) const;
  /// Every address whose import is named `name`, ascending; null when none.
  const std::set<int>* addresses_of(Name name) const;

  /// Every entry, in ascending order of address.
  const std::map<int, ImportFunction>& entries() const { return by_address_; }
  bool empty() const { return by_address_.empty(); }
  int size() const { return static_cast<int>(by_address_.size()); }

 private:
  void forget_name(Name name, int addr);

  std::map<int, ImportFunction> by_address_;
  std::map<Name, std::set<int>> by_name_;
};

// ---- run state -------------------------------------------------------------------
// Created by the listing reader (build_ImportTable, binary/ida.h) for the one
// executable of a run.

/// Import-slot address to the imported function; completed by the API
/// definitions (binary/api.h); lives for the run. Null before the listings are
/// read.
inline constinit ImportTable* importTable = nullptr;
/// Address of a call instruction to the Name of the function that the
/// listing's comment says it calls. Filled by the listing reader and consumed
/// (destroyed and nulled) by RemoveIndirectCalls.
inline constinit std::map<int, Name>* IndirectCalls = nullptr;

/// Replaces importTable and IndirectCalls by new empty tables.
void imports_new_tables();
/// Releases importTable and IndirectCalls and puts both back to null.
void imports_reset();

// ---- lookups -----------------------------------------------------------------------

/// The name of the import at `addr`; 0 when there is no table or no such import.
Name findfuncName(int addr);
/// The lowest address whose import is named `funcName`; 0 when there is no
/// table or no such import.
int findfuncAddr(Name funcName);

// ---- the rewriting -------------------------------------------------------------------

/// Makes every call that reaches an import through a one-instruction thunk
/// ("jmp" to a constant), and every constant "jmp" to such a thunk, target the
/// thunk's own target instead; a thunk's target inside Program becomes a
/// procedure entry. Then removes the thunks from Program and asmfunclist, gives
/// every annotated indirect call of IndirectCalls whose function is imported
/// the import's address as its only operand, and destroys IndirectCalls. Runs
/// once, after the second reading of the assembly; location_num is left as it
/// is.
void RemoveIndirectCalls();

// ---- diagnostic listings (standard output; nothing for a null table) -------------

/// "%d call %s \n" per call site, in address order.
void print_IndirectCalls(const std::map<int, Name>* calls);
/// "%d %d %s(%d)\n" (address, type, name, parameters) per import, in address order.
void print_func_table(const ImportTable* table);
