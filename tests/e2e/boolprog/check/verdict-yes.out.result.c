
/* Result row for swap.bp and the label OK, with verdict Yes. */
swap.bp     OK      Yes 
