AG EX true
