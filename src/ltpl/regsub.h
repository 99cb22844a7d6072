// ltpl/regsub.h: the substitution of values into the text of a regular
// expression over stack symbols, for the quantifier expansion. The text is
// read by a second reader of the expression grammar (regparse.y, prefix
// regsub) and written back fully parenthesised.
#pragma once

#include <map>

#include "core/name.h"

/// The Name of `text` written again with every stack variable replaced by its
/// value in `valuation` (variable Name to value: a value's Name, or a stack
/// cell id in the binary-code modes) and every operand grouped: a symbol as
/// it is, "|", "(%s)", "(%s+%s)", "(%s.%s)", "(%s)*". In the binary-code
/// modes a constant becomes the union of the cells that can hold it, "(%d"
/// then "+%d" per further cell and ")", or "false" when none can. The map is
/// not changed. Fatal: "syntax error in regular expression in regsubparse:
/// %s.\n" and "No value found for the variable %s!\n".
Name regsubstitution(const char* text, const std::map<int, int>& valuation);

// ---- the generated reader -----------------------------------------------------------

int regsubparse();
/// The grammar's error hook: fatal "syntax error in regular expression in
/// regsubparse: %s.\n".
[[noreturn]] void regsuberror(const char* info);

/// The substitution reader's grammar actions: each value is a malloc'd text
/// that the action taking it as an operand frees.
namespace regsub_actions {
using Value = char*;
char* symbol(Name a);
char* any();
char* sum(char* e, char* f);
char* cat(char* e, char* f);
char* star(char* e);
char* group(char* e);
/// The whole expression: the result of the substitution.
void done(char* e);
}  // namespace regsub_actions
