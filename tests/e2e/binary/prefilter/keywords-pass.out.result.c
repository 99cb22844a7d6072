
/* Result row for prog.exe and keyword-exit.ctpl: verdict Yes, then 9. */
prog.exe     keyword-exit.ctpl       Yes       9    
