// binary/seam_binary.cpp: the formula readers' hooks into the binary-code
// subsystem: the instruction patterns of a strategy header.
#include "abpds/seam_binary.h"

#include <cassert>

#include "binary/asm.h"

AsmSequenceStruct* strategy_pattern_new(Name mnemonic, Name source, Name destination) {
  return create_AsmSequence(
      createStatement(mnemonic, asm_operand_name(source), asm_operand_name(destination)));
}

AsmSequenceStruct* strategy_pattern_prepend(AsmSequenceStruct* node, AsmSequenceStruct* list) {
  node->next = list;
  return node;
}

void strategy_patterns_store(int strategy, AsmSequenceStruct* list, int count) {
  assert(strategy == 1 || strategy == 2);
  AsmSequence& stored = strategy == 1 ? mc_keywords : mc_sequence;
  // Storing the stored list again must not free it.
  if (stored != list) delete_AsmSequence(stored, 0);
  stored = list;
  mc_keywords_num = count;
}

void strategy_patterns_free(AsmSequenceStruct* list) { delete_AsmSequence(list, 0); }
