// core/ftree.h: the node record of formulas, automaton guards and expressions;
// creation, copying and release of trees, and the evaluation of integer terms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/name.h"

struct identref_t;
struct const_t;
struct ParamListStruct;

/// Tokens of formulas (LTL, CTL, CTPL, SCTPL, LTPL, SLTPL) and of Büchi guards.
enum FormulaToken {
  F_FALSE = 0,
  F_TRUE = 1,
  F_NOT = 2,
  F_AND = 3,
  F_OR = 4,
  F_IMP = 5,
  F_EQV = 6,
  F_F = 7,
  F_G = 8,
  F_U = 9,
  F_V = 10,
  F_X = 11,
  F_R = 12,
  F_IDENT = 13,
  F_EX = 14,
  F_AX = 15,
  F_EU = 16,
  F_AU = 17,
  F_AW = 18,
  F_EW = 19,
  F_FALSEEXP = 20,
  F_TRUEEXP = 21,
  F_A = 22,
  F_E = 23,
  F_REG = 24,
};

/// Tokens of the integer and boolean expressions of the model language. The
/// same small numbers mean other things than in FormulaToken: a tree is read
/// with the table of its kind.
enum ExpressionToken {
  E_NUMBER = 0,
  E_IDENT = 1,
  E_BVAR = 2,
  E_IEXPR = 3,
  E_PLUS = 4,
  E_MINUS = 5,
  E_MULT = 6,
  E_DIV = 7,
  E_SHL = 8,
  E_LT = 9,
  E_LE = 10,
  E_EQ = 11,
  E_NE = 12,
  E_GE = 13,
  E_GT = 14,
  E_OR = 15,
  E_AND = 16,
  E_EQV = 17,
  E_XOR = 18,
  E_NOT = 19,
  E_FORALL = 20,
  E_EXISTS = 21,
  E_QUANT = 22,
  E_POINTER = 23,
  E_DEFER = 24,
  E_ARROW = 25,
  E_MEM = 26,
  E_ENUM = 27,
  E_MOD = 28,
  E_FUNC = 29,
  E_PARAM = 30,
};

/// One node of a formula, guard or expression. Three of the five fields hold
/// different things by token; each holds them under its own member name, and
/// the alternatives of a field share its storage:
///
/// - `idref`: `idref` (E_IDENT, E_BVAR: the variable occurrence), `quant`
///   (E_QUANT, E_FORALL, E_EXISTS: the constant or bound variable), `number`
///   (E_NUMBER: the value; the int that E_ENUM and E_FUNC carry).
/// - `left`: `left` (the first operand, the body of F_A / F_E), `count` (F_IDENT
///   of the predicate logics: the argument count), `chain` (E_IEXPR, and E_BVAR
///   of an array element: the chain of integer-variable occurrences).
/// - `right`: `right` (the second operand), `params` (F_IDENT, F_A, F_E of the
///   predicate logics: the ParamList of arguments or bound variables), `marker`
///   (regular predicates: 1, so that `right` is not null).
///
/// `ident` is the Name of an atom, predicate or regular expression, and the use
/// count of the shared operator nodes of the CTL and LTPL readers.
///
/// `serial` is the node's identity wherever nodes are kept in int containers or
/// ordered by identity: it is given at creation, dense from 1 in creation order,
/// never reused, and kept by a node that is changed in place.
/// `ftree_from_serial` finds the node again.
struct FormulaTreeStruct {
  char token;
  Name ident;
  union {
    identref_t* idref;
    const_t* quant;
    int number;
  };
  union {
    FormulaTreeStruct* left;
    int count;
    identref_t* chain;
  };
  union {
    FormulaTreeStruct* right;
    ParamListStruct* params;
    intptr_t marker;
  };
  int serial;
};
typedef FormulaTreeStruct* FormulaTree;

/// Set by etree_eval on a division by zero; the expression enumerators clear it
/// before an evaluation and read it after.
inline constinit int div_exception = 0;

/// Puts div_exception back to start-up (0). Releases nothing. The registry of
/// serials is kept: serials are never reused within a process, so the nodes
/// still alive keep theirs and are still found.
void ftree_reset();

/// A new formula node {token, ident, left, right} with no idref. Counted memory;
/// release with ftree_delete, ftree_deep_delete or ftree_node_delete.
FormulaTree ftree_create(int token, Name ident, FormulaTree left, FormulaTree right);

/// A new expression node {token, idref, left, right} with ident 0 (counted, as
/// ftree_create). The overloads fill the matching alternative of `idref`.
FormulaTree etree_create(int token, identref_t* idref, FormulaTree left, FormulaTree right);
FormulaTree etree_create(int token, const_t* quant, FormulaTree left, FormulaTree right);
FormulaTree etree_create(int token, int number, FormulaTree left, FormulaTree right);
FormulaTree etree_create(int token, std::nullptr_t, FormulaTree left, FormulaTree right);

/// Releases `delete_tree` node by node, both children first whatever the token
/// (null does nothing). For LTL formulas, never-claim guards and expressions:
/// trees whose nodes are not shared and whose links are all nodes. Nothing the
/// nodes refer to through `idref` is released.
void ftree_delete(FormulaTree delete_tree);

/// Releases a predicate-logic formula in positive normal form with its
/// parameter lists. Null, and any token outside the positive normal form (such
/// as F_EU or F_TRUE), releases nothing at all, not even what lies below.
void ftree_deep_delete(FormulaTree tree);

/// Releases the one node `node` and nothing it links to (null does nothing).
void ftree_node_delete(FormulaTree node);

/// A copy of a predicate-logic formula in positive normal form with copies of
/// its parameter lists; copying a list registers its variables as createParam
/// does. Every copied node gets a new serial. Null gives null, and so does a
/// node whose token is outside the positive normal form (the copy then lacks
/// that subtree). Counted memory; release with ftree_deep_delete.
FormulaTree ftree_deep_copy(FormulaTree tree);

/// The node of creation serial `serial`, or null when it was released (or the
/// serial was never given).
FormulaTree ftree_from_serial(int serial);

/// The value of an integer term under the current values of its variables.
/// Arithmetic wraps at 32 bits; a quotient truncates toward zero and the most
/// negative int divided by -1 is the most negative int; a shift count is taken
/// modulo 32; comparisons are signed and give 0 or 1. A division by zero sets
/// div_exception, and its term (the division with the factors multiplying it)
/// counts as 0. A token that is not a term or a comparison is fatal:
/// "unexpected token (%i)".
int etree_eval(FormulaTree tree);
