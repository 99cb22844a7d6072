// core/expr.h: the model's variables in expressions: occurrences, the BDDs of
// guards and of quoted-atom properties, Büchi guards for a rule source, and
// the printing and naming of atom arguments.
#pragma once

#include "core/ftree.h"
#include "core/name.h"
#include "core/variables.h"
#include "dd/dd.h"

// Shapes of the trees read here.
//
// Interpreted trees (guards and start conditions as the model reader builds
// them, and the result of interpret_tree):
// - E_NUMBER: `number` is the value.
// - E_IDENT: an integer occurrence `idref`; an array element carries its
//   subscript term in the occurrence's `sub`. The occurrence belongs to the
//   chain of the enclosing E_IEXPR or subscripted E_BVAR, not to the node.
// - E_BVAR: a boolean occurrence `idref`, owned by the node; for an array
//   element `right` is the subscript term and `chain` the integer occurrences
//   inside it.
// - E_IEXPR: `right` is a comparison node (E_LT to E_GT) over two terms, and
//   `chain` holds every integer occurrence of both terms.
// - E_QUANT: `quant` is the bound variable, whose `value` is current while the
//   quantifier is expanded.
// - E_PLUS, E_MINUS, E_MULT, E_DIV, E_SHL over terms; E_OR, E_AND, E_EQV,
//   E_XOR, E_NOT (`left` only) over conditions.
// - E_FORALL, E_EXISTS: `quant` is the bound variable with its `lower` and
//   `upper`, owned by the node; `left` is the body.
//
// Property trees (as the property reader leaves them on mc_properties):
// - E_IDENT: `ident` is the variable's Name, `right` the subscript term or null.
// - E_IEXPR: `left` and `right` are the two terms, `ident` the comparison code
//   (E_LT to E_GT).
// - E_QUANT: `quant` is the reader's record of the bound variable (only its
//   `name` is read).
// - E_FORALL, E_EXISTS: `quant` is the reader's record of the bound variable,
//   `left` the body, and `right` an E_PARAM node whose `left` is the lower
//   bound term and whose `right` the upper one.
// - E_NUMBER, the term operators and the connectives as above.
//
// Argument expressions of atoms (printed and named only): E_IDENT with the
// word's Name in `ident`; E_NUMBER; E_ENUM with its operand in `left` and its
// int in `number`; E_FUNC with the function's Name in `number` and its E_PARAM
// argument list in `left`; E_PARAM with an argument in `left` and the rest of
// the list in `right`; E_NOT, E_POINTER and E_DEFER with the operand in `left`;
// the binary operators with `left` and `right`.

// ---- lists that other parts fill -------------------------------------------

/// The quoted-atom properties of the formula, newest first. Filled by the
/// property reader (add_property) and emptied by init_properties; the
/// elements and their trees belong to that reader. build_properties reads it.
inline constinit prop_t* mc_properties = nullptr;

/// The atoms that the model gives at stack symbols: one entry per atom or
/// predicate with its argument values, newest first. Filled by the model
/// reader and emptied by the model drivers before each model.
inline constinit NameTreeList mc_atoms = nullptr;

// ---- working state ---------------------------------------------------------

/// The integer occurrences of the condition being collected; empty between
/// conditions (every comparison and every subscripted boolean takes it over).
inline constinit identref_t* idchain = nullptr;
/// Scratch result of an enumerated condition.
inline constinit DdNode exprbdd = DD_NONE;

/// Puts the globals above back to start-up: releases the occurrences on
/// idchain with their subscript terms, and empties mc_properties and mc_atoms
/// without releasing them, since their elements belong to the property reader
/// and to the model reader (prop_reset and pdsread_reset release them; call
/// those first) or to whoever else put them there. exprbdd holds no
/// reference between enumerations and becomes DD_NONE.
void expr_reset();

// ---- occurrences -------------------------------------------------------------

/// A new occurrence {value 0, no subscript, no next} of `varname` for a rule or
/// start condition, or null when no such variable is visible. When `ycontext`
/// is given and `yscope` is a stack symbol of a local block, that block is
/// searched first and a match reads `ycontext`; otherwise, or without a local
/// match, the global block is searched when `pcontext` is given, and a match
/// reads `pcontext`. Counted memory: the occurrence goes to idchain (integers)
/// or into an E_BVAR node (booleans), which release it.
identref_t* find_ident(Name yscope, Name varname, DdNode* pcontext, DdNode* ycontext);

/// A new occurrence of `varname` in block `blk` (null gives null) reading
/// `context`, or null when the block has no such variable. Counted, as
/// find_ident.
identref_t* find_in_block(block_t* blk, Name varname, DdNode* context);

/// Puts a scalar integer occurrence on idchain, unless idchain already holds
/// one of the same variable in the same copy: then `idref` is released and
/// that one is returned. Use the result in place of `idref`.
identref_t* add_to_idchain(identref_t* idref);

/// Releases every occurrence on idchain, with their subscript terms, and
/// empties it.
void delete_idchain();

// ---- BDDs ----------------------------------------------------------------------

/// The BDD of an interpreted boolean tree in mc_mgr, referenced (the caller
/// releases it). The tree is not changed but for the current values of its
/// occurrences and bound variables; idchain is as it was. Comparisons that are
/// not x = y or x = number are built by enumerating every value combination of
/// the occurrences involved; a combination that divides by zero, or that puts
/// an array subscript out of range, is false. A token that is not a condition
/// is fatal: "unexpected token in build_expr (%i)".
DdNode build_expr(FormulaTree tree);

/// Compiles every property of mc_properties for block `blk` into blk->props
/// (put at the head in list order, so the list ends reversed): each element
/// has the property's Name, no tree, and the referenced BDD of the property
/// read in this block, false when it cannot be interpreted here. The
/// elements held before are released first (their BDDs in mc_mgr).
void build_properties(block_t* blk);

/// Releases the compiled properties *props (records and BDD references, in
/// mc_mgr) and empties the list.
void expr_delete_props(prop_t** props);

/// The interpreted tree of a property condition `tree` read in block `blk`,
/// or null when it cannot be read there (an unknown name, a variable of the
/// wrong kind, a subscript on a scalar or none on an array, a bound variable
/// out of scope, a defined constant as a condition). In a local block the
/// block's own variables read ypvars and the global ones ppvars; in the global
/// block (the head of mc_blocks) only global variables are seen, reading
/// ppvars. `tree` is not changed; the result is counted memory, released with
/// free_expr_tree. Fatal: "quantifier has non-constant limit in property" and,
/// for a token that is no condition, "unexpected token in tree (%i)".
FormulaTree interpret_tree(FormulaTree tree, block_t* blk);

/// The interpreted term of a property term `tree` in block `blk`, or null as
/// for interpret_tree. Its integer occurrences join idchain (a scalar once per
/// variable, an array element each time, with its subscript). Fatal for a
/// token that is no term: "unexpected token in intterm (%i)".
FormulaTree interpret_intterm(FormulaTree tree, block_t* blk);

/// The occurrence node for the property variable `tree` (E_IDENT with its
/// Name) in block `blk`: `type` E_BVAR asks for a boolean in condition
/// position and gives an E_BVAR node, E_IDENT asks for an integer in a term
/// and gives an E_IDENT node whose occurrence is on idchain. Null when the
/// variable is unknown, of the other kind, or subscripted against its shape.
FormulaTree interpret_variable(FormulaTree tree, block_t* blk, int type);

/// Folds a constant term (numbers, defined constants of constlist, and the
/// operators E_PLUS, E_MINUS, E_MULT, E_DIV truncating toward zero, E_SHL
/// with the count taken modulo 32, wrapping at 32 bits) into *value. Returns
/// false, leaving *value unspecified, when the term is not constant (any
/// other token, an unknown name, a division by zero).
bool interpret_const(FormulaTree tree, int* value);

/// The BDD of a Büchi guard `tree` (F_FALSE, F_TRUE, F_NOT, F_AND, F_OR,
/// F_IDENT) for a rule whose source is control state `state` with top symbol
/// `symbol`, referenced (the caller releases it). For a boolean program an
/// atom a holds at symbols "f:a"; otherwise a holds when it is the state or
/// the symbol, else as the first mc_atoms entry named a says, else when it
/// names the procedure of the symbol's block, else as that block's compiled
/// property a, and is false without one. Fatal for another token:
/// "unknown token (%i)".
DdNode build_condition(FormulaTree tree, Name state, Name symbol);

// ---- atom arguments --------------------------------------------------------------

/// Appends the text of the argument expression `tree` to common_strbuf (null
/// appends nothing). Fatal for a token that has no text: "unexpected token
/// in build prop (%i)".
void print_etree(FormulaTree tree);

/// The Name that identifies the predicate of an argument expression: a
/// word's own Name; the first found in the left, else the right side of a
/// comparison or E_EQV; that of a negation's operand; the Name of the printed
/// text for E_POINTER, E_DEFER, E_ARROW and E_MEM (which empties
/// common_strbuf first); 0 for null, numbers, arithmetic, E_OR, E_AND, E_XOR
/// and the other argument tokens. Fatal for interpreted tokens and unknown
/// codes: "unexpected token in build prop (%i)".
Name build_prop(FormulaTree tree);

/// Releases an interpreted tree with its occurrences, subscript terms and
/// quantifier records (null does nothing). An E_BVAR or E_IEXPR node releases
/// its chain through idchain, which is left empty. Fatal for a token outside
/// interpreted trees: "unexpected token (%i)".
void free_expr_tree(FormulaTree tree);
