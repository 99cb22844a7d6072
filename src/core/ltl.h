// core/ltl.h: the LTL formula reader, the generated atom names that SPIN sees
// in place of the formula's atoms, and the never claim of the inverse mode.
#pragma once

#include <cstdio>

#include "core/ftree.h"
#include "core/name.h"

// ---- run state ---------------------------------------------------------------

/// The tree of the formula just read (F_FALSE, F_TRUE, F_NOT, F_AND, F_OR,
/// F_IMP, F_EQV, F_F, F_G, F_U, F_V, F_X, F_IDENT holding the generated name).
/// Set by ltlparse; build_formula frees it and sets it back to null.
inline constinit FormulaTree ltl_tree = nullptr;

/// Both directions between atom texts and generated names: for every atom the
/// entry text -> generated name and the entry generated name -> text (the
/// node's refname). Emptied when build_formula starts a reading; build_ba
/// deletes it once the claim has been read.
inline constinit NameTree ltl_nametree = nullptr;

/// The number of the next generated atom name. Only grows until ltl_reset,
/// so later readings continue the sequence (unsigned: it wraps, never
/// overflows).
inline constinit unsigned ltl_prop_count = 0;

/// The scanner's input file while the inverse mode reads "ltl.tmp" (flex's).
extern FILE* ltlin;

/// Releases the run state above and puts it back to start-up: ltl_tree,
/// ltl_nametree, the names generated in the current reading and the scan
/// buffer go, and the name sequence starts again at 0. ltlin is left alone
/// (the file is the caller's).
void ltl_reset();

// ---- reading -----------------------------------------------------------------

/// Reads the formula and returns its text for SPIN, or, in the inverse mode
/// (mc_inverse set), writes the never claim for "ltl.tmp" into "tmp.ba".
///
/// Default mode: parses `formula`, prints the tree in SPIN syntax into the
/// shared buffer, prints "\n********** %s\n" with it, frees the tree and
/// returns the shared buffer common_strbuf (not owned by the caller; valid
/// until the buffer's next use).
///
/// Inverse mode: `formula` is not read. Parses "ltl.tmp" (a disjunction of
/// product-state names; empty means the empty disjunction), builds the claim
/// in the shared buffer, writes it to "tmp.ba" and returns null.
///
/// Either way ltl_nametree is emptied first and left filled for build_ba.
/// The generated names skip every atom text of the formula, so an atom
/// spelled like a generated name (a model state "propa") is an ordinary atom.
/// Fatal: "syntax error in formula: %s", "unknown token (%i)", "LTL formula
/// does not find!\n", "cannot read file ltl.tmp" (no regular file),
/// "cannot open file tmp.ba".
const char* build_formula(const char* formula);

/// Reads one formula from the scanner (see ltl_scan_text / ltl_scan_file):
/// sets ltl_tree, whose atom nodes still hold their texts until build_formula
/// names them and fills ltl_nametree. Returns 0; every error is fatal.
int ltlparse();

/// Starts a fresh scan of `text` (copied) in the formula's own atom syntax.
void ltl_scan_text(const char* text);
/// Starts a fresh scan of the open file `file` with atoms scanned as the words
/// of the pushdown-system reader (product-state names). The caller keeps and
/// closes the file.
void ltl_scan_file(FILE* file);
/// Releases the scan buffer of the last ltl_scan_text / ltl_scan_file.
void ltl_scan_done();

/// The next generated atom name ("prop" and the counter in base 26, the
/// letters a-z as digits, least significant first: propa, ..., propz, propab,
/// propbb, ...), interned. Advances ltl_prop_count.
Name ltl_create_prop_name();

/// The F_IDENT node of the atom `text` (the text as scanned, quotes included),
/// holding the text until the whole formula is read: build_formula then gives
/// each distinct text its generated name. Counted memory: the node belongs to
/// the tree being built.
FormulaTree ltl_atom(Name text);

/// The atom text behind `generated` when it is a name generated in the
/// current reading and still in ltl_nametree; 0 otherwise.
Name ltl_atom_text(Name generated);

/// Appends the SPIN text of `tree` to the shared buffer (no blanks but around
/// U and V). Fatal "unknown token (%i)" for a node outside the LTL table.
void ltl_printform(FormulaTree tree);

/// Appends the inverse-mode guard of `tree`, a disjunction of atoms, to the
/// shared buffer: the atoms in their order, each "(%s)" with its generated
/// name, joined by " || ". Fatal "unknown token (%i)" for any other node.
void LTL2BA_OR(FormulaTree tree);

/// Ends the run with "syntax error in formula: %s" and `info`.
[[noreturn]] void ltlerror(const char* info);
