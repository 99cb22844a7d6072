// boolprog/bporder.h: the dependency-based initial order of a boolean
// program's BDD variables (the order procedure that -b installs).
#pragma once

/// Allocates and fills mc_shuffle: the flag b on top, then the slots by the
/// data flow of the program, all copies of a slot side by side. Fatal "didn't
/// catch all" when the order misses a position.
void bp_reorder_dep();
