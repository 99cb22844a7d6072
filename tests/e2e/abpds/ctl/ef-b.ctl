EF b
