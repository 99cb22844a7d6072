
/* Result row naming loop.pds and nosuch.ba, without a verdict. */
loop.pds     nosuch.ba    
