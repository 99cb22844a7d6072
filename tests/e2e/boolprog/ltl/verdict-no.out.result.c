
/* Result row for loop.bp and the formula <> [] B, with verdict No. */
loop.bp     <> [] B      No 
