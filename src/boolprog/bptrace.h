// boolprog/bptrace.h: witness runs of boolean programs in the program's own
// terms: the per-function trace masks and the cube chooser that the run
// rebuilding uses, the Newton text trace (-tN) and the XML trace (-tX).
#pragma once

#include <cstdio>

#include "boolprog/bpstruc.h"
#include "core/name.h"
#include "core/trace.h"
#include "dd/dd.h"

/// The BDD variables that matter to one function in one kind of stack
/// position. In the records' arena (bp_alloc), made once per function.
struct bp_mask_element {
  int nv;     ///< the number of variables
  int* vars;  ///< their BDD indices, ascending
  int* perm;  ///< per BDD index of the layout: the position in vars, or -1
};

/// Builds the three masks of `fun` for the current layout: pe_mask (an
/// active position after post*: pp, y', q, y'''), se_mask (a passive one:
/// p, y, y', q, y''') and is_mask (p, y).
void bp_make_tracemasks(bp_fun_t fun);

/// One cube of `bdd` over the mask of the function that owns stack symbol
/// `local`: `useq` 4 the pe_mask, 5 the se_mask, 0 the is_mask. The path is
/// the one find_one walks (the 1-branch unless it is false); a mask variable
/// passed on a 1-branch is 1, every other one 0. Returns a new reference
/// (false for false); `bdd` keeps its reference. Fatal "name lookup failure
/// (%s/%d)" for a symbol that is no label of the program.
DdNode bp_find_one(DdNode bdd, int useq, Name local);

/// Writes the variables of `blk` (globals or one function's locals) whose
/// values the last walk of bp_print_state left at `offset` + slot.
typedef void (*bp_printvars_fn)(FILE* file, bp_ident_t blk, int offset);

/// Walks one path of `bdd` (a valuation of one position; the caller keeps its
/// reference) into the scratch valuation, every position not passed 0, then
/// calls `printfn` for the globals (the pp copy when `useprimes`, else p) and
/// for the locals of the function owning `local` (y', else y).
void bp_print_state(FILE* file, DdNode bdd, bp_printvars_fn printfn, Name local, int useprimes);

/// The Newton text trace "<prefix>.p": after post* (`post` 1) `path` is the
/// run's first configuration, after pre* (`post` 0) its last. Fatal "could
/// not open trace file %s for writing".
void bp_get_trace_newton(Path path, int post);

/// The XML trace: one file per procedure activation, "<prefix>.<label>.xml"
/// for the outermost one and "<prefix>.<label>.<function>.<n>.xml" for the
/// others, with names mapped through "<prefix>.f" and "<prefix>.v". Relinks
/// the configurations of `path` (arguments as bp_get_trace_newton). Fatal
/// "could not open trace file %s for reading" for a missing map and "could
/// not open trace file %s for writing".
void bp_get_trace_xml(Path path, int post);
