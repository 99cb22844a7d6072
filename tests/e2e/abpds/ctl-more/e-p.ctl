E x p(x)
