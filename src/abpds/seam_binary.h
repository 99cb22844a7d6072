// abpds/seam_binary.h: what the formula readers need of the binary-code
// subsystem: the instruction patterns of a strategy header; and what the
// preparation and the LTPL product need: the instruction predicates. Defined
// in binary/seam_binary.cpp.
#pragma once
#include "core/name.h"
#include "dd/dd.h"
struct AsmSequenceStruct;
/// A new pattern node {flag 0, the pattern createStatement(mnemonic, source,
/// destination)}, whose operand fields hold Names (0 for none).
AsmSequenceStruct* strategy_pattern_new(Name mnemonic, Name source, Name destination);
/// `node` in front of `list`; returns `node`.
AsmSequenceStruct* strategy_pattern_prepend(AsmSequenceStruct* node, AsmSequenceStruct* list);
/// Stores the header's patterns: `list` becomes mc_keywords (strategy 1) or
/// mc_sequence (strategy 2), and mc_keywords_num `count`. A list stored
/// before is freed first.
void strategy_patterns_store(int strategy, AsmSequenceStruct* list, int count);
/// Frees a pattern list that is not stored (a reader that fails).
void strategy_patterns_free(AsmSequenceStruct* list);

// The instruction predicates of the binary-code models, by control state (an
// instruction address or another state of the translation): for the
// preparation of the alternating system and for the LTPL product.
struct ParamListStruct;
/// Whether a walk answered a stub return at `state` (mc_asm_atom).
bool binary_stub_return_at(Name state);
/// Whether `state` is a stub return at which no instruction has been walked
/// since (reuse_mc_asm_atom).
bool binary_reused_at(Name state);
/// The mnemonic of the program's instruction at `state`, 0 when there is
/// none; `operands`, when not null, tells whether it has a source operand.
Name binary_mnemonic_at(Name state, bool* operands);
/// The valuations under which the predicate with the arguments `list` holds
/// at the instruction of `state` (referenced), DD_NONE for none.
DdNode binary_predicate_at(ParamListStruct* list, Name state);
/// The valuations under which its negation holds there (referenced), DD_NONE
/// for none.
DdNode binary_negation_at(ParamListStruct* list, Name state);
/// 1 when the predicate can hold at the instruction of `state`, else 0;
/// appends the guard text of its variables to common_strbuf. `expansion`:
/// the constants are value sets.
int binary_guard_at(ParamListStruct* list, Name state, bool expansion);
