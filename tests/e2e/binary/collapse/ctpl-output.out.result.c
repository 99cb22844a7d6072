
/* Result row naming prog.exe and exit.ctpl, without a verdict. */
prog.exe     exit.ctpl    
