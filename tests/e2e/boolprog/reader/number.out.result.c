
/* Result row naming number.bp and the label L, without a verdict. */
number.bp     L    
