// ltpl/nfa.h: regular expressions over stack symbols: the reader that turns
// an expression into an epsilon-free nondeterministic automaton, the
// constructions its actions call, and the universal complement that negated
// regular predicates use.
#pragma once

#include "core/name.h"

// ---- records --------------------------------------------------------------------------
// Automaton records come from the ordinary heap, not from counted memory.

/// A list cell of state numbers (also a list of inputs).
struct StateListStruct {
  int state;
  StateListStruct* next;
};
typedef StateListStruct* StateList;
typedef StateList InputList;

/// A transition from_state --input--> to_state. `input` is the Name of a stack
/// symbol, of a quantified stack variable or, in the LTPL modes, of
/// "Whatever" (any symbol); in the binary-code modes the identity of a
/// stack-list cell. `flag` is ComplementNFA's scratch mark, 0 otherwise.
struct NFATransStruct {
  int from_state;
  int input;
  int to_state;
  int flag;
  NFATransStruct* next;
};
typedef NFATransStruct* NFATrans;

/// An automaton; each `last*` is the last cell of its list, so that the
/// constructions append in constant time.
struct NondeterministicFiniteAutomata {
  StateList initial_states;
  StateList lastInitState;
  StateList final_states;
  StateList lastFinalState;
  NFATrans trans;
  NFATrans lastTran;
};
typedef NondeterministicFiniteAutomata* NFA;

/// A step of the complement. `type` 0: the single input is a stack symbol;
/// 1: the first input is a stack variable, and the step applies when the
/// symbol is its value and none of the other inputs (constants); 2: the step
/// applies when the symbol is none of the inputs; 3 and 4: the inputs are a
/// stack symbol and a variable, and the step reads the symbol when the
/// variable is (3) or is not (4) that symbol. All states of `rightSide` must
/// accept.
struct ComplementationDFATransStruct {
  int from_state;
  InputList input;
  int type;
  StateList rightSide;
  ComplementationDFATransStruct* next;
};
typedef ComplementationDFATransStruct* CNFATrans;

/// The universal complement of an automaton: it accepts a word when every
/// one of its initial states does. `initial_states` are the cells of the
/// source automaton's list, not copies.
struct ComplementationNFAStruct {
  StateList initial_states;
  StateList lastInitState;
  StateList final_states;
  StateList lastFinalState;
  CNFATrans trans;
};
typedef ComplementationNFAStruct* CNFA;

// ---- run state ------------------------------------------------------------------------

/// The automaton of the last parse_regexp (null for the empty language in the
/// binary-code modes); its user frees it.
inline constinit NFA mc_nfa = nullptr;
/// The next state number: numbers are unique over every automaton of a run.
inline constinit int state_count = 1;

/// Puts mc_nfa (forgotten, not freed: it belongs to its user) and state_count
/// back to start-up and releases the scan buffer.
void nfa_reset();

// ---- the reader -----------------------------------------------------------------------

/// Reads the expression `text` into mc_nfa. Fatal "syntax error in regular
/// expression: %s.\n" with the parser's message ("syntax error", or "memory
/// exhausted" past 10,000 parser stack entries). Characters outside the
/// expression alphabet are written to standard output and skipped.
void parse_regexp(const char* text);

/// The grammar's error hook: fatal "syntax error in regular expression: %s.\n".
[[noreturn]] void regexperror(const char* info);
int regexpparse();

// ---- the scanner (reglex.l), shared with the substitution's reader -----------------------

/// The token code of a symbol; the symbol's Name goes to *symbol.
constexpr int REG_SYMBOL_TOKEN = 258;
/// The next token of the text given to reg_scan_text: REG_SYMBOL_TOKEN, one
/// of the characters "|+.*()", or 0 at its end.
int reg_scan_token(Name* symbol);
/// Starts a fresh scan of `text` (copied).
void reg_scan_text(const char* text);
/// Releases the scan buffer.
void reg_scan_done();

// ---- constructions (the grammar's actions) ----------------------------------------------
// Each takes over its operands (freeing what it does not keep) and returns a
// new automaton or null (the empty language).

/// The symbol or stack variable `a`: two fresh states, one transition. In the
/// binary-code modes a constant gives one transition per stack cell whose
/// value set holds its number or "TOP", and null when no cell does.
NFA productnfaforNUMBER(Name a);
/// Any single stack symbol: "Whatever" in the LTPL modes, else one
/// transition per cell of the alternating system's stack list. Fatal "No
/// stack alphabet\n" when the list it would expand is empty.
NFA productnfaforDOT();
/// The union.
NFA productnfaforPlus(NFA A, NFA B);
/// A's words followed by B's.
NFA productnfaforCancat(NFA A, NFA B);
/// The Kleene star; null gives the automaton of the empty word.
NFA productnfaforStar(NFA N);

/// The automaton reader's grammar actions (regparse.y).
namespace regexp_actions {
using Value = NFA;
inline NFA symbol(Name a) { return productnfaforNUMBER(a); }
inline NFA any() { return productnfaforDOT(); }
inline NFA sum(NFA e, NFA f) { return productnfaforPlus(e, f); }
/// The LTPL product reads the stack from the bottom up, so there a
/// concatenation puts its right operand first.
NFA cat(NFA e, NFA f);
inline NFA star(NFA e) { return productnfaforStar(e); }
inline NFA group(NFA e) { return e; }
/// The whole expression: kept in mc_nfa.
inline void done(NFA e) { mc_nfa = e; }
}  // namespace regexp_actions

// ---- release and queries --------------------------------------------------------------

/// `flag` 0 frees every list and the record, 1 only the record, 2 the
/// initial-state list and the record. Null is nothing.
void deleteNFA(NFA nfa, int flag);
/// 1 when `value` is in `list` and is not a quantified variable.
int CheckMemberShipWithVar(StateList list, int value);

// ---- the complement -------------------------------------------------------------------

/// A new universal automaton accepting, over the stack-list cells but the
/// last (the bottom symbol), exactly the words `nfa` rejects; null stands for
/// the empty language. Marks the transitions of `nfa` (`flag`).
CNFA ComplementNFA(NFA nfa);
/// Frees the final states, every transition with its inputs and successors,
/// and the record; not the initial states, which belong to the source.
void CNFADelete(CNFA cnfa);
