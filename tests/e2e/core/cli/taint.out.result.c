
/* Result row quoting its argument unchanged, with letters for time and memory. */
m.pds     x y; rm -rf z    overall   time:   T          memory:    N  Mbytes         
