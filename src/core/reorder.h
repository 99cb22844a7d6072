// core/reorder.h: initial orders of the BDD variables, and the listing of the
// order in force.
#pragma once

void reorder_lgbitvarcopy();
void reorder_lgvarbitcopy();
void print_shuffle();
