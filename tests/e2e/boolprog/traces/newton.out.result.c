
/* Result row naming t.bp and the label ERR, without a verdict. */
t.bp     ERR    
