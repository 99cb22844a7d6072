// abpds/product.h: the product of a pushdown model with a CTL or CTPL
// formula as an alternating system: product-state names, the transitions each
// model rule contributes per temporal subformula, the rule-independent ones
// (conjunction, disjunction, quantifiers, stuttering of configurations
// without a successor), those of a deadlocked start, and the accepting
// release states.
#pragma once

#include "abpds/abpds.h"
#include "core/ftree.h"
#include "core/name.h"

// ---- run state ----------------------------------------------------------------------
// Filled by ABPDSComputeAtomicSubformula for the preparation, which empties
// the two arrays again; they live for the run.

/// Predicate nodes met (each once, by identity); starts at 20, grows by 20.
inline constinit FormulaTree* atomPropTree = nullptr;
inline constinit int atomPropTreeNum = 0;
inline constinit int atomPropTreeNumMax = 0;
/// Negated predicate nodes met, likewise.
inline constinit FormulaTree* negAtomPropTree = nullptr;
inline constinit int negAtomPropTreeNum = 0;
inline constinit int negAtomPropTreeNumMax = 0;
/// The first `true` node met, or null.
inline constinit FormulaTree trueSubformula = nullptr;
/// The backward index the preparation builds while it completes the system
/// (null outside it).
inline constinit ABPDSHeadTable global_head_table = nullptr;

/// Releases the two arrays and global_head_table and puts every global of
/// this header back to start-up.
void product_reset();

// ---- the product --------------------------------------------------------------------

/// The Name of "[%s,%s,%d]": the text of `state` (in the binary-code modes its
/// 8-digit hexadecimal form), the printed `ftree` (CTLPrintFormula; empty for
/// null) and `faState`. Built without any fixed buffer.
Name create_product_name(Name state, FormulaTree ftree, int faState);

/// Adds the product transitions of the model rule ⟨fromState, fromStack⟩ →
/// ⟨toState, toStack1 toStack2⟩ for every subformula of `ftree` (ctlTree),
/// filed forward. Fatal "unknown token (%i)".
void ABPDSInsertTransition(AlternatingBuchiPushdownSystem* abpds, Name fromState,
                           FormulaTree ftree, Name fromStack, Name toState, Name toStack1,
                           Name toStack2);

/// The rule-independent transitions of every subformula for every control
/// state and selected symbol, filed forward and into global_head_table; fills
/// atomPropTree, negAtomPropTree and trueSubformula.
void ABPDSComputeAtomicSubformula(AlternatingBuchiPushdownSystem* abpds, FormulaTree ftree);

/// The transitions that let a start configuration without a successor repeat
/// itself, filed into global_head_table only.
void HandleInitialConfiguration(AlternatingBuchiPushdownSystem* abpds, FormulaTree ftree);

/// The symbols selected for product state `a` of subformula `ftree`: the
/// possible tops (in backup_stack, or needed: global_head_table has a rule
/// under (a, s)) when global_head_table has a rule under (a, 0) or `ftree` is
/// ctlTree, else the needed ones; in stack-list order.
bool product_symbol_selected(Name a, FormulaTree ftree, Name symbol);
