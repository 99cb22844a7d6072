
/* Result row for prog.exe and f.ctpl: verdict Yes, then 9. */
prog.exe     f.ctpl       Yes       9    
