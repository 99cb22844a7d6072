// core/sort.h: in-place three-way quicksort of int arrays and of weighted pairs.
#pragma once

/// A weight and the item it belongs to. Only the weight orders; the item is
/// carried along with it.
struct bp_iwp_element {
  int i;    ///< the weight
  void* p;  ///< the item (not owned)
};
/// An array of weighted pairs.
typedef bp_iwp_element* bp_iwp_t;

/// Sorts a[left] ... a[right] in ascending order, in place. Nothing happens
/// when left >= right.
void sort_int(int* a, int left, int right);

/// Sorts the pairs a[left] ... a[right] by weight in descending order, in
/// place, moving each pair as a whole. Equal weights come out in the fixed
/// order of the three-way partition (the boolean-program variable order
/// depends on it); the items never take part in the ordering.
void sort_iwp_rev(bp_iwp_t a, int left, int right);
