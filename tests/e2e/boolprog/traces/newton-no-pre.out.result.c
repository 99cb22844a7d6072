
/* Result row naming no.bp and the label NEVER, without a verdict. */
no.bp     NEVER    
