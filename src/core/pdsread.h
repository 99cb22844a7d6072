// core/pdsread.h: the reader of pushdown-system text (both forms) and the
// model-file drivers that choose its input, run the front ends and check what
// was read.
#pragma once

#include <cstdio>
#include <map>
#include <utility>

#include "core/ftree.h"
#include "core/name.h"
#include "core/valuation.h"
#include "dd/dd.h"

// ==== drivers ===================================================================

/// Reads the model file `filename` into mc_pds (LTL and reachability runs, and
/// the product file of the LTPL check): mc_pds is replaced by an empty system,
/// quantlist, mc_localtree and mc_atoms are emptied, sharp is set when still 0.
/// Fatal: "modelfile %s not found", "cannot read file %s" (a file that opens
/// but is no regular file: a directory, a device), the reader's errors, and
/// "PushdownSystem does not have a start configuration!\n" when the model
/// gives none.
void parse_pds(const char* filename);

/// Reads the model of an LTPL run into mc_pds: from `filename`, or from the
/// "tmp.pds" that a front end writes from it (-g: the C front end; -l6/-l7:
/// the Android one). Creates assign_map and assign_pair_p for the reader and
/// destroys them, with mc_ctl_insts, afterwards. Fatal: the input's "modelfile
/// %s not found..." message, the reader's errors, "parse errors encountered
/// while reading pds", "PushdownSystem does not have any transition rule!\n",
/// "PushdownSystem does not have a start configuration!\n".
void build_epds(const char* filename);

/// Reads the model of a CTL run into mc_abpds, from `filename` or a front
/// end's "tmp.pds" as build_epds. Fatal: as build_epds, and "PDS has no
/// transition rule, the formula is regarded as true!" when the model has no
/// rule.
void build_abpds(const char* filename);

/// The file a model driver reads: the model file itself, or "tmp.pds" written
/// by the front end that the run settings select (removed first, then made by
/// the tool; its exit status is not looked at). `android_split` gives the
/// Android front end its option as the two arguments "-e" "0" instead of
/// "-e0". Returns the open file; fatal with the case's "modelfile %s not
/// found..." message when it does not open, and "cannot read file %s" when it
/// is no regular file. The caller closes it.
FILE* pdsread_open_input(const char* filename, bool android_split);

// ==== the reader ================================================================

/// The reader's input and line counter (flex's; the counter is never reset,
/// so later models of a run go on counting).
extern FILE* pdsin;
extern int pdslineno;

/// Makes the open file `file` the reader's input, dropping whatever the
/// scanner held of an earlier model. The caller keeps and closes the file.
void pds_scan_file(FILE* file);

/// Reads one model from pdsin into mc_pds (or, in CTL mode, mc_abpds), the
/// variable blocks, mc_atoms and assign_map. Returns 0; every error is fatal
/// before it returns.
int pdsparse();

/// Fatal: "syntax error in pushdown system: %s, line %d, token %s" with
/// `info`, the line of the current token (pdsread_error_line) and its text.
[[noreturn]] void pdserror(const char* info);

/// The line an error names: the current line, or at the end of the input the
/// line of the last token (the end itself lies behind any final newline).
int pdsread_error_line();

// ---- what the reader fills beside the systems ---------------------------------

/// Atom argument words to the domain values they stand for ("Assignment"
/// lines). Created and destroyed by build_epds and build_abpds; null
/// otherwise, and then "Assignment" lines are read and ignored.
inline constinit std::map<int, int>* assign_map = nullptr;
/// The pair through which assign_map is filled (lives with assign_map).
inline constinit std::pair<int, int>* assign_pair_p = nullptr;

/// The rule being read (also the start state or one start symbol): set once
/// its head is read, before its guard, whose variables are resolved against
/// it. 0 for an absent part.
inline constinit Name pds_p1 = 0;
inline constinit Name pds_y1 = 0;
inline constinit Name pds_p2 = 0;
inline constinit Name pds_y2 = 0;
inline constinit Name pds_y3 = 0;
/// The stack symbol that atom items are attached to (0: none).
inline constinit Name pp_current_label = 0;

/// Number of model rules the last model gave (in CTL mode, the rules handed to
/// the alternating system, whatever it made of them).
inline constinit int pdsread_rule_count = 0;

/// Releases what the model reader owns and puts its state back to start-up:
/// assign_map and assign_pair_p, the entries of mc_atoms, and the variable
/// blocks of the last model read (and of one being declared), with their
/// variables and the records of their compiled properties; the rule and
/// start-configuration state above goes back to none. The compiled
/// properties' references are left to mc_mgr, in which they were made
/// (bdd_layout_quit releases them with it). When mc_blocks holds those
/// blocks, mc_blocks, mc_maxblock and mc_localtree, which point into them,
/// are emptied too. The reader's input and line counter are left alone, and
/// the rules that went into mc_pds are the system's (pds_reset).
void pdsread_reset();

// ==== reader actions (called by the grammar) ======================================
// Each ends the process through pdserror on a semantic error of the model.

/// A variable of a guard as written: x, x' (primes 1) or x'' (primes 2).
struct pds_varref {
  Name name;
  int primes;
};

/// Where the guard being read stands; decides how its variables resolve.
enum pds_guard_place { pds_in_rule, pds_in_start_state, pds_in_start_symbol };

/// "define" name value: a new constant (counted const_t) at the head of
/// constlist, so that the name scans as a number from now on.
void pdsread_define(Name name, int value);
/// a op b for the constant-expression operators (E_PLUS, E_MINUS, E_MULT,
/// E_DIV, E_SHL): 32-bit wrap-around, a quotient truncated toward zero (the
/// most negative int divided by -1 is itself), a shift count taken modulo
/// 32; a division by zero is the reader's error "division by zero".
int pdsread_const_op(int token, int a, int b);

/// Starts the global block (local false) or a local block named `procname`
/// (0 for none). Blocks are counted memory owned by the reader until the next
/// model's declarations end.
void pdsread_begin_block(bool local, Name procname);
/// Lists stack symbol `symbol` in the current local block (mc_localtree;
/// fatal "name %s used twice" for a symbol listed before).
void pdsread_local_symbol(Name symbol);
/// Declares a variable of the current block: a boolean, or an integer of
/// `width` bits; `dims` 0 for a scalar, 1 for "[n]" (n in `lo`), 2 for
/// "[lo, hi]". The records are counted memory owned by the reader.
void pdsread_declare(Name name, bool integer, int width, int dims, int lo, int hi);
/// The end of the declarations: mc_blocks (the global block, then the local
/// ones, the last declared first), global_vars, local_vars, mc_maxblock, the
/// BDD layout (init_cudd) and the properties compiled for every block. The
/// blocks of the model read before are released.
void pdsread_end_declarations();

/// The boolean variable `v` (with its subscript term `sub`, or null) as a
/// condition node (E_BVAR), resolved where the guard stands.
FormulaTree pdsread_cond_var(pds_varref v, FormulaTree sub);
/// The integer variable `v` (subscript as above) as a term node (E_IDENT)
/// whose occurrence joins idchain.
FormulaTree pdsread_term_var(pds_varref v, FormulaTree sub);
/// The comparison `cmp` (E_LT to E_GT) of two terms (E_IEXPR); takes idchain.
FormulaTree pdsread_comparison(int cmp, FormulaTree l, FormulaTree r);
/// Puts the bound variable `name` in scope (a counted const_t at the head of
/// quantlist) and returns it.
const_t* pdsread_quant_open(Name name);
/// Ends the scope of `q` and makes the quantifier node (E_FORALL or
/// E_EXISTS), which owns `q` from then on.
FormulaTree pdsread_quant_close(int token, const_t* q, int lower, int upper, FormulaTree body);

/// The start state; its guard follows (null without one).
void pdsread_start_state(Name state);
void pdsread_start_state_guard(FormulaTree guard);
/// One start symbol, the first written being the top; its guard follows.
void pdsread_start_symbol(Name symbol);
void pdsread_start_symbol_guard(FormulaTree guard);
/// The end of the start configuration: the stack is built.
void pdsread_start_end();

/// A form-1 rule head <p1 y1> -> <p2 y2 y3> (0 for absent pushed symbols).
void pdsread_rule_head(Name p1, Name y1, Name p2, Name y2, Name y3);
/// The end of a form-1 rule; takes the label (malloc'd text, or null) and
/// the guard tree (or null).
void pdsread_rule_end(char* label, FormulaTree guard);
/// A form-2 rule <p a> -> <q b c>.
void pdsread_rule2(Name p, Name a, Name q, Name b, Name c);
/// A form-2 "Propositions:" atom `atom` given at stack symbol `symbol`.
void pdsread_proposition(Name symbol, Name atom);
/// The end of a form-2 model: the start (csinit, sharp) outside CTL mode.
void pdsread_form2_end();

/// "atoms" `symbol`: the symbol that the following items attach.
void pdsread_atoms(Name symbol);
/// An item of an "atoms" line; takes the tree. A whole f(args) or *f(args)
/// is the predicate f with those arguments; anything else an argument
/// expression.
void pdsread_atom_item(FormulaTree item);
/// "Assignment" a = b.
void pdsread_assignment(Name a, Name b);
/// The node of an argument word (its assign_map value when it has one).
FormulaTree pdsread_arg_word(Name word);
