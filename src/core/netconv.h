// core/netconv.h: the program's own directory, running SPIN, and locating
// outside tools.
#pragma once

#include "base/process.h"

/// The program's own directory, set once at start-up from nc_get_path(argv[0]);
/// one of the places searched for SPIN. Counted memory, kept for the run.
inline constinit char* nc_rundir = nullptr;

/// Releases nc_rundir (counted, as nc_get_path made it) and puts it back to
/// start-up (null). A caller that points it at text of its own must take that
/// back (null it) first.
void nc_reset();

/// Returns the directory that holds the program started as `argv0`: the
/// directory part of `argv0` when that names an executable file, else the
/// first PATH element holding an executable `argv0`, else ".". Never fails.
/// The text is counted memory: release with common_free(p, strlen(p) + 1).
char* nc_get_path(const char* argv0);

/// Runs SPIN to translate the LTL formula `formula` (already in SPIN syntax;
/// the negation is added here) into a never claim written to `outfile`
/// (standard output kept when null): the first executable "spin" in SPINDIR,
/// nc_rundir, then the PATH elements, with the arguments "-f" and "!(formula)".
/// With verbosity 1 or more the command is shown as a shell user would type
/// it. When no place holds SPIN, reports that on stderr and returns a result
/// with `started` false; otherwise returns the run's result (process_run: an
/// output file that does not open is fatal, and the time limit covers SPIN).
process_result nc_run_spin(const char* formula, const char* outfile);

/// Returns when an executable file `name` lies in a directory of PATH;
/// otherwise ends the run with the fatal error "did not find <name> executable".
void nc_check_exe(const char* name);
