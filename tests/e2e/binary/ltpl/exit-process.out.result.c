
/* Result row for prog.exe and exit.ltpl: 9, then Yes twice. */
prog.exe     exit.ltpl       9      Yes    Yes    
