
/* Result row for m.pds and the target p:a, without a verdict. */
m.pds     p:a    
