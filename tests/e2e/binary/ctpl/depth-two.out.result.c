
/* Result row for deep.exe and exit.ctpl: verdict Yes, then 8. */
deep.exe     exit.ctpl       Yes       8    
