
/* Result row naming swap.bp and the label OK, without a verdict. */
swap.bp     OK    
