// binary/jakstab.h: the second step of reading an executable: the static
// analyser's AT&T assembly listing, read into Program and asmfunclist
// (binary/program.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "binary/asm.h"
#include "binary/program.h"
#include "core/name.h"

/// The analyser and its settings; compiled in, no option changes them. The
/// program run is JakstabPath immediately followed by JakstabExe.
inline constexpr char JakstabPath[] = "./Jakstab/";
inline constexpr char JakstabExe[] = "jakstab";
inline constexpr char JakstabDisArgs[] = "-h -v 0 --no-graphs --procedures 2 --cpa c -m";

/// The listing's file name for the executable `path`: the path with the
/// suffix of its last component cut at the last '.' (the first character of
/// the component excluded), followed by "_jak.asm". "dir/prog.exe" gives
/// "dir/prog_jak.asm", "dir.v2/prog" gives "dir.v2/prog_jak.asm".
std::string jak_listing_name(const char* path);

/// Prints "executing %s\n" with the command text, checks that the analyser is
/// on PATH (fatal "did not find jakstab executable\n" otherwise), runs it on
/// `filename` and reads the listing it writes beside the executable into a new
/// empty Program ("I am working.. " printed as a line first). Sets
/// location_num.
void build_asm(const char* filename);
/// The analyser's argument vector: the program (JakstabPath and JakstabExe),
/// the blank-separated words of `args`, then `filename`, ending with a null
/// pointer. The texts live in `words`, which must outlive the vector.
std::vector<const char*> jakstab_argv(std::vector<std::string>& words, const char* args,
                                      const char* filename);

/// Reads the listing of `filename` a second time after the state run: adds the
/// addresses Program does not hold yet (creating Program if need be; "I am
/// working.... " printed as a line first), sets location_num and then
/// resolves calls through jump thunks (RemoveIndirectCalls, binary/imports.h).
void build_asm_improve(const char* filename);

/// The reading part of both steps: reads the listing file `listing` into
/// Program (made when missing) when it opens, and skips it silently when not;
/// sets location_num. The line counter goes on from the last read. Fatal: the
/// syntax errors of disasmerror ("syntax error in Assembly program from
/// Jakstab: %s, at line: %d   token %s at label: %s"), "disasm errors
/// encountered while reading asm program!" when the read does not complete,
/// and the "function is not imported" errors of symbol call targets.
void jak_read_listing(const std::string& listing);

// ---- run state -------------------------------------------------------------------
// Written by the listing reader while it reads; the pending statement and the
// empty-line count carry over between the lines of one read.

/// The hexadecimal text (Dec2Hex) of the last instruction address read, for
/// error messages; empty before any.
inline std::string ams_error_label;
/// Empty lines read since the last line with a head (-1 before the first
/// one of the run, so that the first address line is an entry).
inline constinit int new_line_count = -1;
/// The reader's line counter: 1 at the start of the run, never reset between
/// reads.
extern int disasmlineno;

/// The procedure entry the reader inserted last in this read (a hint, so that
/// the entries of an ascending listing go in at the end without a walk from
/// the head); null at the start of a read.
inline constinit AsmFuncStruct* jak_last_entry = nullptr;
/// The statement of the last "start:" or named line, waiting to be stored
/// below the next address; owned here.
inline constinit ASMStatement jak_pending = nullptr;

/// Releases a pending labelled statement, puts the globals above back to
/// start-up (the line counter to 1), releases the scanner's buffer and puts
/// the scanner back in its normal state.
void jakstab_reset();

// ---- the generated reader and its actions --------------------------------------------

/// How an operand was written: plainly, or as a symbol ("w@w", "w@w@w", or
/// "w(w)@w").
enum : int { JAK_SYMBOL_NONE = 0, JAK_SYMBOL_AT = 1, JAK_SYMBOL_PARENS = 2 };

/// An operand as read: its record (null for none) and how it was written.
struct JakOperand {
  ASMEXP exp;
  int symbol;
};
/// The parenthesised part of a memory operand.
struct JakMem {
  Name base;
  Name index;
  Name scale;
};

int disasmparse();
int disasmlex();
/// The parser's error hook: fatal "syntax error in Assembly program from
/// Jakstab: %s, at line: %d   token %s at label: %s" with `info`, the line
/// counter, the current token's text and ams_error_label.
[[noreturn]] void disasmerror(const char* info);
/// The text of the token read last; empty outside a read.
const char* disasm_token_text();
/// Points the scanner at `file`; the caller keeps and closes it.
void disasm_scan_file(FILE* file);
/// Releases the scanner's buffer and puts it back in its normal state; the
/// line counter is kept.
void disasm_scan_done();

/// The Name of a decorated name's text up to its last '@' (all of it when it
/// has none).
Name jak_stupid_name(const char* text);
/// The word `word` read as a signed decimal number (saturating; 0 when it
/// does not begin with one).
int jak_decimal(Name word);
/// -value, wrapping at 32 bits.
int jak_negate(int value);

/// No operand.
JakOperand jak_none();
/// A plain operand record.
JakOperand jak_exp(OperatorType type, Name base, Name index, Name scale, Name disp);
/// A memory operand {mem, displacement `disp`}.
JakOperand jak_mem(JakMem mem, Name disp);
/// A constant holding the Name `word`, written as a symbol of kind `symbol`.
JakOperand jak_symbol(Name word, int symbol);
/// Releases an operand that is dropped.
void jak_drop(JakOperand operand);

/// The statement of a fixed word, without operands.
ASMStatement jak_fixed(const char* inst);
/// The statement {inst, a, b} of an instruction written with `count`
/// operands (the ones after the second already dropped). A "call" or "jmp"
/// whose one operand is a symbol calls the import of that name (fatal when
/// it is not imported); another mnemonic with the one operand "w(w)@w" makes
/// no statement (null), its operand released.
ASMStatement jak_statement(Name inst, JakOperand a, JakOperand b, int count);

/// An address line has begun: the address becomes ams_error_label.
void jak_address_label(int addr);
/// An address line with its statement (null for none) has been read.
void jak_address_line(int addr, ASMStatement stmt);
/// A "start:" or named line: its statement becomes the pending one.
void jak_labelled_line(ASMStatement stmt);
/// An "@w:" or "@w$w:" line: the statement goes under the Name `word`.
void jak_named_line(Name word, ASMStatement stmt);
/// An empty line.
void jak_empty_line();
