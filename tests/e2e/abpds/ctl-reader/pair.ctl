p(x, y)
