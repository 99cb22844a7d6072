// ltpl/efa.h: the extended finite automaton over stack symbols (EFA) that
// the LTPL product keeps beside every stack symbol: one deterministic
// automaton for all regular predicates of the formula, reading the stack
// from the bottom up, whose labels are conjunctions of literals that compare
// the current symbol with constants and with quantified stack variables.
#pragma once

#include <set>
#include <vector>

#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"
#include "ltpl/nfa.h"

// ---- records --------------------------------------------------------------------------
// Taken from counted memory, each with its own size.

/// The literal kinds about the current stack symbol sym.
enum EfaLiteral {
  EFA_EQ = 0,      ///< sym == name (a symbol, a cell id in the binary-code modes, or "Whatever")
  EFA_NE = 1,      ///< sym != name
  EFA_VAR_EQ = 2,  ///< sym == the value of the stack variable name
  EFA_VAR_NE = 3   ///< sym != the value of the stack variable name
};

/// A conjunction of literals, sorted by `name` ascending, at most one per
/// name; the empty list accepts every symbol.
struct EFAInputListStruct {
  int name;
  int type;
  EFAInputListStruct* next;
};
typedef EFAInputListStruct* eInputList;

/// A list of conjunctions.
struct EFAInputListListStruct {
  eInputList inputList;
  EFAInputListListStruct* next;
};
typedef EFAInputListListStruct* eInputListList;

struct EFATransitionListStruct {
  Name from_state;
  eInputList inputs;
  Name to_state;
  EFATransitionListStruct* next;
};
typedef EFATransitionListStruct* EFATrans;

/// `final_states` holds one entry per regular expression: `name` the Name of
/// its text, `tree` its accepting states. `trans` keeps the transitions of
/// one source together, the sources in the order they first got one.
struct ExtendedFiniteAutomata {
  Name initial_state;
  NameTreeList final_states;
  EFATrans trans;
};
typedef ExtendedFiniteAutomata* EFA;

// ---- run state ------------------------------------------------------------------------

/// The automaton of the current formula's regular predicates; null when it
/// has none. The product reads it and frees it.
inline constinit EFA mc_EFA = nullptr;

/// Releases mc_EFA and puts it back to null.
void efa_reset();

// ---- building -------------------------------------------------------------------------

/// Builds mc_EFA from the texts of REG_Expr, one automaton per text in set
/// order folded into their product (state names "%s_%s", nested to the left),
/// and prints it. Nothing when REG_Expr is empty. Outside the binary-code
/// modes REG_Expr is emptied. Fatal: the errors of the expressions.
void build_efa();

/// After the quantifier expansion: mc_EFA is built again (and printed) from
/// the regular predicates of the expanded formula `tree`, whose texts carry
/// the values; the automaton of the reader's texts goes. Nothing is built
/// when `tree` has no regular predicate.
void build_efa_from(FormulaTree tree);

/// The subset construction of `nfa` (taken and freed; null is the empty
/// language) into `efa`, whose final_states holds the one entry of this
/// expression: subset states are named by their NFA states in ascending order
/// joined by "."; "0" is the sink. Fatal "An initial state cannot be a final
/// state!\n" when the expression accepts the empty word.
void normalize(NFA nfa, EFA efa);

/// A new automaton with initial state `initial`, no transitions and no
/// accepting entries.
EFA efa_new(Name initial);
/// Frees the transitions with their literals, the accepting entries and the
/// record. Null is nothing.
void delete_efa(EFA efa);

// ---- literal lists ----------------------------------------------------------------------

/// Inserts the literal (name, type) at its place and returns 1; when `name`
/// is there already, inserts nothing and returns 1 for the same type, 0 for
/// another (the conjunction is inconsistent).
int insert_input(eInputList* list, int name, int type);
/// The conjunction of `l1` and `l2` (new cells), or null when it is
/// inconsistent: one name with two types, or two different sym == literals.
/// A sym == "Whatever" is dropped unless it is the only literal. Note that
/// null also stands for the empty list: `consistent` tells them apart.
eInputList inputListProduct(eInputList l1, eInputList l2, bool* consistent);
eInputList copy_eInputList(eInputList list);
eInputListList copy_eInputListList(eInputListList list);
/// Frees every cell.
void delete_inputList(eInputList list);
/// Frees the list cells only, not the conjunctions.
void deleteInputListList(eInputListList list);
/// Inserts the transition after the others of `from` (at the end when `from`
/// has none), unless one with the same source, literals and target exists:
/// then `inputs` is freed and 0 returned.
int insert_efa_trans(EFA efa, Name from, eInputList inputs, Name to);

// ---- the product's questions --------------------------------------------------------------

/// Whether the transition's literals allow the stack symbol `symbol` (a cell
/// id in the binary-code modes): every sym == names it or "Whatever", no
/// sym != names it; the variable literals do not restrict it here.
bool efa_trans_enabled(EFATrans t, int symbol);
/// Appends the transitions from `state` enabled for `symbol` to `out`, in
/// list order.
void compute_efa_trans_by_state(EFA efa, Name state, std::vector<EFATrans>& out, int symbol);
/// Adds to `states` every state reachable from one of them.
void compute_reachable_states(EFA efa, std::set<int>& states);
/// 1 when the regular predicates of the formula set `ap` (node serials; null
/// is none) cannot hold at `state` reading `symbol`: for a member #r# whose
/// text has an entry, no enabled transition leads into its accepting states;
/// for a member !#r#, none leads outside them. Texts without an entry
/// constrain nothing.
int Inconsistent_efa_state(EFA efa, const std::set<int>* ap, Name state, int symbol);
/// Appends to common_strbuf the variable literals of `list` with the value
/// code `code`: "( %s=%d" / "( %s!=%d" first, "& %s=%d" / "& %s!=%d" after
/// (no closing parenthesis: the caller closes the guard). Returns 1 when it
/// wrote something.
int print_reg_constraints_for_trans(int code, eInputList list);
/// Appends to common_strbuf the constraint under which some transition from
/// `state` enabled for `symbol` (value code `code`) agrees with every regular
/// predicate of `ap`: one alternative per agreeing transition, "( %s=%d" ...
/// ") ", joined by "|", inside "( " ... ") ", the whole preceded by "( " when
/// *printed is 0 (which it then sets) or "& ". Nothing when an agreeing
/// transition has no variable literal (the constraint is true). Returns 0,
/// writing nothing, when no enabled transition agrees: the move cannot be
/// made.
int print_reg_constraints_for_ap(EFA efa, const std::set<int>* ap, Name state, int symbol,
                                 int code, int* printed);

// ---- listing --------------------------------------------------------------------------

/// "Initial state %s\n", "Transition rules: \n", a line "%s --( ... )--> %s\n"
/// per transition (literals joined by "/\\", "!" before a negated one; cell
/// ids as "%d" in the binary-code modes), "Accepting states w.r.t.
/// predicates: \n" and every accepting entry. Fatal "The incorrect type %d is
/// labelled to some transition of the EFA \n" for an unknown literal type.
void print_efa(EFA efa);
