
/* Result row for prog.exe and sequence.ctpl: verdict Yes, then 9. */
prog.exe     sequence.ctpl       Yes       9    
