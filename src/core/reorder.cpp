// core/reorder.cpp: initial orders of the BDD variables (not built yet; no
// model is laid out in BDD variables so far).
#include "core/reorder.h"

#include "core/common.h"

void reorder_lgbitvarcopy() { common_error("the initial variable order is not available yet"); }
void reorder_lgvarbitcopy() { common_error("the initial variable order is not available yet"); }
void print_shuffle() {}
