
/* Result row for loop.pds checked against ex-false.ctl, with verdict No. */
loop.pds     ex-false.ctl       No    
