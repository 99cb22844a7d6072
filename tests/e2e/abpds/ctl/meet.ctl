E x (p(x) && r(x))
