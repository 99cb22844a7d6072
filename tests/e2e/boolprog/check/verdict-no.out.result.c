
/* Result row for swap.bp and the label BAD, with verdict No. */
swap.bp     BAD      No 
