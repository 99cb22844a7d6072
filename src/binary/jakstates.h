// binary/jakstates.h: the third step of reading an executable: the analyser's
// abstract states, read from "a.states" into the state chains of Program's
// statements (binary/program.h).
#pragma once

#include <cstdio>

#include "binary/asm.h"
#include "core/name.h"

/// The state run's settings; compiled in (the program is that of
/// binary/jakstab.h).
inline constexpr char JakstabArgs[] = "-s -h -v 0 --no-graphs --procedures 2 -m";
inline constexpr char JakstabStatesFile[] = "a.states";

/// Prints "executing %s\n" with the command text, checks that the analyser is
/// on PATH, runs it on `filename` with its standard output in
/// JakstabStatesFile (not at all when that file cannot be created), prints "I am working... " as a line, reads the listing
/// again (build_asm_improve), prints "\n I am working..... " as a line and
/// reads the states (jak_read_states(JakstabStatesFile)).
void build_states(const char* filename);

/// Reads the states file `path` when it opens (skipped silently when not) and
/// attaches each label's chain of states to its statement. Fatal: the syntax
/// errors of disasmStateserror ("syntax error in building states from
/// Jakstab: %s, line %d, token %s"), the same message with "Jakstab did not
/// output the assembly!" when Program is missing or empty, and "disasm errors
/// encountered while reading asm states!" when the read does not complete.
void jak_read_states(const char* path);

// ---- run state -------------------------------------------------------------------
// Written by the states reader while it reads.

/// The maps of the entry being read; each made at its first insertion, null
/// when the entry has no such values.
inline constinit AsmStateMap* current_Vars = nullptr;
inline constinit AsmStateMap* current_Stacks = nullptr;
inline constinit AsmStateMap* current_Globals = nullptr;
/// Whether an entry is open (its head read, its state not yet made), and its
/// label.
inline constinit bool jak_entry_open = false;
inline constinit Name jak_entry_label = 0;
/// The sections the open entry has had so far (JAK_SECTION_* bits).
inline constinit int jak_entry_sections = 0;
/// The chain of states of the label read last, its last state and the label.
inline constinit ASMState previous_state = nullptr;
inline constinit ASMState previous_state_tail = nullptr;
inline constinit Name previous_label = 0;
/// The reader's line counter: 1 at the start of the run, never reset.
extern int disasmStateslineno;

/// Releases the chain being collected and the maps of the entry being read,
/// puts the globals above back to start-up (the line counter to 1) and
/// releases the scanner's buffer.
void jakstates_reset();

// ---- the generated reader and its actions --------------------------------------------

/// The sections of an entry after its registers.
enum : int {
  JAK_SECTION_STACK = 1,
  JAK_SECTION_GLOBAL = 2,
  JAK_SECTION_OTHER = 4,
  JAK_SECTION_SDATA = 8,
};

/// A value as read: a number ("$w", "$-w": kept in every section), another
/// text kept for registers only ("TOP", "1", "0", "+w"), or one that no
/// section keeps.
struct JakValue {
  int kind;  ///< 0 number, 1 text, 2 ignored
  Name text;
};

int disasmStatesparse();
int disasmStateslex();
/// The parser's error hook: fatal "syntax error in building states from
/// Jakstab: %s, line %d, token %s" with `info`, the line counter and the
/// current token's text.
[[noreturn]] void disasmStateserror(const char* info);
/// The text of the token read last; empty outside a read.
const char* disasmStates_token_text();
/// Points the scanner at `file` outside any parentheses; the caller keeps
/// and closes it.
void disasmStates_scan_file(FILE* file);
/// Releases the scanner's buffer; the line counter is kept.
void disasmStates_scan_done();

/// "$w" (w) or "$-w" ("-" and w).
JakValue jak_number(Name word, bool negative);
/// "Stack+w" or "Stack+-w": "+" and w, the sign kept.
JakValue jak_offset(Name word, bool negative);
/// The value "TOP".
JakValue jak_top();
/// The value `text`.
JakValue jak_text(const char* text);
/// A value that is read and not kept.
JakValue jak_other();

/// An entry with the label `label` begins: the open entry, if any, ends.
void jak_entry_begin(Name label);
/// A section (JAK_SECTION_*) begins: a syntax error without an open entry,
/// after "SData", or when the entry has had it already.
void jak_section(int section);
/// A register's value.
void jak_var(Name reg, JakValue value);
/// A stack cell "-w = value" (key -w).
void jak_stack_cell(Name word, JakValue value);
/// A global's value.
void jak_global(Name global, JakValue value);
