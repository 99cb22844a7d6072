// boolprog/bpstruc.h: boolean programs.
#pragma once

/// The dependency-based initial order of the BDD variables of a boolean program.
void bp_reorder_dep();
