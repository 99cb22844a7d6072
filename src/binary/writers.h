// binary/writers.h: the translated model of an executable written as text
// (-o): its control flow as a listing of pushdown rules, its import table and
// the pushes of register values that the analysis does not know. Nothing in
// the program reads these files back.
#pragma once

#include <string>

class AsmProgram;
class ImportTable;

// ---- run state -------------------------------------------------------------------
// Set by the binary-code run before each writer; lives for the run.

/// The name of the file that the next writer creates (an existing file is
/// replaced): the executable's path followed by ".pds", ".API" or ".TOPmap".
inline std::string pdsfile;

/// Empties pdsfile.
void writers_reset();

// ---- the writers -------------------------------------------------------------------
// Addresses are 8 upper-case hexadecimal digits (Dec2Hex). A file that does not
// open is fatal "cannot open file %s" with its name.

/// Writes the rule listing of `program` into pdsfile: the start configuration
/// " ( %s < # > ) " (startAddr, 00000000 while it is negative) and an empty
/// line, then the lines of every instruction in address order. Calls of
/// targets outside `program` get a stub that returns to the call's next
/// address, popping the parameters of a __stdcall import. A null program
/// writes the start configuration alone.
void generatePDS(const AsmProgram* program);

/// Writes one line "%s,\"%s\":%d" (address, name, parameters) per import of
/// `APIs`, in ascending address order, into pdsfile; a null or empty table
/// gives an empty file.
void generateAPI(const ImportTable* APIs);

/// Writes "%s : %s  " (address, register) into pdsfile for every "pushl" of a
/// register of `program` whose values may be unknown.
void generatePushMap(const AsmProgram* program);
