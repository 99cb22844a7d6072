
/* Result row for loop.pds and the claim file accept-all.ba: No. */
loop.pds     accept-all.ba      No 
