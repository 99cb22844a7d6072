
/* Result row for prog.exe and exit.ctpl: verdict Yes, then 9. */
prog.exe     exit.ctpl       Yes       9    
