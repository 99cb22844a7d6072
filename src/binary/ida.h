// binary/ida.h: the first step of reading an executable: the batch
// disassembler's two listings, read into the import table and the annotated
// indirect calls.
#pragma once

#include <cstdio>

#include "core/name.h"

/// The batch disassembler and its arguments (blank-separated words); compiled
/// in, no option changes them.
inline constexpr char IDAProExe[] = "idal";
inline constexpr char IDAProArgs[] = "-B -oa";

/// Runs the disassembler on the executable `filename` and reads the listings
/// it leaves in the current directory, "import_code.lst" and then
/// "import_API.lst" (each skipped silently when it does not open; the scanner
/// reads the second in the state the first left it in, and its line counter
/// starts the second at 0), into new tables importTable and IndirectCalls
/// (binary/imports.h); then completes the table from the API definitions
/// (parseAPIFunctions). Prints "executing %s\n" with the command text before
/// the run and "I am working. \n" between the listings. Both listings are
/// removed before the run, "a.idb" after it; the tool's exit status is not
/// looked at. Fatal: "did not find idal executable\n" (not on PATH), the
/// syntax errors of disasmIDAerror, "disasmIDA errors encountered while
/// reading imports 1" (or 2) when a listing is not read to its end.
void build_ImportTable(const char* filename);

/// The reading part of build_ImportTable, without the tool: new empty
/// tables, the two listings of the current directory ("I am working. \n"
/// between them) and the API definitions.
void ida_read_listings();

// ---- run state -------------------------------------------------------------------
// Written by the listing reader while it reads; lives for the run.

/// The address of the listing line being read: the first plain word of an
/// extern line or a code line, read as hexadecimal.
inline constinit int IDA_asm_Label = 0;
/// The number of top-level parameters of the prototype being read.
inline constinit int Pnum = 0;
/// Whether the line being read has given its address yet; later plain words
/// of the line (opcode bytes, "dword") leave IDA_asm_Label alone.
inline constinit bool ida_line_labelled = false;
/// The reader's line counter: 1 at the start of the run, 0 before the second
/// listing.
extern int disasmIDAlineno;

/// Puts the globals above back to start-up (the line counter to 1), releases
/// the scanner's buffer and puts the scanner back in the state it reads the
/// first listing in.
void ida_reset();

// ---- the generated reader and its actions --------------------------------------------

/// A prototype comment as read: the function's name, its parameter count and
/// its calling convention (IMPORT_*).
struct IdaPrototype {
  Name name;
  int paramNum;
  int type;
};

int disasmIDAparse();
int disasmIDAlex();
/// The parser's error hook: fatal "syntax error in Assembly program from IDA
/// Pro: %s, line %d, token  %s, label: %s\n" with `info`, the line counter,
/// the current token's text and IDA_asm_Label in eight hexadecimal digits.
[[noreturn]] void disasmIDAerror(const char* info);
/// The text of the token read last.
const char* disasmIDA_token_text();
/// Points the scanner at `file`, keeping the state it is in. The caller keeps
/// and closes the file.
void disasmIDA_scan_file(FILE* file);
/// Releases the scanner's buffer; the state and the line counter are kept.
void disasmIDA_scan_done();
/// Puts the scanner in the state a first listing starts in.
void disasmIDA_scan_restart_state();

/// A segment prefix has started a listing line.
void ida_line_start();
/// A plain word of an extern line or a code line.
void ida_word(const char* word);
/// "extrn", blanks, a name and ":" (the whole matched text): the import at
/// IDA_asm_Label unless the address already has one.
void ida_extern(const char* text);
/// A word of a call line's comment: the call at IDA_asm_Label is said to call
/// the function of that name (the last word of the comment stays).
void ida_call_comment(const char* word);
/// A prototype of convention code `conv` (1 __stdcall, 2 __cdecl, 3
/// __declspec, 4 __fastcall, 5 __thiscall) for the function `name`, with the
/// Pnum parameters counted so far; Pnum goes back to 0.
IdaPrototype ida_prototype(int conv, Name name);
/// Stores `proto` under IDA_asm_Label, replacing what the address held.
void ida_store_prototype(const IdaPrototype& proto);
