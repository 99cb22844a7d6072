A x p(x)
