// binary/asm.cpp: instruction statements and pattern lists.
#include "binary/asm.h"

#include <cassert>
#include <cstring>

#include "base/common.h"

namespace {

/// The constinit globals of asm.h, as they stand at start-up.
const common_start_values<mc_keywords, mc_sequence, mc_keywords_num> asm_start;

}  // namespace

// The four values are stored unchecked; `type` alone decides how they are read. For
// -8(%ebp,%eax,4) that is MEM_ADDR with the Names of the two registers, then 4 and -8 as plain
// ints.
ASMEXP createExp(OperatorType type, Name ope1, Name ope2, Name ope3, Name ope4) {
  ASMEXP exp = static_cast<ASMEXP>(common_malloc(sizeof(ASMEXPStruct)));
  exp->type = type;
  exp->base = ope1;
  exp->index = ope2;
  exp->scale = ope3;
  exp->disp = ope4;
  return exp;
}

void deleteExp(ASMEXP exp) {
  if (exp) common_free(exp, sizeof(ASMEXPStruct));
}

ASMState new_asmstate(AsmStateMap* Vars, AsmStateMap* Stacks, AsmStateMap* Globals) {
  ASMState state = static_cast<ASMState>(common_malloc(sizeof(ASMStateStruct)));
  state->Vars = Vars;
  state->Stacks = Stacks;
  state->Globals = Globals;
  state->next = nullptr;
  return state;
}

void delete_asmstate(ASMState state) {
  while (state) {
    // The link is read before its state is freed. The loop needs no recursion, so a long chain
    // costs no call stack.
    ASMState next = state->next;
    delete state->Vars;
    delete state->Stacks;
    delete state->Globals;
    common_free(state, sizeof(ASMStateStruct));
    state = next;
  }
}

AsmOperand asm_operand_name(Name name) {
  // Zeroed first, so that the bytes beyond the Name are never indeterminate
  // when a record is copied or compared as a whole.
  AsmOperand operand{};
  operand.name = name;
  return operand;
}

AsmOperand asm_operand_exp(ASMEXP exp) {
  AsmOperand operand{};
  operand.exp = exp;
  return operand;
}

// Takes no copy of operand records: whoever releases the statement decides through
// deleteStatement's flag whether they go with it.
ASMStatement createStatement(Name inst, AsmOperand exp1, AsmOperand exp2) {
  ASMStatement statement = static_cast<ASMStatement>(common_malloc(sizeof(ASMStatementStruct)));
  statement->inst = inst;
  statement->source = exp1;
  statement->destination = exp2;
  statement->asmstate = nullptr;
  return statement;
}

void deleteStatement(ASMStatement statement, int flag) {
  if (!statement) return;
  // The operand is a union with no tag, so only the caller knows which member is live. A nonzero
  // flag on a pattern would treat its Names as pointers.
  if (flag) {
    deleteExp(statement->source.exp);
    deleteExp(statement->destination.exp);
  }
  // The states belong to the statement in both cases, whatever the flag.
  delete_asmstate(statement->asmstate);
  common_free(statement, sizeof(ASMStatementStruct));
}

AsmSequence create_AsmSequence(ASMStatement stmt) {
  AsmSequence node = static_cast<AsmSequence>(common_malloc(sizeof(AsmSequenceStruct)));
  node->flag = 0;
  node->statement = stmt;
  node->next = nullptr;
  return node;
}

void delete_AsmSequence(AsmSequence seq, int flag) {
  // A pattern's operand fields are Names; freeing them as records would free
  // what was never allocated.
  assert(flag == 0);
  (void)flag;
  while (seq) {
    AsmSequence next = seq->next;
    // The literal 0, not `flag`, keeps Names from being freed even in a build where the assert is
    // compiled out.
    deleteStatement(seq->statement, 0);
    common_free(seq, sizeof(AsmSequenceStruct));
    seq = next;
  }
}

void reset_wordsSequence_flag(AsmSequence seq) {
  for (AsmSequence node = seq; node; node = node->next) node->flag = 0;
}

// In these lists the closing nullptr is what ends the search in asm_mnemonic_in, so new entries go
// before it.
const char* const asm_conditional_jumps[] = {"je",  "jne", "js",  "jnz", "jg",  "jge",  "jl",
                                             "jle", "ja",  "jae", "jb",  "jbe", nullptr};
const char* const asm_pops[] = {"popl", "leave", nullptr};
const char* const asm_returns[] = {"ret", "retn", "iret", nullptr};
const char* const asm_returns_branching[] = {"ret", "retn", nullptr};

// Compares whole texts, case included: "ret" does not match "retn", which is why both are listed.
// `inst` is the mnemonic's text, not its Name.
bool asm_mnemonic_in(const char* inst, const char* const* list) {
  for (; *list; list++)
    if (strcmp(inst, *list) == 0) return true;
  return false;
}

// The lists are released first, because the restore overwrites the two head pointers and their
// nodes could no longer be reached.
void asm_reset() {
  delete_AsmSequence(mc_keywords, 0);
  delete_AsmSequence(mc_sequence, 0);
  asm_start.restore();
}
