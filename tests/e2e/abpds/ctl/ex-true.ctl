EX true
