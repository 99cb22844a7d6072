EX (s && b)
