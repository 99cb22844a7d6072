
/* Result row naming prog.exe and f1.ctpl, without a verdict. */
prog.exe     f1.ctpl    
