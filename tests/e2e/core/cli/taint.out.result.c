
m.pds     x y; rm -rf z    overall   time:   0.00          memory:    N  Mbytes         