
/* Result row naming swap.bp and the label BAD, without a verdict. */
swap.bp     BAD    
