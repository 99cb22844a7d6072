// boolprog/bpstruc.h: boolean programs.
#pragma once

/// The name of the mode in the refusals of the parts not built yet.
inline constexpr const char* kBpMode = "reading boolean programs (-b)";

/// Reads the boolean program `filename` and translates it into mc_pds.
void parse_bp(const char* filename);

/// The dependency-based initial order of the BDD variables of a boolean program.
void bp_reorder_dep();
