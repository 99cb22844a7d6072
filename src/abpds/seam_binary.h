// abpds/seam_binary.h: what the formula readers need of the binary-code
// subsystem: the instruction patterns of a strategy header. Defined in
// binary/seam_binary.cpp.
#pragma once
#include "core/name.h"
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
