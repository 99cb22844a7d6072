// binary/drivers.h: the checks of an executable, entry by entry: the CTPL
// check on the alternating translation (-l3) and the LTPL check on the
// pushdown translation (-l5). An executable satisfies a formula when it
// holds from one of its procedure entries.
#pragma once

#include "core/ftree.h"

// ---- run state ------------------------------------------------------------------------

/// A copy of the LTPL formula as read, taken by the first entry the LTPL
/// check expands; every later entry expands a copy of it, so the expansion
/// never works on the reader's shared nodes. Lives for the run (its nodes are
/// never freed: a satisfied entry leaves its formula in use).
inline constinit FormulaTree stored_ltplTree = nullptr;

/// Called at the start of the check of every entry that is translated, with
/// the entry; null (nothing) outside the tests, which watch the counted memory
/// from one entry to the next through it.
typedef void (*DriversEntryHook)(int entry);
inline constinit DriversEntryHook drivers_entry_hook = nullptr;

/// Forgets stored_ltplTree and drivers_entry_hook.
void drivers_reset();

// ---- the checks -----------------------------------------------------------------------

/// The entries in the order they are tried: startAddr when it is not -1,
/// then every entry of asmfunclist, ascending, that is an address of Program
/// and not startAddr.
///
/// The CTPL check of ctlTree (-l3). For each entry that passes the strategy's
/// pre-filter: the alternating translation, the valuation manager of the
/// entry's values, the preparation and the levelled fixpoint, then the
/// membership of the entry's start configuration. Returns 1 at the first entry
/// that satisfies the formula, leaving everything it built in place; between
/// entries it releases the system, the automaton, the valuation manager and
/// the value lists. Prints "\n label: %s \n" for every entry of asmfunclist
/// (also those then passed over) and "\n yes  label: %s \n" for every entry
/// that passes the pre-filter. Returns 0 when no entry satisfies the formula,
/// after releasing the pattern lists of the strategy.
int checking_binary();

/// The LTPL check of ltplTree (-l5), over the same entries: for each entry
/// that passes the pre-filter, the pushdown translation under a live main BDD
/// manager, the expansion of the quantifiers over the entry's values (with -n
/// or when the formula has a universal quantifier; "This is the LTPL formula
/// 1: %s\n" and "... 2: ...\n" per entry), the formula's automaton (listed),
/// the stack automaton of the regular predicates and the product check, which
/// answers and empties the model. Returns 1 at the first entry that satisfies
/// the formula, else 0 after releasing the pattern lists. Fatal: "No LTPL
/// formual found!\n" when the expansion leaves no formula.
int checking_binary_LTPL();
