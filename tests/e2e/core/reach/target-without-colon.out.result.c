
/* Result row with the colon-less target qdone, without a verdict. */
calls.pds     qdone    
