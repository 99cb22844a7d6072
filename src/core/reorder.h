// core/reorder.h: initial orders of the BDD variables, and the listing of the
// order in force.
#pragma once

// Both orders put the flag b at index 0, then every local bit with its copies
// side by side (y', y'', y, then y''' under post*), then every global bit with
// its copies side by side (pp, p, q), so that the copies a renaming or an
// equality relates are neighbours in the order.

/// lg/bit/var/copy, the default: bit plane after bit plane (the most
/// significant bit of every variable first, array elements from the last to
/// the first), the locals after mc_maxblock, the globals after the global
/// block. Allocates and fills mc_shuffle (counted memory, owned by the
/// layout); with mc_stats it first prints its name line. Fatal when the
/// blocks do not cover the layout's bits.
void reorder_lgbitvarcopy();
/// lg/var/bit/copy: the local bit positions in ascending order, then the
/// global ones. Allocates and fills mc_shuffle as above.
void reorder_lgvarbitcopy();
/// Prints the order in force (dynamic reordering included), one line per
/// level naming the variable copy there; nothing without mc_mgr.
void print_shuffle();
