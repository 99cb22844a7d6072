// binary/jakstates.cpp: running the static analyser for its abstract states,
// and the states reader's actions.
#include "binary/jakstates.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/common.h"
#include "base/process.h"
#include "binary/jakstab.h"
#include "binary/program.h"
#include "core/netconv.h"

namespace {

/// The constinit globals of jakstates.h, as they stand at start-up.
const common_start_values<current_Vars, current_Stacks, current_Globals, jak_entry_open,
                          jak_entry_label, jak_entry_sections, previous_state, previous_state_tail,
                          previous_label>
    jakstates_start;

constexpr char kNoAssembly[] = "Jakstab did not output the assembly!";

[[noreturn]] void no_assembly() {
  common_error("syntax error in building states from Jakstab: %s, line %d, token %s", kNoAssembly,
               disasmStateslineno, disasmStates_token_text());
}

/// Puts key -> value into `*map`, made at the first insertion; an existing key
/// keeps its value.
void put(AsmStateMap** map, int key, Name value) {
  if (!*map) *map = new AsmStateMap();
  (*map)->emplace(key, value);
}

/// The address of a label "0x%08x_c": its text without the first two and the
/// last two characters, read as hexadecimal.
int label_address(Name label) {
  const std::string text = name_globals_array[label];
  std::string digits = text.size() > 4 ? text.substr(2, text.size() - 4) : std::string();
  return Hex2Dec(digits.data());
}

/// Gives `chain` to the statement of `label`, or releases it.
void attach(Name label, ASMState chain) {
  if (!Program || Program->empty()) no_assembly();
  const int addr = label_address(label);
  ASMStatement statement = Program->find(addr);
  // The states after the start statement are those at its end, as the
  // analyser reports them for the address it labelled.
  if (!statement && addr != 0 &&
      static_cast<unsigned>(addr) == static_cast<unsigned>(startAddr) + 1u) {
    statement = Program->find(startAddr);
  }
  if (!statement) {
    delete_asmstate(chain);
    return;
  }
  delete_asmstate(statement->asmstate);
  statement->asmstate = chain;
}

/// Makes the state of the open entry and files it in its label's chain.
void end_entry() {
  if (!jak_entry_open) return;
  ASMState state = new_asmstate(current_Vars, current_Stacks, current_Globals);
  current_Vars = current_Stacks = current_Globals = nullptr;
  jak_entry_open = false;
  if (previous_state && previous_label == jak_entry_label) {
    previous_state_tail->next = state;
  } else {
    if (previous_state) attach(previous_label, previous_state);
    previous_state = state;
    previous_label = jak_entry_label;
  }
  previous_state_tail = state;
}

/// Releases whatever a read left open.
void release_open() {
  delete current_Vars;
  delete current_Stacks;
  delete current_Globals;
  delete_asmstate(previous_state);
}

Name concat(const char* prefix, Name word) {
  return name_create((std::string(prefix) + name_globals_array[word]).c_str());
}

}  // namespace

void build_states(const char* filename) {
  std::vector<std::string> words;
  const std::vector<const char*> argv = jakstab_argv(words, JakstabArgs, filename);
  printf("executing %s\n", process_command_text(argv.data(), JakstabStatesFile).c_str());
  nc_check_exe(JakstabExe);
  // A states file that cannot be created keeps the analyser from running, as
  // a shell's redirect would; the steps go on with what the files hold.
  const int fd = open(JakstabStatesFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    close(fd);
    process_run(argv.data(), JakstabStatesFile);
  }
  puts("I am working... ");
  build_asm_improve(filename);
  puts("\n I am working..... ");
  jak_read_states(JakstabStatesFile);
}

void jak_read_states(const char* path) {
  FILE* file = common_fopen_regular(path);
  if (!file) return;
  if (!Program || Program->empty()) no_assembly();
  disasmStates_scan_file(file);
  const int failed = disasmStatesparse();
  disasmStates_scan_done();
  fclose(file);
  if (failed) common_error("disasm errors encountered while reading asm states!");
  end_entry();
  if (previous_state) attach(previous_label, previous_state);
  previous_state = previous_state_tail = nullptr;
  jakstates_start.restore();
}

void disasmStateserror(const char* info) {
  common_error("syntax error in building states from Jakstab: %s, line %d, token %s", info,
               disasmStateslineno, disasmStates_token_text());
}

void jakstates_reset() {
  release_open();
  jakstates_start.restore();
  disasmStates_scan_done();
  disasmStateslineno = 1;
}

// ---- the scanner's and the parser's actions --------------------------------------------

JakValue jak_number(Name word, bool negative) { return {0, negative ? concat("-", word) : word}; }

JakValue jak_offset(Name word, bool negative) { return {1, concat(negative ? "+-" : "+", word)}; }

JakValue jak_top() { return {1, name_create("TOP")}; }

JakValue jak_text(const char* text) { return {1, name_create(text)}; }

JakValue jak_other() { return {2, 0}; }

void jak_entry_begin(Name label) {
  end_entry();
  jak_entry_open = true;
  jak_entry_label = label;
  jak_entry_sections = 0;
}

void jak_section(int section) {
  if (!jak_entry_open || (jak_entry_sections & (section | JAK_SECTION_SDATA))) {
    disasmStateserror("syntax error");
  }
  jak_entry_sections |= section;
}

void jak_var(Name reg, JakValue value) {
  if (value.kind != 2) put(&current_Vars, reg, value.text);
}

void jak_stack_cell(Name word, JakValue value) {
  if (value.kind == 0) put(&current_Stacks, jak_negate(jak_decimal(word)), value.text);
}

void jak_global(Name global, JakValue value) {
  if (value.kind == 0) put(&current_Globals, global, value.text);
}
