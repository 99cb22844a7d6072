EX (here('c) && top('c))
