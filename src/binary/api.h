// binary/api.h: the API definitions "stubs/API.def", which give the calling
// convention and the parameter count of the imports that the listings name
// without a prototype.
#pragma once

#include <cstdio>

#include "core/name.h"

/// Reads "stubs/API.def" of the current directory, when it opens, and
/// completes every import of importTable whose convention is still unknown and
/// whose name an entry gives: its type becomes the entry's convention (plus 10
/// for a "void" result) and its parameter count the entry's. Imports known
/// from a prototype, and entries for names that are not imported, are left
/// alone. Fatal: the syntax errors of disAPIerror, "disAPI errors encountered
/// while reading API Functions" when the file is not read to its end.
void parseAPIFunctions();

/// The reader's line counter (flex's; it counts on over the run).
extern int disAPIlineno;

/// Releases the scanner's buffer and puts the line counter back to 1.
void api_reset();

// ---- the generated reader and its actions --------------------------------------------

int disAPIparse();
int disAPIlex();
/// The parser's error hook: fatal "syntax error in parsing API functions: %s,
/// line %d, token %s" with `info`, the line counter and the current token's
/// text.
[[noreturn]] void disAPIerror(const char* info);
/// The text of the token read last.
const char* disAPI_token_text();
/// Points the scanner at `file`; disAPI_scan_done releases its buffer. The
/// caller keeps and closes the file.
void disAPI_scan_file(FILE* file);
void disAPI_scan_done();

/// One definition: `result` type, convention code `conv` (1 __stdcall, 2
/// __cdecl, 3 __declspec, 4 __fastcall), function `name`, `count` parameters.
void api_definition(Name result, int conv, Name name, int count);
