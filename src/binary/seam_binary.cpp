// binary/seam_binary.cpp: the formula readers' hooks into the binary-code
// subsystem: the instruction patterns of a strategy header.
#include "abpds/seam_binary.h"

#include <cassert>

#include "binary/asm.h"
#include "binary/predicates.h"

// Passes the formula readers' requests on to the assembler statements and the predicate functions.
// Each pattern becomes a list node, lists grow by putting a node in front, and a finished list
// goes either to strategy_patterns_store, which keeps it until another replaces it, or to
// strategy_patterns_free. The queries about a state are plain forwards and keep nothing here.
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
  // Strategy 1 selects mc_keywords and 2 selects mc_sequence; the reference makes the assignment
  // below replace the global itself.
  AsmSequence& stored = strategy == 1 ? mc_keywords : mc_sequence;
  // Storing the stored list again must not free it.
  if (stored != list) delete_AsmSequence(stored, 0);
  stored = list;
  mc_keywords_num = count;
}

void strategy_patterns_free(AsmSequenceStruct* list) { delete_AsmSequence(list, 0); }

bool binary_stub_return_at(Name state) { return predicate_stub_return_at(state); }

bool binary_reused_at(Name state) { return predicate_reused_at(state); }

Name binary_mnemonic_at(Name state, bool* operands) {
  return predicate_mnemonic_at(state, operands);
}

DdNode binary_predicate_at(ParamListStruct* list, Name state) {
  return predicate_bdd_at(list, state);
}

DdNode binary_negation_at(ParamListStruct* list, Name state) {
  return predicate_negation_at(list, state);
}

int binary_guard_at(ParamListStruct* list, Name state, bool expansion) {
  return predicate_guard_at(list, state, expansion);
}
