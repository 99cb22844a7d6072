
/* Result row with just no.bp and the label NEVER, no verdict following. */
no.bp     NEVER    
