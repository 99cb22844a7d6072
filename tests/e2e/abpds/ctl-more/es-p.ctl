Es x p(x)
