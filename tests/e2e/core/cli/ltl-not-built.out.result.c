
/* Result row that keeps the formula's %s literally, without a verdict. */
m.pds     [] (p && %s)    
