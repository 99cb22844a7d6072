// boolprog/bporder.cpp: the dependency-based variable order (not built yet:
// boolean programs cannot be read so far).
#include "boolprog/bpstruc.h"

#include "core/common.h"

void bp_reorder_dep() { common_error("boolean programs are not supported yet"); }
