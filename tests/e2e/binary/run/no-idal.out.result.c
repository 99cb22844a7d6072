
/* Result row naming prog.exe and f.ctpl, without a verdict. */
prog.exe     f.ctpl    
