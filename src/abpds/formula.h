// abpds/formula.h: formulas of the branching-time and predicate logics as
// shared nodes in positive normal form: the node registry, the constructors
// the formula readers' actions call, the push of a negation down to the
// predicates, the printed form, and the predicate bookkeeping that later
// stages read ("operator_name.txt" among it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"

// Node shapes (FormulaTree, core/ftree.h):
// - F_IDENT, a predicate: `ident` its Name, `count` the number of arguments
//   (0 without parentheses), `params` the arguments in order (null without
//   parentheses). A regular predicate #e#: `ident` the Name of e, `count` 0,
//   `marker` 1. Predicates carry no use count.
// - every other node carries its use count in `ident`: the references held by
//   parent nodes and by the readers' stacks.
// - F_TRUEEXP, F_FALSEEXP; F_NOT over a predicate (`left`); F_AND, F_OR,
//   F_EU, F_AU, F_AW, F_EW over `left` and `right`; F_EX, F_AX over `left`;
//   F_E, F_A with the body in `left` and the bound variable, one type-0
//   element, in `params`. W is the dual of U: not E[a U b] = A[!a W !b].
// - the linear-time formulas use F_X over `left` and F_U, F_R over `left` and
//   `right` in place of the path operators (R the dual of U), and F_REG for a
//   regular predicate (`ident`, `marker` as above, no use count).

/// The key of a formula node for the tables that find equal nodes: its token
/// and what makes two nodes equal (operands by serial, a predicate's name and
/// arguments, a quantifier's variable), as each table defines it.
typedef std::vector<int> NodeKey;

struct NodeKeyHash {
  size_t operator()(const NodeKey& key) const {
    uint64_t h = key.size();
    for (int v : key) {
      h += static_cast<uint32_t>(v) + 0x9e3779b97f4a7c15ull;
      h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
      h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
      h ^= h >> 31;
    }
    return static_cast<size_t>(h);
  }
};

/// The logic whose duals a negation follows: the branching-time one (EX and
/// AX, U and W under a path quantifier) or the linear-time one (X, U and R).
enum FormulaLogic { FORMULA_BRANCHING, FORMULA_LINEAR };

// ---- bookkeeping of the formula read --------------------------------------------
// Written by the formula readers, read by the model readers, the product and
// the binary-code translations; they live for the run.

/// Variables that occur as plain (unquoted) predicate arguments.
inline std::set<int> operator_vars;
/// Predicates whose last argument is a variable.
inline std::set<int> sourceSet;
/// Arguments of the predicate being read.
inline constinit int paramLength = 0;
/// Quantifiers kept over operand variables.
inline constinit int mc_oper_variable = 0;
/// Quantifiers over stack symbols, plus regular predicates.
inline constinit int mc_stack_oper = 0;

/// Puts every global of this header back to start-up (the sets emptied) and
/// empties the registry. Releases no node: formulas belong to their readers.
void formula_reset();

/// 1 if `var` is a variable quantified over stack symbols (stack_vars).
int isStackVariable(Name var);
/// 1 if `var` occurs as a plain predicate argument (operator_vars).
int isOperVariable(Name var);

/// Writes "operator_name.txt": the predicates of sourceSet by Name with their
/// registered argument positions (the last of each left out), then every
/// registered predicate once per entry of mc_ctl_insts, "ZERO" left out.
/// Fatal "Create file operator_name.txt error! " when the file cannot be
/// created.
void formula_write_operator_names();

// ---- the registry -------------------------------------------------------------------
// Every node a reader keeps is entered; equal nodes are found by their
// structure (operands by serial, && and || in either order), so each
// subformula exists once. Counted memory for nodes, not for the registry.

/// Empties the registry; the nodes stay. A later reader starts afresh.
void formula_registry_release();

// ---- constructors ---------------------------------------------------------------------
// Each takes over the references of its operands and returns a referenced
// node: a node found in the registry gains a reference and the operands give
// theirs back; a new node starts with one.

/// An argument in front of `rest` (lists are built from the right): a
/// variable (type 0, also registered as createParam does and entered in
/// operator_vars), a constant (type 1) or, with `wildcard`, the constant
/// "TOP". Counts paramLength; sets mc_CTPL unless it is the wildcard.
ParamList formula_argument(Name name, int type, ParamList rest, bool wildcard);
/// The predicate `name` with the arguments `params` (null: no parentheses),
/// and its entries in mc_ctl_insts and sourceSet. Takes over `params`. Fatal
/// "Error in ctlp parser!\n" (the linear-time reader: "Error in ltlp
/// parser!\n") when the arguments are fewer than paramLength.
FormulaTree formula_predicate(Name name, ParamList params,
                              FormulaLogic logic = FORMULA_BRANCHING);
/// Whether a node of `token` has a right operand besides its left one (the
/// binary connectives and the until and release forms of both logics).
bool formula_has_two_operands(int token);
/// The regular predicate #text#, an F_IDENT node (the linear-time reader's
/// `token`: F_REG); counts mc_stack_oper.
FormulaTree formula_regular(Name text, int token = F_IDENT);
/// The constant F_TRUEEXP or F_FALSEEXP.
FormulaTree formula_constant(int token);
/// The negation of `f` in positive normal form, with the duals of `logic`.
FormulaTree formula_not(FormulaTree f, FormulaLogic logic = FORMULA_BRANCHING);
/// F_AND, F_OR (equal in either operand order), F_EU, F_AU, F_AW, F_EW, F_U,
/// F_R.
FormulaTree formula_binary(int token, FormulaTree f, FormulaTree g);
/// F_EX, F_AX, F_X.
FormulaTree formula_unary(int token, FormulaTree f);
/// f -> g as !f || g.
FormulaTree formula_implies(FormulaTree f, FormulaTree g,
                            FormulaLogic logic = FORMULA_BRANCHING);
/// f <-> g as (f && g) || (!f && !g).
FormulaTree formula_equivalent(FormulaTree f, FormulaTree g,
                               FormulaLogic logic = FORMULA_BRANCHING);
/// F_E or F_A binding `var` (a type-0 createParam) over `body`.
FormulaTree formula_quantifier(int token, Name var, FormulaTree body);

/// The quantifiers of the formula files, in the order both readers number
/// them: E, A (over operands when the variable is a plain argument so far,
/// else over stack symbols), Eo, Ao (over operands; dropped when the variable
/// is no plain argument), Es, As (over stack symbols).
enum FormulaQuantifier { FQ_E, FQ_A, FQ_EO, FQ_AO, FQ_ES, FQ_AS };
/// The quantifier `kind` of `var` over `body` with its bookkeeping. `mark`
/// records that the formula has predicate variables (each reader its own
/// flag); under mc_check_binary E and A are the fatal `binary_error`.
FormulaTree formula_quantified(int kind, Name var, FormulaTree body, void (*mark)(),
                               const char* binary_error);

/// `ftree` is a new F_NOT node, not in the registry, holding a reference on
/// its operand, which is in positive normal form; returns the equivalent
/// formula in positive normal form. Consumes `ftree`. Fatal "unknown token
/// (%i) in Positive Normal Form" for a token outside the normal form.
FormulaTree pushNegation(FormulaTree ftree);
/// pushNegation with the duals of `logic`: the linear-time one maps X to X,
/// U to R and R to U, and refuses the branching-time operators.
FormulaTree formula_push_negation(FormulaTree ftree, FormulaLogic logic);

/// Appends the text of `tree` to common_strbuf (null appends nothing). Fatal
/// "unknown token (%i)" for a token outside the normal form.
void CTLPrintFormula(FormulaTree tree);
