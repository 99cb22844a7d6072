// binary/asm.h: instruction statements and the instruction patterns of the
// virus detector's strategy headers.
#pragma once

#include "core/name.h"

/// An operand record of a decoded instruction. Its fields come with the
/// assembly readers.
struct ASMEXPStruct;
typedef ASMEXPStruct* ASMEXP;
/// A chain of machine states attached to a statement. Its fields come with the
/// assembly readers.
struct ASMStateStruct;
typedef ASMStateStruct* ASMState;

/// One operand field of a statement. A statement of a decoded program holds an
/// operand record in `exp`; a pattern (made by the formula readers for a
/// strategy header) holds a Name in `name` instead: 0 for none, the Name of
/// "TOP" for any operand, else a constant or an import's name. A statement is
/// one kind or the other for its whole life, so only the member it was made
/// with is read. Trivially copyable; make it with asm_operand_name or
/// asm_operand_exp.
struct AsmOperand {
  union {
    ASMEXP exp;
    Name name;
  };
};

/// An operand field holding the Name `name` (pattern statements).
AsmOperand asm_operand_name(Name name);
/// An operand field holding the record `exp`, which may be null.
AsmOperand asm_operand_exp(ASMEXP exp);

/// An instruction: its mnemonic, its operands and the states it carries.
/// Counted memory (common_malloc(sizeof(ASMStatementStruct))).
struct ASMStatementStruct {
  Name inst;
  AsmOperand source;
  AsmOperand destination;
  ASMState asmstate;
};
typedef ASMStatementStruct* ASMStatement;

/// A new statement {inst, source exp1, destination exp2, no states} in counted
/// memory; it holds the operands as given. Release it with deleteStatement.
ASMStatement createStatement(Name inst, AsmOperand exp1, AsmOperand exp2);
/// Releases `statement` and its state chain; nothing for null. With `flag` 0
/// the operand fields are left alone (a pattern's Names are never freed);
/// with `flag` != 0 the operand records would be released too, which is
/// refused until operand records exist.
void deleteStatement(ASMStatement statement, int flag);

// ---- pattern lists -------------------------------------------------------------

/// One node of a list of patterns. `flag` marks a pattern the matcher has
/// seen. Counted memory (common_malloc(sizeof(AsmSequenceStruct))); the node
/// owns its statement.
struct AsmSequenceStruct {
  int flag;
  ASMStatement statement;
  AsmSequenceStruct* next;
};
typedef AsmSequenceStruct* AsmSequence;
typedef AsmSequenceStruct* AsmKeywords;

/// A new node {flag 0, stmt, no next} in counted memory; it takes `stmt`.
AsmSequence create_AsmSequence(ASMStatement stmt);
/// Releases every node of `seq` and its statement (deleteStatement(stmt, flag)).
void delete_AsmSequence(AsmSequence seq, int flag);
/// Sets the flag of every node of `seq` to 0.
void reset_wordsSequence_flag(AsmSequence seq);

// ---- run state -----------------------------------------------------------------
// Written by the formula readers while they read a strategy header (through
// abpds/seam_binary.h); read by the virus detector.

/// The patterns of strategy 1 (-I1), any of which may match. Owned here.
inline constinit AsmKeywords mc_keywords = nullptr;
/// The patterns of strategy 2 (-I2), which match in order. Owned here.
inline constinit AsmSequence mc_sequence = nullptr;
/// The number of patterns the last stored header gave.
inline constinit int mc_keywords_num = 0;

/// Releases mc_keywords and mc_sequence with their statements (flag 0: the
/// patterns' Names stay) and puts every global of this header back to
/// start-up.
void asm_reset();
