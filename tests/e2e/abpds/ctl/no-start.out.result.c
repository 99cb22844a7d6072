
/* Result row naming no-start.pds and ex-true.ctl, without a verdict. */
no-start.pds     ex-true.ctl    
