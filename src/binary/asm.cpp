// binary/asm.cpp: instruction statements and pattern lists.
#include "binary/asm.h"

#include <cassert>

#include "base/common.h"

namespace {

/// The constinit globals of asm.h, as they stand at start-up.
const common_start_values<mc_keywords, mc_sequence, mc_keywords_num> asm_start;

}  // namespace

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
  if (flag) common_not_available("operand records");
  // States are attached only by the assembly readers, which do not exist yet;
  // their chain is released here once they do.
  assert(!statement->asmstate);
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
  while (seq) {
    AsmSequence next = seq->next;
    deleteStatement(seq->statement, flag);
    common_free(seq, sizeof(AsmSequenceStruct));
    seq = next;
  }
}

void reset_wordsSequence_flag(AsmSequence seq) {
  for (AsmSequence node = seq; node; node = node->next) node->flag = 0;
}

void asm_reset() {
  delete_AsmSequence(mc_keywords, 0);
  delete_AsmSequence(mc_sequence, 0);
  asm_start.restore();
}
