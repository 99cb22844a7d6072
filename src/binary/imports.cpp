// binary/imports.cpp: the import table, its lookups and the rewriting of
// calls through thunks and annotated indirect calls.
#include "binary/imports.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "base/common.h"
#include "binary/asm.h"
#include "binary/program.h"

namespace {

/// The constinit globals of imports.h, as they stand at start-up.
const common_start_values<importTable, IndirectCalls> imports_start;

/// The constant target of `stmt`, when its source is a constant operand.
bool constant_source(ASMStatement stmt, int* target) {
  const ASMEXP source = stmt->source.exp;
  if (!source || source->type != CONS) return false;
  *target = source->base;
  return true;
}

/// Whether `addr` holds a thunk, a "jmp" to a constant that is an import slot
/// or an instruction; its target goes to *target.
bool thunk_at(int addr, Name jmp, int* target) {
  const ASMStatement stmt = Program->find(addr);
  if (!stmt || stmt->inst != jmp || !constant_source(stmt, target)) return false;
  return (importTable && importTable->find(*target)) || Program->contains(*target);
}

/// Where the calls and jumps to thunks go: a thunk may jump to another
/// thunk, and a site goes to the end of the chain, which is no thunk, so that
/// it never targets a removed one. A chain that runs in a circle is a loop and
/// stays as it is (nullopt). Each thunk is followed once.
class ThunkChains {
 public:
  explicit ThunkChains(Name jmp) : jmp_(jmp) {}

  /// The end of the chain from `addr`; nullopt when `addr` holds no thunk or
  /// the chain circles.
  std::optional<int> end_from(int addr) {
    std::vector<int> path;
    std::set<int> on_path;
    std::optional<int> end;
    for (int at = addr, next = 0;; at = next) {
      if (auto known = end_of_.find(at); known != end_of_.end()) {
        end = known->second;
        break;
      }
      if (!thunk_at(at, jmp_, &next)) {
        if (path.empty()) return std::nullopt;
        end = at;
        break;
      }
      if (!on_path.insert(at).second) break;  // a circle: end stays nullopt
      path.push_back(at);
    }
    for (int thunk : path) end_of_[thunk] = end;
    return end;
  }

  /// The thunks that some site now passes by.
  std::vector<int> passed() const {
    std::vector<int> thunks;
    for (const auto& [thunk, end] : end_of_) {
      if (end) thunks.push_back(thunk);
    }
    return thunks;
  }

 private:
  Name jmp_;
  std::map<int, std::optional<int>> end_of_;
};

/// Points the calls and jumps that reach a thunk at the thunk's target, and
/// removes the thunks they reached.
void remove_thunk_calls() {
  const Name call = name_create("call"), jmp = name_create("jmp");
  ThunkChains chains(jmp);
  for (const auto& [addr, id] : Program->entries()) {
    const ASMStatement stmt = Program->statement(id);
    int target = 0;
    if ((stmt->inst != call && stmt->inst != jmp) || !constant_source(stmt, &target)) continue;
    const std::optional<int> end = chains.end_from(target);
    if (!end) continue;
    stmt->source.exp->base = *end;
    if (Program->contains(*end)) asmfunclist = AsmFuncInsert(asmfunclist, *end);
  }
  // A thunk goes even when other instructions than the rewritten ones jump or
  // fall into it.
  for (int thunk : chains.passed()) {
    Program->erase(thunk);
    AsmFuncDelete(&asmfunclist, thunk);
  }
}

/// Gives every annotated call whose function is imported the import's
/// address as its only operand.
void resolve_indirect_calls() {
  for (const auto& [site, function] : *IndirectCalls) {
    const int slot = findfuncAddr(function);
    const ASMStatement stmt = Program ? Program->find(site) : nullptr;
    if (slot == 0 || !stmt) continue;
    deleteExp(stmt->source.exp);
    deleteExp(stmt->destination.exp);
    stmt->source = asm_operand_exp(createExp(CONS, slot, 0, 0, 0));
    stmt->destination = asm_operand_exp(nullptr);
  }
}

}  // namespace

// ---- ImportTable -----------------------------------------------------------------

importfunc ImportTable::find(int addr) {
  auto it = by_address_.find(addr);
  return it == by_address_.end() ? nullptr : &it->second;
}

const ImportFunction* ImportTable::find(int addr) const {
  auto it = by_address_.find(addr);
  return it == by_address_.end() ? nullptr : &it->second;
}

void ImportTable::forget_name(Name name, int addr) {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return;
  it->second.erase(addr);
  if (it->second.empty()) by_name_.erase(it);
}

void ImportTable::store(int addr, const ImportFunction& entry) {
  auto [it, fresh] = by_address_.try_emplace(addr, entry);
  if (!fresh) {
    if (it->second.name != entry.name) forget_name(it->second.name, addr);
    it->second = entry;
  }
  by_name_[entry.name].insert(addr);
}

bool ImportTable::insert(int addr, const ImportFunction& entry) {
  if (!by_address_.try_emplace(addr, entry).second) return false;
  by_name_[entry.name].insert(addr);
  return true;
}

int ImportTable::first_address(Name name) const {
  const std::set<int>* addrs = addresses_of(name);
  return addrs ? *addrs->begin() : 0;
}

const std::set<int>* ImportTable::addresses_of(Name name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &it->second;
}

// ---- run state -------------------------------------------------------------------

void imports_new_tables() {
  imports_reset();
  importTable = new ImportTable;
  IndirectCalls = new std::map<int, Name>;
}

void imports_reset() {
  delete importTable;
  delete IndirectCalls;
  imports_start.restore();
}

// ---- lookups -----------------------------------------------------------------------

Name findfuncName(int addr) {
  if (!importTable) return 0;
  const ImportFunction* entry = static_cast<const ImportTable*>(importTable)->find(addr);
  return entry ? entry->name : 0;
}

int findfuncAddr(Name funcName) { return importTable ? importTable->first_address(funcName) : 0; }

// ---- the rewriting -------------------------------------------------------------------

void RemoveIndirectCalls() {
  if (Program) remove_thunk_calls();
  if (!IndirectCalls) return;
  resolve_indirect_calls();
  delete IndirectCalls;
  IndirectCalls = nullptr;
}

// ---- diagnostic listings -------------------------------------------------------------

void print_IndirectCalls(const std::map<int, Name>* calls) {
  if (!calls) return;
  for (const auto& [site, name] : *calls) printf("%d call %s \n", site, name_globals_array[name]);
}

void print_func_table(const ImportTable* table) {
  if (!table) return;
  for (const auto& [addr, entry] : table->entries()) {
    printf("%d %d %s(%d)\n", addr, entry.type, name_globals_array[entry.name], entry.paramNum);
  }
}
