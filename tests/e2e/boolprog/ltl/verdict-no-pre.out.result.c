
/* Result row for loop.bp and the formula <> [] B, without a verdict. */
loop.bp     <> [] B    
