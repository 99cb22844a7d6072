
/* Result row for toggle.pds and [] (p -> <> q): verdict Yes. */
toggle.pds     [] (p -> <> q)      Yes 
