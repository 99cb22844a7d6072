// core/sort.cpp: in-place three-way quicksort of int arrays and of weighted pairs.
#include "core/sort.h"

#include <utility>

namespace {

int sort_key(int x) { return x; }
int sort_key(const bp_iwp_element& x) { return x.i; }

/// The three-way quicksort on the last element as pivot. `Before(x, y)`
/// says that key x comes before key y in the wanted order. The partition
/// decides where equal keys end up, so its steps must not change.
template <typename T, typename Before>
void sort_three_way(T* a, int left, int right, Before before) {
  while (left < right) {
    const int v = sort_key(a[right]);
    int lt = left;
    int i = left;
    int j = right;
    // a[left..lt-1] before v, a[lt..i-1] equal to v, a[j+1..right] after v.
    while (j >= i) {
      if (before(v, sort_key(a[j]))) {
        j--;
      } else {
        std::swap(a[i], a[j]);
        if (before(sort_key(a[i]), v)) {
          std::swap(a[lt], a[i]);
          lt++;
        }
        i++;
      }
    }
    // Each part is sorted on its own, so the order of the two sorts does not
    // change the result; recursing into the smaller part bounds the depth.
    if (lt - left < right - i) {
      sort_three_way(a, left, lt - 1, before);
      left = i;
    } else {
      sort_three_way(a, i, right, before);
      right = lt - 1;
    }
  }
}

}  // namespace

void sort_int(int* a, int left, int right) {
  sort_three_way(a, left, right, [](int x, int y) { return x < y; });
}

void sort_iwp_rev(bp_iwp_t a, int left, int right) {
  sort_three_way(a, left, right, [](int x, int y) { return x > y; });
}
