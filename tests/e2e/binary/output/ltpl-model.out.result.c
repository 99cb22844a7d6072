
/* Result row naming prog.exe and f1.ltpl, without a verdict. */
prog.exe     f1.ltpl    
