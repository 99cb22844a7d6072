// binary/collapse.cpp: the collapse abstraction and the listing of a program.
#include "binary/collapse.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "abpds/formula.h"
#include "binary/asm.h"
#include "binary/modelling.h"
#include "binary/program.h"
#include "core/valuation.h"

namespace {

const char* const kConditionalJumps[] = {"je", "jne", "js", "jnz", "jg", "jge",
                                         "jl", "jle", "ja", "jae", "jb", "jbe"};

/// The mnemonics that move control or the stack: never collapsed. "leave"
/// pops the frame that "pushl %ebp" pushed; without it "ret" would take the
/// wrong cell.
const char* const kKeptMnemonics[] = {"call", "jmp", "ret", "retn", "popl", "pushl", "leave"};

/// Whether the mnemonic `inst` (a call or a jump) has targets that income
/// labels come from.
class BranchMnemonics {
 public:
  BranchMnemonics() {
    names_.push_back(name_create("call"));
    names_.push_back(name_create("jmp"));
    for (const char* text : kConditionalJumps) names_.push_back(name_create(text));
  }
  bool contains(Name inst) const {
    for (Name name : names_)
      if (name == inst) return true;
    return false;
  }

 private:
  std::vector<Name> names_;
};

/// Whether a mnemonic is kept, decided once per mnemonic: the listings have
/// hundreds of thousands of instructions over a few dozen mnemonics.
class KeptMnemonics {
 public:
  explicit KeptMnemonics(const std::set<Name>& named) : named_(named) {
    for (const char* text : kKeptMnemonics) fixed_.insert(name_create(text));
    for (const char* text : kConditionalJumps) fixed_.insert(name_create(text));
  }
  bool contains(Name inst) {
    if (inst < 0) return false;
    const size_t slot = static_cast<size_t>(inst);
    if (slot >= decided_.size()) decided_.resize(slot + 1, kUnknown);
    if (decided_[slot] == kUnknown)
      decided_[slot] = fixed_.count(inst) != 0 || named_.count(inst) != 0 ? kKept : kDeleted;
    return decided_[slot] == kKept;
  }

 private:
  enum : signed char { kUnknown, kKept, kDeleted };
  const std::set<Name>& named_;
  std::set<Name> fixed_;
  std::vector<signed char> decided_;
};

/// The listing, gathered and written in large blocks.
class Listing {
 public:
  Listing() { text_.reserve(kBlock + 256); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing() { flush(); }

  void add(const char* text) { text_ += text; }
  void add(char c) { text_ += c; }
  void number(int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, result.ptr);
  }
  void hex(int value) {
    if (value < 0) {
      char* text = Dec2Hex(value);
      text_ += text;
      free(text);
      return;
    }
    static const char digits[] = "0123456789ABCDEF";
    char text[8];
    unsigned u = static_cast<unsigned>(value);
    for (int i = 7; i >= 0; i--) {
      text[i] = digits[u & 15];
      u >>= 4;
    }
    text_.append(text, 8);
  }
  void register_name(Name reg) {
    text_ += '%';
    text_ += name_globals_array[reg];
    text_ += "  ";
  }
  /// Ends a line, writing the block out when it is full.
  void end_line() {
    text_ += " \n";
    if (text_.size() >= kBlock) flush();
  }
  void flush() {
    if (!text_.empty()) fwrite(text_.data(), 1, text_.size(), stdout);
    text_.clear();
  }

 private:
  static constexpr size_t kBlock = 1 << 16;
  std::string text_;
};

void list_operand(Listing& out, ASMEXP exp) {
  switch (exp->type) {
    case REG_ADDR:
      out.register_name(exp->base);
      break;
    case CONS:
      out.number(exp->base);
      out.add("  ");
      break;
    case MEM_ADDR:
      if (exp->disp != 0) {
        out.number(exp->disp);
        out.add(" (");
      }
      if (exp->base) out.register_name(exp->base);
      if (exp->index) {
        out.add(",%");
        out.add(name_globals_array[exp->index]);
        out.add("  ");
      }
      if (exp->index || exp->scale != 1) {
        if (!exp->index) out.add(",  ");
        if (exp->scale != 0) {
          out.add(',');
          out.number(exp->scale);
        } else {
          out.add(",  ");
        }
      }
      if (exp->disp != 0) out.add(')');
      break;
  }
}

}  // namespace

void collect_income_labels(std::set<int>& income_labels) {
  if (startAddr != -1) income_labels.insert(startAddr);
  if (!Program) return;
  const BranchMnemonics branches;
  for (const auto& [addr, id] : Program->entries()) {
    ASMStatement stmt = Program->statement(id);
    if (!stmt->source.exp || !branches.contains(stmt->inst)) continue;
    for (AsmValue target : eval_expr(stmt->source.exp, stmt->asmstate, 1)) {
      // "TOP" is no address: an unknown target marks nothing.
      if (asm_value_is_handle(target)) continue;
      const int address = static_cast<int>(target);
      if (Program->contains(address)) income_labels.insert(address);
    }
  }
}

std::set<Name> collapse_named_mnemonics(FormulaTree formula) {
  std::set<Name> named;
  for (const auto& entry : mc_ctl_insts) named.insert(entry.first);
  for (AsmSequence list : {mc_keywords, mc_sequence})
    for (AsmSequence node = list; node; node = node->next) named.insert(node->statement->inst);
  // The formula is a graph of shared nodes: each is looked at once.
  std::set<int> seen;
  std::vector<FormulaTree> pending;
  if (formula) pending.push_back(formula);
  while (!pending.empty()) {
    FormulaTree node = pending.back();
    pending.pop_back();
    if (!seen.insert(node->serial).second) continue;
    if (node->token == F_IDENT) {
      // A regular predicate names stack contents, not an instruction.
      if (node->count != 0 || node->marker == 0) named.insert(node->ident);
      continue;
    }
    if (node->left) pending.push_back(node->left);
    if (formula_has_two_operands(node->token) && node->right) pending.push_back(node->right);
  }
  return named;
}

void perform_abstraction(FormulaTree formula) {
  if (!Program) return;
  std::set<int> income_labels;
  collect_income_labels(income_labels);
  const std::set<Name> named = collapse_named_mnemonics(formula);
  KeptMnemonics kept(named);
  // Program and the entry list are both ascending: one walk over each.
  AsmFunc entry = asmfunclist;
  std::vector<int> deleted;
  for (const auto& [addr, id] : Program->entries()) {
    while (entry && entry->name < addr) entry = entry->next;
    if (entry && entry->name == addr) continue;
    if (income_labels.count(addr) != 0) continue;
    if (kept.contains(Program->statement(id)->inst)) continue;
    deleted.push_back(addr);
  }
  for (int addr : deleted) Program->erase(addr);
}

void printProgram(const AsmProgram* program) {
  Listing out;
  out.add('\n');
  if (!program) return;
  for (const auto& [addr, id] : program->entries()) {
    ASMStatement stmt = program->statement(id);
    if (addr == startAddr) {
      out.add("start: ");
    } else {
      out.add("0x");
      out.hex(addr);
      out.add(": ");
    }
    out.add(name_globals_array[stmt->inst]);
    out.add("  ");
    if (stmt->source.exp) list_operand(out, stmt->source.exp);
    if (stmt->destination.exp) {
      out.add(", ");
      list_operand(out, stmt->destination.exp);
    }
    out.end_line();
  }
}

int collapse_program(FormulaTree formula) {
  perform_abstraction(formula);
  location_num_abstraction = Program ? Program->size() : 0;
  printProgram(Program);
  return location_num_abstraction;
}
