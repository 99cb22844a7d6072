// core/prop.h: the reader of quoted-atom properties, boolean conditions over
// the model's variables that LTL formulas and never claims name by their text.
#pragma once

#include "core/ftree.h"
#include "core/name.h"

// ---- run state ---------------------------------------------------------------

/// The tree of the property just parsed, in the property shapes of
/// core/expr.h. Set by propparse; add_property hands it on to mc_properties.
inline constinit FormulaTree proptree = nullptr;

/// Releases what the property reader holds and puts proptree back to
/// start-up (null): the properties on mc_properties (as init_properties does),
/// a tree left in proptree, and the scan buffer. Compiled copies in the
/// variable blocks are not touched.
void prop_reset();

// ---- reading -----------------------------------------------------------------

/// Empties mc_properties, releasing each element with its tree and the
/// records of its quantifiers (counted memory). Compiled copies in the
/// variable blocks are not touched: they hold no tree.
void init_properties();

/// Parses the property inside the quoted atom text `n` (its first and last
/// characters are the quotes and are not read) and puts a new element
/// {prop = n, tree = the parsed tree, cond = DD_NONE} at the head of
/// mc_properties. quantlist is emptied first and is empty again afterwards.
/// Counted memory: the element and its tree belong to mc_properties until
/// init_properties. Fatal: "syntax error in property: %s" with "syntax error"
/// or "memory exhausted".
void add_property(Name n);

/// Parses one property from the scanner (see prop_scan_text) and sets
/// proptree. Returns 0; every error is fatal.
int propparse();

/// Starts a fresh scan of `text` (copied), dropping what the scanner held of
/// an earlier property.
void prop_scan_text(const char* text);
/// Releases the scan buffer of the last prop_scan_text.
void prop_scan_done();

/// Releases a property tree as the reader builds it: every node, and the
/// bound-variable record of each quantifier (null does nothing).
void prop_delete_tree(FormulaTree tree);

/// Ends the run with "syntax error in property: %s" and `info`.
[[noreturn]] void properror(const char* info);
