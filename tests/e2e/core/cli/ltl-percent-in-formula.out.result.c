
/* Result row that keeps the formula's %s literally, with verdict No. */
m.pds     [] (p && %s)      No 
