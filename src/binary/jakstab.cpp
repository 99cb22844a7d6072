// binary/jakstab.cpp: running the static analyser for its listing, and the
// listing reader's actions.
#include "binary/jakstab.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "binary/imports.h"
#include "core/netconv.h"

namespace {

/// The constinit globals of jakstab.h, as they stand at start-up.
const common_start_values<new_line_count, jak_last_entry, jak_pending> jakstab_start;

/// `value` - 1, wrapping at 32 bits.
int below(int value) { return static_cast<int>(static_cast<unsigned>(value) - 1u); }

/// Makes `addr` a procedure entry, going in after the entry inserted last when
/// it lies above it.
void insert_entry(int addr) {
  if (addr < 0) return;
  if (jak_last_entry && jak_last_entry->name < addr) {
    AsmFuncInsert(jak_last_entry, addr);
  } else {
    asmfunclist = AsmFuncInsert(asmfunclist, addr);
    jak_last_entry = asmfunclist;
  }
  while (jak_last_entry->name < addr) jak_last_entry = jak_last_entry->next;
}

void release_pending() {
  deleteStatement(jak_pending, 1);
  jak_pending = nullptr;
}

/// Stores `stmt` under `addr` as an address line does, with the entry rule;
/// false (and `stmt` released) when the address is taken.
bool store_line(int addr, ASMStatement stmt) {
  const bool entry = new_line_count != 0;
  new_line_count = 0;
  if (!Program->insert(addr, stmt)) {
    deleteStatement(stmt, 1);
    release_pending();
    return false;
  }
  if (entry) insert_entry(addr);
  return true;
}

}  // namespace

std::vector<const char*> jakstab_argv(std::vector<std::string>& words, const char* args,
                                      const char* filename) {
  words.clear();
  words.push_back(std::string(JakstabPath) + JakstabExe);
  for (const char* p = args; *p;) {
    while (*p == ' ') p++;
    const char* start = p;
    while (*p && *p != ' ') p++;
    if (p != start) words.emplace_back(start, p);
  }
  words.emplace_back(filename);
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  return argv;
}

std::string jak_listing_name(const char* path) {
  std::string name(path);
  const size_t slash = name.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::vector<char> last(name.begin() + static_cast<long>(start), name.end());
  last.push_back('\0');
  deleteSuffix(last.data());
  return name.substr(0, start) + last.data() + "_jak.asm";
}

void build_asm(const char* filename) {
  std::vector<std::string> words;
  const std::vector<const char*> argv = jakstab_argv(words, JakstabDisArgs, filename);
  printf("executing %s\n", process_command_text(argv.data(), nullptr).c_str());
  nc_check_exe(JakstabExe);
  process_run(argv.data(), nullptr);
  const std::string listing = jak_listing_name(filename);
  program_new();
  puts("I am working.. ");
  jak_read_listing(listing);
}

void build_asm_improve(const char* filename) {
  const std::string listing = jak_listing_name(filename);
  if (!Program) program_new();
  puts("I am working.... ");
  jak_read_listing(listing);
  RemoveIndirectCalls();
}

void jak_read_listing(const std::string& listing) {
  if (!Program) program_new();
  FILE* file = common_fopen_regular(listing.c_str());
  if (file) {
    new_line_count = -1;
    jak_last_entry = nullptr;
    disasm_scan_file(file);
    const int failed = disasmparse();
    disasm_scan_done();
    fclose(file);
    if (failed) common_error("disasm errors encountered while reading asm program!");
    // A labelled line at the end has no address to go below.
    release_pending();
    jak_last_entry = nullptr;
  }
  location_num = Program->size();
}

void disasmerror(const char* info) {
  common_error(
      "syntax error in Assembly program from Jakstab: %s, at line: %d   token %s at label: %s",
      info, disasmlineno, disasm_token_text(), ams_error_label.c_str());
}

void jakstab_reset() {
  release_pending();
  jakstab_start.restore();
  ams_error_label.clear();
  disasm_scan_done();
  disasmlineno = 1;
}

// ---- the scanner's and the parser's actions --------------------------------------------

Name jak_stupid_name(const char* text) {
  const char* at = strrchr(text, '@');
  if (!at) return name_create(text);
  return name_create(std::string(text, at).c_str());
}

int jak_decimal(Name word) {
  const long value = strtol(name_globals_array[word], nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int jak_negate(int value) { return static_cast<int>(0u - static_cast<unsigned>(value)); }

JakOperand jak_none() { return {nullptr, JAK_SYMBOL_NONE}; }

JakOperand jak_exp(OperatorType type, Name base, Name index, Name scale, Name disp) {
  return {createExp(type, base, index, scale, disp), JAK_SYMBOL_NONE};
}

JakOperand jak_mem(JakMem mem, Name disp) {
  return {createExp(MEM_ADDR, mem.base, mem.index, mem.scale, disp), JAK_SYMBOL_NONE};
}

JakOperand jak_symbol(Name word, int symbol) { return {createExp(CONS, word, 0, 0, 0), symbol}; }

void jak_drop(JakOperand operand) { deleteExp(operand.exp); }

ASMStatement jak_fixed(const char* inst) {
  return createStatement(name_create(inst), asm_operand_exp(nullptr), asm_operand_exp(nullptr));
}

ASMStatement jak_statement(Name inst, JakOperand a, JakOperand b, int count) {
  if (count == 1 && a.symbol != JAK_SYMBOL_NONE) {
    const char* text = name_globals_array[inst];
    if (strcmp(text, "call") == 0 || strcmp(text, "jmp") == 0) {
      const char* word = name_globals_array[a.exp->base];
      int addr = findfuncAddr(a.exp->base);
      if (!addr) {
        if (word[0] != '_') common_error("  %s function is not imported. \n !", word);
        addr = findfuncAddr(name_create(word + 1));
        if (!addr) common_error("%s function is not imported.\n !", word);
      }
      a.exp->base = addr;
    } else if (a.symbol == JAK_SYMBOL_PARENS) {
      // "m w(w)@w" is a symbol operand of a call or jump only.
      jak_drop(a);
      return nullptr;
    }
  }
  return createStatement(inst, asm_operand_exp(a.exp), asm_operand_exp(b.exp));
}

void jak_address_label(int addr) {
  char* text = Dec2Hex(addr);
  ams_error_label = text;
  free(text);
}

void jak_address_line(int addr, ASMStatement stmt) {
  if (!stmt) {
    new_line_count = 0;
    return;
  }
  if (!store_line(addr, stmt)) return;
  if (!jak_pending) return;
  const int start = below(addr);
  if (Program->insert(start, jak_pending)) {
    insert_entry(start);
    if (startAddr == -1) startAddr = start;
  } else {
    // A real instruction below the address is kept; the address itself is
    // where the labelled code begins.
    deleteStatement(jak_pending, 1);
    insert_entry(addr);
    if (startAddr == -1) startAddr = addr;
  }
  jak_pending = nullptr;
}

void jak_labelled_line(ASMStatement stmt) {
  deleteStatement(jak_pending, 1);
  jak_pending = stmt;
  new_line_count = 0;
}

void jak_named_line(Name word, ASMStatement stmt) {
  if (!stmt) {
    new_line_count = 0;
    return;
  }
  store_line(word, stmt);
}

void jak_empty_line() {
  if (new_line_count >= 0) new_line_count++;
}
