
/* Result row for loop.pds checked against ex-true.ctl, with verdict Yes. */
loop.pds     ex-true.ctl       Yes    
