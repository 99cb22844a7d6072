
/* Result row for m.pds and x, without time or memory figures. */
m.pds     x    
