// binary/collapse.h: the collapse abstraction (-A): Program shrunk to the
// instructions that change the control flow or the stack, that the
// formula names, or that control reaches other than by falling
// through. The translations take the next instruction of Program as the
// fall-through successor, so a deleted run of instructions becomes the edge
// from the instruction before it to the next one kept.
#pragma once

#include <set>

#include "core/ftree.h"
#include "core/name.h"

class AsmProgram;

/// Adds to `income_labels` the addresses that control reaches other than by
/// falling through: startAddr (when it is not -1) and every target in
/// Program of a "call", "jmp" or conditional jump (the values of its source
/// operand; "TOP" adds nothing).
void collect_income_labels(std::set<int>& income_labels);

/// The mnemonics the formula names: every predicate of `formula`
/// (with or without arguments; regular predicates are no mnemonics), every
/// key of mc_ctl_insts and every pattern of mc_keywords and mc_sequence.
/// `formula` may be null.
std::set<Name> collapse_named_mnemonics(FormulaTree formula);

/// Deletes from Program (with their operands and states) the instructions
/// that are no income label, no procedure entry, whose mnemonic is none of
/// "call", "jmp", "ret", "retn", "popl", "pushl", "leave" and the
/// conditional jumps, and is not named by the formula
/// (collapse_named_mnemonics(formula)). location_num is left alone. Nothing
/// while Program is null.
void perform_abstraction(FormulaTree formula);

/// Writes `program` on standard output: a newline, then one line per
/// instruction in address order, "start: %s  " for startAddr or
/// "0x%s: %s  " (8 hexadecimal digits, the mnemonic), the operands, " ".
/// A null program writes the newline alone.
void printProgram(const AsmProgram* program);

/// What the binary-code runs do under -A before any check: perform_abstraction
/// of `formula` (ctlTree under -l3, ltplTree under -l5), the number of
/// instructions left into location_num_abstraction, and the listing of the
/// collapsed Program. Returns that number.
int collapse_program(FormulaTree formula);
