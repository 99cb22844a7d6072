// binary/asm.h: instruction statements and the instruction patterns of the
// virus detector's strategy headers.
#pragma once

#include <map>

#include "core/name.h"

/// The kind of an operand record.
enum OperatorType : int {
  CONS = 0,      ///< a constant
  REG_ADDR = 1,  ///< a register
  MEM_ADDR = 2,  ///< a memory operand disp(base,index,scale)
};

/// An operand of a decoded instruction. Counted memory
/// (common_malloc(sizeof(ASMEXPStruct))); owned by its statement.
struct ASMEXPStruct {
  OperatorType type;
  /// CONS: the constant itself (an int, not a Name; a symbol operand holds the
  /// Name of its word until the reader replaces it by the import's address);
  /// REG_ADDR: the register's Name; MEM_ADDR: the base register's Name, 0 for
  /// none.
  Name base;
  Name index;  ///< MEM_ADDR: the index register's Name, 0 for none
  Name scale;  ///< MEM_ADDR: the scale as a plain int
  Name disp;   ///< MEM_ADDR: the displacement as a plain signed int
};
typedef ASMEXPStruct* ASMEXP;

/// A new operand record {type, base ope1, index ope2, scale ope3, disp ope4}.
ASMEXP createExp(OperatorType type, Name ope1, Name ope2, Name ope3, Name ope4);
/// Releases `exp`; nothing for null.
void deleteExp(ASMEXP exp);

/// Int-to-int map of a machine state (Name to Name, or stack offset to Name).
typedef std::map<int, int> AsmStateMap;

/// One abstract machine state valid before an instruction, as the static
/// analyser reported it. Counted memory (common_malloc(sizeof(ASMStateStruct)));
/// the maps are heap objects owned by the state, each null when the analyser
/// gave no such values.
struct ASMStateStruct {
  /// Register Name to value Name: a decimal text, "TOP", or '+' and the signed
  /// decimal offset of the stack slot the register points at.
  AsmStateMap* Vars;
  /// Signed stack offset (the scale of the '+' offsets) to value Name.
  AsmStateMap* Stacks;
  /// Global location's Name to value Name.
  AsmStateMap* Globals;
  /// The next state of the same instruction.
  ASMStateStruct* next;
};
typedef ASMStateStruct* ASMState;

/// A new state {Vars, Stacks, Globals, no next}; it takes the maps (any may be
/// null), which must come from `new`.
ASMState new_asmstate(AsmStateMap* Vars, AsmStateMap* Stacks, AsmStateMap* Globals);
/// Releases every state of the chain `state` with its maps; nothing for null.
void delete_asmstate(ASMState state);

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
/// the operand fields are left alone: a pattern's Names are not records, and
/// must be freed this way. With `flag` != 0 the operand records (each when
/// present) are released too: the statements of a decoded program.
void deleteStatement(ASMStatement statement, int flag);

// ---- mnemonics the translations dispatch on ---------------------------------------

/// The twelve conditional jumps, as the listing writes them; null-terminated.
extern const char* const asm_conditional_jumps[];
/// The mnemonics that pop one cell ("leave" pops the frame); null-terminated.
extern const char* const asm_pops[];
/// The returns of the linear-time translations and the writers ("iret" too),
/// and of the branching one; null-terminated.
extern const char* const asm_returns[];
extern const char* const asm_returns_branching[];

/// Whether `inst` is one of the null-terminated `list`.
bool asm_mnemonic_in(const char* inst, const char* const* list);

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
/// Releases every node of `seq` and its statement. A pattern's operand fields
/// hold Names, never records, so the statements are always released with
/// deleteStatement(stmt, 0); `flag` is kept for the callers' sake and must be
/// 0.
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
