
/* Result row for loop.bp and the formula [] <> A, with verdict Yes. */
loop.bp     [] <> A      Yes 
