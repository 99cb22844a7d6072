// binary/predicates.h: where an instruction predicate inst(p1, p2) of CTPL or
// LTPL holds at one instruction of the program. The caller has already picked
// an instruction whose mnemonic is the predicate's; these functions compare
// the parameters with the operands' value sets and answer with the valuations
// of the quantified variables under which the predicate (or its negation)
// holds.
#pragma once

#include "binary/asm.h"
#include "binary/program.h"
#include "core/valuation.h"
#include "dd/dd.h"

/// The valuations of CTLBDDMgr under which the predicate with the arguments
/// `list` (argument order) holds at the decoded instruction `stmt`: a
/// referenced BDD (CTLFullset, referenced, when nothing constrains the
/// variables), or DD_NONE when it cannot hold there. The first parameter is
/// compared with the source's values, the second with the destination's
/// identity; a constant matches a set that holds its decimal number or "TOP",
/// "TOP" as a parameter matches any present operand, a second-parameter
/// constant that is no number also matches the register of that name; a
/// variable takes the index of the operand's set in abpdsValList (no
/// constraint when the set holds "TOP"). "call" with a constant compares the
/// import named by the smallest target.
DdNode build_conj_bdd_from_statement(ParamList list, ASMStatement stmt);

/// The valuations under which the negation of the predicate holds at `stmt`:
/// a referenced BDD, CTLFullset (referenced) when it holds for every
/// valuation, or DD_NONE when it holds for none.
DdNode build_disj_bdd_from_statement(ParamList list, ASMStatement stmt);

/// For the LTPL product: 1 when the predicate can hold at `stmt`, else 0.
/// Appends to common_strbuf the constraints on the variables, as guard text:
/// " %s=%d " for the first variable's value index, "  %s=%d " or
/// " & %s=%d " for the second's, "  %s=%s' " for a variable that keeps its
/// value (its operand is unknown; "call" writes it for the first variable of
/// ctlQuantVarList). With `expansion` (the quantifiers were expanded:
/// mc_LTPL2LTL or mc_LTPL2LTLExist) the constants are value sets and must
/// equal the operand's set ("call" also takes a set holding the import's
/// name; a set holding "TOP" matches any operand). A variable while no
/// quantified variable exists is fatal "Error: no variables!\n".
int build_conj_bdd_from_statement_LTPL(ParamList list, ASMStatement stmt, bool expansion);

/// Whether the constant parameter `param` (a Name of a decimal text, "TOP",
/// an import's or a register's name) matches the value set `values`;
/// `second` selects the destination's rules (a register by its name).
bool predicate_constant_matches(Name param, const AsmValueSet& values, bool second);

// ---- at a control state --------------------------------------------------------
// What the preparation of the alternating system and the LTPL product ask of
// a binary-code model, by control state (an instruction address or another
// state of the translation).

/// Whether a walk answered a stub return at `state` (mc_asm_atom).
bool predicate_stub_return_at(Name state);
/// Whether `state` is a stub return at which no instruction has been walked
/// since (reuse_mc_asm_atom).
bool predicate_reused_at(Name state);
/// The mnemonic of the instruction of Program at `state`, 0 when there is
/// none; `operands`, when not null, tells whether it has a source.
Name predicate_mnemonic_at(Name state, bool* operands);
/// build_conj_bdd_from_statement at the instruction of `state`, which must
/// exist.
DdNode predicate_bdd_at(ParamList list, Name state);
/// build_disj_bdd_from_statement at the instruction of `state`.
DdNode predicate_negation_at(ParamList list, Name state);
/// build_conj_bdd_from_statement_LTPL at the instruction of `state`.
int predicate_guard_at(ParamList list, Name state, bool expansion);
