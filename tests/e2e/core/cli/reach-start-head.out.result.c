
/* Result row for m.pds and the target p:a, with verdict Yes. */
m.pds     p:a      Yes 
